/*
 * Gives tests private folders, SQLite files and PostgreSQL databases, with the settings and file
 * permissions around them. A Catalog takes a unique name, makes its store for the chosen engine
 * and removes it when destroyed. Statements for the "postgres" database share one kept connection
 * per server and user, while other databases get a connection per call. New PostgreSQL catalogs
 * are copies of a template that is built under a file lock when it is missing. SQLite catalogs are
 * changed through their files, by SQL or by writing the header.
 */
#include "testing/fixtures.h"

#include "initdb.h"

#include "adodb/sqlite_functions.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zt {

std::string PgConninfo(const PgServer& pg, const std::string& db) {
    std::ostringstream s;
    s << "host=" << pg.host << " port=" << pg.port << " user=" << pg.user << " password="
      << pg.password << " dbname=" << db << " connect_timeout=10";
    return s.str();
}

namespace {

// The pid tells running processes apart, the counter the calls within one, and the random part a
// later process with the same pid. An example is "4711_0_52833": digits and underscores only.
std::string uniqueSuffixImpl() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    std::ostringstream s;
    s << getpid() << "_" << counter++ << "_" << (rd() % 100000);
    return s.str();
}

// The caller owns the connection and must finish it. A failed attempt also leaves an object, so
// its message is copied out before PQfinish frees it.
PGconn* pgConnect(const PgServer& pg, const std::string& db) {
    PGconn* c = PQconnectdb(PgConninfo(pg, db).c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string e = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test cluster: " + e);
    }
    return c;
}

// Runs one statement; the rows' first column as text.
std::vector<std::string> pgRun(PGconn* c, const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    // PQexec takes several statements in one string, PQexecParams only one, so a text with
    // semicolons between statements must come without parameters.
    PGresult* r = params.empty() ? PQexec(c, sql.c_str())
                                 : PQexecParams(c, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                values.data(), nullptr, nullptr, 0);
    const auto st = PQresultStatus(r);
    std::vector<std::string> rows;
    if (st == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i) rows.emplace_back(PQgetvalue(r, i, 0));
    // Copied before PQclear, which frees the message along with the result.
    std::string e = PQresultErrorMessage(r);
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error("test cluster: " + e + " in " + sql);
    return rows;
}

// The cluster's "postgres" database, held open for the life of the process:
// a new connection per catalog costs more than making the catalog. A drop sent
// without waiting is collected before the next statement; at exit the server
// completes it after we hang up, since it commits before it answers.
class AdminLink {
public:
    // The lock guards the map only; each link has its own mutex for its statements. Links are
    // keyed by server and user, so the password of the first call stays in use.
    static AdminLink& Of(const PgServer& pg) {
        static std::mutex m;
        static std::map<std::string, std::unique_ptr<AdminLink>> links;
        std::lock_guard<std::mutex> lock(m);
        auto& link = links[pg.serverValue() + "/" + pg.user];
        // A forked child must not talk on its parent's connection.
        if (!link || link->pid_ != getpid()) {
            // The inherited link stays allocated and untouched in the child, which gets a
            // connection of its own in the same slot.
            if (link) link.release();
            link.reset(new AdminLink(pg));
        }
        return *link;
    }
    ~AdminLink() {
        // In a forked child PQfinish would tell the server to end the session that the parent
        // still uses.
        if (c_ && pid_ == getpid()) PQfinish(c_);
    }

