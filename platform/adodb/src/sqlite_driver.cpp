// The embedded engine: one catalog file per session, WAL journal.
#include <locale.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <cerrno>
#include <climits>
#include <optional>
#include <thread>
#include <vector>
#include <wctype.h>

#include "adodb/commit_watch.h"
#include "adodb/sqlite_functions.h"
#include "common.h"
#include "driver.h"
#include "win/gbk.h"

namespace adodb {

namespace {

using detail::equalsCi;
using detail::kProviderSource;
using Clock = std::chrono::steady_clock;

// A session waits for another's write lock as long as that one is seen
// writing (its transfer may take a while, and writers queue on the one file);
// it gives up once the catalog has not changed for the quiet wait, and in any
// case after kBusyLimitMs.
constexpr int kBusyTimeoutMs = 10000;
std::atomic<int> g_quietWaitMs{kBusyTimeoutMs};
constexpr int kBusyLimitMs = 10 * 60 * 1000;
// SQLite's own threshold for folding the log into the file after a commit.
constexpr int kAutoCheckpointPages = 1000;
std::atomic<CommitWatch> g_commitWatch{nullptr};

// Runs after a commit has released the write lock: what SQLite's own hook
// does, with the watch told first.
int walCommitted(void*, sqlite3* db, const char* name, int pages) {
    if (CommitWatch watch = g_commitWatch.load()) watch();
    if (pages >= kAutoCheckpointPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

[[noreturn]] void cannotOpen(const std::string& catalog) {
    throw ComError(hr::E_FAIL_, kProviderSource,
                   "Cannot open database \"" + catalog + "\" requested by the login. The login failed.");
}

bool plainFileName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

int gbkCollate(void*, int n1, const void* a, int n2, const void* b) {
    return win::gbkCompare(std::string_view(static_cast<const char*>(a), static_cast<size_t>(n1)),
                           std::string_view(static_cast<const char*>(b), static_cast<size_t>(n2)));
}

// Text columns compare without case on both engines: PostgreSQL's citext
// lowers every letter by the database's locale, SQLite's own NOCASE folds
// ASCII letters only. Each connection's NOCASE is replaced by one that lowers
// every letter as the C library's UTF-8 locale does (é/É, ｄ/Ｄ are one text);
// for ASCII it orders exactly as SQLite's own, so indexes made by it stay valid.
locale_t utf8Locale() {
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

// The code point at s[i], lowered, and i past it; a byte that starts no
// well-formed sequence stands for itself, above every code point.
uint32_t nextLowered(const unsigned char* s, int n, int& i) {
    const unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c >= 'A' && c <= 'Z' ? c + 32u : c;
    }
    const int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    uint32_t cp = len == 4 ? c & 0x07u : len == 3 ? c & 0x0Fu : c & 0x1Fu;
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
        ok = (s[i + k] & 0xC0) == 0x80;
        cp = (cp << 6) | (s[i + k] & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no letters.
    if (ok) ok = (len != 3 || cp >= 0x800) && (len != 4 || (cp >= 0x10000 && cp <= 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
        ++i;
        return 0x110000u + c;
    }
    i += len;
    const locale_t loc = utf8Locale();
    return loc ? static_cast<uint32_t>(::towlower_l(static_cast<wint_t>(cp), loc)) : cp;
}

int noCaseCollate(void*, int n1, const void* a, int n2, const void* b) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    int i = 0, j = 0;
    while (i < n1 && j < n2) {
        const uint32_t cx = nextLowered(x, n1, i), cy = nextLowered(y, n2, j);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return (i < n1) - (j < n2);
}

struct DeclType {
    VarType vt = VT_EMPTY;
    int scale = 0;
};

bool containsWord(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

DeclType declType(const char* decl) {
    DeclType t;
    if (!decl || !*decl) return t;
    std::string u;
    for (const char* p = decl; *p && *p != '('; ++p)
        u += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    while (!u.empty() && u.back() == ' ') u.pop_back();
    if (u == "SMALLINT") t.vt = VT_I2;
    else if (u == "TINYINT") t.vt = VT_UI1;
    else if (u == "BIT" || u == "BOOLEAN" || u == "BOOL") t.vt = VT_BOOL;
    else if (containsWord(u, "INT")) t.vt = VT_I4;
    else if (containsWord(u, "CHAR") || containsWord(u, "TEXT") || containsWord(u, "CLOB")) t.vt = VT_BSTR;
    else if (containsWord(u, "BLOB") || u == "IMAGE" || containsWord(u, "BINARY") || u == "BYTEA")
        t.vt = VT_ARRAY_UI1;
    else if (containsWord(u, "FLOAT") || containsWord(u, "REAL") || containsWord(u, "DOUBLE")) t.vt = VT_R8;
    else if (containsWord(u, "DATE") || containsWord(u, "TIME")) t.vt = VT_DATE;
    else if (containsWord(u, "NUMERIC") || containsWord(u, "DECIMAL") || containsWord(u, "MONEY")) {
        t.vt = VT_DECIMAL;
        if (const char* open = std::strchr(decl, '(')) {
            if (const char* comma = std::strchr(open, ',')) t.scale = std::atoi(comma + 1);
        }
        if (containsWord(u, "MONEY")) t.scale = 4;
    }
    return t;
}

[[noreturn]] void overflow() {
    throw ComError(hr::Overflow, kProviderSource,
                   "Arithmetic overflow error converting expression to data type int.");
}

int32_t toI4(sqlite3_int64 v) {
    if (v < INT32_MIN || v > INT32_MAX) overflow();
    return static_cast<int32_t>(v);
}

std::string columnText(sqlite3_stmt* st, int c) {
    const unsigned char* p = sqlite3_column_text(st, c);
    int n = sqlite3_column_bytes(st, c);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

Bytes columnBlob(sqlite3_stmt* st, int c) {
    const void* p = sqlite3_column_blob(st, c);
    int n = sqlite3_column_bytes(st, c);
    if (!p || n <= 0) return {};
    return detail::CopyBytes(static_cast<const uint8_t*>(p), static_cast<size_t>(n));
}

std::string decimalText(sqlite3_stmt* st, int c, int scale) {
    int storage = sqlite3_column_type(st, c);
    if (storage == SQLITE_INTEGER) {
        std::string s = std::to_string(sqlite3_column_int64(st, c));
        if (scale > 0) s += "." + std::string(static_cast<size_t>(scale), '0');
        return s;
    }
    if (storage == SQLITE_FLOAT) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", scale, sqlite3_column_double(st, c));
        return buf;
    }
    return columnText(st, c);
}

Variant byStorage(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return Variant::I4(toI4(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return Variant::R8(sqlite3_column_double(st, c));
    case SQLITE_TEXT: return Variant::Str(columnText(st, c));
    case SQLITE_BLOB: return Variant::Blob(columnBlob(st, c));
    default: return Variant::Null();
    }
}

Variant readValue(sqlite3_stmt* st, int c, const DeclType& t) {
    int storage = sqlite3_column_type(st, c);
    if (storage == SQLITE_NULL) return Variant::Null();
    switch (t.vt) {
    case VT_I4: return Variant::I4(toI4(sqlite3_column_int64(st, c)));
    case VT_I2: {
        sqlite3_int64 v = sqlite3_column_int64(st, c);
        if (v < INT16_MIN || v > INT16_MAX) overflow();
        return Variant::I2(static_cast<int16_t>(v));
    }
    case VT_UI1: {
        sqlite3_int64 v = sqlite3_column_int64(st, c);
        if (v < 0 || v > 255) overflow();
        return Variant::UI1(static_cast<uint8_t>(v));
    }
    case VT_BOOL: return Variant::Bool(sqlite3_column_int64(st, c) != 0);
    case VT_R8: return Variant::R8(sqlite3_column_double(st, c));
    case VT_DECIMAL: return Variant::Dec({decimalText(st, c, t.scale)});
    case VT_DATE: {
        if (storage == SQLITE_TEXT) {
            std::string s = columnText(st, c);
            if (auto d = win::DateTime::Parse(s)) return Variant::Date(*d);
            return Variant::Str(std::move(s));
        }
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
            return Variant::Date(win::DateTime::FromOle(sqlite3_column_double(st, c)));
        return byStorage(st, c);
    }
    case VT_BSTR:
        if (storage == SQLITE_BLOB) {
            Bytes b = columnBlob(st, c);
            return Variant::Str(std::string(b.begin(), b.end()));
        }
        return Variant::Str(columnText(st, c));
    case VT_ARRAY_UI1: return Variant::Blob(columnBlob(st, c));
    default: return byStorage(st, c);
    }
}

class SqliteDriver final : public Driver {
public:
    SqliteDriver(sqlite3* db, std::string catalog) : db_(db), catalog_(std::move(catalog)) {
        if (const char* file = sqlite3_db_filename(db_, "main")) dbFile_ = file;
        sqlite3_busy_handler(db_, &SqliteDriver::busy, this);
        sqlite3_wal_hook(db_, &walCommitted, nullptr);
    }
    ~SqliteDriver() override {
        sqlite3_finalize(fetchSt_);
        if (db_) sqlite3_close_v2(db_);
    }

    Engine engine() const override { return Engine::Sqlite; }
    const std::string& catalog() const override { return catalog_; }

    ResultSet exec(const std::string& sql, const Params& params) override {
        ResultSet rs;
        Deadline guard(*this);
        Started q = start(sql, params, rs.columns);
        if (!q.hold.st) return rs;
        for (int rc = q.rc;; rc = sqlite3_step(q.hold.st)) {
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc);
            rs.rows.push_back(readRow(q.hold.st, q.types));
        }
        if (sqlite3_total_changes64(db_) != q.before) rs.affected = static_cast<long>(sqlite3_changes64(db_));
        return rs;
    }

    // The statement steps as the caller walks, its read transaction held
    // until the stream is done. The walk is one statement: the command
    // timeout bounds it whole, the caller's time between rows included.
    std::unique_ptr<RowStream> stream(const std::string& sql, const Params& params) override {
        auto rows = std::make_unique<Rows>(*this);
        Deadline guard(*this);
        rows->ends = guard.at;
        Started q = start(sql, params, rows->columns);
        rows->st = q.hold.st;
        q.hold.st = nullptr;
        rows->types = std::move(q.types);
        rows->rc = q.rc;
        return rows;
    }

    // A batch is all or nothing, as the server engine runs one: its own
    // transaction (the write lock at once), or a savepoint inside the
    // caller's, so a failing statement takes the earlier ones back with it.
    long execBatch(const std::string& sql) override {
        Deadline guard(*this);
        const bool own = sqlite3_get_autocommit(db_) != 0;
        run(own ? "BEGIN IMMEDIATE" : "SAVEPOINT zunro_batch");
        try {
            const long affected = runBatch(sql);
            if (own) commit();
            else run("RELEASE zunro_batch");
            return affected;
        } catch (...) {
            if (own) {
                if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            } else {
                sqlite3_exec(db_, "ROLLBACK TO zunro_batch; RELEASE zunro_batch", nullptr, nullptr, nullptr);
            }
            throw;
        }
    }

    long storeBlob(const BlobRow& row, int fd, uint64_t size) override {
        if (size > static_cast<uint64_t>(INT_MAX))
            throw ComError(hr::InvalidArgument, kProviderSource, "A binary value is too large.");
        const std::string where = whereOf(row);
        Params sized{Variant::I4(static_cast<int32_t>(size))};
        sized.insert(sized.end(), row.values.begin(), row.values.end());
        // The rows get a zero-filled value of the file's size, then the file
        // in pieces, all under one savepoint: never whole in memory.
        run("SAVEPOINT zunro_blob");
        try {
            const long changed =
                exec("UPDATE " + row.table + " SET " + row.column + " = zeroblob(?) WHERE " + where, sized).affected;
            if (changed > 0) {
                for (sqlite3_int64 id : rowIds(row, where)) writeBlob(row, id, fd, size);
            }
            run("RELEASE zunro_blob");
            return changed;
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK TO zunro_blob; RELEASE zunro_blob", nullptr, nullptr, nullptr);
            throw;
        }
    }

    int fetchBlob(const BlobRow& row, int fd) override {
        // The last fetch's statement is kept: an export fetches thousands of
        // files one after another by the same keys. Reset after each use, it
        // holds no lock.
        // A value of up to a chunk comes with the row: opening a blob handle
        // compiles a statement of its own, which would cost more than the
        // read of a drawing. A longer one is read through the handle in
        // chunks, never whole in memory.
        const std::string sql = "SELECT rowid, typeof(" + row.column + "), CASE WHEN typeof(" + row.column +
                                ") = 'blob' AND length(" + row.column + ") <= " + std::to_string(kBlobChunk) +
                                " THEN " + row.column + " END FROM " + row.table + " WHERE " + whereOf(row) +
                                " LIMIT 1";
        if (!fetchSt_ || sql != fetchSql_) {
            sqlite3_finalize(fetchSt_);
            fetchSt_ = nullptr;
            fetchSt_ = prepare(sql.c_str(), nullptr);
            fetchSql_ = sql;
        }
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() {
                sqlite3_reset(st);
                sqlite3_clear_bindings(st);
            }
        } hold{fetchSt_};
        bind(hold.st, row.values);
        const int rc = sqlite3_step(hold.st);
        if (rc == SQLITE_DONE) return 0;
        if (rc != SQLITE_ROW) fail(rc);
        const sqlite3_int64 id = sqlite3_column_int64(hold.st, 0);
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(hold.st, 1));
        if (type == "null") return 1;
        if (type != "blob")
            throw ComError(hr::InvalidArgument, kProviderSource, "The value is no binary value.");
        if (sqlite3_column_type(hold.st, 2) == SQLITE_BLOB) {
            const void* bytes = sqlite3_column_blob(hold.st, 2);
            const int n = sqlite3_column_bytes(hold.st, 2);
            if (n > 0 && !detail::WriteAll(fd, static_cast<const uint8_t*>(bytes), static_cast<size_t>(n)))
                throw ComError(hr::FileIO, detail::kStreamSource, "Write to file failed.");
            return 1;
        }
        const BlobHandle handle = openBlob(row, id, false);
        sqlite3_blob* blob = handle.blob;
        const int total = sqlite3_blob_bytes(blob);
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min(total, kBlobChunk)));
        for (int at = 0; at < total;) {
            const int n = std::min(kBlobChunk, total - at);
            const int got = sqlite3_blob_read(blob, chunk.data(), n, at);
            if (got != SQLITE_OK) fail(got);
            if (!detail::WriteAll(fd, chunk.data(), static_cast<size_t>(n)))
                throw ComError(hr::FileIO, detail::kStreamSource, "Write to file failed.");
            at += n;
        }
        return 1;
    }

    std::optional<Bytes> readBlobPart(const BlobRow& row, uint64_t at, size_t n) override {
        Statement hold{prepare(("SELECT rowid, typeof(" + row.column + ") FROM " + row.table + " WHERE " +
                                whereOf(row) + " LIMIT 1")
                                   .c_str(),
                               nullptr)};
        bind(hold.st, row.values);
        const int rc = sqlite3_step(hold.st);
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) fail(rc);
        const sqlite3_int64 id = sqlite3_column_int64(hold.st, 0);
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(hold.st, 1));
        if (type == "null") return Bytes{};
        if (type != "blob") throw ComError(hr::InvalidArgument, kProviderSource, "The value is no binary value.");
        // Through a handle: only the pages of the part are read.
        const BlobHandle handle = openBlob(row, id, false);
        const uint64_t total = static_cast<uint64_t>(sqlite3_blob_bytes(handle.blob));
        Bytes part = detail::NewBytes(at >= total ? 0 : static_cast<size_t>(std::min<uint64_t>(n, total - at)));
        if (!part.empty()) {
            const int got = sqlite3_blob_read(handle.blob, part.data(), static_cast<int>(part.size()), static_cast<int>(at));
            if (got != SQLITE_OK) fail(got);
        }
        return part;
    }

