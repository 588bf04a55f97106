#pragma once
// zunro-initdb: the one program that creates catalogs of the system, a main
// catalog (schema and seed) or a "Zunro_distributed" catalog, on either engine.
#include <string>
#include <vector>

namespace adodb {
class Connection;
}

namespace initdb {

// The environment variable that may carry the administrator's first password.
inline constexpr const char* kAdminPasswordVariable = "ZUNRO_ADMIN_PASSWORD";

// Exit codes.
enum Exit : int {
    kCreated = 0,
    kUsage = 1,         // bad options or files
    kUnreachable = 2,   // the server cannot be reached or the folder cannot be made
    kExists = 3,        // the catalog exists; nothing was changed
    kFailed = 4,        // creation failed; what was made has been removed
    kBusy = 5,          // --convert: the catalog is in use; nothing was changed
};

struct Options {
    std::string configPath;       // --config: config.ini (and dblogin.ini beside it)
    std::string server;           // --server: "sqlite:<folder>" or "host[:port]"
    std::string catalog;          // --catalog
    bool distributed = false;     // --distributed
    std::string serverName;       // --server-name: a distributed server of the main server
    // The administrator's first password never rides on the command line,
    // where every local user reads it (ps): a private file, the environment
    // (kAdminPasswordVariable) or the terminal.
    std::string adminPasswordFile;  // --admin-password-file
    bool adminPasswordPrompt = false;  // --admin-password-prompt
    std::string login;            // --login
    std::string passwordFile;     // --password-file: the database login's password
    std::string schemaDir;        // --schema-dir: main.sql, distributed.sql and seed/
    std::string group;            // --group: embedded catalog files 0660 for this group, not 0600
    bool convert = false;         // --convert: an existing catalog to kSqlitePageSize (embedded) and
                                  // the indexes of main.sql (both engines)
    // For programs that create catalogs through Create: the login's password
    // itself, and a catalog with the main schema only (no seed, no
    // administrator), to be filled by copying.
    std::string password;
    bool schemaOnly = false;
};

// The page size of an embedded catalog. Drawings are stored as BLOBs and
// larger pages carry them faster: a 50 MB round trip takes about half the
// time it takes with 4 KB pages. A one-row commit writes a whole page to the
// journal, but its sync outweighs the larger write: the one-row paths stay
// within 1.2x of 4 KB (bench_dataaccess compares the sizes, interleaved).
constexpr int kSqlitePageSize = 65536;

// Parses argv; on a bad option fills error and returns false. help is set for -h/--help.
bool ParseOptions(const std::vector<std::string>& args, Options& out, bool& help,
                  std::string& error);
std::string UsageText();

// The statements of an SQL file: "--" comments dropped, split on ';' outside
// quoted texts, blanks trimmed, empty statements skipped.
std::vector<std::string> SplitStatements(const std::string& text);

// Runs the whole creation; messages go to stdout (success) and stderr (errors).
int Run(const Options& options);

// The creation for another program of the system: nothing is printed; on
// failure error says why (never the password) and whatever was made is gone.
int Create(const Options& options, std::string& error);

// What a page-size conversion found and did.
struct ConvertResult {
    int oldPageSize = 0, newPageSize = 0;
    int tables = 0;
    long long rows = 0;      // in all tables, the same before and after
    bool converted = false;  // false: the catalog had the page size already
};

// Gives the embedded catalog file pageSize: the catalog is copied by VACUUM
// INTO a new file beside it (the catalog's group and mode), the copy must
// pass the integrity check and hold as many rows in every table, and is then
// renamed over the catalog. The catalog is locked throughout, and one that
// another connection holds open is refused (kBusy), so no write is lost. On
// any failure the catalog is as it was. Returns kCreated (also when nothing
// was to be done) or the exit code, error saying why.
int ConvertSqlitePageSize(const std::string& file, int pageSize, ConvertResult& result, std::string& error);

// The index statements among a schema's statements, each made CREATE INDEX
// IF NOT EXISTS, so that running them on a catalog that has some of the
// indexes adds the others.
std::vector<std::string> IndexStatements(const std::vector<std::string>& statements);

// The client sessions of a server's catalog other than c's own, of every
// login, as "pid N of <login>" in pid order; the server's own workers do not
// count. Throws ComError.
std::vector<std::string> OtherSessions(adodb::Connection& c, const std::string& catalog);

}  // namespace initdb