    // One statement at a time: the mutex also covers the drain, since libpq takes no new command
    // while results are outstanding. A connection known to be lost is reset first; one that breaks
    // during the statement makes pgRun throw.
    std::vector<std::string> run(const std::string& sql, const std::vector<std::string>& params = {}) {
        std::lock_guard<std::mutex> lock(m_);
        drain();
        if (PQstatus(c_) != CONNECTION_OK) PQreset(c_);
        return pgRun(c_, sql, params);
    }
    // Returns once the statement is on its way, without its outcome. An error from the server is
    // dropped unread by the next drain, so this suits only work whose failure may go unnoticed.
    void send(const std::string& sql) {
        std::lock_guard<std::mutex> lock(m_);
        drain();
        if (PQsendQuery(c_, sql.c_str()) == 1) {
            pending_ = true;
            while (PQflush(c_) == 1) {
            }
        }
    }

private:
    explicit AdminLink(const PgServer& pg) : c_(pgConnect(pg, "postgres")), pid_(getpid()) {}
    // PQgetResult must be called until it returns null; only then does the connection accept
    // another command.
    void drain() {
        if (!pending_) return;
        while (PGresult* r = PQgetResult(c_)) PQclear(r);
        pending_ = false;
    }

    PGconn* c_;
    pid_t pid_;
    bool pending_ = false;
    std::mutex m_;
};

// A connection to any other database is closed before returning, also when the statement throws:
// PostgreSQL refuses to copy or rename a database that still has sessions.
void pgExec(const PgServer& pg, const std::string& db, const std::string& sql) {
    if (db == "postgres") {
        AdminLink::Of(pg).run(sql);
        return;
    }
    PGconn* c = pgConnect(pg, db);
    try {
        pgRun(c, sql, {});
    } catch (...) {
        PQfinish(c);
        throw;
    }
    PQfinish(c);
}

}  // namespace

std::string UniqueName(const std::string& prefix) { return prefix + "_" + uniqueSuffixImpl(); }

// The bytes "Az" become X'417a' for SQLite and decode('417a', 'hex') for PostgreSQL. The loop
// reads unsigned characters, so that bytes from 0x80 up give an index from 0 to 15.
std::string BlobLiteral(EngineKind kind, const std::string& content) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : content) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return kind == EngineKind::Sqlite ? "X'" + hex + "'" : "decode('" + hex + "', 'hex')";
}

namespace {

// Digits only after the prefix: mkdtemp's letters made names such as
// ".../zunro-road.xA1b2c/", and code that looks for a paper size (A0..A4)
// anywhere in a chosen path found it in the folder instead of the file.
std::string makePrivateFolder(const std::string& prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (fs::temp_directory_path() / (prefix + "." + uniqueSuffixImpl())).string();
        // mkdir fails on a name that exists, so the folder is known to be new. Only that failure
        // is worth another name; a missing parent or a full disk would fail again.
        if (mkdir(path.c_str(), 0700) == 0) return path;
        if (errno != EEXIST) break;
    }
    throw std::runtime_error("cannot make a private folder for " + prefix);
}

}  // namespace

TempDir::TempDir(const std::string& prefix) : path_(makePrivateFolder(prefix)) {}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string PgServer::serverValue() const { return host + ":" + std::to_string(port); }

// Empty when the variable is unset, empty or not a valid connection string. It is read anew at
// each call.
std::optional<PgServer> TestPg() {
    const char* cs = getenv("ZUNRO_TEST_PG");
    if (!cs || !*cs) return std::nullopt;
    PQconninfoOption* opts = PQconninfoParse(cs, nullptr);
    if (!opts) return std::nullopt;
    PgServer s;
    for (auto* o = opts; o->keyword; ++o) {
        // The parser returns every option libpq knows; those the string does not name have a null
        // value.
        if (!o->val) continue;
        std::string k = o->keyword;
        if (k == "host") s.host = o->val;
        else if (k == "port") s.port = atoi(o->val);
        else if (k == "user") s.user = o->val;
        else if (k == "password") s.password = o->val;
    }
    PQconninfoFree(opts);
    if (s.host.empty()) s.host = "127.0.0.1";
    if (s.port == 0) s.port = 5432;
    return s;
}

// SQLite needs no server, so it gets a login in any case, with the folder as its server.
// PostgreSQL has one only when TestPg does.
std::optional<ServerLogin> TestServer(EngineKind kind, const std::string& sqliteFolder) {
    if (kind == EngineKind::Sqlite) return ServerLogin{"sqlite:" + sqliteFolder, "dalvecer", ""};
    const auto pg = TestPg();
    if (!pg) return std::nullopt;
    return ServerLogin{pg->serverValue(), pg->user, pg->password};
}

