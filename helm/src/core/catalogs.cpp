/*
 * Lists, creates, drops, copies, saves and restores whole catalogs, which are either SQLite files
 * in one folder or PostgreSQL databases on one server. Where both sides are SQLite files the pages
 * go through SQLite's backup; otherwise the target first gets an empty schema and CopyAllTables
 * moves the rows table by table. A save, and a restore into PostgreSQL, fill a catalog under a
 * temporary name and rename it once it is complete, so a copy that fails halfway leaves the real
 * one as it was. The internal helpers report errors by throwing ComError, which the catalog
 * operations turn into false or a text where "" means success.
 */
#include "helm/catalogs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "adodb/sql.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/server_values.h"
#include "dbops/sql/generic.h"
#include "initdb.h"

namespace fs = std::filesystem;

namespace helm {

namespace {

// CreateEmptyCatalog hands this folder to initdb, so SetSchemaDir has to run before the first
// catalog is created.
std::string g_schemaDir;

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F give where char is signed.
std::string lower(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The portable column type for a value type, as the schema spells them.
std::string columnType(adodb::VarType vt) {
    // A type without a case of its own becomes text, so a column of an unforeseen type still gets
    // a definition. CopyRows needs these names just for tables or columns that the target lacks.
    switch (vt) {
    case adodb::VT_I2: return "SMALLINT";
    case adodb::VT_I4: return "INTEGER";
    case adodb::VT_R8: return "FLOAT";
    case adodb::VT_DATE: return "DATETIME";
    case adodb::VT_BOOL: return "BIT";
    case adodb::VT_DECIMAL: return "NUMERIC(18,4)";
    case adodb::VT_ARRAY_UI1: return "BLOB";
    default: return "VARCHAR(4000)";
    }
}

struct Column {
    std::string name;
    adodb::VarType type;
};

// The columns of a table as a query sees them; the table name is checked.
std::vector<Column> columnsOf(adodb::Connection& c, const std::string& table) {
    auto rs = adodb::Recordset::Create();
    // The condition 1 = 0 matches no row, so the query costs nothing but still describes the
    // columns. They come in SELECT * order, which CopyRows relies on when it pairs values with
    // names by position.
    rs->Open("SELECT * FROM " + QuoteIdent(table) + " WHERE 1 = 0", c.shared_from_this());
    std::vector<Column> out;
    for (long i = 0; i < rs->FieldCount(); ++i) {
        auto f = rs->Fields(i);
        out.push_back({lower(f.Name()), f.Type()});
    }
    rs->Close();
    return out;
}

// "id = ?" becomes " WHERE id = ?", and an empty condition adds nothing, which selects the whole
// table. The text goes into the statement as it is, so values belong in the parameters.
std::string whereClause(const std::string& where) { return where.empty() ? "" : " WHERE " + where; }

// An identifier cannot be passed as a statement parameter, so it is checked here before it is
// pasted into SQL. CopyRows applies the same test to the source's column names.
void requireTable(const std::string& table) {
    if (!IsTableName(table))
        throw adodb::ComError(adodb::hr::InvalidArgument, "helm::catalogs", "bad table name");
}

}  // namespace

// Cuts the 7 characters of "sqlite:" off the source, so "sqlite:/data/" gives "/data"; the root
// "/" keeps its slash. Call it for an embedded server, since a source shorter than 7 characters
// makes substr throw.
std::string MainServer::folder() const {
    std::string f = source.substr(7);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

std::string MainServer::connectionString(const std::string& cat) const {
    using dataaccess::QuoteConnectValue;
    // The catalog is an argument and not the member, so that the same login can also reach
    // "postgres" or a temporary catalog. Each value is quoted by itself to keep a semicolon in a
    // password from starting a new setting.
    return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + QuoteConnectValue(login) +
           ";Password=" + QuoteConnectValue(password) + ";Initial Catalog=" + QuoteConnectValue(cat) +
           ";Data Source=" + QuoteConnectValue(source);
}

// The fields of out are written after the configuration has passed its checks, but an empty
// catalog name still returns false with out already filled. Callers should go by the result and
// not by the fields.
bool ReadMainServer(MainServer& out) {
    std::string dir, server, cs;
    if (dataaccess::GetConfigDir(dir) == 0) return false;
    dataaccess::ReadConfigServer(dir + "config.ini", server);
    if (!dataaccess::ServerValueProblem(server).empty()) return false;
    // The built string is not used here; the call serves as a test that the settings can make a
    // connection at all.
    if (!dataaccess::BuildConnectString(cs)) return false;
    out.source = dataaccess::MainDataSource(server, dir);
    dataaccess::GetDbCatalogName(out.catalog);
    out.login = dataaccess::GetDbLoginName();
    out.password = dataaccess::GetDbPassword();
    return !out.catalog.empty();
}

void SetSchemaDir(const std::string& folder) { g_schemaDir = folder; }

bool IsCatalogName(const std::string& name) { return initdb::ValidCatalogName(name); }

// The name must be a plain identifier of at most 63 characters: 63 pass, 64 fail.
bool IsTableName(const std::string& name) {
    return dbops::IsPlainIdentifier(name) && name.size() <= 63;
}

// Lower-casing makes "Users" and "users" the same identifier, matching the lower-case names that
// columnsOf and ListTables return. The name is not escaped, so it has to have passed IsTableName
// or come from a checked source.
std::string QuoteIdent(const std::string& name) { return "[" + lower(name) + "]"; }

adodb::ConnectionPtr OpenCatalog(const MainServer& server, const std::string& catalog) {
    // The check comes before any connection is made. copyCatalog catches this exception and
    // returns its text.
    if (!IsCatalogName(catalog))
        throw adodb::ComError(adodb::hr::InvalidArgument, "helm::catalogs", "bad catalog name");
    auto c = adodb::Connection::Create();
    c->Open(server.connectionString(catalog));
    return c;
}

bool ListCatalogs(const MainServer& server, std::vector<std::string>& names) {
    names.clear();
    if (server.sqlite()) {
        // With an error code the iterator does not throw for a folder that cannot be opened; it
        // starts at its end, and the test after the loop turns the code into false.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(server.folder(), ec)) {
            if (!e.is_regular_file() || e.path().extension() != ".sqlite") continue;
            const std::string stem = e.path().stem().string();
            // A file whose stem is no valid catalog name is passed over, since OpenCatalog would
            // refuse it anyway.
            if (IsCatalogName(stem)) names.push_back(stem);
        }
        if (ec) return false;
        std::sort(names.begin(), names.end());
        return true;
    }
    try {
        auto c = adodb::Connection::Create();
        // A PostgreSQL connection always needs some database, and "postgres" is the maintenance
        // one, so it is used for the listing and then left out of the result.
        c->Open(server.connectionString("postgres"));
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT CAST(datname AS text) AS name FROM pg_database WHERE NOT datistemplate "
                 "ORDER BY datname",
                 c);
        for (; !rs->adoEOF(); rs->MoveNext()) {
            const std::string n = rs->Fields(0L).Value().AsStr();
            if (IsCatalogName(n) && n != "postgres") names.push_back(n);
        }
        rs->Close();
        c->Close();
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

std::vector<std::string> ListTables(adodb::Connection& c) {
    auto rs = adodb::Recordset::Create();
    rs->Open(adodb::sql::ListTables(c.GetEngine()), c.shared_from_this());
    std::vector<std::string> names;
    for (; !rs->adoEOF(); rs->MoveNext()) names.push_back(lower(rs->Fields(0L).Value().AsStr()));
    rs->Close();
    // Sorted again after lower-casing, because the database may order names by other rules and
    // CopyRows runs a binary search over this list.
    std::sort(names.begin(), names.end());
    return names;
}

// Returns "" on success and otherwise the reason. A failure for which initdb gives no text becomes
// "creation failed", so it cannot be taken for success.
std::string CreateEmptyCatalog(const MainServer& server, const std::string& catalog) {
    if (!IsCatalogName(catalog)) return "bad catalog name";
    initdb::Options o;
    o.server = server.source;
    o.catalog = catalog;
    o.login = server.login;
    o.password = server.password;
    o.schemaDir = g_schemaDir;
    // The tables have to start empty: copyCatalog fills them, and CopyAllTables compares the rows
    // it copied with the count of the whole table.
    o.schemaOnly = true;
    std::string error;
    if (initdb::Create(o, error) != initdb::kCreated) return error.empty() ? "creation failed" : error;
    return {};
}

// A catalog that does not exist counts as dropped on both kinds of server, which lets callers
// clear leftovers without looking first. The name check matters because the name goes into a file
// path or an SQL statement.
bool DropCatalog(const MainServer& server, const std::string& catalog) {
    if (!IsCatalogName(catalog)) return false;
    adodb::DrainPool();
    if (server.sqlite()) {
        const std::string file = server.folder() + "/" + catalog + ".sqlite";
        // The side files have to go too, because SQLite would try to apply a leftover journal to a
        // later database of the same name. The empty suffix is the database itself and comes last.
        for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((file + suffix).c_str());
        return !fs::exists(file);
    }
    try {
        auto c = adodb::Connection::Create();
        c->Open(server.connectionString("postgres"));
        // FORCE ends the sessions still connected to the database, which would otherwise make the
        // drop fail.
        c->Execute("DROP DATABASE IF EXISTS \"" + catalog + "\" WITH (FORCE)");
        c->Close();
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

// Appends the matching rows of one table to the table of that name in dst, first creating the
// table or adding the columns it lacks. Rows already in dst stay, as do columns that src does not
// have. No transaction is opened here; a caller that wants all or nothing begins one, as
// copyCatalog does.
CopyCount CopyRows(adodb::Connection& src, adodb::Connection& dst, const std::string& table,
                   const std::string& where, const adodb::Params& params) {
    requireTable(table);
    const std::vector<Column> from = columnsOf(src, table);
    for (const auto& col : from) requireTable(col.name);

    const auto tables = ListTables(dst);
    if (!std::binary_search(tables.begin(), tables.end(), lower(table))) {
        std::string ddl = "CREATE TABLE " + QuoteIdent(table) + " (";
        for (size_t i = 0; i < from.size(); ++i)
            ddl += (i ? ", " : "") + QuoteIdent(from[i].name) + " " + columnType(from[i].type);
        dst.Execute(ddl + ")");
    } else {
        // columnsOf gives lower-case names for both sides, so a column that differs only in case
        // is not added a second time.
        std::set<std::string> have;
        for (const auto& col : columnsOf(dst, table)) have.insert(col.name);
        for (const auto& col : from)
            if (!have.count(col.name))
                dst.Execute("ALTER TABLE " + QuoteIdent(table) + " ADD " + QuoteIdent(col.name) + " " +
                            columnType(col.type));
    }

    // For columns id and name this builds "[id], [name]" and "?, ?". Names, marks and row values
    // all follow the order of from, so a value lands in its own column even if dst orders its
    // columns differently.
    std::string names, marks;
    for (size_t i = 0; i < from.size(); ++i) {
        names += (i ? ", " : "") + QuoteIdent(from[i].name);
        marks += i ? ", ?" : "?";
    }
    const std::string insert = "INSERT INTO " + QuoteIdent(table) + " (" + names + ") VALUES (" + marks + ")";

    CopyCount n;
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT * FROM " + QuoteIdent(table) + whereClause(where), src.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
    for (; !rs->adoEOF(); rs->MoveNext()) {
        adodb::Params row;
        row.reserve(from.size());
        for (long i = 0; i < static_cast<long>(from.size()); ++i) {
            adodb::Variant v = rs->Fields(i).TakeValue();
            // Counted for the comparison in CopyAllTables, where CountRows finds the same figure
            // with COUNT over the binary columns.
            if (v.vt() == adodb::VT_ARRAY_UI1) ++n.blobs;
            row.push_back(std::move(v));
        }
        dst.Execute(insert, row);
        ++n.rows;
    }
    rs->Close();
    return n;
}

CopyCount CountRows(adodb::Connection& c, const std::string& table, const std::string& where,
                    const adodb::Params& params) {
    requireTable(table);
    std::string sql = "SELECT COUNT(*)";
    std::vector<std::string> blobs;
    // Two binary columns a and b give SELECT COUNT(*), COUNT([a]), COUNT([b]). COUNT of a column
    // skips NULLs, so fields 1 and up add to the number of binary values present, while field 0 is
    // the number of rows.
    for (const auto& col : columnsOf(c, table))
        if (col.type == adodb::VT_ARRAY_UI1) sql += ", COUNT(" + QuoteIdent(col.name) + ")";
    auto rs = adodb::Recordset::Create();
    rs->Open(sql + " FROM " + QuoteIdent(table) + whereClause(where), c.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
    CopyCount n;
    n.rows = rs->Fields(0L).Value().AsI4();
    for (long i = 1; i < rs->FieldCount(); ++i) n.blobs += rs->Fields(i).Value().AsI4();
    rs->Close();
    return n;
}

// The tables in dst have to be empty beforehand: 5 rows copied into a table that already held 2
// would be counted as 7, and the copy would be reported as different. The exception also keeps
// copyCatalog from reaching its commit.
void CopyAllTables(adodb::Connection& src, adodb::Connection& dst) {
    for (const std::string& t : ListTables(src)) {
        const CopyCount copied = CopyRows(src, dst, t);
        const CopyCount there = CountRows(dst, t);
        if (copied.rows != there.rows || copied.blobs != there.blobs)
            throw adodb::ComError(adodb::hr::E_FAIL_, "helm::catalogs", "the copy of " + t + " differs");
    }
}

// Copies a whole SQLite database and returns "" or the reason. With exclusiveTarget it overwrites
// an existing catalog that nobody else may have open, and busy tells that refusal from other
// errors; without it the target is a file that may be new.
std::string CopySqliteCatalog(const std::string& from, const std::string& to, bool exclusiveTarget, bool* busy) {
    if (busy) *busy = false;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    std::string error;
    // Without the CREATE flag a missing target is an error, so a restore cannot bring a new file
    // into being under a mistyped name.
    const int dstFlags = exclusiveTarget ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "cannot open " + from;
    } else if (sqlite3_open_v2(to.c_str(), &dst, dstFlags, nullptr) != SQLITE_OK) {
        error = "cannot open " + to;
    } else {
        // Writers of a live source hold their lock briefly; wait for them.
        sqlite3_busy_timeout(src, 10000);
        if (exclusiveTarget) {
            // In WAL mode the exclusive lock is refused while any other
            // connection has the file open, idle or not; kept after COMMIT.
            if (sqlite3_exec(dst, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr,
                             nullptr) != SQLITE_OK) {
                error = "the catalog is in use";
                if (busy) *busy = true;
            }
        }
        // A refused lock skips the backup, so the target's content is untouched.
        if (error.empty()) {
            sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
            if (!b) {
                error = sqlite3_errmsg(dst);
            } else {
                // A step of -1 copies all remaining pages in one call, so any result but
                // SQLITE_DONE means that the copy is incomplete.
                const int rc = sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
                if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
            }
        }
    }
    // SQLite can hand out a handle even when opening failed, so both are closed on every path;
    // closing a null handle does nothing. The error text was copied into a string before this, as
    // sqlite3_errmsg belongs to the connection.
    sqlite3_close(src);
    sqlite3_close(dst);
    // The copy holds the whole catalog, so just the owner may read and write it. A restored
    // catalog keeps the mode it had.
    if (error.empty() && !exclusiveTarget) ::chmod(to.c_str(), 0600);
    return error;
}

namespace {

// Keeps the login and catalog of like and changes the source, so that a backup folder can be used
// through the same functions as a real server.
MainServer embeddedAt(const MainServer& like, const std::string& folder) {
    MainServer s = like;
    s.source = "sqlite:" + folder;
    return s;
}

// Sessions on a database other than this one.
long otherSessions(adodb::Connection& admin, const std::string& catalog) {
    // The admin connection is itself a session, so its own process id is left out of the count.
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()",
             admin.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
             {catalog});
    const long n = rs->Fields(0L).Value().AsI4();
    rs->Close();
    return n;
}

// Every table of one catalog into an empty other, in one transaction; "" or why.
std::string copyCatalog(const MainServer& from, const std::string& fromCatalog, const MainServer& to,
                        const std::string& toCatalog) {
    try {
        auto src = OpenCatalog(from, fromCatalog);
        auto dst = OpenCatalog(to, toCatalog);
        // An exception from the copy skips CommitTrans, so a partly filled target is not
        // committed.
        dst->BeginTrans();
        CopyAllTables(*src, *dst);
        dst->CommitTrans();
        dst->Close();
        src->Close();
        return {};
    } catch (const adodb::ComError& e) {
        return e.Description();
    }
}

// The filled copy fresh takes the catalog's name while no other session has
// the catalog open; a session that comes in between makes a rename fail, not
// half-work. "" or why.
std::string swapIn(const MainServer& server, const std::string& fresh, const std::string& old, bool* busy) {
    // Done before the count below, so that pooled connections of this program do not make the
    // catalog look in use.
    adodb::DrainPool();
    try {
        auto admin = adodb::Connection::Create();
        admin->Open(server.connectionString("postgres"));
        std::string error;
        if (otherSessions(*admin, server.catalog) > 0) {
            *busy = true;
            error = "the catalog is in use";
        } else {
            // A leftover of an earlier swap would block the rename that follows.
            admin->Execute("DROP DATABASE IF EXISTS \"" + old + "\"");
            admin->Execute("ALTER DATABASE \"" + server.catalog + "\" RENAME TO \"" + old + "\"");
            try {
                admin->Execute("ALTER DATABASE \"" + fresh + "\" RENAME TO \"" + server.catalog + "\"");
            } catch (const adodb::ComError&) {
                // The catalog has already moved to the old name at this point, so it gets its own
                // name back before the error goes on to the outer handler.
                admin->Execute("ALTER DATABASE \"" + old + "\" RENAME TO \"" + server.catalog + "\"");
                throw;
            }
            admin->Execute("DROP DATABASE \"" + old + "\" WITH (FORCE)");
        }
        admin->Close();
        return error;
    } catch (const adodb::ComError& e) {
        return e.Description();
    }
}

}  // namespace

std::string SaveCatalogToFile(const MainServer& server, const std::string& folder) {
    // The copy is filled under a name of its own and renamed when complete.
    const std::string part = server.catalog + "_part";
    const MainServer local = embeddedAt(server, folder);
    // Clears what an interrupted save may have left under the temporary name.
    DropCatalog(local, part);
    std::string error;
    if (server.sqlite()) {
        error = CopySqliteCatalog(server.folder() + "/" + server.catalog + ".sqlite",
                                  folder + "/" + part + ".sqlite");
    } else {
        error = CreateEmptyCatalog(local, part);
        if (error.empty()) error = copyCatalog(server, server.catalog, local, part);
    }
    // The finished file must not be held open by a pooled connection when it is renamed.
    adodb::DrainPool();
    const std::string partFile = folder + "/" + part + ".sqlite";
    // Within one folder rename replaces an existing file in a single step, so an earlier backup of
    // this catalog stays whole until the new one takes its place.
    if (error.empty() && ::rename(partFile.c_str(), (folder + "/" + server.catalog + ".sqlite").c_str()) != 0)
        error = "cannot rename " + partFile;
    if (!error.empty()) DropCatalog(local, part);
    return error;
}

std::string RestoreCatalogFromFile(const MainServer& server, const std::string& file, bool* busy) {
    *busy = false;
    // Connections of this program count as users of the catalog as well: they would make SQLite
    // refuse the exclusive lock and would show up in PostgreSQL's session list.
    adodb::DrainPool();
    if (server.sqlite())
        return CopySqliteCatalog(file, server.folder() + "/" + server.catalog + ".sqlite", true, busy);

    const fs::path p(file);
    const std::string stem = p.stem().string();
    // The embedded server finds a catalog by folder and name, so the file must be a catalog name
    // plus ".sqlite": /backup/plan.sqlite is opened as catalog "plan" in "sqlite:/backup".
    if (p.extension() != ".sqlite" || !IsCatalogName(stem)) return "bad backup file name";
    const MainServer local = embeddedAt(server, p.parent_path().string());
    const std::string fresh = server.catalog + "_restored";
    const std::string old = server.catalog + "_replaced";
    // Both suffixes lengthen the name, so a catalog name that is valid by itself can fail here.
    // Testing now avoids finding out halfway through the swap.
    if (!IsCatalogName(fresh) || !IsCatalogName(old)) return "the catalog name is too long";
    // The live catalog is not touched until swapIn; up to there the work happens in the fresh one,
    // which is dropped again on an error.
    DropCatalog(server, fresh);
    if (std::string why = CreateEmptyCatalog(server, fresh); !why.empty()) return why;
    std::string error = copyCatalog(local, stem, server, fresh);
    if (error.empty()) error = swapIn(server, fresh, old, busy);
    if (!error.empty()) DropCatalog(server, fresh);
    return error;
}

}  // namespace helm
