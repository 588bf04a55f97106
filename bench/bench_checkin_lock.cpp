// The check-in core on an embedded catalog storing the two frames of a drawing
// of some 30 MB (the bulk outside the frames, so the source drawing carries
// it): how long the run holds the catalog's write lock against the whole run,
// and how long another workstation's log write, begun the moment the lock is
// taken, waits for it. Aims: the hold at most a quarter of the run, the log
// write done within 1 s; judged over five check-ins in the last line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "adodb/commit_watch.h"
#include "checkin.h"
#include "dbops/logs/operation_log.h"
#include "dbops/sql/conn.h"
#include "goals.h"
#include "sigil_checkin_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 2;

// Every check-in's share of the run under the lock and the log write's wait.
std::vector<double> g_holdShares, g_waitsMs;
bool g_failed = false;

// The first time a commit gave the write lock back since the run took it.
bool g_watching = false;
Clock::time_point g_released;
void released() {
    if (!g_watching) return;
    g_released = Clock::now();
    g_watching = false;
}

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Setup : benchsigil::CheckinDrawing {
    int toWriter[2] = {-1, -1}, fromWriter[2] = {-1, -1};

    Setup() : CheckinDrawing(kFrames) {
        // Some 30 MB beside the frames.
        addBulk(125000);
        saveAndReopen();
        startWriter();
    }

    // Another workstation: told to write one log row, it answers how long
    // the write took. Its own process, so its own connection and lock.
    void startWriter() {
        if (pipe(toWriter) != 0 || pipe(fromWriter) != 0) return;
        adodb::DrainPool();
        if (fork() != 0) {
            close(toWriter[0]);
            close(fromWriter[1]);
            return;
        }
        // The writer ends with the benchmark, when its end of the pipe closes.
        close(toWriter[1]);
        close(fromWriter[0]);
        char c = 0;
        while (read(toWriter[0], &c, 1) == 1 && c == 'g') {
            const auto start = Clock::now();
            auto conn = dbops::Conn::PerCall();
            const bool ok = dbops::WriteSysLog(conn, "ls", "bench", "ok");
            const double ms = ok ? msBetween(start, Clock::now()) : -1;
            if (write(fromWriter[1], &ms, sizeof ms) != sizeof ms) break;
        }
        _exit(0);
    }

};

void BM_CheckInLargeDrawing(benchmark::State& state) {
    static Setup setup;
    double run = 0, hold = 0, wait = 0, worstWait = 0, frames = 0, source = 0, fold = 0;
    adodb::SetCommitReleaseWatch(&released);
    for (auto _ : state) {
        state.PauseTiming();
        setup.choose(kFrames);
        state.ResumeTiming();
        Clock::time_point begun, locked, framesDone, sourceDone, committed;
        bool told = false;
        sigil::CheckinWatch() = [&](sigil::CheckinPoint at) {
            if (at == sigil::CheckinPoint::Begun) begun = Clock::now();
            if (at == sigil::CheckinPoint::Locked) {
                locked = Clock::now();
                g_watching = true;
                told = write(setup.toWriter[1], "g", 1) == 1;
            }
            if (at == sigil::CheckinPoint::FrameStored) framesDone = Clock::now();
            if (at == sigil::CheckinPoint::SourceStored) sourceDone = Clock::now();
            if (at == sigil::CheckinPoint::Committed) committed = Clock::now();
        };
        const int stored = setup.checkIn();
        const auto end = Clock::now();
        sigil::CheckinWatch() = nullptr;
        // The hold ends when the commit gives the lock back; what follows
        // (the working drawing taking its file's place, the log's fold into
        // the catalog's file once the log is long) holds none.
        const Clock::time_point lockEnd = g_watching ? committed : g_released;
        g_watching = false;
        double waited = -1;
        if (!told || read(setup.fromWriter[0], &waited, sizeof waited) != sizeof waited || waited < 0) {
            state.SkipWithError("the other workstation's log write failed");
            g_failed = true;
            break;
        }
        if (stored != kFrames) {
            state.SkipWithError("a frame was not stored");
            g_failed = true;
            break;
        }
        run += msBetween(begun, end);
        hold += msBetween(locked, lockEnd);
        fold += msBetween(lockEnd, committed);
        frames += msBetween(locked, framesDone);
        source += msBetween(framesDone, sourceDone);
        wait += waited;
        worstWait = std::max(worstWait, waited);
        const double ran = msBetween(begun, end);
        g_holdShares.push_back(ran > 0 ? msBetween(locked, lockEnd) / ran : -1);
        g_waitsMs.push_back(waited);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["run_ms"] = run / n;
    state.counters["lock_hold_ms"] = hold / n;
    state.counters["hold_share"] = run > 0 ? hold / run : 0;
    // The hold in its parts: the frames' rows and files, the source
    // drawing's file, and the commit.
    state.counters["hold_frames_ms"] = frames / n;
    state.counters["hold_source_ms"] = source / n;
    state.counters["after_lock_ms"] = fold / n;
    state.counters["log_wait_ms"] = wait / n;
    state.counters["log_wait_worst_ms"] = worstWait;
    adodb::SetCommitReleaseWatch(nullptr);
}
BENCHMARK(BM_CheckInLargeDrawing)->Iterations(zb::kMinRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zb::Goals goals("bench_checkin_lock");
    goals.Holds("every check-in stored and every log write done", !g_failed && !g_waitsMs.empty());
    goals.AtMost("the write lock's share of a check-in (median)", zb::Median(g_holdShares), 0.25);
    goals.AtMost("the longest wait of another workstation's log write",
                 g_waitsMs.empty() ? -1 : *std::max_element(g_waitsMs.begin(), g_waitsMs.end()), 1000, " ms");
    return goals.ExitCode();
}