const char* EngineName(EngineKind k) { return k == EngineKind::Sqlite ? "sqlite" : "pg"; }

std::vector<EngineKind> AvailableEngines() {
    std::vector<EngineKind> v{EngineKind::Sqlite};
    if (TestPg()) v.push_back(EngineKind::Postgres);
    return v;
}

// Lists PostgreSQL even without a server; tests run over this list rely on EngineTest::SetUp to
// skip it, so they show up as skipped instead of missing.
std::vector<EngineKind> AllEngines() { return {EngineKind::Sqlite, EngineKind::Postgres}; }

void CreateSqliteCatalog(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    std::string path = folder + "/" + name + ".sqlite";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when the open fails, and it has to be closed
        // too.
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + path);
    }
    // The pages zunro-initdb gives a catalog, set while the file is empty.
    const std::string pages = "PRAGMA page_size=" + std::to_string(initdb::kSqlitePageSize);
    sqlite3_exec(db, pages.c_str(), nullptr, nullptr, nullptr);
    // After the page size, which can no longer be changed once the file is in WAL mode.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void CreatePgCatalog(const PgServer& pg, const std::string& name) {
    // PostgreSQL lets a copy of template0 choose its encoding; a copy of template1 has to keep
    // that of its source.
    pgExec(pg, "postgres", "CREATE DATABASE \"" + name + "\" TEMPLATE template0 ENCODING 'UTF8'");
    // Extensions and domains belong to a single database, so this goes to the new one and not to
    // "postgres".
    pgExec(pg, name,
           "CREATE EXTENSION IF NOT EXISTS citext; CREATE DOMAIN zbit AS smallint;");
}

// The first copy is tried without the lock, which is enough once the template exists. Only a
// failure leads to the lock, where the template is made if it is missing, and to a second try
// whose error reaches the caller.
void CreatePgCatalogFrom(const PgServer& pg, const std::string& name, const std::string& tpl,
                         const std::function<void(const std::string&)>& make) {
    // A copy does not take its template's rights: they are given as
    // zunro-initdb gives them, so the tests meet catalogs closed to other roles.
    const std::string create = "CREATE DATABASE \"" + name + "\" TEMPLATE \"" + tpl + "\"";
    // Both statements travel in one string and so take effect together. CREATE DATABASE cannot run
    // inside a transaction block and is sent by itself.
    const std::string rights = "REVOKE CONNECT, TEMPORARY ON DATABASE \"" + name + "\" FROM PUBLIC; "
                               "GRANT CONNECT, TEMPORARY ON DATABASE \"" + name + "\" TO CURRENT_USER";
    try {
        pgExec(pg, "postgres", create);
        pgExec(pg, "postgres", rights);
        return;
    } catch (const std::runtime_error&) {
        // The template may be missing, or another process may have just
        // finished it: look again under the lock, then try once more.
    }
    {
        // Processes that use the same temporary folder and port wait here for each other. The
        // check comes after the lock, so those that waited find the finished template and do not
        // build it again.
        FileLock lock((fs::temp_directory_path() / ("zunro-test-tpl-" + std::to_string(pg.port) + ".lock")).string());
        if (!PgDatabaseExists(pg, tpl)) {
            // Made under another name and renamed, so a template that exists is whole.
            const std::string partial = tpl + "_partial";
            // Clears what an interrupted build may have left under this name.
            DropPgCatalog(pg, partial);
            // make must leave no session open on the partial database, or the rename below is
            // refused; CreatePgCatalog keeps to this through pgExec.
            make(partial);
            pgExec(pg, "postgres", "ALTER DATABASE \"" + partial + "\" RENAME TO \"" + tpl + "\"");
        }
    }
    pgExec(pg, "postgres", create);
    pgExec(pg, "postgres", rights);
}

