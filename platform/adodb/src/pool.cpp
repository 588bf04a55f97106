#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "common.h"
#include "driver.h"

namespace adodb {

namespace {

constexpr size_t kMaxIdlePerKey = 8;

// What the current action met on one catalog: the failure that later
// statements of the same action get at once.
struct Gate {
    uint64_t action = 0;
    std::optional<ComError> met;
    bool told = false;  // the handler heard of this outage
};

struct Pool {
    std::mutex mutex;
    std::map<std::string, std::vector<std::unique_ptr<Driver>>> idle;
    std::map<std::string, Gate> gates;
    CatalogLostHandler lostHandler;
};

std::atomic<uint64_t> g_action{0};
std::atomic<bool> g_marking{false};  // the program marks its user's actions
std::atomic<uint64_t> g_statements{0};
std::atomic<uint64_t> g_failures{0};
std::atomic<uint64_t> g_lockWaits{0};  // statements that waited out a lock at the engine
std::atomic<bool> g_anyTold{false};
std::atomic<uint64_t> g_lostEpoch{0};  // moves with every session found lost
thread_local uint64_t t_lastBusy = 0;
thread_local uint64_t t_lastReadOnly = 0;
thread_local uint64_t t_lastFailure = 0;  // of any cause above
thread_local int t_chores = 0;  // the BusyChore scopes open on this thread

// The catalog of a pool key: the connection string, without the login that
// an open may add to it.
std::string_view catalogOf(const std::string& key) {
    return std::string_view(key).substr(0, key.find('\x1f'));
}

// When this thread last found each catalog unreachable. A thread meets a few
// catalogs (its own, a storage server or two); the oldest entry makes room.
struct LostOn {
    std::string catalog;
    uint64_t seq;
};
constexpr size_t kLostKept = 16;
thread_local std::vector<LostOn> t_lostOn;

void noteLost(std::string_view catalog, uint64_t seq) {
    for (LostOn& l : t_lostOn)
        if (l.catalog == catalog) {
            l.seq = seq;
            return;
        }
    if (t_lostOn.size() < kLostKept) {
        t_lostOn.push_back({std::string(catalog), seq});
        return;
    }
    auto oldest = std::min_element(t_lostOn.begin(), t_lostOn.end(),
                                   [](const LostOn& a, const LostOn& b) { return a.seq < b.seq; });
    *oldest = {std::string(catalog), seq};
}

void noteOnThread(const std::string& key, FailureCause cause, uint64_t seq) {
    t_lastFailure = seq;
    if (cause == FailureCause::Busy) t_lastBusy = seq;
    if (cause == FailureCause::ReadOnly) t_lastReadOnly = seq;
    if (cause == FailureCause::Lost) noteLost(catalogOf(key), seq);
}

// The pool is never destroyed: connections closed by objects that outlive
// static destruction still find it. Its sessions are closed at exit.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

struct DrainAtExit {
    DrainAtExit() { pool(); }
    ~DrainAtExit() { DrainPool(); }
} drainAtExit;

std::unique_ptr<Driver> popIdle(const std::string& key) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    auto it = p.idle.find(key);
    if (it == p.idle.end() || it->second.empty()) return nullptr;
    auto d = std::move(it->second.back());
    it->second.pop_back();
    return d;
}

}  // namespace

std::unique_ptr<Driver> TakeSession(const std::string& key, const ConnectParams& p) {
    while (auto d = popIdle(key)) {
        bool ok = false;
        try {
            ok = d->alive();
        } catch (...) {
        }
        if (ok) return d;
    }
    if (p.server.empty())
        throw ComError(hr::E_FAIL_, detail::kProviderSource,
                       "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access "
                       "denied.");
    return EngineOf(p) == Engine::Sqlite ? OpenSqlite(p) : OpenPostgres(p);
}

void ReturnSession(const std::string& key, std::unique_ptr<Driver> d) {
    if (!d) return;
    try {
        d->reset();
        // Read-only for its life: a later taker gets a session of its time.
        if (d->readOnly()) return;
    } catch (...) {
        return;  // a session that cannot be cleaned is not handed out again
    }
    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    auto& list = p.idle[key];
    if (list.size() < kMaxIdlePerKey) {
        list.push_back(std::move(d));
        return;
    }
    lock.unlock();
    d.reset();
}

