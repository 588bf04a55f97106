// The check-in core on an embedded catalog: a drawing of 1, 5, 10 and 20
// frames, each stored as a new drawing with its rows, its cut file in the
// version row and its rights. The time per frame should stay the same as the
// frames grow (goal: 20 frames under 2 s). Run without arguments, it runs
// itself three times: on a catalog as zunro-initdb makes it, on one with the
// 4 KB pages of catalogs made before (comparing the 20-frame check-ins), and
// on a drawing of 200 frames, where a frame should cost what it costs in the
// 20-frame drawing (goal: within 1.5x; all 200 frames in at most 2 s). The
// small and the large drawing run in turns, fifteen rounds, and the figures
// are their medians; a missed goal makes the exit status 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checkin.h"
#include "goals.h"
#include "sigil_checkin_drawing.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

// Set in the run on a catalog of other pages: their size in bytes.
constexpr const char* kPageSizeVariable = "ZUNRO_BENCH_PAGE_SIZE";
// Set in the run on the large drawing: its number of frames.
constexpr const char* kFramesVariable = "ZUNRO_BENCH_FRAMES";
constexpr int kSmallDrawing = 20;
constexpr int kLargeDrawing = 200;
constexpr const char* kResultTag = "checkin_20_frames_ms=";
constexpr const char* kLargeTag = "checkin_all_frames_ms=";
constexpr const char* kTenTag = "checkin_10_frames_ms=";

int drawingFrames() {
    const char* frames = std::getenv(kFramesVariable);
    return frames ? std::atoi(frames) : kSmallDrawing;
}

struct Setup : benchsigil::CheckinDrawing {
    Setup()
        : CheckinDrawing(drawingFrames(), [](zt::SystemCatalog& catalog) {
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
        if (setup.checkIn() != count) state.SkipWithError("a frame was not stored");
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// Keeps the times of the 20-frame check-in and of the whole drawing's.
class Keeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            const double each = r.real_accumulated_time * 1000.0 / double(r.iterations);
            if (r.run_name.args == "10") ten = each;
            if (r.run_name.args == "20") ms = each;
            if (r.run_name.args == std::to_string(drawingFrames())) all = each;
        }
    }
    double ten = -1;
    double ms = -1;
    double all = -1;
};

