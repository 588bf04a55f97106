// What the open-run-close-per-call pattern of the data functions costs against
// one held connection, and what a BLOB round trip costs against a plain file
// copy, on each available engine. Prints the ratios at the end.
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
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/blob_transfer.h"
#include "testing/fixtures.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;

constexpr size_t kBlobSize = 50u << 20;

struct Setup {
    zt::EngineKind kind;
    std::unique_ptr<zt::Catalog> catalog;
    std::string configDir;
};

zt::TempDir* g_root = nullptr;
std::vector<Setup> g_setups;
// Two files of other bytes, stored in turn: the engines skip a write that
// leaves a value as it was.
std::string g_blobFile, g_otherBlobFile;

void UseEngine(const Setup& s) { setenv("ZUNRO_CONFIG_DIR", s.configDir.c_str(), 1); }

bool Prepare(Setup& s) {
    s.catalog = std::make_unique<zt::Catalog>(s.kind, "bench");
    if (!s.catalog->available()) return false;
    s.configDir = g_root->file(std::string("config-") + zt::EngineName(s.kind));
    s.catalog->writeConfig(s.configDir);
    UseEngine(s);
    CAdoDatabase db;
    if (!db.Open()) return false;
    return db.Execute("CREATE TABLE bench (id INTEGER PRIMARY KEY, name VARCHAR(20), fblob BLOB)") &&
           db.Execute("INSERT INTO bench (id, name) VALUES (1, 'row one')");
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

void BlobRoundTrip(benchmark::State& state, const Setup* s) {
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
        if (!dataaccess::WriteFileToBlob(db, "bench", "id", "fblob", 1, other ? g_otherBlobFile : g_blobFile) ||
            !dataaccess::ReadBlobToFile(db, "bench", "id", "fblob", 1, out)) {
            state.SkipWithError("blob transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlobSize) * 2);
}

void FileCopyFsync(benchmark::State& state) {
    const std::string out = g_root->file("copy-out.bin");
    for (auto _ : state) {
        fs::copy_file(g_blobFile, out, fs::copy_options::overwrite_existing);
        int fd = ::open(out.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlobSize));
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
            if (dataaccess::WriteFileToBlob(db, "bench", "id", "fblob", 1, g_blobFile) &&
                dataaccess::ReadBlobToFile(db, "bench", "id", "fblob", 1, back))
                ratio = double(zt::ProcessStatusKb("VmHWM") - base) * 1024.0 / double(kBlobSize);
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

// Keeps the mean real time per iteration of each run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                times[baseName(r.benchmark_name())] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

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
        Setup s{kind, nullptr, ""};
        if (Prepare(s)) g_setups.push_back(std::move(s));
        else std::fprintf(stderr, "%s: cannot prepare the catalog\n", zt::EngineName(kind));
    }
    g_blobFile = root.file("blob-in.bin");
    g_otherBlobFile = root.file("blob-in-2.bin");
    for (const auto& [path, seed] : {std::pair{g_blobFile, 7}, std::pair{g_otherBlobFile, 8}}) {
        std::string bytes(kBlobSize, '\0');
        std::mt19937_64 gen(seed);
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            uint64_t v = gen();
            std::memcpy(&bytes[i], &v, 8);
        }
        zt::WriteFile(path, bytes);
    }

    for (const auto& s : g_setups) {
        const std::string e = zt::EngineName(s.kind);
        benchmark::RegisterBenchmark(("per_call/" + e).c_str(), PerCall, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("held/" + e).c_str(), Held, &s)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("blob_store_fetch_50MB/" + e).c_str(), BlobRoundTrip, &s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("file_copy_fsync_50MB", FileCopyFsync)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ratio = [&](const std::string& a, const std::string& b) {
        auto ia = reporter.times.find(a), ib = reporter.times.find(b);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) return;
        std::printf("%-32s / %-28s = %.2f\n", a.c_str(), b.c_str(), ia->second / ib->second);
    };
    std::printf("\nRatios:\n");
    for (const auto& s : g_setups) {
        const std::string e = zt::EngineName(s.kind);
        ratio("per_call/" + e, "held/" + e);
        ratio("blob_store_fetch_50MB/" + e, "file_copy_fsync_50MB");
        std::printf("%-32s   client peak memory / BLOB    = %.2f\n", ("blob_store_fetch_50MB/" + e).c_str(),
                    RoundTripMemory(s));
    }
    benchmark::Shutdown();
    g_setups.clear();
    return 0;
}
