// What the open-run-close-per-call pattern of the data functions costs against
// one held connection, what a one-row write costs, and what a BLOB round trip
// of 1, 5 and 50 MB costs against a plain file copy, on each available engine;
// the embedded one with pages of 4 to 64 KB. Prints the ratios at the end; run
// with --benchmark_repetitions=5 on a quiet machine, the ratios take medians.
// Goal: a BLOB round trip through the layer on a server within 1.2x of libpq
// alone, the two timed in turns; a missed goal makes the exit status 1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/blob_transfer.h"
#include "goals.h"
#include "testing/fixtures.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;

constexpr size_t kMB = 1u << 20;
constexpr size_t kBlobSizes[] = {1 * kMB, 5 * kMB, 50 * kMB};
constexpr size_t kMemoryBlobSize = 50 * kMB;

struct Setup {
    zt::EngineKind kind;
    int pageSize;  // embedded engine only; 0 for the server
    std::unique_ptr<zt::Catalog> catalog;
    std::string configDir;

    std::string label() const {
        std::string e = zt::EngineName(kind);
        if (pageSize) e += "_" + std::to_string(pageSize / 1024) + "k";
        return e;
    }
};

// Two files of other bytes per size, stored in turn: the engines skip a write
// that leaves a value as it was.
struct BlobFiles {
    size_t size;
    std::string one, other;
};

zt::TempDir* g_root = nullptr;
std::vector<Setup> g_setups;
std::vector<BlobFiles> g_blobs;

std::string SizeName(size_t bytes) { return std::to_string(bytes / kMB) + "MB"; }

const BlobFiles& BlobsOf(size_t size) {
    for (const auto& b : g_blobs)
        if (b.size == size) return b;
    std::abort();
}