    long writeBlobPart(const BlobRow& row, uint64_t at, const Bytes& bytes) override {
        if (at + bytes.size() > static_cast<uint64_t>(INT_MAX))
            throw ComError(hr::InvalidArgument, kProviderSource, "A binary value is too large.");
        long rows = 0;
        for (sqlite3_int64 id : rowIds(row, whereOf(row))) {
            const BlobHandle handle = openBlob(row, id, true);
            const int put = sqlite3_blob_write(handle.blob, bytes.data(), static_cast<int>(bytes.size()),
                                               static_cast<int>(at));
            if (put != SQLITE_OK) fail(put);
            ++rows;
        }
        return rows;
    }

    void begin() override { run("BEGIN IMMEDIATE"); }

    void commit() override {
        int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        std::string msg = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw ComError(hr::CommitFailed, kProviderSource, msg);
    }

    void rollback() override {
        if (sqlite3_get_autocommit(db_)) return;
        run("ROLLBACK");
    }

    bool inTransaction() const override { return db_ && !sqlite3_get_autocommit(db_); }

    void savepointStatement(const std::string& sql) override { run(sql.c_str()); }

    void setCommandTimeout(long seconds) override { commandTimeout_ = seconds; }

    bool alive() override { return db_ != nullptr; }
    // The file's read-only state as the session found it at its first read:
    // kept by the engine for the session's life.
    bool readOnly() const override { return db_ && sqlite3_db_readonly(db_, "main") == 1; }
    // The shared index it opened read-only serves every session of the process.
    bool holdsCatalogReadOnly() const override { return readOnly(); }

