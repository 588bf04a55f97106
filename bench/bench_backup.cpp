// The database backup of a catalog of 600 drawings (600 MB), its list of
// contents included, against the engine's own copy of the same catalog (the
// online backup of the embedded file; pg_dump on PostgreSQL, when
// ZUNRO_TEST_PG names a cluster): how long each takes and how far the backup
// raises the process's peak memory. The backup's process is given 256 MB of
// address space beyond what it held at its start, less than half the
// catalog, and must finish within it. Aims: within 3 times the engine's copy,
// under 256 MB whatever the catalog's size. The last line says whether the
// aims were met; a miss exits non-zero. The times are the medians of five,
// the backup and the copy in turns. Then, on PostgreSQL, a catalog of one
// drawing of 100 MB: the backup against pg_dump and the restore against
// pg_restore, each in turns; aims: within 2 times the server's tools, and
// each run's peak memory within 2.5 times the drawing.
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
#include <functional>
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
constexpr size_t kLargeBytes = size_t(100) << 20;
constexpr double kLargeAimTimes = 2, kLargeAimMemory = 2.5;
// Address space is more than resident memory (the allocator's arenas, the
// libraries): the limit only keeps a run that would grow without end from
// taking the machine; the aim is judged on the resident peak.
constexpr long kLargeGivenKb = static_cast<long>(6 * (kLargeBytes >> 10));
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

