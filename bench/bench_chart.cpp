// A plan's Gantt chart of 200 tasks painted into an image the size of the
// plan dialog's chart area, as the dialog paints it on every repaint and
// scroll step: the frame, the date header of every day that fits and the bars
// of the rows that fit (the rest are skipped by the row rule). The goal is
// below 10 ms a paint (the median of five repetitions); a miss exits 1.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <string>

#include "chart/stat_graph.h"
#include "goals.h"
#include "median_reporter.h"
#include "ui/app.h"
#include "ui/dc.h"

namespace {

using helmapp::CTime;

std::unique_ptr<helmapp::CStatGraph> Gantt(int tasks) {
    auto g = std::make_unique<helmapp::CStatGraph>(0);
    g->SetVertical(false);
    g->AddColor(0, 0xFF0000);
    g->AddColor(1, 0x00FF00);
    g->SetLegend(0, "计划时间");
    g->SetLegend(1, "实际时间");
    g->ShowGrid(true);
    const CTime start{2026, 1, 5, 0, 0, 0, 0};
    for (int i = 0; i < tasks; ++i) {
        auto s = std::make_unique<helmapp::CStatGraphSeries>();
        s->SetLabel("任务" + std::to_string(i + 1));
        s->AddDatePoint(0, helmapp::AddDays(start, i % 150), helmapp::AddDays(start, i % 150 + 5 + i % 20));
        g->AddSeries(std::move(s));
    }
    // The dialog hands over as many days as fit: (1000 - 20) / 20.
    g->SetDateRange(start, helmapp::AddDays(start, 48));
    return g;
}

void BM_GanttPaint(benchmark::State& state) {
    ui::EnsureApplication();
    auto g = Gantt(int(state.range(0)));
    ui::ImageDC dc(1000, 700);
    for (auto _ : state) {
        g->Paint(&dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GanttPaint)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    return zb::RunAndJudge(argc, argv, "bench_chart", [](const zb::MedianReporter& r, zb::Goals& goals) {
        const double paint = r.median("BM_GanttPaint/200");
        goals.AtMost("a paint of the 200-task chart", paint < 0 ? -1 : paint * 1000, 10, " ms");
    });
}
