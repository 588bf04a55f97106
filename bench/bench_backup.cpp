// The database backup of a catalog of 600 drawings (600 MB), its list of
// contents included, against the engine's own copy of the same catalog (the
// online backup of the embedded file; pg_dump on PostgreSQL, when
// ZUNRO_TEST_PG names a cluster): how long each takes and how far the backup
// raises the process's peak memory. The backup's process is given 256 MB of
// address space beyond what it held at its start, less than half the
// catalog, and must finish within it. Aims: within 3 times the engine's copy,
// under 256 MB whatever the catalog's size. The last line says whether the
// aims were met; a miss exits non-zero. The times are the medians of five,
// the backup and the copy in turns.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "admin/catalogs.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "drawing_catalog.h"
#include "goals.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDrawings = 600;
constexpr size_t kDrawingBytes = 1 << 20;
constexpr double kAimTimes = 3;
constexpr long kAimPeakKb = 256 * 1024;
// The memory the backup is given: address space beyond what its process
// held when it began.
constexpr long kGivenKb = 256 * 1024;
static_assert(static_cast<long>(kDrawings) * (kDrawingBytes >> 10) > 2 * kGivenKb,
              "the catalog is twice the memory given to the backup");

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// What the backup's process measured.
struct Measure {
    double seconds = 0;
    long peakGrowthKb = -1;
    bool limited = false;  // the limit on its address space was set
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

// pg_dump of the catalog into a file, uncompressed, the login taken from the
// test cluster's settings.
double PgDumpSeconds(const std::string& catalog, const std::string& to) {
    const char* cluster = std::getenv("ZUNRO_TEST_PG");
    if (!cluster) return -1;
    std::vector<std::pair<std::string, std::string>> env;
    std::istringstream in(cluster);
    for (std::string kv; in >> kv;) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = kv.substr(0, eq);
        if (key == "host" || key == "port" || key == "user" || key == "password")
            env.emplace_back("PG" + std::string(key == "password" ? "PASSWORD" : key == "host" ? "HOST"
                                                  : key == "port"   ? "PORT"
                                                                    : "USER"),
                             kv.substr(eq + 1));
    }
    const auto begun = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execl("/usr/bin/pg_dump", "pg_dump", "-Fc", "-Z0", "-f", to.c_str(), catalog.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secondsSince(begun) : -1;
}

// The drawings of project 1 written through the system's own connection.
bool FillServerCatalog(const helm::MainServer& server) {
    try {
        auto c = helm::OpenCatalog(server, server.catalog);
        c->BeginTrans();
        c->Execute("INSERT INTO projects (id, name, pstatus) VALUES (1, 'bench', 1)");
        adodb::Bytes bytes(kDrawingBytes);
        uint64_t x = 88172645463325252ull;
        for (int fid = 1; fid <= kDrawings; ++fid) {
            for (auto& b : bytes) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                b = static_cast<uint8_t>(x);
            }
            c->Execute("INSERT INTO drfiles (fid, name, pid, srcfid, lastversion) VALUES (?, ?, 1, 0, 1)",
                       {fid, "D" + std::to_string(fid)});
            c->Execute("INSERT INTO drfilehistory (fid, version, filesize, fblob) VALUES (?, 1, ?, ?)",
                       {fid, static_cast<int>(kDrawingBytes), adodb::Variant::Blob(bytes)});
        }
        c->CommitTrans();
        c->Close();
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

// The backup in a process of its own, so its peak memory is its own, with
// kGivenKb of address space to grow by.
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
        const long before = zt::ProcessStatusKb("VmHWM"), held = zt::ProcessStatusKb("VmSize");
        if (held > 0) {
            const rlim_t limit = static_cast<rlim_t>(held + kGivenKb) * 1024;
            const rlimit given{limit, limit};
            r.limited = setrlimit(RLIMIT_AS, &given) == 0;
        }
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

// What one engine's run gave.
struct Figures {
    const char* engine;
    Measure backup;
    double engineSeconds = -1;
    bool ran = false;
};
Figures g_figures[2] = {{"embedded", {}, -1, false}, {"PostgreSQL", {}, -1, false}};

void BM_DatabaseBackup600MB(benchmark::State& state) {
    const bool pg = state.range(0) == 1;
    Figures& f = g_figures[pg ? 1 : 0];
    for (auto _ : state) {
        g_catalog = std::make_unique<zt::SystemCatalog>(pg ? zt::EngineKind::Postgres : zt::EngineKind::Sqlite);
        if (!g_catalog->available()) {
            state.SkipWithError("no catalog on this engine");
            return;
        }
        f.ran = true;
        g_catalog->isolate();
        helm::MainServer server;
        if (!helm::ReadMainServer(server)) {
            state.SkipWithError("the catalog could not be read");
            return;
        }
        const std::string work = pg ? zt::BuildDir() + "bench_backup_work" : server.folder();
        std::filesystem::create_directories(work);
        const std::string file = server.folder() + "/" + server.catalog + ".sqlite";
        if (!(pg ? FillServerCatalog(server) : benchdata::FillDrawings(file, kDrawings, kDrawingBytes))) {
            state.SkipWithError("the catalog could not be filled");
            return;
        }
        const std::string folder = work + "/backup";
        const std::string copy = work + "/engine_copy";
        // The backup and the engine's copy in turns, each into a place
        // emptied before; the highest peak of the backups stands.
        Measure worst;
        worst.limited = true;
        worst.peakGrowthKb = 0;
        const zb::Paired p = zb::Alternate(
            zb::kMinRounds,
            [&] {
                const Measure m = BackupInChild(folder);
                worst.limited = worst.limited && m.limited;
                worst.peakGrowthKb =
                    m.peakGrowthKb < 0 || worst.peakGrowthKb < 0 ? -1 : std::max(worst.peakGrowthKb, m.peakGrowthKb);
                return m.ok;
            },
            [&] { return (pg ? PgDumpSeconds(server.catalog, copy) : EngineCopySeconds(file, copy)) > 0; },
            [&] {
                std::filesystem::remove(copy);
                std::filesystem::remove_all(folder);
                std::filesystem::create_directories(folder);
            });
        std::filesystem::remove(copy);
        std::filesystem::remove_all(pg ? work : folder);
        worst.ok = p.ok;
        worst.seconds = p.a;
        f.backup = worst;
        f.engineSeconds = p.ok ? p.b : -1;
        if (!f.backup.ok || f.engineSeconds <= 0) {
            state.SkipWithError("the backup or the engine's copy failed");
            return;
        }
        state.counters["backup_s"] = f.backup.seconds;
        state.counters["engine_copy_s"] = f.engineSeconds;
        state.counters["peak_growth_mb"] = static_cast<double>(f.backup.peakGrowthKb) / 1024;
    }
}
BENCHMARK(BM_DatabaseBackup600MB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchdata::RunHelmBenchmarks(&argc, argv);
    zb::Goals goals("database backup");
    for (const Figures& f : g_figures) {
        if (!f.ran) continue;  // PostgreSQL without a cluster
        const std::string engine = f.engine;
        const bool done = f.backup.ok && f.engineSeconds > 0 && f.backup.peakGrowthKb >= 0;
        goals.Holds(engine + ": the backup's address space limited to " + std::to_string(kGivenKb / 1024) +
                        " MB beyond its start",
                    f.backup.limited);
        goals.Holds(engine + ": the backup of " + std::to_string(kDrawings * static_cast<int>(kDrawingBytes >> 20)) +
                        " MB of drawings done within that",
                    done);
        if (!done) continue;
        std::printf("%s: backup %.2f s, the engine's copy %.2f s (medians of %d in turns)\n", f.engine,
                    f.backup.seconds, f.engineSeconds, zb::kMinRounds);
        goals.AtMost(engine + ": backup against the engine's copy", f.backup.seconds / f.engineSeconds, kAimTimes);
        goals.AtMost(engine + ": peak memory growth", static_cast<double>(f.backup.peakGrowthKb) / 1024,
                     static_cast<double>(kAimPeakKb) / 1024, " MB");
    }
    std::fflush(stdout);
    adodb::DrainPool();
    g_catalog.reset();
    return goals.ExitCode();
}