void CountStatement() { g_statements.fetch_add(1, std::memory_order_relaxed); }

void SetLockWaitMs(int ms) {
    SetSqliteQuietWaitMs(ms);
    SetPgLockTimeoutMs(ms);
}

uint64_t StatementsSent() { return g_statements.load(std::memory_order_relaxed); }

uint64_t LockWaitsFailed() { return g_lockWaits.load(); }

void BeginUserAction() {
    g_action.fetch_add(1);
    g_marking = true;
}

void EndUserActions() { g_marking = false; }

uint64_t UserAction() { return g_action.load(); }

BusyChore::BusyChore() { ++t_chores; }
BusyChore::~BusyChore() { --t_chores; }

void SetCatalogLostHandler(CatalogLostHandler handler) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.lostHandler = std::move(handler);
}

bool IsCatalogBusy(const ComError& e) { return e.Cause() == FailureCause::Busy; }
bool IsCatalogLost(const ComError& e) { return e.Cause() == FailureCause::Lost; }
bool IsCatalogReadOnly(const ComError& e) { return e.Cause() == FailureCause::ReadOnly; }

uint64_t FailureMark() { return g_failures.load(); }
bool BusySince(uint64_t mark) { return t_lastBusy > mark; }
bool ReadOnlySince(uint64_t mark) { return t_lastReadOnly > mark; }
uint64_t NoteRefusal() { return g_failures.fetch_add(1) + 1; }
bool FailedSince(uint64_t mark) { return t_lastFailure > mark; }
bool LostSince(uint64_t mark, const std::string& connectionString) {
    for (const LostOn& l : t_lostOn)
        if (l.catalog == connectionString) return l.seq > mark;
    return false;
}

void GateStatement(const std::string& key) {
    if (!g_marking.load()) return;
    const uint64_t action = g_action.load();
    Pool& p = pool();
    std::unique_lock lock(p.mutex);
    auto it = p.gates.find(key);
    if (it == p.gates.end() || it->second.action != action || !it->second.met) return;
    ComError e = *it->second.met;
    lock.unlock();
    noteOnThread(key, e.Cause(), g_failures.fetch_add(1) + 1);
    throw e;
}

void NoteFailure(const std::string& key, const ComError& e) {
    const FailureCause cause = e.Cause();
    if (cause == FailureCause::None) return;
    if (cause == FailureCause::Busy) {
        g_lockWaits.fetch_add(1);
        if (t_chores > 0) return;  // the chore's own wait, left for later
    }
    noteOnThread(key, cause, g_failures.fetch_add(1) + 1);
    // Nothing was waited for: the action's later statements, its reads
    // above all, try for themselves.
    if (cause == FailureCause::ReadOnly) return;
    std::vector<std::unique_ptr<Driver>> dead;
    CatalogLostHandler tell;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        Gate& g = p.gates[key];
        g.action = g_action.load();
        g.met = e;
        if (cause == FailureCause::Lost) {
            g_lostEpoch.fetch_add(1);
            // The idle sessions of a lost server are as dead as this one.
            if (auto it = p.idle.find(key); it != p.idle.end()) dead.swap(it->second);
            if (!g.told) {
                g.told = true;
                g_anyTold = true;
                tell = p.lostHandler;
            }
        }
    }
    dead.clear();
    if (tell) tell(std::string(catalogOf(key)));
}

uint64_t LostEpoch() { return g_lostEpoch.load(std::memory_order_relaxed); }

void NoteSuccess(const std::string& key) {
    if (!g_anyTold.load(std::memory_order_relaxed)) return;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    auto it = p.gates.find(key);
    if (it == p.gates.end() || !it->second.told) return;
    it->second.told = false;
    it->second.met.reset();
    bool any = false;
    for (const auto& [k, g] : p.gates) any = any || g.told;
    g_anyTold = any;
}

size_t PooledSessionCount() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    size_t n = 0;
    for (auto& [k, v] : p.idle) n += v.size();
    return n;
}

void DrainPool() {
    std::map<std::string, std::vector<std::unique_ptr<Driver>>> gone;
    {
        Pool& p = pool();
        std::lock_guard lock(p.mutex);
        gone.swap(p.idle);
    }
}

}  // namespace adodb
