// Eight workstations checking in a 50 MB drawing at the same moment, on each
// available engine, against one check-in alone: with short transactions of
// their own, and inside the caller's transaction. Every check-in must succeed;
// the server engine should take about the time of one transfer (goal: at most
// 3x one), the embedded one (one writer at a time) about the time of eight
// (goal: at most 12x one). Medians of five rounds, the two sides in turns;
// the last line judges them.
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
#include "goals.h"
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

bool Run(zt::EngineKind kind, zb::Goals& goals) {
    zt::SystemCatalog catalog(kind);
    if (!catalog.available()) return false;
    catalog.isolate();
    const std::string folder = catalog.configDir() + "/";
    for (int k = 0; k < kWorkstations; ++k)
        std::ofstream(folder + "d" + std::to_string(k) + ".dxf", std::ios::binary)
            << std::string(kDrawing, static_cast<char>('a' + k));
    const bool server = kind != zt::EngineKind::Sqlite;
    for (bool callers : {false, true}) {
        int failed = 0, failedAlone = 0, failedEight = 0;
        const zb::Paired p = zb::Alternate(
            zb::kMinRounds,
            [&] {
                AtOnce(folder, 1, callers, failed);
                failedAlone += failed;
                return failed == 0;
            },
            [&] {
                AtOnce(folder, kWorkstations, callers, failed);
                failedEight += failed;
                return failed == 0;
            });
        const std::string what = std::string(zt::EngineName(kind)) + ", " +
                                 (callers ? "caller's transaction" : "short transactions");
        std::printf("%-40s one %6.2f s  eight at once %6.2f s (medians)  failed %d alone, %d at once\n", what.c_str(),
                    p.a, p.b, failedAlone, failedEight);
        goals.Holds(what + ": every check-in stored", p.ok);
        goals.AtMost(what + ": eight at once against one", p.ok ? p.b / p.a : -1, server ? 3 : 12);
    }
    for (int k = 0; k < kWorkstations; ++k) std::remove((folder + "d" + std::to_string(k) + ".dxf").c_str());
    return true;
}

}  // namespace

int main() {
    const char* only = std::getenv("ZUNRO_BENCH_ENGINE");
    zb::Goals goals("bench_checkin");
    bool measured = false;
    for (auto kind : zt::AllEngines())
        if (!only || std::string(only) == zt::EngineName(kind)) measured = Run(kind, goals) || measured;
    goals.Holds("something measured", measured);
    return goals.ExitCode();
}
