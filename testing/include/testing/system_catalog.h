#pragma once
// A catalog of the system with the full schema and seed, made by zunro-initdb
// (found beside the test program), on one engine, in a private folder that
// holds its config.ini and dblogin.ini. Removed when the object goes.
#include <memory>
#include <string>
#include <vector>

#include "testing/fixtures.h"

namespace zt {

constexpr const char* kTestAdminPassword = "admin-test-pw";

class SystemCatalog {
public:
    explicit SystemCatalog(EngineKind kind);
    ~SystemCatalog();
    SystemCatalog(const SystemCatalog&) = delete;
    SystemCatalog& operator=(const SystemCatalog&) = delete;

    bool available() const { return available_; }
    EngineKind kind() const { return kind_; }
    const std::string& catalog() const { return catalog_; }
    // The folder with config.ini and dblogin.ini: point ZUNRO_CONFIG_DIR here.
    const std::string& configDir() const { return configDir_; }
    const std::string& server() const { return at_.server; }
    // Makes the catalog of a distributed storage server of this catalog's
    // server: for the embedded engine the folder <db>/servers/<name>/ with
    // "Zunro_distributed"; on PostgreSQL a database of the test cluster (the
    // server is the cluster's host:port) named for this catalog alone, made
    // anew at each call, which ZUNRO_DISTRIBUTED_CATALOG of this process
    // names to the system (until the catalog goes).
    bool addDistributedServer(const std::string& name);
    // The server value (dbconfig, db_sn) that reaches that storage server:
    // the name on SQLite, the test cluster itself on PostgreSQL. The cluster
    // is the main server too, so otherSpelling writes it as "localhost", which
    // does not count as the main database.
    std::string distributedServerName(const std::string& name, bool otherSpelling = false) const;
    std::string distributedCatalog(const std::string& name) const;
    // A server value that dbconfig and db_sn may name and nothing answers for:
    // an embedded server folder that is not there, or a port nobody listens on.
    std::string downServerName() const;
    // Also sets ZUNRO_CONFIG_DIR, ZUNRO_REGISTRY_DIR and ZUNRO_TEMP_DIR of
    // this process into the private folder.
    void isolate() const;
    // Runs statements directly on the engine (not through the system's layers).
    void execRaw(const std::string& sql) const;
    // See SetCatalogReadOnly.
    void setReadOnly(bool on) const;
    // The embedded catalog's file.
    std::string sqliteFile() const { return dir_.path() + "/db/" + catalog_ + ".sqlite"; }
    // Runs one query with the engine's own command-line client (sqlite3,
    // psql) and gives what it printed: the rows unaligned, one per line.
    std::string clientQuery(const std::string& sql) const;
    // The same on the distributed catalog of a storage server that
    // addDistributedServer made.
    void execRawOnServer(const std::string& name, const std::string& sql) const;
    // Makes the engine refuse every `event` ("UPDATE", "DELETE") on table, or
    // only on the rows for which `when` holds (a condition on old.* or new.*),
    // by a trigger of that name; dropTrigger takes it away again.
    void refuse(const std::string& trigger, const std::string& event, const std::string& table,
                const std::string& when = "") const;
    void dropTrigger(const std::string& trigger, const std::string& table) const;
    // Whether another connection could take the write lock on the tables
    // right now, without waiting: SQLite's BEGIN IMMEDIATE, on PostgreSQL an
    // EXCLUSIVE table lock with NOWAIT (which any open writer of them holds
    // off). Nothing is changed.
    bool writeLockFree(const std::vector<std::string>& tables) const;

private:
    EngineKind kind_;
    bool available_ = true;
    TempDir dir_;
    std::string catalog_, configDir_;
    ServerLogin at_;
    std::string distributedPg_;  // the storage servers' catalog on PostgreSQL, once made
};

// Runs a program with arguments (no shell); returns the exit status, output in
// *out. The NAME=VALUE entries of env replace or add to the environment.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               const std::vector<std::string>& env = {});

}  // namespace zt