    void reset() override {
        if (inTransaction()) run("ROLLBACK");
        commandTimeout_ = 30;
    }

private:
    struct Statement {
        sqlite3_stmt* st;
        ~Statement() { sqlite3_finalize(st); }
    };

    // A single statement prepared, bound and stepped once; its columns in columns.
    struct Started {
        Statement hold{nullptr};
        int rc = SQLITE_DONE;
        std::vector<DeclType> types;
        sqlite3_int64 before = 0;
    };

    Started start(const std::string& sql, const Params& params, std::vector<ColumnInfo>& columns) {
        Started q;
        const char* tail = nullptr;
        q.hold.st = prepare(sql.c_str(), &tail);
        sqlite3_stmt* st = q.hold.st;
        if (!st) return q;
        for (const char* p = tail; p && *p; ++p) {
            if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') continue;
            throw ComError(hr::SqlError, kProviderSource,
                           "A statement with parameters must be a single statement.");
        }
        bind(st, params);
        q.before = sqlite3_total_changes64(db_);
        // The columns are read after the first step: a statement prepared
        // before another connection changed the table's columns is prepared
        // again by that step, and only then names the columns it gives.
        q.rc = sqlite3_step(st);
        const int ncol = sqlite3_column_count(st);
        q.types.resize(static_cast<size_t>(ncol));
        for (int c = 0; c < ncol; ++c) {
            const char* name = sqlite3_column_name(st, c);
            q.types[static_cast<size_t>(c)] = declType(sqlite3_column_decltype(st, c));
            // Lower case, as PostgreSQL folds the unquoted names the schema uses.
            columns.push_back({detail::lowerAscii(name ? name : ""), q.types[static_cast<size_t>(c)].vt});
        }
        return q;
    }

