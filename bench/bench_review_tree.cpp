// The pick-drawing dialog's project tree for a user in 300 projects three
// levels deep (10 top projects, 10 below each, 3 below those) on the
// embedded engine. Aim: under 100 ms per tree (the median of five), judged in
// the last line.
#include <benchmark/benchmark.h>

#include <string>

#include "median_reporter.h"
#include "query/project_trees.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

// Ids are handed out depth first from 1: top project 1, its first child 2, that child's leaves 3
// to 5, the next child 6. Each top project takes 41 ids, so the second is 42 and the last leaf is
// 410.
struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};

    Setup() {
        catalog.isolate();
        std::string sql = "BEGIN;";
        // A project needs both rows, one for itself and one for its place in the tree; parent 0
        // marks a top project.
        auto project = [&sql](int id, int parent) {
            const std::string i = std::to_string(id);
            sql += "INSERT INTO projects (id, name, pstatus) VALUES (" + i + ", 'P" + i + "', 0);";
            sql += "INSERT INTO project_levels (ccode, pcode, name) VALUES (" + i + ", " + std::to_string(parent) +
                   ", 'P" + i + "');";
        };
        int id = 1;
        for (int t = 0; t < 10; ++t) {
            const int top = id++;
            project(top, 0);
            for (int m = 0; m < 10; ++m) {
                const int mid = id++;
                project(mid, top);
                for (int l = 0; l < 3; ++l) {
                    const int leaf = id++;
                    project(leaf, mid);
                    // User 901 is assigned to the leaves alone, 10 * 10 * 3 = 300 rows; the 110
                    // projects above them get none.
                    sql += "INSERT INTO assign (pid, userid, wid, specialty) VALUES (" + std::to_string(leaf) +
                           ", 901, 2, 1);";
                }
            }
        }
        catalog.execRaw(sql + "COMMIT;");
    }
};

void BM_GetUserProjectTree(benchmark::State& state) {
    // Built on the first call and kept for the later repetitions, before the loop, so filling the
    // catalog is not timed.
    static Setup setup;
    int nodes = 0;
    for (auto _ : state) {
        folio::CProjectNodeArray projects;
        if (!folio::GetUserProjectTree(901, &projects)) state.SkipWithError("the tree could not be read");
        nodes = projects.GetCount();
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_GetUserProjectTree)->Unit(benchmark::kMillisecond)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    return zb::RunAndJudge(argc, argv, "bench_review_tree", [](const zb::MedianReporter& r, zb::Goals& goals) {
        // The median comes in seconds, so it is multiplied by 1000 to compare with 100 ms.
        goals.AtMost("the project tree of a user in 300 projects", r.median("BM_GetUserProjectTree") * 1000, 100,
                     " ms");
    });
}
