// The administration program's system statistics as the user waits for them:
// the count of every project's drawings, on a generated catalog of an
// institute over a hundred years (2,000 projects, 200,000 drawings with their
// attribute rows), on each engine. The median of five repetitions; the goal
// is 0.5 s, and a missed goal says so in the last line and fails the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "people/rights.h"
#include "statistics/statistics.h"
#include "helm_catalog.h"
#include "institute_catalog.h"
#include "median_reporter.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "goals.h"
#include "ui/app.h"

namespace {

constexpr int kProjects = 2000;
constexpr int kDrawings = 200000;
constexpr int kRepetitions = 5;
constexpr double kGoalSeconds = 0.5;

struct Setup {
    zt::EngineKind kind;
    std::unique_ptr<zt::SystemCatalog> catalog;
};
std::vector<Setup> g_setups;

bool Fill(const Setup& s) {
    benchdata::FillInstitute(*s.catalog, kProjects, kDrawings);
    return true;
}

void Use(const Setup& s) { helmbench::UseHelmCatalog(*s.catalog); }

void BM_SystemStatistics(benchmark::State& state, const Setup* s) {
    Use(*s);
    helm::StatRows rows;
    for (auto _ : state) {
        if (!helm::GetProjectCountRows(false, win::DateTime::Now(), win::DateTime::Now(), rows))
            state.SkipWithError("the statistics failed");
        benchmark::DoNotOptimize(rows);
    }
    long drawings = 0;
    for (const auto& r : rows) drawings += std::atol(r.back().c_str());
    if (rows.size() != size_t(kProjects) || drawings != kDrawings) state.SkipWithError("rows missing");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    for (zt::EngineKind kind : zt::AllEngines()) {
        Setup s{kind, std::make_unique<zt::SystemCatalog>(kind)};
        if (s.catalog->available() && Fill(s)) g_setups.push_back(std::move(s));
    }
    for (const Setup& s : g_setups)
        benchmark::RegisterBenchmark(("SystemStatistics/" + std::string(zt::EngineName(s.kind))).c_str(),
                                     BM_SystemStatistics, &s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    benchmark::Initialize(&argc, argv);
    zb::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    zb::Goals goals("system statistics");
    for (const Setup& s : g_setups) {
        const std::string engine = zt::EngineName(s.kind);
        goals.AtMost(engine + ": system statistics of " + std::to_string(kProjects) + " projects and " +
                         std::to_string(kDrawings) + " drawings",
                     reporter.median("SystemStatistics/" + engine), kGoalSeconds, " s");
    }
    goals.Holds("something measured", !g_setups.empty());
    helmbench::Exit(goals.ExitCode(), [] {
        benchmark::Shutdown();
        g_setups.clear();
    });
}