// One of the server's tools (pg_dump, pg_restore, createdb, dropdb) with the
// test cluster's login; its seconds, -1 when it failed.
double PgToolSeconds(const char* tool, const std::vector<std::string>& args) {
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
    const std::string path = std::string("/usr/bin/") + tool;
    std::vector<char*> argv{const_cast<char*>(tool)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto begun = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? secondsSince(begun) : -1;
}

// pg_dump of the catalog into a file, uncompressed.
double PgDumpSeconds(const std::string& catalog, const std::string& to) {
    return PgToolSeconds("pg_dump", {"-Fc", "-Z0", "-f", to, catalog});
}

// The drawings of project 1 written through the system's own connection.
bool FillServerCatalog(const helm::MainServer& server, int drawings = kDrawings, size_t drawingBytes = kDrawingBytes) {
    try {
        auto c = helm::OpenCatalog(server, server.catalog);
        c->BeginTrans();
        c->Execute("INSERT INTO projects (id, name, pstatus) VALUES (1, 'bench', 1)");
        adodb::Bytes bytes(drawingBytes);
        uint64_t x = 88172645463325252ull;
        for (int fid = 1; fid <= drawings; ++fid) {
            for (auto& b : bytes) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                b = static_cast<uint8_t>(x);
            }
            c->Execute("INSERT INTO drfiles (fid, name, pid, srcfid, lastversion) VALUES (?, ?, 1, 0, 1)",
                       {fid, "D" + std::to_string(fid)});
            c->Execute("INSERT INTO drfilehistory (fid, version, filesize, fblob) VALUES (?, 1, ?, ?)",
                       {fid, static_cast<int>(drawingBytes), adodb::Variant::Blob(bytes)});
        }
        c->CommitTrans();
        c->Close();
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

// run in a process of its own, so its peak memory is its own, with givenKb
// of address space to grow by.
Measure InChild(long givenKb, const std::function<bool()>& run) {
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
            const rlim_t limit = static_cast<rlim_t>(held + givenKb) * 1024;
            const rlimit given{limit, limit};
            r.limited = setrlimit(RLIMIT_AS, &given) == 0;
        }
        const auto begun = Clock::now();
        r.ok = run();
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

// The worst of runs measured in turns: every one limited, the highest peak;
// a peak that could not be read once is not known at all.
void KeepWorst(bool& limited, long& peakKb, const Measure& m) {
    limited = limited && m.limited;
    peakKb = m.peakGrowthKb < 0 || peakKb < 0 ? -1 : std::max(peakKb, m.peakGrowthKb);
}

Measure BackupInChild(const std::string& folder, long givenKb = kGivenKb) {
    return InChild(givenKb, [&] { return helm::g_sysSettings.Backup(folder.c_str(), true, nullptr, {}).ok(); });
}

Measure RestoreInChild(const std::string& folder) {
    return InChild(kLargeGivenKb, [&] {
        const helm::RestoreResult r = helm::g_sysSettings.Restore(folder.c_str(), false, nullptr, {});
        return r.catalogRefusal.empty() && r.failed.empty() && r.refused.empty();
    });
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
                KeepWorst(worst.limited, worst.peakGrowthKb, m);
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

// The server catalog of one large drawing: backup and restore beside the
// server's own tools.
struct LargeFigures {
    bool ran = false, ok = false;
    double backup = -1, dump = -1, restore = -1, pgRestore = -1;
    long backupPeakKb = -1, restorePeakKb = -1;
    bool limited = true;
} g_large;

void BM_LargeDrawingOnTheServer(benchmark::State& state) {
    for (auto _ : state) {
        g_catalog = std::make_unique<zt::SystemCatalog>(zt::EngineKind::Postgres);
        if (!g_catalog->available()) {
            state.SkipWithError("no server");
            return;
        }
        g_large.ran = true;
        g_catalog->isolate();
        helm::MainServer server;
        if (!helm::ReadMainServer(server) || !FillServerCatalog(server, 1, kLargeBytes)) {
            state.SkipWithError("the catalog could not be filled");
            return;
        }
        const std::string work = zt::BuildDir() + "bench_backup_large";
        std::filesystem::create_directories(work);
        const std::string folder = work + "/backup", dump = work + "/catalog.dump";
        const std::string other = server.catalog + "_tools";
        g_large.backupPeakKb = g_large.restorePeakKb = 0;
        const zb::Paired backup = zb::Alternate(
            zb::kMinRounds,
            [&] {
                const Measure m = BackupInChild(folder, kLargeGivenKb);
                KeepWorst(g_large.limited, g_large.backupPeakKb, m);
                return m.ok;
            },
            [&] { return PgDumpSeconds(server.catalog, dump) > 0; },
            [&] {
                std::filesystem::remove(dump);
                std::filesystem::remove_all(folder);
                std::filesystem::create_directories(folder);
            });
        // The last backup and the last dump are what the restores bring back.
        const bool kept = backup.ok && BackupInChild(folder, kLargeGivenKb).ok && PgDumpSeconds(server.catalog, dump) > 0;
        const zb::Paired restore = zb::AlternateWith(
            zb::kMinRounds,
            [&] {
                const Measure m = RestoreInChild(folder);
                KeepWorst(g_large.limited, g_large.restorePeakKb, m);
                return m.ok;
            },
            [&] { return PgToolSeconds("pg_restore", {"-d", other, dump}) > 0; },
            [&](bool ours) {
                if (ours) return;
                PgToolSeconds("dropdb", {"--if-exists", other});
                PgToolSeconds("createdb", {"-T", "template0", "-E", "UTF8", other});
            });
        PgToolSeconds("dropdb", {"--if-exists", other});
        std::filesystem::remove_all(work);
        g_large.ok = kept && restore.ok;
        g_large.backup = backup.a;
        g_large.dump = backup.b;
        g_large.restore = restore.a;
        g_large.pgRestore = restore.b;
        if (!g_large.ok) {
            std::printf("backup %s, kept %s, restore %s\n", backup.ok ? "ok" : "failed", kept ? "ok" : "failed",
                        restore.ok ? "ok" : "failed");
            state.SkipWithError("a backup, restore, pg_dump or pg_restore failed");
            return;
        }
        state.counters["backup_s"] = g_large.backup;
        state.counters["pg_dump_s"] = g_large.dump;
        state.counters["restore_s"] = g_large.restore;
        state.counters["pg_restore_s"] = g_large.pgRestore;
    }
}
BENCHMARK(BM_LargeDrawingOnTheServer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
    if (g_large.ran) {
        const double drawingKb = static_cast<double>(kLargeBytes >> 10);
        goals.Holds("PostgreSQL, one drawing of 100 MB: backup, restore and the server's tools done", g_large.ok);
        goals.Holds("PostgreSQL, one drawing of 100 MB: the runs' address space limited", g_large.limited);
        if (g_large.ok) {
            std::printf("PostgreSQL, one drawing of 100 MB: backup %.2f s, pg_dump %.2f s, restore %.2f s, pg_restore "
                        "%.2f s (medians of %d in turns)\n",
                        g_large.backup, g_large.dump, g_large.restore, g_large.pgRestore, zb::kMinRounds);
            goals.AtMost("PostgreSQL, one drawing of 100 MB: backup against pg_dump", g_large.backup / g_large.dump,
                         kLargeAimTimes);
            goals.AtMost("PostgreSQL, one drawing of 100 MB: restore against pg_restore",
                         g_large.restore / g_large.pgRestore, kLargeAimTimes);
            goals.AtMost("PostgreSQL, one drawing of 100 MB: the backup's peak memory against the drawing",
                         g_large.backupPeakKb < 0 ? -1 : g_large.backupPeakKb / drawingKb, kLargeAimMemory);
            goals.AtMost("PostgreSQL, one drawing of 100 MB: the restore's peak memory against the drawing",
                         g_large.restorePeakKb < 0 ? -1 : g_large.restorePeakKb / drawingKb, kLargeAimMemory);
        }
    }
    std::fflush(stdout);
    adodb::DrainPool();
    g_catalog.reset();
    return goals.ExitCode();
}
