// A finished project of 800 drawings (800 MB) moved out of the embedded
// catalog while another workstation writes a log row every 50 ms, as the
// system writes them: how long the move-out takes, and how long the longest
// of the other's writes waited. Aim: no write waits more than 1 s, none
// fails. The last line says whether the aim was met; a miss exits non-zero.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "adodb/adodb.h"
#include "dbops/logs/operation_log.h"
#include "dbops/sql/conn.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDrawings = 800;
constexpr size_t kDrawingBytes = 1 << 20;
constexpr double kAimMs = 1000;
constexpr int kWriteEveryMs = 50;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Project 1, finished, with its drawings, each of distinct content; written
// straight into the catalog file (the fill is no part of the measure).
bool Fill(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(db,
                           "BEGIN; INSERT INTO projects (id, name, pstatus) VALUES (1, 'bench', 1);"
                           "INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'bench');",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* file_ = nullptr;
    sqlite3_stmt* version = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO drfiles (fid, name, pid, srcfid, lastversion) VALUES (?, ?, 1, 0, 1)", -1,
                            &file_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO drfilehistory (fid, version, filesize, fblob) VALUES (?, 1, ?, ?)", -1,
                            &version, nullptr) == SQLITE_OK;
    std::vector<unsigned char> bytes(kDrawingBytes);
    uint64_t x = 88172645463325252ull;
    for (int fid = 1; ok && fid <= kDrawings; ++fid) {
        for (auto& b : bytes) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            b = static_cast<unsigned char>(x);
        }
        const std::string name = "D" + std::to_string(fid);
        sqlite3_bind_int(file_, 1, fid);
        sqlite3_bind_text(file_, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(version, 1, fid);
        sqlite3_bind_int(version, 2, static_cast<int>(bytes.size()));
        sqlite3_bind_blob(version, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(file_) == SQLITE_DONE && sqlite3_step(version) == SQLITE_DONE;
        sqlite3_reset(file_);
        sqlite3_reset(version);
    }
    sqlite3_finalize(file_);
    sqlite3_finalize(version);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// What the other workstation saw.
struct WriterReport {
    int writes = 0;
    int failed = 0;
    double worstMs = 0;
};

// Another workstation in a process of its own: a log row every 50 ms
// until told to stop, then its report.
struct Writer {
    int stop[2] = {-1, -1}, report[2] = {-1, -1};
    pid_t pid = -1;

    bool start() {
        if (pipe(stop) != 0 || pipe(report) != 0) return false;
        adodb::DrainPool();
        pid = fork();
        if (pid < 0) return false;
        if (pid != 0) {
            close(stop[0]);
            close(report[1]);
            return true;
        }
        close(stop[1]);
        close(report[0]);
        WriterReport r;
        for (;;) {
            pollfd p{stop[0], POLLIN, 0};
            if (poll(&p, 1, kWriteEveryMs) != 0) break;
            const auto begun = Clock::now();
            auto conn = dbops::Conn::PerCall();
            const bool ok = conn.ok() && dbops::WriteSysLog(conn, "other", "bench", "ok");
            r.worstMs = std::max(r.worstMs, msBetween(begun, Clock::now()));
            ++r.writes;
            if (!ok) ++r.failed;
        }
        const bool sent = write(report[1], &r, sizeof r) == sizeof r;
        _exit(sent ? 0 : 1);
    }

    bool finish(WriterReport& r) {
        const bool told = write(stop[1], "q", 1) == 1;
        const bool read_ = told && read(report[0], &r, sizeof r) == sizeof r;
        int status = 0;
        waitpid(pid, &status, 0);
        close(stop[1]);
        close(report[0]);
        return read_;
    }
};

std::unique_ptr<zt::SystemCatalog> g_catalog;
WriterReport g_report;
double g_moveMs = 0;
bool g_done = false;

void BM_MoveOut800MB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_catalog = std::make_unique<zt::SystemCatalog>(zt::EngineKind::Sqlite);
        g_catalog->isolate();
        helm::MainServer server;
        if (!g_catalog->available() || !helm::ReadMainServer(server) ||
            !Fill(server.folder() + "/" + server.catalog + ".sqlite")) {
            state.SkipWithError("the catalog could not be filled");
            return;
        }
        Writer writer;
        if (!writer.start()) {
            state.SkipWithError("the other workstation could not start");
            return;
        }
        state.ResumeTiming();
        const auto begun = Clock::now();
        std::string name;
        const int moved = helm::MoveOutProjects({}, name, {1}, false);
        g_moveMs = msBetween(begun, Clock::now());
        state.PauseTiming();
        if (!writer.finish(g_report)) {
            state.SkipWithError("the other workstation gave no report");
            return;
        }
        // Nothing lost: every content in the copy, none left behind.
        auto copy = helm::OpenCatalog(server, name.empty() ? server.catalog : name);
        const long copied = helm::CountRows(*copy, "drfilehistory").blobs;
        copy->Close();
        auto live = helm::OpenCatalog(server, server.catalog);
        const long left = helm::CountRows(*live, "drfilehistory").blobs;
        live->Close();
        if (moved != 1 || copied != kDrawings || left != 0) {
            state.SkipWithError("the move-out failed or lost contents");
            return;
        }
        g_done = true;
        state.counters["move_out_s"] = g_moveMs / 1000;
        state.counters["writes"] = g_report.writes;
        state.counters["writes_failed"] = g_report.failed;
        state.counters["write_wait_worst_ms"] = g_report.worstMs;
        adodb::DrainPool();
        helm::DropCatalog(server, name);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveOut800MB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool met = g_done && g_report.failed == 0 && g_report.worstMs <= kAimMs;
    std::printf("move-out of %d MB beside a log write every %d ms: %s, %d writes, %d failed, the longest waited "
                "%.0f ms (aim: none failed, none over %.0f ms): %s\n",
                kDrawings * static_cast<int>(kDrawingBytes >> 20), kWriteEveryMs,
                g_done ? ("done in " + std::to_string(static_cast<int>(g_moveMs / 1000)) + " s").c_str() : "not done",
                g_report.writes, g_report.failed, g_report.worstMs, kAimMs, met ? "met" : "MISSED");
    std::fflush(stdout);
    adodb::DrainPool();
    g_catalog.reset();
    return met ? 0 : 1;
}
