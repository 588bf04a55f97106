// What the open-run-close-per-call pattern of the data functions costs against
// one held connection, what a one-row write costs, and what a BLOB round trip
// of 1, 5 and 50 MB costs against a plain file copy, on each available engine;
// the embedded one with pages of 4 to 64 KB. Prints the ratios at the end; run
// with --benchmark_repetitions=5 on a quiet machine, the ratios take medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

// The page size is fixed by the first table; a catalog file that has none yet
// takes a new one through a VACUUM outside WAL.
bool SetPageSize(const Setup& s) {
    const std::string file = s.catalog->server().substr(std::strlen("sqlite:")) + "/" + s.catalog->name() + ".sqlite";
    try {
        zt::ExecSqliteFile(file, "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(s.pageSize) +
                                     "; VACUUM; PRAGMA journal_mode=WAL;");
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
    for (size_t size : kBlobSizes) {
        const int iterations = size >= 50 * kMB ? 3 : 10;
        for (const auto& s : g_setups)
            benchmark::RegisterBenchmark(("blob_store_fetch_" + SizeName(size) + "/" + s.label()).c_str(),
                                         BlobRoundTrip, &s, size)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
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
    // Each larger page against 4 KB, path by path: above 1 is slower.
    for (const auto& s : g_setups) {
        if (s.pageSize <= 4096) continue;
        std::vector<std::string> paths{"per_call", "held", "log_write"};
        for (size_t size : kBlobSizes) paths.push_back("blob_store_fetch_" + SizeName(size));
        for (const auto& path : paths) ratio(path + "/" + s.label(), path + "/sqlite_4k");
    }
    benchmark::Shutdown();
    g_setups.clear();
    return 0;
}