    static std::vector<Variant> readRow(sqlite3_stmt* st, const std::vector<DeclType>& types) {
        std::vector<Variant> row;
        row.reserve(types.size());
        for (size_t c = 0; c < types.size(); ++c) row.push_back(readValue(st, static_cast<int>(c), types[c]));
        return row;
    }

    class Rows final : public RowStream {
    public:
        explicit Rows(SqliteDriver& d) : d_(d) {}
        ~Rows() override { sqlite3_finalize(st); }
        bool next(std::vector<Variant>& row) override {
            if (!st) return false;
            if (rc < 0) {
                if (ends && Clock::now() > *ends) {
                    rc = SQLITE_INTERRUPT;
                } else {
                    Deadline guard(d_, ends);
                    rc = sqlite3_step(st);
                }
            }
            const int got = rc;
            rc = -1;
            if (got == SQLITE_ROW) {
                row = readRow(st, types);
                return true;
            }
            struct Finish {
                sqlite3_stmt*& st;
                ~Finish() {
                    // Done or failed (a step after a failure would run the
                    // statement again): the read transaction ends with it.
                    sqlite3_finalize(st);
                    st = nullptr;
                }
            } finish{st};
            if (got != SQLITE_DONE) d_.fail(got);
            return false;
        }

        sqlite3_stmt* st = nullptr;
        std::vector<DeclType> types;
        int rc = -1;  // the result of a step not yet taken, or -1
        std::optional<Clock::time_point> ends;  // the walk's deadline, none without a timeout

