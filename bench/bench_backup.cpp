// The database backup of an embedded catalog of 400 drawings (400 MB), its
// list of contents included, against the engine's own copy of the same file:
// how long each takes and how far the backup raises the process's peak
// memory. Aims: within 3 times the engine's copy, under 256 MB whatever the
// catalog's size. The last line says whether the aims were met; a miss exits
// non-zero.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "admin/catalogs.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "drawing_catalog.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDrawings = 400;
constexpr size_t kDrawingBytes = 1 << 20;
constexpr double kAimTimes = 3;
constexpr long kAimPeakKb = 256 * 1024;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// What the backup's process measured.
struct Measure {
    double seconds = 0;
    long peakGrowthKb = -1;
    bool ok = false;
};

// The engine's own online backup of the catalog file into another.
double EngineCopySeconds(const std::string& from, const std::string& to) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    const auto begun = Clock::now();
    bool ok = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        sqlite3_backup_finish(b);
    }
    sqlite3_close(src);
    sqlite3_close(dst);
    return ok ? secondsSince(begun) : -1;
}

// The backup in a process of its own, so its peak memory is its own.
Measure BackupInChild(const std::string& folder) {
    Measure m;
    int out[2];
    if (pipe(out) != 0) return m;
    adodb::DrainPool();
    const pid_t pid = fork();
    if (pid < 0) return m;
    if (pid == 0) {
        close(out[0]);
        Measure r;
        const long before = zt::ProcessStatusKb("VmHWM");
        const auto begun = Clock::now();
        r.ok = helm::g_sysSettings.Backup(folder.c_str(), true, nullptr, {}).ok();
        r.seconds = secondsSince(begun);
        const long after = zt::ProcessStatusKb("VmHWM");
        r.peakGrowthKb = before < 0 || after < 0 ? -1 : after - before;
        const bool sent = write(out[1], &r, sizeof r) == sizeof r;
        _exit(sent ? 0 : 1);
    }
    close(out[1]);
    if (read(out[0], &m, sizeof m) != sizeof m) m = Measure{};
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return m;
}

std::unique_ptr<zt::SystemCatalog> g_catalog;
Measure g_backup;
double g_engineSeconds = -1;

void BM_DatabaseBackup400MB(benchmark::State& state) {
    for (auto _ : state) {
        g_catalog = std::make_unique<zt::SystemCatalog>(zt::EngineKind::Sqlite);
        g_catalog->isolate();
        helm::MainServer server;
        const std::string file = helm::ReadMainServer(server) ? server.folder() + "/" + server.catalog + ".sqlite" : "";
        if (!g_catalog->available() || file.empty() || !benchdata::FillDrawings(file, kDrawings, kDrawingBytes)) {
            state.SkipWithError("the catalog could not be filled");
            return;
        }
        const std::string folder = server.folder() + "/backup";
        std::filesystem::create_directories(folder);
        g_engineSeconds = EngineCopySeconds(file, server.folder() + "/engine_copy.sqlite");
        std::filesystem::remove(server.folder() + "/engine_copy.sqlite");
        g_backup = BackupInChild(folder);
        if (!g_backup.ok || g_engineSeconds <= 0) {
            state.SkipWithError("the backup or the engine's copy failed");
            return;
        }
        state.counters["backup_s"] = g_backup.seconds;
        state.counters["engine_copy_s"] = g_engineSeconds;
        state.counters["peak_growth_mb"] = static_cast<double>(g_backup.peakGrowthKb) / 1024;
        std::filesystem::remove_all(folder);
    }
}
BENCHMARK(BM_DatabaseBackup400MB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdata::RunHelmBenchmarks(&argc, argv);
    const bool done = g_backup.ok && g_engineSeconds > 0 && g_backup.peakGrowthKb >= 0;
    const bool met = done && g_backup.seconds <= kAimTimes * g_engineSeconds && g_backup.peakGrowthKb < kAimPeakKb;
    std::printf("database backup of %d MB of drawings: %s (aim: within %.0fx the engine's copy, peak under %ld MB): %s\n",
                kDrawings * static_cast<int>(kDrawingBytes >> 20),
                done ? (std::to_string(g_backup.seconds) + " s against " + std::to_string(g_engineSeconds) +
                        " s for the engine's copy, peak memory up by " +
                        std::to_string(g_backup.peakGrowthKb / 1024) + " MB")
                           .c_str()
                     : "not done",
                kAimTimes, kAimPeakKb / 1024, met ? "met" : "MISSED");
    std::fflush(stdout);
    adodb::DrainPool();
    g_catalog.reset();
    return met ? 0 : 1;
}
