// Eight workstations checking in a 50 MB drawing at the same moment, on each
// available engine, against one check-in alone: with short transactions of
// their own, and inside the caller's transaction. Every check-in must succeed;
// the server engine should take about the time of one transfer, the embedded
// one (one writer at a time) about the time of eight.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/conn.h"
#include "testing/system_catalog.h"

namespace {

constexpr int kWorkstations = 8;
constexpr size_t kDrawing = 50u << 20;

using Clock = std::chrono::steady_clock;

// One check-in of workstation k: a source row and its drawing as a reference
// file, either each in a short transaction of its own or all in the caller's.
bool CheckIn(const std::string& folder, int k, bool callersTransaction) {
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return false;
    if (callersTransaction) c.connection()->BeginTrans();
    dbops::BlobSizes sizes;
    const int source = dbops::InsertSrcFileRow(c, "", sizes);
    const std::string name = "d" + std::to_string(k) + ".dxf";
    bool ok = source > 0 && dbops::WriteDrawingXrefs(c, folder, source, {name}, {"C:/w/" + name}, sizes);
    if (callersTransaction) {
        try {
            if (ok)
                c.connection()->CommitTrans();
            else
                c.connection()->RollbackTrans();
        } catch (const adodb::ComError&) {
            ok = false;
        }
    }
    return ok;
}

// Seconds for n check-ins at once, each in a process of its own; failures counted.
double AtOnce(const std::string& folder, int n, bool callersTransaction, int& failed) {
    adodb::DrainPool();
    const auto start = Clock::now();
    std::vector<pid_t> pids;
    for (int k = 0; k < n; ++k) {
        const pid_t pid = fork();
        if (pid == 0) _exit(CheckIn(folder, k, callersTransaction) ? 0 : 1);
        pids.push_back(pid);
    }
    failed = 0;
    for (pid_t pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Run(zt::EngineKind kind) {
    zt::SystemCatalog catalog(kind);
    if (!catalog.available()) return;
    catalog.isolate();
    const std::string folder = catalog.configDir() + "/";
    for (int k = 0; k < kWorkstations; ++k)
        std::ofstream(folder + "d" + std::to_string(k) + ".dxf", std::ios::binary)
            << std::string(kDrawing, static_cast<char>('a' + k));
    for (bool callers : {false, true}) {
        int failed = 0;
        const double one = AtOnce(folder, 1, callers, failed);
        const int failedAlone = failed;
        const double eight = AtOnce(folder, kWorkstations, callers, failed);
        std::printf("%-6s %-22s one %6.2f s  eight at once %6.2f s (%.1fx one)  failed %d of 1, %d of %d\n",
                    zt::EngineName(kind), callers ? "caller's transaction" : "short transactions", one, eight,
                    eight / one, failedAlone, failed, kWorkstations);
    }
    for (int k = 0; k < kWorkstations; ++k) std::remove((folder + "d" + std::to_string(k) + ".dxf").c_str());
}

}  // namespace

int main() {
    const char* only = std::getenv("ZUNRO_BENCH_ENGINE");
    for (auto kind : zt::AllEngines())
        if (!only || std::string(only) == zt::EngineName(kind)) Run(kind);
    return 0;
}