// Waits as long as another holder has the lock. Close-on-exec keeps a program started meanwhile
// from inheriting the descriptor and holding the lock longer.
FileLock::FileLock(const std::string& path) : fd_(open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) {
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("cannot lock " + path);
    }
}

// Closing gives up the lock. The file itself stays, so that waiting and later processes lock the
// same one.
FileLock::~FileLock() { close(fd_); }

// Sessions still open on the database are ended by FORCE. Errors are swallowed, so a caller that
// must know the outcome uses DropPgCatalogSurely.
void DropPgCatalog(const PgServer& pg, const std::string& name) {
    try {
        pgExec(pg, "postgres", "DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
    } catch (...) {
    }
}

bool DropPgCatalogSurely(const PgServer& pg, const std::string& name) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        DropPgCatalog(pg, name);
        // The drop tells nothing about failure, so the server's own list decides. This query can
        // throw when the server does not answer.
        if (!PgDatabaseExists(pg, name)) return true;
    }
    return false;
}

// Does not wait for the drop, which makes the end of a test cheap; the result is collected and
// discarded before the next statement on the link.
void DropPgCatalogSoon(const PgServer& pg, const std::string& name) {
    try {
        AdminLink::Of(pg).send("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
    } catch (...) {
    }
}

bool PgDatabaseExists(const PgServer& pg, const std::string& name) {
    return !AdminLink::Of(pg).run("SELECT 1 FROM pg_database WHERE datname = $1", {name}).empty();
}

// Without a PostgreSQL server the object exists with available_ false and nothing is created, so
// the destructor has nothing to drop.
Catalog::Catalog(EngineKind kind, const std::string& prefix) : kind_(kind) {
    name_ = UniqueName(prefix);
    if (kind == EngineKind::Sqlite) {
        sqliteFolder_ = makePrivateFolder("zunro-cat");
    }
    if (auto at = TestServer(kind, sqliteFolder_)) at_ = *at;
    else available_ = false;
    if (!available_) return;
    if (kind == EngineKind::Sqlite) {
        CreateSqliteCatalog(sqliteFolder_, name_);
        return;
    }
    // Filled only after TestServer has found a server, so pg_ also shows that there is one to talk
    // to.
    pg_ = TestPg();
    // Creating the extension costs more than copying a catalog that has it.
    CreatePgCatalogFrom(*pg_, name_, "zt_tpl_empty_1",
                        [this](const std::string& partial) { CreatePgCatalog(*pg_, partial); });
}

Catalog::~Catalog() {
    if (!sqliteFolder_.empty()) {
        std::error_code ec;
        fs::remove_all(sqliteFolder_, ec);
    }
    if (pg_ && available_) DropPgCatalogSoon(*pg_, name_);
}

std::string Catalog::connectionString() const { return ConnectionString(at_.server, at_.login, at_.password, name_); }

std::string ConnectionString(const std::string& server, const std::string& login, const std::string& password,
                             const std::string& catalog) {
    return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + login + ";Password=" + password +
           ";Initial Catalog=" + catalog + ";Data Source=" + server;
}

// Without the name, WriteDatabaseConfig gets an empty one and leaves the dbname line out of the
// file.
void Catalog::writeConfig(const std::string& folder, bool withDbname) const {
    WriteDatabaseConfig(folder, at_.server, withDbname ? name_ : "", at_.login, at_.password);
}

void Catalog::ExecOn(const PgServer& pg, const std::string& db, const std::string& sql) {
    pgExec(pg, db, sql);
}

// On PostgreSQL the catalog must be available, since pg_ is empty otherwise.
void Catalog::execRaw(const std::string& sql) const {
    if (kind_ == EngineKind::Postgres) {
        pgExec(*pg_, name_, sql);
        return;
    }
    ExecSqliteFile(sqliteFolder_ + "/" + name_ + ".sqlite", sql);
}

void Catalog::setReadOnly(bool on) const {
    SetCatalogReadOnly(kind_, sqliteFolder_ + "/" + name_ + ".sqlite", name_, on);
}

// On PostgreSQL this changes a default that sessions take up when they connect, so those already
// open keep their mode. On SQLite it changes one byte in the file header.
void SetCatalogReadOnly(EngineKind kind, const std::string& sqliteFile, const std::string& pgDatabase, bool on) {
    if (kind == EngineKind::Postgres) {
        // From another database: a read-only one's own sessions cannot undo it.
        pgExec(*TestPg(), "postgres",
               "ALTER DATABASE \"" + pgDatabase + "\" " +
                   (on ? "SET default_transaction_read_only = on" : "RESET default_transaction_read_only"));
        return;
    }
    // The header is the file's own first page only once the log is folded in.
    if (on) ExecSqliteFile(sqliteFile, "PRAGMA wal_checkpoint(TRUNCATE)");
    const int fd = ::open(sqliteFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + sqliteFile);
    // A write version above 2 makes the engine treat the file as read-only.
    const char version = on ? 3 : 2;
    // Offset 18 holds the write version; 2 stands for WAL, the mode CreateSqliteCatalog sets, so
    // switching off restores it. The read version in the next byte is left alone, and the file can
    // still be read.
    const bool ok = ::pwrite(fd, &version, 1, 18) == 1 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + sqliteFile);
}

