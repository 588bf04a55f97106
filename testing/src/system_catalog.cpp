/*
 * Gives a test its own system catalog on SQLite or PostgreSQL: zunro-initdb makes a template once
 * for a given state of the tool and schema, and the test's catalogs are copies of it. A hash of
 * those files names the template for both engines. The constructor finds the server, writes the
 * configuration and copies the main template; addDistributedServer copies the distributed one
 * later. Without a server available_ stays false and no catalog exists, so callers check that
 * before they run SQL. The remaining methods hide the differences between the two engines.
 */
#include "testing/system_catalog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "initdb.h"
#include "testing/child_process.h"

namespace fs = std::filesystem;

namespace zt {

namespace {

// The catalog of a storage server as the system names it, and the variable
// that names another (see dataaccess::DistributedCatalog).
constexpr const char* kFixedDistributedCatalog = "Zunro_distributed";
constexpr const char* kDistributedCatalogVariable = "ZUNRO_DISTRIBUTED_CATALOG";

std::string initdbPath() { return BinDir() + "zunro-initdb"; }

// Names the catalogs that the built zunro-initdb and schema files make, so a
// rebuilt tool or an edited schema gets new templates instead of stale ones.
std::string computeTemplateKey() {
    std::vector<fs::path> files{initdbPath()};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(BinDir() + "schema", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    // The hash depends on the order of the files and directory iteration has none, so without
    // sorting two processes could name different templates for the same build.
    std::sort(files.begin(), files.end());
    std::uint64_t h = 1469598103934665603ull;
    // The hash carries over from call to call: each byte is xored in, then multiplied, so the same
    // bytes in another order give another key.
    auto mix = [&h](const std::string& text) {
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    };
    for (const auto& f : files) {
        struct stat st {};
        if (::stat(f.c_str(), &st) != 0) throw std::runtime_error("cannot read " + f.string());
        mix(f.string());
        // Size and modification time stand in for the contents. Touching a schema file without
        // editing it is therefore enough to make new templates.
        mix(std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec));
    }
    // Sixteen hex digits and the ending NUL; the zero padding keeps the key's length fixed.
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Computed once per process, so a schema edited during a run does not change the key halfway
// through.
const std::string& templateKey() {
    static const std::string key = computeTemplateKey();
    return key;
}

std::string templateFolder() {
    static const std::string folder = [] {
        const std::string f = BuildDir() + "test-templates/" + templateKey();
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// The administrator's password goes in the environment, never in argv.
void runInitdb(std::vector<std::string> args) {
    args.insert(args.begin(), initdbPath());
    std::string out;
    if (RunProgram(args, &out, {std::string(initdb::kAdminPasswordVariable) + "=" + kTestAdminPassword}) != 0)
        throw std::runtime_error("zunro-initdb failed: " + out);
}

// The embedded template catalog file, made once per build by zunro-initdb.
const std::string& sqliteTemplate(bool distributed) {
    // One slot for each kind, indexed by the flag: 0 is main, 1 is distributed. A filled slot
    // answers without taking the lock again.
    static std::string files[2];
    std::string& file = files[distributed];
    if (!file.empty()) return file;
    const std::string folder = templateFolder() + (distributed ? "/sqlite-distributed" : "/sqlite-main");
    const std::string path = folder + "/" + (distributed ? kFixedDistributedCatalog : "zt_template") + ".sqlite";
    FileLock lock(templateFolder() + "/sqlite.lock");
    // The marker is looked for under the lock and written last. A run that died inside
    // zunro-initdb leaves a folder without it, and the next one clears that folder and starts over
    // instead of copying half a catalog.
    if (!fs::exists(folder + "/ready")) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        std::vector<std::string> args{"--server", "sqlite:" + folder};
        if (distributed) args.push_back("--distributed");
        else args.insert(args.end(), {"--catalog", "zt_template"});
        runInitdb(args);
        WriteFile(folder + "/ready", "");
    }
    file = path;
    return file;
}

// The template databases of the test cluster are named for the build's
// zunro-initdb and schema, made once and copied by CREATE DATABASE ... TEMPLATE.
void copyPgTemplate(const PgServer& pg, bool distributed, const std::string& catalog) {
    // Seven characters of prefix, sixteen of key and two of suffix make 25, well within
    // PostgreSQL's limit of 63 for a name.
    const std::string tpl = "zt_tpl_" + templateKey() + (distributed ? "_d" : "_m");
    // The callback fills the database whose name it is handed, which is why partial and not tpl
    // goes to zunro-initdb.
    CreatePgCatalogFrom(pg, catalog, tpl, [&](const std::string& partial) {
        TempDir dir("zunro-tpl");
        const std::string pwFile = dir.file("pw");
        WriteFile(pwFile, pg.password);
        chmod(pwFile.c_str(), 0600);
        std::vector<std::string> args{"--server", pg.serverValue(), "--catalog", partial, "--login", pg.user,
                                      "--password-file", pwFile};
        if (distributed) args.push_back("--distributed");
        runInitdb(args);
    });
}

void copySqliteTemplate(bool distributed, const std::string& folder, const std::string& catalog) {
    fs::create_directories(folder);
    fs::copy_file(sqliteTemplate(distributed), folder + "/" + catalog + ".sqlite");
}


}  // namespace

// Returns the program's exit code, or -1 when it could not be started, in which case out is left
// as it was. The output goes through a temporary file that is read after the program has ended;
// out may be null.
int RunProgram(const std::vector<std::string>& args, std::string* out, const std::vector<std::string>& env) {
    TempDir tmp("zunro-run");
    const std::string outFile = tmp.file("out.txt");
    ChildProcess program;
    if (!program.Start(args, env, outFile)) return -1;
    program.Wait();
    if (out) *out = ReadFile(outFile);
    return program.ExitCode();
}

SystemCatalog::SystemCatalog(EngineKind kind) : kind_(kind), dir_("zunro-syscat") {
    catalog_ = UniqueName("zs");
    configDir_ = dir_.path() + "/config";
    if (auto at = TestServer(kind, dir_.path() + "/db")) at_ = *at;
    else available_ = false;
    // Leaves before any configuration is written: without a server there is nothing to point it at
    // and nothing to copy.
    if (!available_) return;
    WriteDatabaseConfig(configDir_, at_.server, catalog_, at_.login, at_.password);
    if (kind == EngineKind::Sqlite) copySqliteTemplate(false, dir_.path() + "/db", catalog_);
    else copyPgTemplate(*TestPg(), false, catalog_);
}

SystemCatalog::~SystemCatalog() {
    // PostgreSQL databases live in the shared cluster and have to be dropped by name; the SQLite
    // files lie inside dir_.
    if (kind_ == EngineKind::Postgres && available_) {
        auto pg = TestPg();
        if (pg) {
            DropPgCatalogSoon(*pg, catalog_);
            if (!distributedPg_.empty()) DropPgCatalogSoon(*pg, distributedPg_);
        }
    }
    // The name is filled on PostgreSQL alone, together with the variable. Unsetting it keeps later
    // tests in this process from being sent to a catalog that is being dropped.
    if (!distributedPg_.empty()) unsetenv(kDistributedCatalogVariable);
}

std::string SystemCatalog::distributedCatalog(const std::string&) const {
    return kind_ == EngineKind::Postgres ? distributedPg_ : std::string(kFixedDistributedCatalog);
}

std::string SystemCatalog::downServerName() const {
    return kind_ == EngineKind::Sqlite ? "offline" : "127.0.0.1:1";
}

std::string SystemCatalog::distributedServerName(const std::string& name, bool otherSpelling) const {
    if (kind_ == EngineKind::Sqlite) return name;
    std::string server = at_.server;
    if (const auto at = server.find("127.0.0.1"); otherSpelling && at != std::string::npos)
        server.replace(at, 9, "localhost");
    return server;
}

bool SystemCatalog::addDistributedServer(const std::string& name) {
    try {
        if (kind_ == EngineKind::Sqlite) {
            copySqliteTemplate(true, dir_.path() + "/db/servers/" + name, kFixedDistributedCatalog);
            return true;
        }
        // Every storage server is the test cluster itself, which the test
        // processes share: the catalog has a name of this one's, which the
        // system's layers here and in the programs it starts are told.
        auto pg = TestPg();
        if (distributedPg_.empty()) {
            // Stored before the copy is tried, so that the destructor still drops the database and
            // unsets the variable if the copy throws. Later calls keep this name, and programs
            // already told of it stay right.
            distributedPg_ = UniqueName("zd");
            setenv(kDistributedCatalogVariable, distributedPg_.c_str(), 1);
        } else if (!DropPgCatalogSurely(*pg, distributedPg_)) {
            // Made anew for each server: an earlier one's rows stay out.
            throw std::runtime_error("the distributed catalog could not be made anew");
        }
        copyPgTemplate(*pg, true, distributedPg_);
        return true;
    } catch (const std::exception& e) {
        // Seen once under load and never again: the log says why next time.
        std::fprintf(stderr, "addDistributedServer(%s): %s\n", name.c_str(), e.what());
        return false;
    }
}

void SystemCatalog::isolate() const { IsolateProcess(dir_.path()); }

void SystemCatalog::execRaw(const std::string& sql) const {
    if (kind_ == EngineKind::Postgres) Catalog::ExecOn(*TestPg(), catalog_, sql);
    else ExecSqliteFile(dir_.path() + "/db/" + catalog_ + ".sqlite", sql);
}

void SystemCatalog::setReadOnly(bool on) const {
    SetCatalogReadOnly(kind_, dir_.path() + "/db/" + catalog_ + ".sqlite", catalog_, on);
}

std::string SystemCatalog::clientQuery(const std::string& sql) const {
    std::string out;
    if (kind_ == EngineKind::Sqlite) {
        RunProgram({"/usr/bin/sqlite3", "-batch", dir_.path() + "/db/" + catalog_ + ".sqlite", sql}, &out);
        return out;
    }
    // The password goes through a password file, never the command line.
    const PgServer pg = *TestPg();
    TempDir tmp("zunro-psql");
    const std::string passfile = tmp.file("pgpass");
    // The fields are in the order libpq reads them: host, port, database, user, password. They
    // must match the connection string below or the entry is not used.
    const std::string entry = pg.host + ":" + std::to_string(pg.port) + ":" + catalog_ + ":" + pg.user + ":" +
                              pg.password + "\n";
    // libpq ignores a password file that group or others can read, hence mode 0600 from the moment
    // it is created.
    const int fd = ::open(passfile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
        if (fd >= 0) ::close(fd);
        return {};
    }
    ::close(fd);
    // -X skips the user's psqlrc and -At prints bare rows without headings or padding, so the text
    // can be compared directly. The exit status is not passed on; the caller sees just the output.
    RunProgram({"/usr/bin/psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-c", sql,
                "host=" + pg.host + " port=" + std::to_string(pg.port) + " user=" + pg.user + " dbname=" + catalog_ +
                    " passfile=" + passfile},
               &out);
    return out;
}

void SystemCatalog::execRawOnServer(const std::string& name, const std::string& sql) const {
    if (kind_ == EngineKind::Postgres) Catalog::ExecOn(*TestPg(), distributedCatalog(name), sql);
    else ExecSqliteFile(dir_.path() + "/db/servers/" + name + "/" + kFixedDistributedCatalog + ".sqlite", sql);
}

// Makes writes to a table fail, to test how callers handle it. The condition must be valid in the
// engine's own SQL; an empty one refuses each row. On PostgreSQL, "NEW.id = 5" for INSERT on
// projects ends as BEFORE INSERT ON projects FOR EACH ROW WHEN (NEW.id = 5) EXECUTE FUNCTION
// zt_refuse().
void SystemCatalog::refuse(const std::string& trigger, const std::string& event, const std::string& table,
                           const std::string& when) const {
    if (kind_ == EngineKind::Sqlite) {
        execRaw("CREATE TRIGGER " + trigger + " BEFORE " + event + " ON " + table +
                (when.empty() ? "" : " WHEN " + when) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        return;
    }
    // The triggers share this one function, so it is replaced when a second call finds it already
    // there.
    execRaw("CREATE OR REPLACE FUNCTION zt_refuse() RETURNS trigger AS "
            "$$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
    execRaw("CREATE TRIGGER " + trigger + " BEFORE " + event + " ON " + table + " FOR EACH ROW " +
            (when.empty() ? "" : "WHEN (" + when + ") ") + "EXECUTE FUNCTION zt_refuse()");
}

// Tries to take the write lock and gives it straight back. SQLite locks the whole file, so the
// tables do not matter there. On PostgreSQL, EXCLUSIVE conflicts with a writer's lock but not with
// plain reads, and NOWAIT fails at once instead of waiting. Any other error, such as a missing
// table, also answers false.
bool SystemCatalog::writeLockFree(const std::vector<std::string>& tables) const {
    std::string sql = "BEGIN IMMEDIATE; ROLLBACK;";
    if (kind_ == EngineKind::Postgres) {
        sql = "BEGIN;";
        for (const std::string& t : tables) sql += " LOCK TABLE " + t + " IN EXCLUSIVE MODE NOWAIT;";
        sql += " ROLLBACK;";
    }
    try {
        execRaw(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SystemCatalog::dropTrigger(const std::string& trigger, const std::string& table) const {
    // PostgreSQL names triggers per table and needs the ON clause; in SQLite the name alone is
    // enough and ON would be a syntax error.
    execRaw(kind_ == EngineKind::Sqlite ? "DROP TRIGGER " + trigger : "DROP TRIGGER " + trigger + " ON " + table);
}

}  // namespace zt