bool SetPageSize(const Setup& s) {
    const std::string file = s.catalog->server().substr(std::strlen("sqlite:")) + "/" + s.catalog->name() + ".sqlite";
    try {
        zt::SetSqlitePageSize(file, s.pageSize);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

void UseEngine(const Setup& s) { setenv("ZUNRO_CONFIG_DIR", s.configDir.c_str(), 1); }

bool Prepare(Setup& s) {
    s.catalog = std::make_unique<zt::Catalog>(s.kind, "bench");
    if (!s.catalog->available()) return false;
    if (s.pageSize && !SetPageSize(s)) return false;
    s.configDir = g_root->file("config-" + s.label());
    s.catalog->writeConfig(s.configDir);
    UseEngine(s);
    CAdoDatabase db;
    if (!db.Open()) return false;
    if (s.pageSize) {
        CAdoRecordset rs;
        rs.Open(db.GetConnection(), "PRAGMA page_size", adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                adodb::adUseClient);
        long got = 0;
        rs.GetFieldValue(short(0), got);
        if (got != s.pageSize) {
            std::fprintf(stderr, "%s: page size is %ld\n", s.label().c_str(), got);
            return false;
        }
    }
    return db.Execute("CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(20), fblob BLOB)") &&
           db.Execute("INSERT INTO bench (id, name) VALUES (1, 'row one')") &&
           db.Execute("CREATE TABLE bench_log (operator VARCHAR(64), "
                      "operation VARCHAR(255), state VARCHAR(64), created VARCHAR(32))");
}

void ReadOne(CAdoDatabase& db) {
    CAdoRecordset rs;
    rs.Open(db.GetConnection(), "SELECT name FROM bench WHERE id = ?", adodb::adOpenForwardOnly,
            adodb::adLockReadOnly, adodb::adUseClient, {1});
    std::string name;
    rs.GetFieldValue(std::string("name"), name);
    benchmark::DoNotOptimize(name);
    rs.Close();
}

void PerCall(benchmark::State& state, const Setup* s) {
    UseEngine(*s);
    for (auto _ : state) {
        CAdoDatabase db;
        if (!db.Open()) {
            state.SkipWithError("open failed");
            break;
        }
        ReadOne(db);
        db.Close();
    }
}

void Held(benchmark::State& state, const Setup* s) {
    UseEngine(*s);
    CAdoDatabase db;
    if (!db.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) ReadOne(db);
}

// One row, one commit: what the operation log's writer does per entry.
void LogWrite(benchmark::State& state, const Setup* s) {
    UseEngine(*s);
    CAdoDatabase db;
    if (!db.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!db.Execute("INSERT INTO bench_log (operator, operation, state, created) VALUES (?, ?, ?, ?)",
                        {std::string("admin"), std::string("checked in drawing A-100-001 of project P-17"),
                         std::string("succeeded"), std::string("2026-12-17 10:00:00")})) {
            state.SkipWithError("insert failed");
            break;
        }
    }
}

void BlobRoundTrip(benchmark::State& state, const Setup* s, size_t size) {
    const BlobFiles& files = BlobsOf(size);
    UseEngine(*s);
    CAdoDatabase db;
    if (!db.Open()) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string out = g_root->file("blob-out.bin");
    bool other = false;
    for (auto _ : state) {
        other = !other;
        if (!dataaccess::WriteFileToBlob(db, "bench", "id", "fblob", 1, other ? files.other : files.one) ||
            !dataaccess::ReadBlobToFile(db, "bench", "id", "fblob", 1, out)) {
            state.SkipWithError("blob transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
}

void FileCopyFsync(benchmark::State& state, size_t size) {
    const std::string out = g_root->file("copy-out.bin");
    for (auto _ : state) {
        fs::copy_file(BlobsOf(size).one, out, fs::copy_options::overwrite_existing);
        int fd = ::open(out.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// What one store and fetch of the BLOB adds to the client's peak resident
// memory, measured in a child of its own, as a multiple of the BLOB; -1 when
// it cannot be told.
double RoundTripMemory(const Setup& s) {
    std::fflush(stdout);
    int out[2];
    if (::pipe(out) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        UseEngine(s);
        CAdoDatabase db;
        double ratio = -1;
        if (db.Open()) {
            const long base = zt::ProcessStatusKb("VmRSS");
            // The peak is reset, so it counts from here.
            if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", f);
                std::fclose(f);
            }
            const std::string back = g_root->file("blob-mem.bin");
            if (dataaccess::WriteFileToBlob(db, "bench", "id", "fblob", 1, BlobsOf(kMemoryBlobSize).one) &&
                dataaccess::ReadBlobToFile(db, "bench", "id", "fblob", 1, back))
                ratio = double(zt::ProcessStatusKb("VmHWM") - base) * 1024.0 / double(kMemoryBlobSize);
        }
        (void)!::write(out[1], &ratio, sizeof ratio);
        ::_exit(0);
    }
    ::close(out[1]);
    double ratio = -1;
    if (::read(out[0], &ratio, sizeof ratio) != sizeof ratio) ratio = -1;
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return ratio;
}

// The PostgreSQL round trip without the layer, as a program on libpq alone
// would write it: the file read whole and sent as one binary bytea
// parameter, fetched in binary; or the file streamed into a large object and
// back. The fetched bytes go to a hidden file, synced and renamed over the
// target, as the layer's fetch does. The bytea goes into the layer's own row:
// a row of another table has a history (dead versions, vacuuming) of its own,
// which decided the pair more than either side's code did.
class RawPg {
public:
    bool open(const Setup& s) {
        const auto pg = zt::TestPg();
        if (!pg) return false;
        conn_ = PQconnectdb(zt::PgConninfo(*pg, s.catalog->name()).c_str());
        if (PQstatus(conn_) != CONNECTION_OK) return false;
        if (!command("BEGIN")) return false;
        oid_ = lo_creat(conn_, INV_READ | INV_WRITE);
        return oid_ != InvalidOid && command("COMMIT");
    }
    ~RawPg() {
        if (conn_) PQfinish(conn_);
    }

    bool storeBytea(const std::string& path) {
        std::string data;
        if (!readWhole(path, data)) return false;
        const Oid types[] = {17};  // bytea
        const char* values[] = {data.data()};
        const int lengths[] = {int(data.size())};
        const int formats[] = {1};
        PGresult* r = PQexecParams(conn_, "UPDATE bench SET fblob = $1 WHERE id = 1", 1, types, values,
                                   lengths, formats, 1);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && std::strcmp(PQcmdTuples(r), "1") == 0;
        PQclear(r);
        return ok;
    }
    bool fetchBytea(const std::string& path) {
        PGresult* r = PQexecParams(conn_, "SELECT fblob FROM bench WHERE id = 1", 0, nullptr, nullptr,
                                   nullptr, nullptr, 1);
        bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        if (ok)
            ok = saveAtomically(path, [&](int fd) {
                return writeAll(fd, PQgetvalue(r, 0, 0), size_t(PQgetlength(r, 0, 0)));
            });
        PQclear(r);
        return ok;
    }
    bool storeLargeObject(const std::string& path) {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return false;
        bool ok = command("BEGIN");
        const int lo = ok ? lo_open(conn_, oid_, INV_WRITE) : -1;
        ok = lo >= 0 && lo_truncate64(conn_, lo, 0) == 0;
        std::vector<char> chunk(kChunk);
        for (ssize_t got; ok && (got = ::read(in, chunk.data(), chunk.size())) > 0;)
            ok = lo_write(conn_, lo, chunk.data(), size_t(got)) == int(got);
        ::close(in);
        if (lo >= 0) ok = lo_close(conn_, lo) == 0 && ok;
        return command(ok ? "COMMIT" : "ROLLBACK") && ok;
    }
    bool fetchLargeObject(const std::string& path) {
        if (!command("BEGIN")) return false;
        const int lo = lo_open(conn_, oid_, INV_READ);
        bool ok = lo >= 0 && saveAtomically(path, [&](int fd) {
            std::vector<char> chunk(kChunk);
            for (int got; (got = lo_read(conn_, lo, chunk.data(), chunk.size())) != 0;)
                if (got < 0 || !writeAll(fd, chunk.data(), size_t(got))) return false;
            return true;
        });
        if (lo >= 0) ok = lo_close(conn_, lo) == 0 && ok;
        return command("COMMIT") && ok;
    }

private:
    static constexpr size_t kChunk = 1u << 20;

    bool command(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return ok;
    }
    static bool readWhole(const std::string& path, std::string& data) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        data.resize(size_t(st.st_size));
        size_t at = 0;
        for (ssize_t got; at < data.size() && (got = ::read(fd, data.data() + at, data.size() - at)) > 0;)
            at += size_t(got);
        ::close(fd);
        return at == data.size();
    }
    static bool writeAll(int fd, const char* p, size_t n) {
        for (ssize_t put; n > 0; p += put, n -= size_t(put))
            if ((put = ::write(fd, p, n)) <= 0) return false;
        return true;
    }
    template <class F>
    static bool saveAtomically(const std::string& path, F write) {
        const std::string tmp = path + ".raw-tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        bool ok = write(fd) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    }

    PGconn* conn_ = nullptr;
    Oid oid_ = InvalidOid;
};

std::unique_ptr<RawPg> g_raw;

enum class RawKind { Bytea, LargeObject };

// One store and fetch of the BLOB through the layer, the file alternating.
bool LayerRoundTrip(CAdoDatabase& db, const BlobFiles& files, bool& other) {
    other = !other;
    const std::string out = g_root->file("blob-out.bin");
    return dataaccess::WriteFileToBlob(db, "bench", "id", "fblob", 1, other ? files.other : files.one) &&
           dataaccess::ReadBlobToFile(db, "bench", "id", "fblob", 1, out);
}

bool RawByteaRoundTrip(const BlobFiles& files, bool& other) {
    other = !other;
    const std::string out = g_root->file("raw-out.bin");
    return g_raw->storeBytea(other ? files.other : files.one) && g_raw->fetchBytea(out);
}

void RawRoundTrip(benchmark::State& state, RawKind kind, size_t size) {
    const BlobFiles& files = BlobsOf(size);
    const std::string out = g_root->file("raw-out.bin");
    bool other = false;
    for (auto _ : state) {
        other = !other;
        const std::string& in = other ? files.other : files.one;
        const bool ok = kind == RawKind::Bytea ? g_raw->storeBytea(in) && g_raw->fetchBytea(out)
                                               : g_raw->storeLargeObject(in) && g_raw->fetchLargeObject(out);
        if (!ok) {
            state.SkipWithError("raw round trip failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size) * 2);
}

// Keeps the mean real time per iteration of each run for the ratios; with
// repetitions, the median of them, since the disk is shared with other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const std::string name = baseName(r.run_name.str());
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median") continue;
                medians.insert(name);
            } else if (medians.count(name)) {
                continue;
            }
            times[name] = r.real_accumulated_time / double(r.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;

private:
    static std::string baseName(std::string name) {
        auto at = name.find("/iterations:");
        if (at != std::string::npos) name.erase(at);
        return name;
    }
};

}  // namespace

int main(int argc, char** argv) {
    zt::TempDir root("zunro-bench");
    g_root = &root;
    zt::IsolateProcess(root.path());
    for (auto kind : zt::AvailableEngines()) {
        for (int pageSize : kind == zt::EngineKind::Sqlite ? std::vector<int>{4096, 8192, 16384, 32768, 65536} : std::vector<int>{0}) {
            Setup s{kind, pageSize, nullptr, ""};
            if (Prepare(s)) g_setups.push_back(std::move(s));
            else std::fprintf(stderr, "%s: cannot prepare the catalog\n", s.label().c_str());
        }
    }
    int seed = 7;
    for (size_t size : kBlobSizes) {
        BlobFiles b{size, root.file("blob-in-" + SizeName(size) + ".bin"), root.file("blob-in-" + SizeName(size) + "-2.bin")};
        for (const auto& path : {b.one, b.other}) {
            std::string bytes(size, '\0');
            std::mt19937_64 gen(seed++);
            for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
                uint64_t v = gen();
                std::memcpy(&bytes[i], &v, 8);
            }
            zt::WriteFile(path, bytes);
        }
        g_blobs.push_back(b);
    }

    // Interleaved per size, so the copy and the engines see the disk alike.
    for (const auto& s : g_setups) {
        const std::string e = s.label();
        benchmark::RegisterBenchmark(("per_call/" + e).c_str(), PerCall, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("held/" + e).c_str(), Held, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("log_write/" + e).c_str(), LogWrite, &s)->Unit(benchmark::kMicrosecond);
    }
    for (const auto& s : g_setups) {
        if (s.kind != zt::EngineKind::Postgres) continue;
        g_raw = std::make_unique<RawPg>();
        if (!g_raw->open(s)) {
            std::fprintf(stderr, "pg: cannot prepare the libpq round trip\n");
            g_raw.reset();
        }
    }
    for (size_t size : kBlobSizes) {
        const int iterations = size >= 50 * kMB ? 3 : 10;
        for (const auto& s : g_setups) {
            const std::string name = "blob_store_fetch_" + SizeName(size) + "/";
            benchmark::RegisterBenchmark((name + s.label()).c_str(), BlobRoundTrip, &s, size)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
            if (s.kind != zt::EngineKind::Postgres || !g_raw) continue;
            benchmark::RegisterBenchmark((name + "pg_raw_bytea").c_str(), RawRoundTrip, RawKind::Bytea, size)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
            benchmark::RegisterBenchmark((name + "pg_raw_large_object").c_str(), RawRoundTrip,
                                         RawKind::LargeObject, size)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
        }
        benchmark::RegisterBenchmark(("file_copy_fsync_" + SizeName(size)).c_str(), FileCopyFsync, size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const std::string& a, const std::string& b) {
        auto ia = reporter.times.find(a), ib = reporter.times.find(b);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
        std::printf("%-33s / %-32s = %.2f\n", a.c_str(), b.c_str(), ia->second / ib->second);
    };
    std::printf("\nRatios:\n");
    for (const auto& s : g_setups) {
        const std::string e = s.label();
        ratio("per_call/" + e, "held/" + e);
        for (size_t size : kBlobSizes)
            ratio("blob_store_fetch_" + SizeName(size) + "/" + e, "file_copy_fsync_" + SizeName(size));
        std::printf("%-32s   client peak memory / BLOB    = %.2f\n", ("blob_store_fetch_50MB/" + e).c_str(),
                    RoundTripMemory(s));
    }
    // Large objects against bytea.
    if (g_raw)
        for (size_t size : kBlobSizes) {
            const std::string name = "blob_store_fetch_" + SizeName(size) + "/";
            ratio(name + "pg_raw_large_object", name + "pg_raw_bytea");
        }
    // Each larger page against 4 KB, path by path: above 1 is slower.
    for (const auto& s : g_setups) {
        if (s.pageSize <= 4096) continue;
        std::vector<std::string> paths{"per_call", "held", "log_write"};
        for (size_t size : kBlobSizes) paths.push_back("blob_store_fetch_" + SizeName(size));
        for (const auto& path : paths) ratio(path + "/" + s.label(), path + "/sqlite_4k");
    }
    // The goal: the layer against libpq alone on the same server, in turns.
    zb::Goals goals("bench_dataaccess");
    bool server = false;
    for (const auto& s : g_setups) {
        if (s.kind != zt::EngineKind::Postgres || !g_raw) continue;
        server = true;
        UseEngine(s);
        CAdoDatabase db;
        if (!goals.Holds("the server catalog opened", db.Open())) break;
        for (size_t size : kBlobSizes) {
            const BlobFiles& files = BlobsOf(size);
            // One alternation for both: each store differs from the row's value.
            bool other = false;
            // A small round trip is mostly its flushes, which vary: more
            // rounds of those, enough that the machine's noise does not
            // decide the goal.
            const int rounds = size >= 50 * kMB ? zb::kMinRounds : 45;
            const zb::Paired p = zb::Alternate(
                rounds, [&] { return LayerRoundTrip(db, files, other); },
                [&] { return RawByteaRoundTrip(files, other); });
            const std::string what = "BLOB round trip of " + SizeName(size) + " through the layer / libpq alone";
            if (goals.Holds(what + ": every round trip succeeded", p.ok)) goals.AtMost(what, p.ratio(), 1.2);
        }
    }
    goals.Holds("the server measured", server);
    benchmark::Shutdown();
    g_raw.reset();
    g_setups.clear();
    return goals.ExitCode();
}