    private:
        SqliteDriver& d_;
    };

    // The statements of a batch one after the other; the rows of the last.
    long runBatch(const std::string& sql) {
        const char* p = sql.c_str();
        long affected = 0;
        while (p && *p) {
            const char* tail = nullptr;
            sqlite3_stmt* st = prepare(p, &tail);
            p = tail;
            if (!st) continue;
            Statement hold{st};
            auto before = sqlite3_total_changes64(db_);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE) fail(rc);
            affected = sqlite3_total_changes64(db_) != before ? static_cast<long>(sqlite3_changes64(db_)) : 0;
        }
        return affected;
    }

    // The command timeout: a long statement is interrupted and fails as a timeout.
    struct Deadline {
        SqliteDriver& d;
        std::optional<Clock::time_point> at;
        explicit Deadline(SqliteDriver& drv) : Deadline(drv, endOf(drv.commandTimeout_)) {}
        // The rest of a statement begun earlier, under the deadline it began with.
        Deadline(SqliteDriver& drv, std::optional<Clock::time_point> end) : d(drv), at(end) {
            if (at) {
                d.deadline_ = *at;
                d.timed_ = true;
                sqlite3_progress_handler(d.db_, 10000, &SqliteDriver::progress, &d);
            }
        }
        static std::optional<Clock::time_point> endOf(long seconds) {
            if (seconds <= 0) return std::nullopt;
            return Clock::now() + std::chrono::seconds(seconds);
        }
        ~Deadline() {
            d.timed_ = false;
            sqlite3_progress_handler(d.db_, 0, nullptr, nullptr);
        }
    };

