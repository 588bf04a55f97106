#include "admin/catalogs.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "adodb/sql.h"
#include "adodb/sqlite_functions.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/freeze.h"
#include "dataaccess/server_values.h"
#include "dbops/sql/generic.h"
#include "initdb.h"
#include "win/files.h"
#include "win/paths.h"

namespace fs = std::filesystem;

namespace helm {

namespace {

std::string g_schemaDir;

std::string lower(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The portable column type for a value type, as the schema spells them.
std::string columnType(adodb::VarType vt) {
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
    rs->Open("SELECT * FROM " + QuoteIdent(table) + " WHERE 1 = 0", c.shared_from_this());
    std::vector<Column> out;
    for (long i = 0; i < rs->FieldCount(); ++i) {
        auto f = rs->Fields(i);
        out.push_back({lower(f.Name()), f.Type()});
    }
    rs->Close();
    return out;
}

std::string whereClause(const std::string& where) { return where.empty() ? "" : " WHERE " + where; }

void requireTable(const std::string& table) {
    if (!IsTableName(table))
        throw adodb::ComError(adodb::hr::InvalidArgument, "helm::catalogs", "bad table name");
}

}  // namespace

std::string MainServer::folder() const {
    std::string f = source.substr(7);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

std::string MainServer::connectionString(const std::string& cat) const {
    using dataaccess::QuoteConnectValue;
    return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=" + QuoteConnectValue(login) +
           ";Password=" + QuoteConnectValue(password) + ";Initial Catalog=" + QuoteConnectValue(cat) +
           ";Data Source=" + QuoteConnectValue(source);
}

bool ReadMainServer(MainServer& out) {
    std::string dir, server, cs;
    if (dataaccess::GetConfigDir(dir) == 0) return false;
    dataaccess::ReadConfigServer(dir + "config.ini", server);
    if (!dataaccess::ServerValueProblem(server).empty()) return false;
    if (!dataaccess::BuildConnectString(cs)) return false;
    out.source = dataaccess::MainDataSource(server, dir);
    dataaccess::GetDbCatalogName(out.catalog);
    out.login = dataaccess::GetDbLoginName();
    out.password = dataaccess::GetDbPassword();
    return !out.catalog.empty();
}

void SetSchemaDir(const std::string& folder) { g_schemaDir = folder; }

bool IsTableName(const std::string& name) {
    return dbops::IsPlainIdentifier(name) && name.size() <= 63;
}

std::string QuoteIdent(const std::string& name) { return "[" + lower(name) + "]"; }

adodb::ConnectionPtr OpenCatalog(const MainServer& server, const std::string& catalog) {
    if (!dataaccess::ValidCatalogName(catalog))
        throw adodb::ComError(adodb::hr::InvalidArgument, "helm::catalogs", "bad catalog name");
    auto c = adodb::Connection::Create();
    c->Open(server.connectionString(catalog));
    return c;
}

bool IsUnfinishedCatalog(const std::string& name) {
    constexpr std::string_view kPart = "_part";
    return name.size() > kPart.size() && name.compare(name.size() - kPart.size(), kPart.size(), kPart) == 0;
}

std::string ContentListFile(const MainServer& server, const std::string& catalog) {
    return server.folder() + "/" + catalog + ".list";
}

namespace {

bool listCatalogs(const MainServer& server, std::vector<std::string>& names) {
    names.clear();
    if (server.sqlite()) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(server.folder(), ec)) {
            if (!e.is_regular_file() || e.path().extension() != ".sqlite") continue;
            const std::string stem = e.path().stem().string();
            if (dataaccess::ValidCatalogName(stem)) names.push_back(stem);
        }
        if (ec) return false;
        std::sort(names.begin(), names.end());
        return true;
    }
    try {
        auto c = adodb::Connection::Create();
        c->Open(server.connectionString("postgres"));
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT CAST(datname AS text) AS name FROM pg_database WHERE NOT datistemplate "
                 "ORDER BY datname",
                 c);
        for (; !rs->adoEOF(); rs->MoveNext()) {
            const std::string n = rs->Fields(0L).Value().AsStr();
            if (dataaccess::ValidCatalogName(n) && n != "postgres") names.push_back(n);
        }
        rs->Close();
        c->Close();
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

}  // namespace

bool ListCatalogs(const MainServer& server, std::vector<std::string>& names, bool unfinished) {
    if (!listCatalogs(server, names)) return false;
    if (!unfinished) names.erase(std::remove_if(names.begin(), names.end(), IsUnfinishedCatalog), names.end());
    return true;
}

void SplitColumns(adodb::Connection& c, const std::string& table, std::vector<std::string>& blobs,
                  std::vector<std::string>& others) {
    requireTable(table);
    blobs.clear();
    others.clear();
    for (const auto& col : columnsOf(c, table)) {
        requireTable(col.name);
        (col.type == adodb::VT_ARRAY_UI1 ? blobs : others).push_back(col.name);
    }
}

std::vector<std::string> ListTables(adodb::Connection& c) {
    auto rs = adodb::Recordset::Create();
    rs->Open(adodb::sql::ListTables(c.GetEngine()), c.shared_from_this());
    std::vector<std::string> names;
    for (; !rs->adoEOF(); rs->MoveNext()) {
        std::string name = lower(rs->Fields(0L).Value().AsStr());
        // The freeze's own table holds nothing but a transaction's pass.
        if (name != dataaccess::kFreezePassTable) names.push_back(std::move(name));
    }
    rs->Close();
    std::sort(names.begin(), names.end());
    return names;
}

std::string CreateEmptyCatalog(const MainServer& server, const std::string& catalog) {
    if (!dataaccess::ValidCatalogName(catalog)) return "bad catalog name";
    initdb::Options o;
    o.server = server.source;
    o.catalog = catalog;
    o.login = server.login;
    o.password = server.password;
    o.schemaDir = g_schemaDir;
    o.schemaOnly = true;
    std::string error;
    if (initdb::Create(o, error) != initdb::kCreated) return error.empty() ? "creation failed" : error;
    return {};
}

bool DropCatalog(const MainServer& server, const std::string& catalog) {
    if (!dataaccess::ValidCatalogName(catalog)) return false;
    adodb::DrainPool();
    if (server.sqlite()) {
        const std::string file = server.folder() + "/" + catalog + ".sqlite";
        for (const char* suffix : {"-wal", "-shm", "-journal", ""}) ::unlink((file + suffix).c_str());
        ::unlink(ContentListFile(server, catalog).c_str());
        return !fs::exists(file);
    }
    try {
        auto c = adodb::Connection::Create();
        c->Open(server.connectionString("postgres"));
        // FORCE ends the sessions of this login still in the catalog, but is
        // refused while a worker of the server itself (autovacuum) is in it;
        // a plain drop asks such workers to leave and waits for them.
        const std::string drop = "DROP DATABASE IF EXISTS \"" + catalog + "\"";
        bool gone = false;
        for (const char* how : {" WITH (FORCE)", "", " WITH (FORCE)"}) {
            try {
                c->Execute(drop + how);
                gone = true;
                break;
            } catch (const adodb::ComError&) {
            }
        }
        c->Close();
        return gone;
    } catch (const adodb::ComError&) {
        return false;
    }
}

std::string ShortBlobItem(adodb::Engine e, const std::string& expr, size_t chunk) {
    return "CASE WHEN " + BlobLengthItem(e, expr) + " <= " + std::to_string(chunk) + " THEN " + expr + " END";
}

std::string BlobLengthItem(adodb::Engine e, const std::string& expr) {
    return (e == adodb::Engine::Sqlite ? "length(" : "octet_length(") + expr + ")";
}

std::string RowLocatorItem(adodb::Engine e, const std::string& alias) {
    // On the server a row's place alone may be another row's by the time its
    // parts are read (a vacuum frees it, an insert takes it): the version's
    // inserting transaction goes with it.
    return e == adodb::Engine::Sqlite ? alias + "rowid"
                                      : "CAST(" + alias + "ctid AS text) || '|' || CAST(" + alias + "xmin AS text)";
}

void ReadBlobInParts(adodb::Connection& c, const std::string& table, const std::string& column,
                     const adodb::Variant& locator, size_t length, size_t chunk,
                     const std::function<void(adodb::Bytes, size_t)>& take) {
    adodb::BlobKeys at{{"rowid", locator}};
    if (c.GetEngine() != adodb::Engine::Sqlite) {
        const std::string text = locator.vt() == adodb::VT_BSTR ? locator.AsStr() : std::string();
        const size_t bar = text.find('|');
        if (bar == std::string::npos)
            throw adodb::ComError(adodb::hr::E_FAIL_, "helm::catalogs", "no place of a row of " + table);
        at = {{"ctid", adodb::Variant::Str(text.substr(0, bar))}, {"xmin", adodb::Variant::Str(text.substr(bar + 1))}};
    }
    for (size_t from = 0; from < length; from += chunk) {
        const size_t want = std::min(chunk, length - from);
        adodb::Bytes part = c.ReadBlobPart(table, column, at, from, want);
        if (part.size() != want)
            throw adodb::ComError(adodb::hr::E_FAIL_, "helm::catalogs", "the value of " + table + " changed");
        take(std::move(part), from);
    }
}

namespace {

// A source row with a BLOB longer than a copy's part: its other values, and
// where the source keeps it, to read its long BLOBs in parts.
struct LongRow {
    adodb::Params values;  // the long BLOBs left empty
    adodb::Variant at;
    std::vector<std::pair<size_t, size_t>> longs;  // column, length
};

// The long BLOBs of a row from src into the row of dst: written over the
// zero-filled value of the embedded engine, or gathered into the one value
// the server takes.
void copyLongRow(adodb::Connection& src, adodb::Connection& dst, const std::string& table,
                 const std::vector<std::string>& names, LongRow& row, size_t chunk) {
    const bool dstServer = dst.GetEngine() != adodb::Engine::Sqlite;
    std::string columns, marks;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool zeroFilled = !dstServer && std::any_of(row.longs.begin(), row.longs.end(),
                                                          [&](const auto& l) { return l.first == i; });
        columns += (i ? ", " : "") + QuoteIdent(names[i]);
        marks += (i ? ", " : "") + std::string(zeroFilled ? "zeroblob(?)" : "?");
    }
    const std::string insert = "INSERT INTO " + QuoteIdent(table) + " (" + columns + ") VALUES (" + marks + ")";
    if (dstServer) {
        for (const auto& [column, length] : row.longs) {
            adodb::Bytes whole(length);
            ReadBlobInParts(src, table, names[column], row.at, length, chunk, [&](adodb::Bytes part, size_t at) {
                std::copy(part.begin(), part.end(), whole.begin() + static_cast<std::ptrdiff_t>(at));
            });
            row.values[column] = adodb::Variant::Blob(std::move(whole));
        }
        dst.Execute(insert, row.values);
        return;
    }
    for (const auto& [column, length] : row.longs) row.values[column] = static_cast<int>(length);
    dst.Execute(insert, row.values);
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT last_insert_rowid()", dst.shared_from_this());
    const adodb::BlobKeys to{{"rowid", rs->Fields(0L).Value()}};
    rs->Close();
    for (const auto& [column, length] : row.longs) {
        const std::string& name = names[column];
        ReadBlobInParts(src, table, name, row.at, length, chunk,
                        [&](adodb::Bytes part, size_t at) { dst.WriteBlobPart(table, name, to, at, part); });
    }
}

}  // namespace

CopyCount CopyRows(adodb::Connection& src, adodb::Connection& dst, const std::string& table,
                   const std::string& where, const adodb::Params& params, size_t chunk) {
    requireTable(table);
    chunk = std::max<size_t>(1, chunk);
    const std::vector<Column> from = columnsOf(src, table);
    for (const auto& col : from) requireTable(col.name);

    const auto tables = ListTables(dst);
    if (!std::binary_search(tables.begin(), tables.end(), lower(table))) {
        std::string ddl = "CREATE TABLE " + QuoteIdent(table) + " (";
        for (size_t i = 0; i < from.size(); ++i)
            ddl += (i ? ", " : "") + QuoteIdent(from[i].name) + " " + columnType(from[i].type);
        dst.Execute(ddl + ")");
    } else {
        std::set<std::string> have;
        for (const auto& col : columnsOf(dst, table)) have.insert(col.name);
        for (const auto& col : from)
            if (!have.count(col.name))
                dst.Execute("ALTER TABLE " + QuoteIdent(table) + " ADD " + QuoteIdent(col.name) + " " +
                            columnType(col.type));
    }

    // A BLOB comes with its row up to a part's length; a longer one is left
    // out of the walk and copied in parts once the walk is done (the source
    // takes no other statement while its rows come).
    const adodb::Engine engine = src.GetEngine();
    std::string names, marks, select, lengths;
    std::vector<std::string> columnNames;
    std::vector<size_t> blobColumns;
    for (size_t i = 0; i < from.size(); ++i) {
        const std::string col = QuoteIdent(from[i].name);
        const std::string sep = i ? ", " : "";
        columnNames.push_back(lower(from[i].name));
        names += sep + col;
        marks += sep + "?";
        if (from[i].type == adodb::VT_ARRAY_UI1) {
            blobColumns.push_back(i);
            select += sep + ShortBlobItem(engine, col, chunk);
            lengths += ", " + BlobLengthItem(engine, col);
        } else {
            select += sep + col;
        }
    }
    if (!blobColumns.empty()) select += lengths + ", " + RowLocatorItem(engine);
    const std::string insert = "INSERT INTO " + QuoteIdent(table) + " (" + names + ") VALUES ";
    const std::string one = "(" + marks + ")";

    // The rows go in batches of one statement each: a row at a time costs a
    // round trip (and a savepoint) per row on a server. A batch holds a few
    // megabytes of values at most, and no more markers than either engine takes.
    constexpr size_t kBatchRows = 200, kBatchBytes = size_t(4) << 20, kMaxMarkers = 30000;
    const size_t batchRows = std::max<size_t>(1, std::min(kBatchRows, kMaxMarkers / std::max<size_t>(1, from.size())));
    adodb::Params batch;
    size_t inBatch = 0, batchBytes = 0;
    auto flush = [&] {
        if (inBatch == 0) return;
        std::string sql = insert;
        for (size_t r = 0; r < inBatch; ++r) sql += (r ? ", " : "") + one;
        dst.Execute(sql, batch);
        batch.clear();
        inBatch = batchBytes = 0;
    };

    CopyCount n;
    std::vector<LongRow> longRows;
    {
        // Only dst takes statements while the rows of src come.
        const WalkTimeout walk(src);
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT " + (blobColumns.empty() ? std::string("*") : select) + " FROM " + QuoteIdent(table) +
                     whereClause(where),
                 src.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
        for (; !rs->adoEOF(); rs->MoveNext()) {
            adodb::Params row;
            row.reserve(from.size());
            size_t rowBytes = 0;
            for (long i = 0; i < static_cast<long>(from.size()); ++i) {
                adodb::Variant v = rs->Fields(i).TakeValue();
                if (v.vt() == adodb::VT_ARRAY_UI1) {
                    ++n.blobs;
                    rowBytes += v.AsBytes().size();
                } else if (v.vt() == adodb::VT_BSTR) {
                    rowBytes += v.AsStr().size();
                }
                row.push_back(std::move(v));
            }
            LongRow longRow;
            for (size_t b = 0; b < blobColumns.size(); ++b) {
                const adodb::Variant len = rs->Fields(static_cast<long>(from.size() + b)).Value();
                if (len.vt() == adodb::VT_NULL || len.vt() == adodb::VT_EMPTY ||
                    static_cast<size_t>(len.AsI4()) <= chunk)
                    continue;
                ++n.blobs;
                longRow.longs.emplace_back(blobColumns[b], static_cast<size_t>(len.AsI4()));
            }
            ++n.rows;
            if (!longRow.longs.empty()) {
                longRow.values = std::move(row);
                longRow.at = rs->Fields(static_cast<long>(from.size() + blobColumns.size())).TakeValue();
                longRows.push_back(std::move(longRow));
                continue;
            }
            for (auto& v : row) batch.push_back(std::move(v));
            batchBytes += rowBytes;
            ++inBatch;
            if (inBatch >= batchRows || batchBytes >= kBatchBytes) flush();
        }
        rs->Close();
    }
    flush();
    for (LongRow& row : longRows) {
        copyLongRow(src, dst, table, columnNames, row, chunk);
        row = LongRow{};  // its values go as soon as it is written
    }
    return n;
}

CopyCount CountRows(adodb::Connection& c, const std::string& table, const std::string& where,
                    const adodb::Params& params) {
    requireTable(table);
    std::string sql = "SELECT COUNT(*)";
    std::vector<std::string> blobs, others;
    SplitColumns(c, table, blobs, others);
    for (const std::string& b : blobs) sql += ", COUNT(" + QuoteIdent(b) + ")";
    auto rs = adodb::Recordset::Create();
    rs->Open(sql + " FROM " + QuoteIdent(table) + whereClause(where), c.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
    CopyCount n;
    n.rows = rs->Fields(0L).Value().AsI4();
    for (long i = 1; i < rs->FieldCount(); ++i) n.blobs += rs->Fields(i).Value().AsI4();
    rs->Close();
    return n;
}

void CopyAllTables(adodb::Connection& src, adodb::Connection& dst) {
    for (const std::string& t : ListTables(src)) {
        const CopyCount copied = CopyRows(src, dst, t);
        const CopyCount there = CountRows(dst, t);
        if (copied.rows != there.rows || copied.blobs != there.blobs)
            throw adodb::ComError(adodb::hr::E_FAIL_, "helm::catalogs", "the copy of " + t + " differs");
    }
}

std::string CopySqliteCatalog(const std::string& from, const std::string& to, bool exclusiveTarget, bool* busy) {
    if (busy) *busy = false;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    std::string error;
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
        if (error.empty()) {
            sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
            if (!b) {
                error = sqlite3_errmsg(dst);
            } else {
                const int rc = sqlite3_backup_step(b, -1);
                sqlite3_backup_finish(b);
                if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
            }
        }
    }
    sqlite3_close(src);
    sqlite3_close(dst);
    if (error.empty() && !exclusiveTarget) ::chmod(to.c_str(), 0600);
    return error;
}

namespace {

MainServer embeddedAt(const MainServer& like, const std::string& folder) {
    MainServer s = like;
    s.source = "sqlite:" + folder;
    return s;
}

// The other client sessions of a catalog, of every login, named; empty when
// there are none. A session that this program has just closed stays listed
// until its server process has ended, which on a loaded machine takes a
// while: such sessions are given the time the server itself gives them
// before a rename.
std::vector<std::string> otherSessions(adodb::Connection& admin, const std::string& catalog) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::vector<std::string> sessions = initdb::OtherSessions(admin, catalog);
        if (sessions.empty() || std::chrono::steady_clock::now() >= deadline) return sessions;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string schemaDir() {
    return g_schemaDir.empty() ? win::FolderOf(win::ExecutablePath()) + "schema" : g_schemaDir;
}

// The tables the main schema creates, lower-case and sorted; empty when the
// schema cannot be read.
std::vector<std::string> schemaTables() {
    std::vector<std::string> names;
    const auto text = win::ReadRegularFile(schemaDir() + "/main.sql");
    if (!text) return names;
    for (const std::string& statement : initdb::SplitStatements(*text)) {
        const std::string l = lower(statement);
        constexpr std::string_view kCreate = "create table ";
        if (l.rfind(kCreate, 0) != 0) continue;
        size_t at = kCreate.size();
        while (at < l.size() && l[at] == ' ') ++at;
        size_t end = at;
        while (end < l.size() && (std::isalnum(static_cast<unsigned char>(l[end])) || l[end] == '_')) ++end;
        if (end > at) names.push_back(l.substr(at, end - at));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The first column of every row of a statement; false when it failed.
bool sqliteColumn(sqlite3* db, const char* sql, std::vector<std::string>& out) {
    out.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* v = sqlite3_column_text(st, 0);
        out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Every table of one catalog into an empty other, in one transaction; "" or why.
std::string copyCatalog(const MainServer& from, const std::string& fromCatalog, const MainServer& to,
                        const std::string& toCatalog) {
    try {
        auto src = OpenCatalog(from, fromCatalog);
        auto dst = OpenCatalog(to, toCatalog);
        dst->BeginTrans();
        {
            // The copy holds the moved-out projects as they are.
            dataaccess::FreezePass pass(*dst);
            CopyAllTables(*src, *dst);
        }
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
std::string swapIn(const MainServer& server, const std::string& fresh, const std::string& old, bool* busy,
                   std::vector<std::string>& sessions) {
    adodb::DrainPool();
    try {
        auto admin = adodb::Connection::Create();
        admin->Open(server.connectionString("postgres"));
        std::string error;
        sessions = otherSessions(*admin, server.catalog);
        if (!sessions.empty()) {
            *busy = true;
            error = "the catalog is in use";
        } else {
            DropCatalog(server, old);  // left by an earlier restore; a rename onto it fails
            admin->Execute("ALTER DATABASE \"" + server.catalog + "\" RENAME TO \"" + old + "\"");
            try {
                admin->Execute("ALTER DATABASE \"" + fresh + "\" RENAME TO \"" + server.catalog + "\"");
            } catch (const adodb::ComError&) {
                admin->Execute("ALTER DATABASE \"" + old + "\" RENAME TO \"" + server.catalog + "\"");
                throw;
            }
        }
        admin->Close();
        // The restored catalog is in place: the replaced one that cannot be
        // dropped now goes at the next restore.
        if (error.empty()) DropCatalog(server, old);
        return error;
    } catch (const adodb::ComError& e) {
        return e.Description();
    }
}

}  // namespace

bool CatalogInUse(const MainServer& server, const std::string& catalog) {
    if (!dataaccess::ValidCatalogName(catalog)) return false;
    adodb::DrainPool();
    if (server.sqlite()) {
        // In WAL mode the exclusive lock is refused while any other
        // connection has the file open, idle or not.
        sqlite3* db = nullptr;
        const std::string file = server.folder() + "/" + catalog + ".sqlite";
        bool inUse = false;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            inUse = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr,
                                 nullptr) != SQLITE_OK;
        sqlite3_close(db);
        return inUse;
    }
    try {
        auto admin = adodb::Connection::Create();
        admin->Open(server.connectionString("postgres"));
        const bool inUse = !otherSessions(*admin, catalog).empty();
        admin->Close();
        return inUse;
    } catch (const adodb::ComError&) {
        return true;  // not known: left alone
    }
}

namespace {

// A backup's copy being filled is named in the working catalog (so that any
// workstation, any user, finds it) and has a lock file beside it, locked by
// the process that fills it as long as it does: a process that is killed
// lets go of its lock, on whatever machine it ran, while one still at work
// keeps it. Nobody's clock is asked.
constexpr const char* kBackupNote = "zunro_backup ";
constexpr const char* kRunSuffix = ".run";

struct BackupRun {
    int fd = -1;
    std::string note;  // its row's name in the working catalog
    std::string file;  // the copy
};
BackupRun g_backupRun;

// Whether another process holds the lock of the file at path.
bool lockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

void endBackupRun() {
    if (g_backupRun.fd < 0) return;
    MainServer server;
    try {
        if (ReadMainServer(server)) {
            auto c = OpenCatalog(server, server.catalog);
            c->Execute("DELETE FROM setupdesk WHERE zusys_name = ?", {g_backupRun.note});
            c->Close();
        }
    } catch (const adodb::ComError&) {
        // A note left is removed by the next opening of the backup sheet.
    }
    ::unlink((g_backupRun.file + kRunSuffix).c_str());
    ::close(g_backupRun.fd);
    g_backupRun = BackupRun();
}

}  // namespace

std::string HostName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Two workstations may carry one host name (one cloned from the other):
    // the machine's own id goes with it, so that a note of the one is never
    // taken for the other's. The id stays for the machine's life: read once,
    // not at every note an import renews or reads.
    static const std::string idPart = [] {
        for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            const auto text = win::ReadRegularFile(file, 256);
            if (!text || text->size() < 32) continue;
            const std::string id = text->substr(0, 32);
            if (id.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
            return "#" + id.substr(0, 16);
        }
        return std::string();
    }();
    return host + idPart;
}

bool NoteBackupCopy(const std::string& folder, const std::string& part) {
    endBackupRun();
    if (folder.empty()) return true;
    const std::string file = folder + "/" + part + ".sqlite";
    if (!dataaccess::ValidCatalogName(part) || file.size() > 1000) return true;
    const int fd = ::open((file + kRunSuffix).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &l) != 0) {
        const int why = errno;
        ::close(fd);
        return why != EACCES && why != EAGAIN;
    }
    g_backupRun.fd = fd;
    g_backupRun.file = file;
    g_backupRun.note = kBackupNote + HostName() + " " + std::to_string(::getpid());
    if (g_backupRun.note.size() > 100) g_backupRun.note.resize(100);
    MainServer server;
    try {
        if (!ReadMainServer(server)) return true;
        auto c = OpenCatalog(server, server.catalog);
        c->Execute("DELETE FROM setupdesk WHERE zusys_name = ?", {g_backupRun.note});
        c->Execute("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {g_backupRun.note, file});
        c->Close();
    } catch (const adodb::ComError&) {
        // Unnamed, the copy is still found by a backup into the same folder.
    }
    return true;
}

std::string RemoveKilledBackupCopy() {
    MainServer server;
    if (!ReadMainServer(server)) return {};
    std::vector<std::pair<std::string, std::string>> notes;
    try {
        auto c = OpenCatalog(server, server.catalog);
        auto rs = adodb::Recordset::Create();
        const std::string prefix = kBackupNote;
        rs->Open("SELECT zusys_name, zusys_value FROM setupdesk WHERE substr(zusys_name, 1, ?) = ?", c,
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
                 {static_cast<int>(prefix.size()), prefix});
        for (; !rs->adoEOF(); rs->MoveNext()) {
            const adodb::Variant v = rs->Fields(1L).Value();
            notes.emplace_back(rs->Fields(0L).Value().AsStr(), v.IsNull() ? "" : v.AsStr());
        }
        rs->Close();
        c->Close();
    } catch (const adodb::ComError&) {
        return {};
    }
    std::string removed;
    for (const auto& [note, file] : notes) {
        const fs::path p(file);
        const std::string part = p.stem().string();
        const std::string folder = p.parent_path().string();
        // A run still at work, here or elsewhere, holds its lock.
        if (g_backupRun.note == note || lockHeld(file + kRunSuffix)) continue;
        std::error_code ec;
        // A folder that this machine does not see is another's to settle;
        // one named from this machine is gone with its run.
        if (!fs::is_directory(folder, ec) && note.rfind(kBackupNote + HostName() + " ", 0) != 0) continue;
        struct stat st {};
        // Only the copy itself, with its journals: a name of the run's own, a
        // regular file (also none: killed after its rename, only its journals
        // and its lock file may be left).
        if (p.extension() == ".sqlite" && dataaccess::ValidCatalogName(part) && IsUnfinishedCatalog(part) &&
            (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode))) {
            const bool was = ::lstat(file.c_str(), &st) == 0;
            MainServer local;
            local.source = "sqlite:" + folder;
            if (DropCatalog(local, part) && was) removed = file;
        }
        ::unlink((file + kRunSuffix).c_str());
        try {
            auto c = OpenCatalog(server, server.catalog);
            c->Execute("DELETE FROM setupdesk WHERE zusys_name = ?", {note});
            c->Close();
        } catch (const adodb::ComError&) {
        }
    }
    return removed;
}

std::string SaveCatalogToFile(const MainServer& server, const std::string& folder) {
    // The copy is filled under a name of its own and renamed when complete.
    const std::string part = server.catalog + "_part";
    const MainServer local = embeddedAt(server, folder);
    // Another workstation's backup into the same folder keeps its copy: the
    // lock is taken before anything of the copy is removed.
    if (!NoteBackupCopy(folder, part)) return "another backup is filling " + folder + "/" + part + ".sqlite";
    DropCatalog(local, part);
    std::string error;
    if (server.sqlite()) {
        error = CopySqliteCatalog(server.folder() + "/" + server.catalog + ".sqlite",
                                  folder + "/" + part + ".sqlite");
    } else {
        error = CreateEmptyCatalog(local, part);
        if (error.empty()) error = copyCatalog(server, server.catalog, local, part);
    }
    adodb::DrainPool();
    const std::string partFile = folder + "/" + part + ".sqlite";
    if (error.empty() && ::rename(partFile.c_str(), (folder + "/" + server.catalog + ".sqlite").c_str()) != 0)
        error = "cannot rename " + partFile;
    if (!error.empty()) DropCatalog(local, part);
    NoteBackupCopy({}, part);
    return error;
}

bool RenameCatalog(const MainServer& server, const std::string& from, const std::string& to) {
    if (!dataaccess::ValidCatalogName(from) || !dataaccess::ValidCatalogName(to)) return false;
    adodb::DrainPool();
    if (server.sqlite()) {
        const std::string a = server.folder() + "/" + from + ".sqlite";
        const std::string b = server.folder() + "/" + to + ".sqlite";
        // A journal holds part of the catalog under the old name.
        for (const char* suffix : {"-wal", "-journal"})
            if (fs::exists(a + suffix)) return false;
        // A link never replaces a catalog that has the new name already.
        if (::link(a.c_str(), b.c_str()) != 0) return false;
        ::unlink(a.c_str());
        ::unlink((a + "-shm").c_str());
        // The new name lasts only once the folder has reached the disk.
        const int dir = ::open(server.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }
    try {
        auto admin = adodb::Connection::Create();
        admin->Open(server.connectionString("postgres"));
        admin->Execute("ALTER DATABASE \"" + from + "\" RENAME TO \"" + to + "\"");
        admin->Close();
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

namespace {

// The reason for BackupCatalogProblem, on an open file.
std::string catalogProblem(sqlite3* db, const std::vector<std::string>& wanted) {
    sqlite3_busy_timeout(db, 10000);
    std::vector<std::string> rows;
    if (!sqliteColumn(db, "PRAGMA integrity_check", rows) || rows != std::vector<std::string>{"ok"})
        return "备份的数据库文件已损坏(完整性检查未通过),没有还原数据库!";
    if (!sqliteColumn(db, "SELECT lower(name) FROM sqlite_master WHERE type = 'table'", rows))
        return "无法读取备份的数据库文件,没有还原数据库!";
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> missing;
    std::set_difference(wanted.begin(), wanted.end(), rows.begin(), rows.end(), std::back_inserter(missing));
    if (!missing.empty()) {
        std::string problem = "备份的数据库文件缺少" + std::to_string(missing.size()) + "个数据表(";
        for (size_t i = 0; i < missing.size() && i < 5; ++i) problem += (i ? ", " : "") + missing[i];
        return problem + (missing.size() > 5 ? " 等),没有还原数据库!" : "),没有还原数据库!");
    }
    if (!sqliteColumn(db, "SELECT count(*) FROM users WHERE priority = 1", rows) || rows.empty() || rows[0] == "0")
        return "备份的数据库文件中没有系统管理员用户,还原后将无人能够登录,没有还原数据库!";
    return {};
}

}  // namespace

std::string BackupCatalogProblem(const std::string& file) {
    const std::vector<std::string> wanted = schemaTables();
    if (wanted.empty()) return "无法读取数据库结构文件,没有还原数据库!";
    sqlite3* db = nullptr;
    // The integrity check reads the indexes in the programs' own text order.
    std::string problem = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
                              ? (adodb::AddSqliteCollations(db), catalogProblem(db, wanted))
                              : "无法打开备份的数据库文件,没有还原数据库!";
    sqlite3_close(db);
    return problem;
}

CatalogRestore RestoreCatalogFromFile(const MainServer& server, const std::string& file) {
    CatalogRestore r;
    // Checked before anything of the live catalog is touched.
    if (std::string why = BackupCatalogProblem(file); !why.empty()) {
        r.outcome = CatalogRestore::kRefused;
        r.why = std::move(why);
        return r;
    }
    bool busy = false;
    auto done = [&](std::string error) {
        r.outcome = error.empty() ? CatalogRestore::kRestored : busy ? CatalogRestore::kBusy : CatalogRestore::kFailed;
        r.why = std::move(error);
        return r;
    };
    adodb::DrainPool();
    if (server.sqlite())
        return done(CopySqliteCatalog(file, server.folder() + "/" + server.catalog + ".sqlite", true, &busy));

    const fs::path p(file);
    const std::string stem = p.stem().string();
    if (p.extension() != ".sqlite" || !dataaccess::ValidCatalogName(stem)) return done("bad backup file name");
    const MainServer local = embeddedAt(server, p.parent_path().string());
    const std::string fresh = server.catalog + "_restored";
    const std::string old = server.catalog + "_replaced";
    if (!dataaccess::ValidCatalogName(fresh) || !dataaccess::ValidCatalogName(old)) return done("the catalog name is too long");
    DropCatalog(server, fresh);
    if (std::string why = CreateEmptyCatalog(server, fresh); !why.empty()) return done(why);
    std::string error = copyCatalog(local, stem, server, fresh);
    if (error.empty()) error = swapIn(server, fresh, old, &busy, r.sessions);
    if (!error.empty()) DropCatalog(server, fresh);
    return done(error);
}

}  // namespace helm
