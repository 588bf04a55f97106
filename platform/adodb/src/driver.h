#pragma once
// One engine session. The public objects (Connection, Recordset) own a Driver
// taken from the process-wide pool; the drivers know nothing of cursors: a
// query gives all its rows at once, or one row at a time through a RowStream.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adodb/adodb.h"

namespace adodb {

// What the connection string names, parsed.
struct ConnectParams {
    std::string provider;
    std::string server;    // "sqlite:<folder>" or "host[:port]"
    std::string catalog;
    std::string user;
    std::string password;  // never logged, never in an error text
    long connectTimeout = 15;
    long commandTimeout = 30;
};

ConnectParams ParseConnectionString(const std::string& cs);  // throws ComError(ConnectFailure) when malformed
Engine EngineOf(const ConnectParams& p);

struct ColumnInfo {
    std::string name;
    VarType vt = VT_BSTR;  // the declared type's variant type; VT_EMPTY when unknown
};

struct ResultSet {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Variant>> rows;
    long affected = 0;
};

// The rows of one query as the caller reads them. While it is open the
// session takes no other statement: the owner finishes or drops it first.
// Dropping it early discards the rows not read.
class RowStream {
public:
    virtual ~RowStream() = default;
    std::vector<ColumnInfo> columns;
    // The next row into row; false after the last (the stream is then done).
    virtual bool next(std::vector<Variant>& row) = 0;
};

// The rows of a result read already: what a driver gives where it cannot stream.
class BufferedRows final : public RowStream {
public:
    explicit BufferedRows(ResultSet rs) : rows_(std::move(rs.rows)) { columns = std::move(rs.columns); }
    bool next(std::vector<Variant>& row) override {
        if (at_ >= rows_.size()) return false;
        row = std::move(rows_[at_++]);
        return true;
    }

private:
    std::vector<std::vector<Variant>> rows_;
    size_t at_ = 0;
};

namespace detail {
// A recordset reading its rows as it is walked: before the connection runs
// anything else, the rest of its rows are read into it.
class Walk {
public:
    virtual void finishWalk() = 0;

protected:
    ~Walk() = default;
};
}  // namespace detail

// The rows of a BLOB transfer; every name a plain identifier.
struct BlobRow {
    std::string table, column;
    std::vector<std::string> keys;
    Params values;
    // A condition of the caller's own text (no parameters, the table named
    // by its name) under which a row is passed over as though it were not
    // there; empty for none.
    std::string unless;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual Engine engine() const = 0;
    virtual const std::string& catalog() const = 0;

    // One statement, already rewritten for the engine, with its parameters.
    // Columns whose type the engine cannot tell arrive by storage class; the
    // caller applies type hints afterwards.
    virtual ResultSet exec(const std::string& sql, const Params& params) = 0;
    // The same statement with its rows read as the stream is walked.
    virtual std::unique_ptr<RowStream> stream(const std::string& sql, const Params& params) {
        return std::make_unique<BufferedRows>(exec(sql, params));
    }
    // Several statements without parameters (a batch), already rewritten.
    virtual long execBatch(const std::string& sql) = 0;

    // The size bytes of fd (read from its start) into the rows' column, all or
    // none of them; the number of rows written.
    virtual long storeBlob(const BlobRow& row, int fd, uint64_t size) = 0;
    // The first row's value written into fd: 1, or 0 when no row matches; a
    // NULL writes nothing. InvalidArgument for a value that is no byte array.
    virtual int fetchBlob(const BlobRow& row, int fd) = 0;
    // Up to n bytes of the first row's value from offset at (fewer at its
    // end, none for a NULL); nullopt when no row matches. InvalidArgument for
    // a value that is no byte array.
    virtual std::optional<Bytes> readBlobPart(const BlobRow& row, uint64_t at, size_t n) = 0;
    // bytes over the rows' value from offset at; the number of rows written.
    // The embedded engine writes into the stored value, which must reach
    // at + bytes.size() already; the server writes the value anew.
    virtual long writeBlobPart(const BlobRow& row, uint64_t at, const Bytes& bytes) = 0;

    virtual void begin() = 0;     // SQLite: BEGIN IMMEDIATE
    virtual void commit() = 0;    // throws when the server did not commit
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // A SAVEPOINT, RELEASE or ROLLBACK TO statement of the open transaction,
    // run as it stands: not under the savepoint that wraps each statement.
    virtual void savepointStatement(const std::string& sql) = 0;

    virtual void setCommandTimeout(long seconds) = 0;

    // Pool support: alive() is a cheap check before reuse; reset() rolls back
    // and clears session state before the session goes back to the pool.
    virtual bool alive() = 0;
    virtual void reset() = 0;
    // The session is gone (the server closed it or stopped answering): it
    // takes no more statements and is never pooled again.
    virtual bool lost() const { return false; }
    // The session takes no writes: the catalog was read-only when it was
    // opened (it stays so for this session after the catalog is mended) or
    // its server runs read-only. Asked without a round trip.
    virtual bool readOnly() const { return false; }
    // While it is open, the catalog stays read-only for every later session
    // of the process too, as this one found it (the embedded engine's shared
    // index): it is let go after each statement, not kept idle.
    virtual bool holdsCatalogReadOnly() const { return false; }
};

// Each throws ComError: ConnectFailure (unreachable, catalog missing), LoginFailure.
std::unique_ptr<Driver> OpenSqlite(const ConnectParams& p);
// How long an embedded session waits for another's write lock once the
// catalog stops changing (10 s); tests shorten it.
void SetSqliteQuietWaitMs(int ms);
std::unique_ptr<Driver> OpenPostgres(const ConnectParams& p);
// The lock timeout of the server sessions opened from now on (10 s).
void SetPgLockTimeoutMs(int ms);

// The pool: sessions keyed by connection string.
std::unique_ptr<Driver> TakeSession(const std::string& key, const ConnectParams& p);
void ReturnSession(const std::string& key, std::unique_ptr<Driver> d);

// The catalog of a pool key as this process's people meet it (see
// BeginUserAction): GateStatement throws at once what the current action
// met already; NoteFailure records a failure (a lost catalog also drops the
// key's idle sessions and is told to the handler once); NoteSuccess ends an
// outage.
void GateStatement(const std::string& key);
void NoteFailure(const std::string& key, const ComError& e);
void NoteSuccess(const std::string& key);
void CountStatement();
// Moves whenever a session is found lost: a connection that kept its session
// across such a moment checks it before its next statement.
uint64_t LostEpoch();

// Type-hint parsing of the portable dialect: for each item of the outermost
// select list, the hinted type or VT_EMPTY; a bare GETDATE() item is VT_DATE.
std::vector<VarType> SelectListHints(std::string_view sql);
// Converts a value to the hinted type (dates from canonical text, numbers between kinds).
Variant ApplyHint(const Variant& v, VarType hint);

}  // namespace adodb