    static constexpr int kBlobChunk = 1 << 20;

    struct BlobHandle {
        sqlite3_blob* blob;
        explicit BlobHandle(sqlite3_blob* b) : blob(b) {}
        BlobHandle(BlobHandle&& o) noexcept : blob(o.blob) { o.blob = nullptr; }
        BlobHandle(const BlobHandle&) = delete;
        BlobHandle& operator=(const BlobHandle&) = delete;
        BlobHandle& operator=(BlobHandle&&) = delete;
        ~BlobHandle() { sqlite3_blob_close(blob); }
    };

    static std::string whereOf(const BlobRow& row) {
        std::string where;
        for (size_t i = 0; i < row.keys.size(); ++i) where += (i ? " AND " : "") + row.keys[i] + " = ?";
        if (!row.unless.empty()) where += " AND NOT (" + row.unless + ")";
        return where;
    }

    std::vector<sqlite3_int64> rowIds(const BlobRow& row, const std::string& where) {
        Statement hold{prepare(("SELECT rowid FROM " + row.table + " WHERE " + where).c_str(), nullptr)};
        bind(hold.st, row.values);
        std::vector<sqlite3_int64> ids;
        int rc;
        while ((rc = sqlite3_step(hold.st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(hold.st, 0));
        if (rc != SQLITE_DONE) fail(rc);
        return ids;
    }

    BlobHandle openBlob(const BlobRow& row, sqlite3_int64 id, bool writable) {
        sqlite3_blob* blob = nullptr;
        const int opened =
            sqlite3_blob_open(db_, "main", row.table.c_str(), row.column.c_str(), id, writable ? 1 : 0, &blob);
        if (opened != SQLITE_OK) {
            sqlite3_blob_close(blob);
            fail(opened);
        }
        return BlobHandle{blob};
    }

    void writeBlob(const BlobRow& row, sqlite3_int64 id, int fd, uint64_t size) {
        const BlobHandle handle = openBlob(row, id, true);
        sqlite3_blob* blob = handle.blob;
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(size, kBlobChunk)));
        for (uint64_t at = 0; at < size;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlobChunk, size - at));
            const ssize_t got = ::pread(fd, chunk.data(), want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            // A file that shrank meanwhile would leave zeros in the value.
            if (got <= 0) throw ComError(hr::FileIO, detail::kStreamSource, "File could not be opened.");
            const int put = sqlite3_blob_write(blob, chunk.data(), static_cast<int>(got), static_cast<int>(at));
            if (put != SQLITE_OK) fail(put);
            at += static_cast<uint64_t>(got);
        }
    }

    static int progress(void* self) {
        return Clock::now() > static_cast<SqliteDriver*>(self)->deadline_ ? 1 : 0;
    }

    // What a writer changes as it goes: the catalog file and its WAL.
    struct Activity {
        off_t size[2]{};
        timespec mtime[2]{};
        bool operator==(const Activity& o) const {
            for (int k = 0; k < 2; ++k)
                if (size[k] != o.size[k] || mtime[k].tv_sec != o.mtime[k].tv_sec ||
                    mtime[k].tv_nsec != o.mtime[k].tv_nsec)
                    return false;
            return true;
        }
    };

    Activity activity() const {
        Activity a;
        const std::string files[2] = {dbFile_, dbFile_ + "-wal"};
        for (int k = 0; k < 2; ++k) {
            struct stat st {};
            if (!dbFile_.empty() && ::stat(files[k].c_str(), &st) == 0) {
                a.size[k] = st.st_size;
                a.mtime[k] = st.st_mtim;
            }
        }
        return a;
    }

    static int busy(void* self, int count) {
        auto& d = *static_cast<SqliteDriver*>(self);
        const auto now = Clock::now();
        const Activity seen = d.activity();
        if (count == 0) {
            d.busyFrom_ = now;
            d.busyQuietFrom_ = now;
            d.busySeen_ = seen;
        } else if (!(seen == d.busySeen_)) {
            d.busyQuietFrom_ = now;
            d.busySeen_ = seen;
        }
        using std::chrono::milliseconds;
        if (now - d.busyQuietFrom_ > milliseconds(g_quietWaitMs.load()) || now - d.busyFrom_ > milliseconds(kBusyLimitMs))
            return 0;
        if (d.timed_ && now > d.deadline_) return 0;
        std::this_thread::sleep_for(milliseconds(std::min(count + 1, 20)));
        return 1;
    }

    sqlite3_stmt* prepare(const char* sql, const char** tail) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &st, tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(rc);
        }
        return st;
    }

    void run(const char* sql) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) fail(rc);
    }

    void bind(sqlite3_stmt* st, const Params& params) {
        int count = sqlite3_bind_parameter_count(st);
        if (count != static_cast<int>(params.size()))
            throw ComError(hr::SqlError, kProviderSource,
                           "The statement has " + std::to_string(count) + " parameter markers but " +
                               std::to_string(params.size()) + " values were given.");
        for (int i = 0; i < count; ++i) {
            const Variant& v = params[static_cast<size_t>(i)];
            int k = i + 1;
            int rc = SQLITE_OK;
            switch (v.vt()) {
            case VT_I2:
            case VT_I4:
            case VT_UI1: rc = sqlite3_bind_int64(st, k, v.AsI4()); break;
            case VT_BOOL: rc = sqlite3_bind_int(st, k, v.AsBool() ? 1 : 0); break;
            case VT_R8: rc = sqlite3_bind_double(st, k, v.AsR8()); break;
            case VT_DECIMAL:
                rc = sqlite3_bind_text64(st, k, v.AsDec().text.data(), v.AsDec().text.size(),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            case VT_DATE: {
                std::string s = v.AsDate().ToCanonical();
                rc = sqlite3_bind_text64(st, k, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case VT_BSTR:
                // Connection refused text the server would refuse before it came here.
                rc = sqlite3_bind_text64(st, k, v.AsStr().data(), v.AsStr().size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
                break;
            case VT_ARRAY_UI1:
                // The bytes stay with the caller until the statement is done: no copy.
                if (v.AsBytes().empty()) rc = sqlite3_bind_zeroblob(st, k, 0);
                else
                    rc = sqlite3_bind_blob64(st, k, v.AsBytes().data(), v.AsBytes().size(),
                                             SQLITE_STATIC);
                break;
            default: rc = sqlite3_bind_null(st, k); break;
            }
            if (rc != SQLITE_OK) fail(rc);
        }
    }

    [[noreturn]] void fail(int rc) {
        std::string msg = sqlite3_errmsg(db_);
        switch (rc & 0xff) {
        case SQLITE_CONSTRAINT: throw ComError(hr::IntegrityViolation, kProviderSource, msg);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw ComError(hr::Timeout, kProviderSource, "Timeout expired (" + msg + ")", FailureCause::Busy);
        case SQLITE_INTERRUPT: throw ComError(hr::Timeout, kProviderSource, "Timeout expired");
        case SQLITE_READONLY: throw ComError(hr::SqlError, kProviderSource, msg, FailureCause::ReadOnly);
        default: throw ComError(hr::SqlError, kProviderSource, msg);
        }
    }

    sqlite3* db_;
    std::string catalog_;
    sqlite3_stmt* fetchSt_ = nullptr;
    std::string fetchSql_;
    long commandTimeout_ = 30;
    Clock::time_point deadline_{};
    bool timed_ = false;  // a statement with a command timeout is running
    std::string dbFile_;
    Clock::time_point busyFrom_{}, busyQuietFrom_{};
    Activity busySeen_;
};

}  // namespace

void AddSqliteCollations(sqlite3* db) {
    sqlite3_create_collation_v2(db, "GBK", SQLITE_UTF8, nullptr, &gbkCollate, nullptr);
    sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, &noCaseCollate, nullptr);
}

void SetSqliteQuietWaitMs(int ms) { g_quietWaitMs = ms; }

void SetCommitReleaseWatch(CommitWatch watch) { g_commitWatch = watch; }

std::unique_ptr<Driver> OpenSqlite(const ConnectParams& p) {
    std::string folder = p.server.substr(std::string_view("sqlite:").size());
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || !plainFileName(p.catalog)) cannotOpen(p.catalog);
    std::string path = folder + "/" + p.catalog + ".sqlite";
    sqlite3* db = nullptr;
    // Never SQLITE_OPEN_CREATE: a missing catalog fails as on the server.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        cannotOpen(p.catalog);
    }
    sqlite3_extended_result_codes(db, 1);
    // "x" is always a name, as under QUOTED_IDENTIFIER: a misspelt [column]
    // must fail instead of reading as the text 'column'.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);  // until the session's own wait takes over
    AddSqliteFunctions(db);
    char* err = nullptr;
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=OFF;", nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) {
        // Not a database file (or not readable as one).
        sqlite3_close_v2(db);
        cannotOpen(p.catalog);
    }
    return std::make_unique<SqliteDriver>(db, p.catalog);
}

}  // namespace adodb