double ResultOf(const std::string& output, const char* tag) {
    const auto at = output.rfind(tag);
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen(tag));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1 && !std::getenv(kPageSizeVariable) && !std::getenv("ZUNRO_BENCH_CHILD")) {
        // Each catalog and drawing in a process of its own: the modules keep
        // their connection settings for the life of the process.
        std::string self(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (n <= 0) return 1;
        self.resize(size_t(n));
        // The small and the large drawing in turns, so that load on the
        // machine falls on both; the figures are their medians.
        std::vector<double> twenty, ten, inLargeRuns, allRuns;
        std::string made, large;
        // A frame's own cost is the difference of two check-ins of the same
        // run, a few milliseconds a frame: more rounds than the other figures
        // need, so that the machine's noise does not decide its goal.
        constexpr int kRounds = 3 * zb::kMinRounds;
        for (int round = 0; round < kRounds; ++round) {
            zt::RunProgram({self}, &made, {"ZUNRO_BENCH_CHILD=1"});
            zt::RunProgram({self}, &large,
                           {"ZUNRO_BENCH_CHILD=1", std::string(kFramesVariable) + "=" + std::to_string(kLargeDrawing)});
            twenty.push_back(ResultOf(made, kResultTag));
            ten.push_back(ResultOf(made, kTenTag));
            inLargeRuns.push_back(ResultOf(large, kResultTag));
            allRuns.push_back(ResultOf(large, kLargeTag));
        }
        std::string old;
        zt::RunProgram({self}, &old, {"ZUNRO_BENCH_CHILD=1", std::string(kPageSizeVariable) + "=4096"});
        std::printf("Catalog as zunro-initdb makes it (last round):\n%s\nCatalog with 4 KB pages:\n%s\n"
                    "%d-frame drawing (last round):\n%s\n",
                    made.c_str(), old.c_str(), kLargeDrawing, large.c_str());
        zb::Goals goals("bench_checkin_frames");
        auto measured = [](const std::vector<double>& v) {
            return std::all_of(v.begin(), v.end(), [](double x) { return x > 0; }) ? zb::Median(v) : -1.0;
        };
        const double a = measured(twenty), b = ResultOf(old, kResultTag);
        if (a > 0 && b > 0)
            std::printf("20 frames: %.0f ms with the new pages, %.0f ms with 4 KB pages; new / 4 KB = %.2f\n", a, b,
                        a / b);
        goals.AtMost("20 frames of the 20-frame drawing", a / 1000, 2.0, " s");
        // A frame's cost should follow what it holds, not the drawing around it.
        // Checking in every frame of each drawing, and 20 frames of each
        // (these carry the whole drawing's source and save on fewer frames:
        // told, not a goal).
        const double inLarge = measured(inLargeRuns), all = measured(allRuns);
        if (a > 0 && all > 0) {
            std::printf("every frame: %.1f ms a frame of the %d-frame drawing, %.1f ms of the %d-frame drawing\n",
                        all / kLargeDrawing, kLargeDrawing, a / kSmallDrawing, kSmallDrawing);
            goals.AtMost("a frame of the 200-frame drawing / of the 20-frame drawing",
                         (all / kLargeDrawing) / (a / kSmallDrawing), 1.5);
        }
        goals.AtMost("all 200 frames", all / 1000, 2.0, " s");
        if (a > 0 && inLarge > 0)
            std::printf("20 frames: %.1f ms a frame of the %d-frame drawing, %.1f ms of the %d-frame drawing; "
                        "ratio %.2f\n",
                        inLarge / 20, kLargeDrawing, a / 20, kSmallDrawing, inLarge / a);
        // What one more frame adds, the run's own work (the source drawing,
        // the saved drawing, the frame index) left out: 10 to 20 frames of
        // the small drawing against 20 to all frames of the large one, each
        // difference taken within its run, then the medians of the rounds (a
        // round's difference may come out below zero: noise, which the median
        // weighs as such).
        std::vector<double> ownSmall, ownLarge;
        for (int round = 0; round < kRounds; ++round) {
            if (ten[round] > 0 && twenty[round] > 0) ownSmall.push_back((twenty[round] - ten[round]) / 10);
            if (inLargeRuns[round] > 0 && allRuns[round] > 0)
                ownLarge.push_back((allRuns[round] - inLargeRuns[round]) / (kLargeDrawing - 20));
        }
        const double small = ownSmall.empty() ? -1 : zb::Median(ownSmall);
        const double largeOwn = ownLarge.empty() ? -1 : zb::Median(ownLarge);
        if (int(ownSmall.size()) == kRounds && int(ownLarge.size()) == kRounds && small > 0 && largeOwn > 0) {
            std::printf("a frame's own cost: %.1f ms in the %d-frame drawing, %.1f ms in the %d-frame drawing\n",
                        largeOwn, kLargeDrawing, small, kSmallDrawing);
            goals.AtMost("a frame's own cost in the 200-frame drawing / in the 20-frame drawing", largeOwn / small, 1.5);
        } else {
            goals.Holds("a frame's own cost measured", false);
        }
        return goals.ExitCode();
    }
    benchmark::Initialize(&argc, argv);
    auto* bench = benchmark::RegisterBenchmark("BM_CheckInFrames", BM_CheckInFrames)->Unit(benchmark::kMillisecond);
    // The small drawing's check-ins are a few tens of milliseconds, much of
    // it the commit's sync: each figure the mean of some forty of them.
    if (drawingFrames() == kSmallDrawing) bench->Arg(1)->Arg(5)->Arg(10)->Arg(20)->MinTime(2.0);
    else bench->Arg(20)->Arg(drawingFrames())->Iterations(1);  // the parent takes medians of the rounds
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    if (keeper.ms > 0) std::printf("%s%.1f\n", kResultTag, keeper.ms);
    if (keeper.all > 0) std::printf("%s%.1f\n", kLargeTag, keeper.all);
    if (keeper.ten > 0) std::printf("%s%.1f\n", kTenTag, keeper.ten);
    return 0;
}
