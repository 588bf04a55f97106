// A finished project of 800 drawings (800 MB) moved out of the embedded
// catalog and imported back, while another workstation writes a log row
// and rewrites a drawing content of another project every 50 ms, as the
// system writes them (the move's checks see every content written meanwhile):
// how long each takes, and how long the longest of the other's writes waited. Aim: no write waits more than 1 s, none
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
#include "drawing_catalog.h"
#include "admin/project_move.h"
#include "adodb/adodb.h"
#include "dbops/logs/operation_log.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "goals.h"
#include "adodb/sqlite_functions.h"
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

// Project 1, finished, with its drawings (the shared fill), and project 2
// with one drawing whose content the other workstation rewrites.
bool Fill(const std::string& file) {
    if (!benchdata::FillDrawings(file, kDrawings, kDrawingBytes)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
    adodb::AddSqliteFunctions(db);
    const bool ok = sqlite3_exec(db,
                                 "BEGIN; INSERT INTO projects (id, name, pstatus) VALUES (2, 'other', 0);"
                                 "INSERT INTO drfiles (fid, name, pid, srcfid, lastversion) VALUES (9001, 'O1', 2, 0, 1);"
                                 "INSERT INTO drfilehistory (fid, version, fblob) VALUES (9001, 1, zeroblob(65536));"
                                 "COMMIT;",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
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
        adodb::Bytes content(65536, 0);
        for (;;) {
            pollfd p{stop[0], POLLIN, 0};
            if (poll(&p, 1, kWriteEveryMs) != 0) break;
            const auto begun = Clock::now();
            auto conn = dbops::Conn::PerCall();
            content[static_cast<size_t>(r.writes) % content.size()] ^= 1;
            // The content is written as the system's writers write one: after
            // the check that its project is not moved out.
            const bool ok = conn.ok() && dbops::WriteSysLog(conn, "other", "bench", "ok") &&
                            dbops::WriteIntoDrawing(conn, 9001, [&] {
                                return dbops::stmt::Run(conn, "UPDATE drfilehistory SET fblob = ? WHERE fid = 9001",
                                                        {adodb::Variant::Blob(content)});
                            });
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

// One run of the move-out or the import beside the other workstation.
struct Figure {
    const char* what;
    WriterReport report;
    double ms = 0;
    bool done = false;
};
Figure g_moveOut{"move-out", {}, 0, false}, g_import{"import", {}, 0, false};

// The drawing contents a catalog holds, not NULL.
long Contents(const helm::MainServer& server, const std::string& catalog) {
    auto c = helm::OpenCatalog(server, catalog);
    const long n = helm::CountRows(*c, "drfilehistory").blobs;
    c->Close();
    return n;
}

// Runs what beside the other workstation; false when that one could not run.
template <class F>
bool Beside(Figure& f, F&& what) {
    Writer writer;
    if (!writer.start()) return false;
    const auto begun = Clock::now();
    what();
    f.ms = msBetween(begun, Clock::now());
    return writer.finish(f.report);
}

void BM_MoveOutAndImport800MB(benchmark::State& state) {
    for (auto _ : state) {
        g_catalog = std::make_unique<zt::SystemCatalog>(zt::EngineKind::Sqlite);
        g_catalog->isolate();
        helm::MainServer server;
        if (!g_catalog->available() || !helm::ReadMainServer(server) ||
            !Fill(server.folder() + "/" + server.catalog + ".sqlite")) {
            state.SkipWithError("the catalog could not be filled");
            return;
        }
        std::string name;
        int moved = 0, imported = 0;
        if (!Beside(g_moveOut, [&] { moved = helm::MoveOutProjects({}, name, {1}, false); })) {
            state.SkipWithError("the other workstation gave no report");
            return;
        }
        // Nothing lost: every content in the copy, none left behind but the other project's.
        if (moved != 1 || Contents(server, name) != kDrawings || Contents(server, server.catalog) != 1) {
            state.SkipWithError("the move-out failed or lost contents");
            return;
        }
        g_moveOut.done = true;
        if (!Beside(g_import, [&] { imported = helm::ImportProjects({}, name); })) {
            state.SkipWithError("the other workstation gave no report");
            return;
        }
        // Every content back, once.
        auto live = helm::OpenCatalog(server, server.catalog);
        const helm::CopyCount back = helm::CountRows(*live, "drfilehistory");
        live->Close();
        if (imported != 1 || back.rows != kDrawings + 1 || back.blobs != kDrawings + 1) {
            state.SkipWithError("the import failed or lost contents");
            return;
        }
        g_import.done = true;
        for (const Figure* f : {&g_moveOut, &g_import}) {
            const std::string p = f->what == g_moveOut.what ? "move_out_" : "import_";
            state.counters[p + "s"] = f->ms / 1000;
            state.counters[p + "writes"] = f->report.writes;
            state.counters[p + "writes_failed"] = f->report.failed;
            state.counters[p + "write_wait_worst_ms"] = f->report.worstMs;
        }
        adodb::DrainPool();
        helm::DropCatalog(server, name);
    }
}
BENCHMARK(BM_MoveOutAndImport800MB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdata::RunHelmBenchmarks(&argc, argv);
    zb::Goals goals("bench_move_out");
    for (const Figure* f : {&g_moveOut, &g_import}) {
        const std::string what = f->what;
        std::printf("bench_move_out: %s %s, %d writes beside it, one every %d ms\n", what.c_str(),
                    f->done ? ("done in " + std::to_string(static_cast<int>(f->ms / 1000)) + " s").c_str() : "not done",
                    f->report.writes, kWriteEveryMs);
        goals.Holds(what + " done with every content", f->done);
        goals.AtMost(what + ": the other workstation's writes that failed", f->done ? f->report.failed : -1, 0, "");
        goals.AtMost(what + ": the other workstation's longest wait", f->done ? f->report.worstMs : -1, kAimMs, " ms");
    }
    adodb::DrainPool();
    g_catalog.reset();
    return goals.ExitCode();
}