// A child process keeps the database open, so that the "-wal" and "-shm" files stay beside it:
// SQLite normally removes them when the last connection closes. All three can then be made
// read-only together.
ReadOnlyCatalogFiles::ReadOnlyCatalogFiles(const std::string& sqliteFile) : file_(sqliteFile) {
    int opened[2], release[2];
    if (::pipe2(opened, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(opened[0]);
        ::close(opened[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // A read opens the log and the shared index beside the file.
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
        char c = ok ? 'y' : 'n';
        // Reports the result, then blocks with the database open until writable sends its byte.
        if (::write(opened[1], &c, 1) != 1 || ::read(release[0], &c, 1) < 0) ::_exit(1);
        sqlite3_close(db);
        ::_exit(0);
    }
    ::close(opened[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    held_ = pid_ > 0 && ::read(opened[0], &c, 1) == 1 && c == 'y';
    ::close(opened[0]);
    // Only after the child has opened the files, since it opens them for writing.
    if (held_) setModes(0444);
}

ReadOnlyCatalogFiles::~ReadOnlyCatalogFiles() { writable(); }

void ReadOnlyCatalogFiles::setModes(mode_t mode) const {
    // A file that does not exist is passed over, as the result of chmod is not used.
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((file_ + suffix).c_str(), mode);
}

// The modes come back while the child still holds the files, because its close may fold in the log
// and remove them. Waiting for the child means that this close is over on return. A second call,
// such as the destructor's, does nothing.
void ReadOnlyCatalogFiles::writable() {
    if (release_ < 0) return;
    setModes(0644);
    [[maybe_unused]] const ssize_t sent = ::write(release_, "x", 1);
    ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    held_ = false;
}

namespace {
// The kernel's capability sets of the calling thread (version 3, two words).
struct CapHeader {
    uint32_t version;
    int pid;
};
// One element covers 32 capabilities, so the kernel fills two; both capabilities used here are in
// the first.
struct CapData {
    uint32_t effective, permitted, inheritable;
};
constexpr uint32_t kCapVersion3 = 0x20080522;
// Capabilities 1 and 2, hence the masks 2 and 4. With them root reads and writes files regardless
// of their mode, and a test of a read-only file would prove nothing.
constexpr unsigned kDacOverride = 1u << 1, kDacReadSearch = 1u << 2;
}  // namespace

RootOverrideOff::RootOverrideOff() {
    CapHeader h{kCapVersion3, 0};
    CapData d[2] = {};
    if (::syscall(SYS_capget, &h, d) != 0) return;
    effective_ = d[0].effective;
    // Only the effective set loses the bits. They stay in the permitted set, from which the
    // destructor can raise them again.
    d[0].effective &= ~(kDacOverride | kDacReadSearch);
    // Stays false when the kernel refuses, and the destructor then leaves the sets alone.
    changed_ = ::syscall(SYS_capset, &h, d) == 0;
}

// The sets belong to the calling thread, so the object must end on the thread that made it. They
// are read again so that only the effective word is put back.
RootOverrideOff::~RootOverrideOff() {
    if (!changed_) return;
    CapHeader h{kCapVersion3, 0};
    CapData d[2] = {};
    if (::syscall(SYS_capget, &h, d) != 0) return;
    d[0].effective = effective_;
    ::syscall(SYS_capset, &h, d);
}

// The SQL may hold several statements. They run in order up to the first failure, and outside a
// transaction those before it stay done.
void ExecSqliteFile(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, so a wrong path does not leave a new empty database behind.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    adodb::AddSqliteFunctions(db);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // Copied before sqlite3_free; the pointer stays null when there is no message.
    std::string e = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + e + " in " + sql);
}

void SetSqlitePageSize(const std::string& file, int pageSize) {
    // A page size holds only through a VACUUM outside WAL.
    ExecSqliteFile(file, "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + std::to_string(pageSize) +
                             "; VACUUM; PRAGMA journal_mode=WAL;");
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
    if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteDatabaseConfig(const std::string& folder, const std::string& server, const std::string& dbname,
                         const std::string& login, const std::string& password) {
    fs::create_directories(folder);
    std::string ini = "[DATABASE]\nserver=" + server + "\n";
    if (!dbname.empty()) ini += "dbname=" + dbname + "\n";
    WriteFile(folder + "/config.ini", ini);
    WriteLoginFile(folder, login, password);
}

void WriteLoginFile(const std::string& folder, const std::string& login, const std::string& password,
                    int mode) {
    const std::string path = folder + "/dblogin.ini";
    WriteFile(path, "[DATABASE]\nlogin=" + login + "\npassword=" + password + "\n");
    // Set after the writing, so that a mode without write permission does not hinder it. Unlike
    // the mode given at creation, chmod is not narrowed by the umask.
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

// Goes by the running program and not the current folder: "/build/bin/tests" gives "/build/". The
// program must lie one folder below the build root.
std::string BuildDir() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string() + "/";
}

std::string BinDir() { return BuildDir() + "bin/"; }

std::string SourcePath(const std::string& relative) {
    // Looked up once per process, so a later change of the variable has no effect. If the lookup
    // throws, the next call tries again.
    static const std::string root = [] {
        if (const char* env = getenv("ZUNRO_SOURCE_DIR"); env && *env) return std::string(env);
        // A test program started by hand: the cache of its build tree names the sources.
        std::ifstream cache(BuildDir() + "CMakeCache.txt");
        const std::string key = "zunro_SOURCE_DIR:STATIC=";
        for (std::string line; std::getline(cache, line);)
            if (line.rfind(key, 0) == 0) return line.substr(key.size());
        throw std::runtime_error("the source folder is unknown: set ZUNRO_SOURCE_DIR");
    }();
    return root + "/" + relative;
}

// The variables replace inherited values, and programs started through ChildProcess receive them
// as well, since MergedEnvironment begins with this process's environment.
void IsolateProcess(const std::string& root) {
    for (const char* sub : {"config", "registry", "temp", "data"}) fs::create_directories(root + "/" + sub);
    setenv("ZUNRO_CONFIG_DIR", (root + "/config").c_str(), 1);
    // The user's data folder (a server catalog's project log) stays in the test's.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("ZUNRO_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    setenv("ZUNRO_TEMP_DIR", (root + "/temp").c_str(), 1);
}

// The key must be followed by a colon: "VmRSS" finds "VmRSS:   1234 kB" and gives 1234, while "Vm"
// matches nothing there. A key that is not found gives -1.
long ProcessStatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':')
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

}  // namespace zt
