#include <map>
#include <mutex>
#include <vector>

#include "common.h"
#include "driver.h"

namespace adodb {

namespace {

constexpr size_t kMaxIdlePerKey = 8;

struct Pool {
    std::mutex mutex;
    std::map<std::string, std::vector<std::unique_ptr<Driver>>> idle;
};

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
