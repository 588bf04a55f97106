// A 1,000-row catalogue in layout 0 drawn by the catalogue maker into a new
// drawing on the embedded engine (each page asks the top project's name and
// the server's date) and saved. Aim: under 2 s for draw and save (the median
// of five), judged in the last line.
#include <benchmark/benchmark.h>

#include "cad/dxf.h"
#include "catalogue/maker.h"
#include "median_reporter.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-catalogue"};
    std::vector<std::string> lines;

    Setup() {
        catalog.isolate();
        catalog.execRaw(
            "INSERT INTO projects (id, name, pstatus) VALUES (10, '滨江花园', 0), (11, '一期住宅', 0);"
            "INSERT INTO project_levels (ccode, pcode, name) VALUES (10, 0, '滨江花园'), (11, 10, '一期住宅')");
        lines = {"901", "华东设计院", "0", "1", "0", "一期住宅", "11", "BJ-2024", "建筑", "1000", "王工",
                 "0", "", "", "", "", "", "0", "1", "100.00"};
        for (int k = 1; k <= 1000; ++k)
            lines.push_back(std::to_string(k) + "$建施$" + std::to_string(k) + "$第" + std::to_string(k) +
                            "层平面图$ $1$ $ $ $ ");
    }
};

void BM_DrawAndSaveLayout0(benchmark::State& state) {
    static Setup setup;
    for (auto _ : state) {
        cad::Database db;
        folio::CDwgListMaker maker(&db);
        maker.lines = setup.lines;
        maker.rowCount = static_cast<int>(setup.lines.size()) - 20;
        if (!maker.DrawPages(0, {0, 0, 0})) state.SkipWithError("a frame stopped");
        cad::writeDxfFile(db, setup.dir.file("catalogue.dxf"));
        state.counters["entities"] = static_cast<double>(maker.createdIds.size());
    }
}
BENCHMARK(BM_DrawAndSaveLayout0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    return zb::RunAndJudge(argc, argv, "bench_catalogue", [](const zb::MedianReporter& r, zb::Goals& goals) {
        goals.AtMost("a 1,000-row catalogue drawn and saved", r.median("BM_DrawAndSaveLayout0"), 2, " s");
    });
}
