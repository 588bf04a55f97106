#pragma once
// Shared test support: private folders, the engines a data test runs on, and
// fresh catalogs on each engine.
#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zt {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "zunro-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // no trailing '/'
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Holds an exclusive lock on a file (made if missing) until it goes; the
// test processes take turns on what they share through it.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// The test PostgreSQL cluster from ZUNRO_TEST_PG (a libpq connection string).
struct PgServer {
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
    std::string serverValue() const;  // "host:port", the config.ini form
};
std::optional<PgServer> TestPg();
// A libpq connection string for database db of the cluster, for code that
// talks to it without the system's layers.
std::string PgConninfo(const PgServer& pg, const std::string& db);

enum class EngineKind { Sqlite, Postgres };

// The server value of a test catalog's engine and the login the system uses
// on it: the embedded server in sqliteFolder, or the test cluster; none on
// PostgreSQL when no cluster is configured.
struct ServerLogin {
    std::string server;
    std::string login;
    std::string password;
};
std::optional<ServerLogin> TestServer(EngineKind kind, const std::string& sqliteFolder);
const char* EngineName(EngineKind k);
// Sqlite always, Postgres when ZUNRO_TEST_PG is set.
std::vector<EngineKind> AvailableEngines();
// Both engines: for INSTANTIATE_TEST_SUITE_P; tests on an engine that is not
// available skip themselves (see Catalog::available).
std::vector<EngineKind> AllEngines();

// A new, empty catalog of the system (citext and the bit domain on PostgreSQL)
// on one engine; dropped when the object goes.
class Catalog {
public:
    Catalog(EngineKind kind, const std::string& prefix = "zt");
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    bool available() const { return available_; }
    EngineKind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    // The config.ini value of DATABASE/server for this catalog.
    const std::string& server() const { return at_.server; }
    const std::string& user() const { return at_.login; }
    const std::string& password() const { return at_.password; }
    // An SQLOLEDB-style connection string that the ADO stand-in opens.
    std::string connectionString() const;
    // Writes config.ini (DATABASE server and dbname) and the database login
    // file into folder.
    void writeConfig(const std::string& folder, bool withDbname = true) const;
    // Runs DDL or other statements directly on the engine (not through the stand-in).
    void execRaw(const std::string& sql) const;
    // See SetCatalogReadOnly.
    void setReadOnly(bool on) const;
    // Runs statements on a database of the test cluster.
    static void ExecOn(const PgServer& pg, const std::string& db, const std::string& sql);

private:
    EngineKind kind_;
    bool available_ = true;
    std::string name_;
    ServerLogin at_;
    std::string sqliteFolder_;
    std::optional<PgServer> pg_;
};

// An SQLOLEDB-style connection string that the ADO stand-in opens.
std::string ConnectionString(const std::string& server, const std::string& login, const std::string& password,
                             const std::string& catalog);

// Makes a catalog take no writes in the sessions opened from now on (on), or
// take them again (off), as an administrator can, root's sessions included:
// the database's default on PostgreSQL, the file header's write version on
// the embedded engine. A session keeps what it found when it was opened.
// The embedded file has no other session writing while this runs.
void SetCatalogReadOnly(EngineKind kind, const std::string& sqliteFile, const std::string& pgDatabase, bool on);

// An embedded catalog made read-only by its files' modes, as an
// administrator's chmod does, while another workstation's program has it
// open: that program's log and shared index are there and read-only too, so
// the sessions opened meanwhile see them as the engine opens them read-only.
// Root sees the modes only within a RootOverrideOff. The object gives the
// files their write bit back and lets the other program go.
class ReadOnlyCatalogFiles {
public:
    explicit ReadOnlyCatalogFiles(const std::string& sqliteFile);
    ~ReadOnlyCatalogFiles();  // writable()
    ReadOnlyCatalogFiles(const ReadOnlyCatalogFiles&) = delete;
    ReadOnlyCatalogFiles& operator=(const ReadOnlyCatalogFiles&) = delete;
    // Whether the other program opened the catalog (and the files are read-only).
    bool held() const { return held_; }
    void writable();

private:
    void setModes(mode_t mode) const;
    std::string file_;
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// While one lives, this thread checks file modes even as root (without the
// capability that overrides them), as any other user's program would.
class RootOverrideOff {
public:
    RootOverrideOff();
    ~RootOverrideOff();
    RootOverrideOff(const RootOverrideOff&) = delete;
    RootOverrideOff& operator=(const RootOverrideOff&) = delete;

private:
    unsigned effective_ = 0;
    bool changed_ = false;
};

// Creates an empty catalog file for the embedded engine (folder/name.sqlite).
void CreateSqliteCatalog(const std::string& folder, const std::string& name);
// Runs statements directly on an embedded catalog file.
void ExecSqliteFile(const std::string& file, const std::string& sql);
// Gives an embedded catalog file with no other connection open another page
// size, as a catalog made with that size would have.
void SetSqlitePageSize(const std::string& file, int pageSize);
// Creates an empty PostgreSQL database with citext and the bit domain.
void CreatePgCatalog(const PgServer& pg, const std::string& name);
void DropPgCatalog(const PgServer& pg, const std::string& name);
// For catalogs with a fixed name that tests take turns on: the drop is
// repeated while the catalog still exists (a busy backend can outlast the
// forced drop under load); false when it still stands.
bool DropPgCatalogSurely(const PgServer& pg, const std::string& name);
// Creates catalog name as a copy of the template database tpl; when the
// cluster has no such template yet, make(partialName) creates it first, under
// a lock that the test processes share.
void CreatePgCatalogFrom(const PgServer& pg, const std::string& name, const std::string& tpl,
                         const std::function<void(const std::string&)>& make);
// Sends the drop and does not wait for it: for catalogs with unique names.
void DropPgCatalogSoon(const PgServer& pg, const std::string& name);
bool PgDatabaseExists(const PgServer& pg, const std::string& name);

// A name no other test process uses at the same time: prefix_pid_counter_random.
std::string UniqueName(const std::string& prefix);

// Binary content as a literal of the engine's SQL, for statements run
// directly on it: X'...' on the embedded engine, decode('...', 'hex') on PostgreSQL.
std::string BlobLiteral(EngineKind kind, const std::string& content);

// Writes a whole file.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// Writes config.ini (DATABASE server, and dbname unless it is empty) and the
// database login file into folder, creating the folder.
void WriteDatabaseConfig(const std::string& folder, const std::string& server, const std::string& dbname,
                         const std::string& login, const std::string& password);
// The login file alone, folder/dblogin.ini, with that file mode (the data layer
// refuses one that others may read).
void WriteLoginFile(const std::string& folder, const std::string& login, const std::string& password,
                    int mode = 0600);

// The build tree's folders: bin/ holds what ships (programs, plug-ins,
// libraries, schema/), the test programs live beside it. Both end in '/'.
std::string BuildDir();
std::string BinDir();
// A folder of the source tree (ZUNRO_SOURCE_DIR, or the one the build tree
// was configured from), e.g. SourcePath("platform/cad/tests").
std::string SourcePath(const std::string& relative);

// The kB figure of a line of /proc/self/status ("VmRSS", "VmHWM"); -1 when
// there is none (benchmarks measure memory with it).
long ProcessStatusKb(const std::string& key);

// Points ZUNRO_CONFIG_DIR, ZUNRO_REGISTRY_DIR and ZUNRO_TEMP_DIR of this process
// into sub-folders of root.
void IsolateProcess(const std::string& root);

}  // namespace zt
