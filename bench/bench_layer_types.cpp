// The categories of a drawing's 500 layers, one lookup per layer on one
// connection, on the embedded engine (400 of them standard layers of 20
// categories, 100 unknown). Aim: under 200 ms per drawing (the median of
// five), judged in the last line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "dbops/templates/standard_layers.h"
#include "median_reporter.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    std::vector<std::string> layers;

    Setup() {
        catalog.isolate();
        std::string sql = "BEGIN;";
        for (int t = 1; t <= 20; ++t)
            sql += "INSERT INTO xr_layertype (id, name, remark) VALUES (" + std::to_string(t) + ", 'T" +
                   std::to_string(t) + "', '');";
        for (int i = 1; i <= 500; ++i) {
            const std::string name = "L" + std::to_string(i);
            layers.push_back(name);
            if (i <= 400)
                sql += "INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (" + std::to_string(i) +
                       ", '" + name + "', " + std::to_string(i % 20 + 1) + ", 7);";
        }
        catalog.execRaw(sql + "COMMIT;");
    }
};

void BM_GetLayerTypeOfLayer(benchmark::State& state) {
    static Setup setup;
    size_t found = 0;
    for (auto _ : state) {
        std::vector<std::string> types;
        auto conn = dbops::Conn::PerCall();
        if (!dbops::GetLayerTypeOfLayer(conn, setup.layers, types)) state.SkipWithError("the categories could not be read");
        found = types.size();
    }
    state.counters["layers"] = static_cast<double>(found);
}
BENCHMARK(BM_GetLayerTypeOfLayer)->Unit(benchmark::kMillisecond)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    return zb::RunAndJudge(argc, argv, "bench_layer_types", [](const zb::MedianReporter& r, zb::Goals& goals) {
        goals.AtMost("the categories of 500 layers", r.median("BM_GetLayerTypeOfLayer") * 1000, 200, " ms");
    });
}
