// The check-in core on an embedded catalog: a drawing of 1, 5, 10 and 20
// frames, each stored as a new drawing with its rows, its cut file in the
// version row and its rights. The time per frame should stay the same as the
// frames grow (aim: 20 frames under 2 s). Run without arguments, it runs
// itself twice: on a catalog as zunro-initdb makes it and on one with the
// 4 KB pages of catalogs made before, and compares the 20-frame check-ins.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checkin.h"
#include "sigil_checkin_drawing.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

constexpr int kMaxFrames = 20;
// Set in the run on a catalog of other pages: their size in bytes.
constexpr const char* kPageSizeVariable = "ZUNRO_BENCH_PAGE_SIZE";
constexpr const char* kResultTag = "checkin_20_frames_ms=";

struct Setup : benchsigil::CheckinDrawing {
    Setup()
        : CheckinDrawing(kMaxFrames, [](zt::SystemCatalog& catalog) {
              if (const char* pages = std::getenv(kPageSizeVariable))
                  zt::SetSqlitePageSize(catalog.server().substr(7) + "/" + catalog.catalog() + ".sqlite",
                                        std::atoi(pages));
          }) {
        saveAndReopen();
    }
};

void BM_CheckInFrames(benchmark::State& state) {
    static Setup setup;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        setup.choose(count);
        state.ResumeTiming();
        int srcId = 0;
        if (sigil::CheckInFrames(nullptr, {}, srcId) != count) state.SkipWithError("a frame was not stored");
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckInFrames)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Keeps the time of the 20-frame check-in for the comparison.
class Keeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.benchmark_name() == "BM_CheckInFrames/20")
                ms = r.real_accumulated_time * 1000.0 / double(r.iterations);
    }
    double ms = -1;
};

double ResultOf(const std::string& output) {
    const auto at = output.rfind(kResultTag);
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen(kResultTag));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1 && !std::getenv(kPageSizeVariable) && !std::getenv("ZUNRO_BENCH_CHILD")) {
        // Each catalog in a process of its own: the modules keep their
        // connection settings for the life of the process.
        std::string self(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (n <= 0) return 1;
        self.resize(size_t(n));
        std::string made, old;
        zt::RunProgram({self}, &made, {"ZUNRO_BENCH_CHILD=1"});
        zt::RunProgram({self}, &old, {"ZUNRO_BENCH_CHILD=1", std::string(kPageSizeVariable) + "=4096"});
        std::printf("Catalog as zunro-initdb makes it:\n%s\nCatalog with 4 KB pages:\n%s\n", made.c_str(), old.c_str());
        const double a = ResultOf(made), b = ResultOf(old);
        if (a > 0 && b > 0)
            std::printf("20 frames: %.0f ms with the new pages, %.0f ms with 4 KB pages; new / 4 KB = %.2f\n", a, b,
                        a / b);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    if (keeper.ms > 0) std::printf("%s%.1f\n", kResultTag, keeper.ms);
    return 0;
}
