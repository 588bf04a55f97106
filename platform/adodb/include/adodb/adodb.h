#pragma once
// A small ADO-like object model over SQLite and PostgreSQL: Connection,
// Recordset, Field, Stream. The engine is chosen from the connection string's
// server value: "sqlite:<folder>" is the embedded engine (catalog <folder>/<catalog>.sqlite),
// anything else is a PostgreSQL server "host[:port]". Statements are written in
// the portable dialect (see sql.h) and rewritten per engine. Every failure
// throws ComError.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adodb/error.h"
#include "adodb/variant.h"

namespace adodb {

enum class Engine { Sqlite, Postgres };

// ADO enumeration values as the callers pass them.
enum : long { adStateClosed = 0, adStateOpen = 1 };
enum : long { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum : long { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum : long { adUseServer = 2, adUseClient = 3 };
enum : long { adCmdText = 1, adExecuteNoRecords = 0x80, adConnectUnspecified = -1 };
enum : long { adTypeBinary = 1, adTypeText = 2 };
enum : long { adSaveCreateNotExist = 1, adSaveCreateOverWrite = 2 };
enum : long { adReadAll = -1 };

class Driver;  // one engine session (internal)
class RowStream;  // rows read as they are walked (internal)
struct ConnectParams;
namespace detail {
class Walk;  // a recordset whose rows are still coming (internal)
}

// Under ADO a CommandTimeout of 0 waits without limit; callers set it for
// their longest statements (a move-out, an import). Here 0 (or less) gives
// the statement this long a deadline instead, so that a frozen server cannot
// hold the caller for ever.
constexpr long kLongCommandTimeout = 3600;  // seconds

// The key columns and their values that pick the rows of a BLOB transfer.
using BlobKeys = std::vector<std::pair<std::string, Variant>>;
struct ResultSet;
class Recordset;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    static std::shared_ptr<Connection> Create();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the catalog named by the connection string. Keys (any case):
    // Provider, Data Source|Server, Initial Catalog|Database, User ID|UID,
    // Password|PWD; values may be quoted with "..." or '...'. Never creates a
    // catalog. Opening an open connection fails (ObjectOpen).
    void Open(const std::string& connectionString, const std::string& user = "",
              const std::string& password = "", long options = adConnectUnspecified);
    void Close();  // returns the session to the pool; a closed connection: ObjectClosed
    long State() const;

    // Runs a statement, or a batch of statements when no parameters are given.
    // Returns the number of rows changed by the (last) statement.
    long Execute(const std::string& sql, const Params& params = {}, long options = adExecuteNoRecords);

    // Transactions as under SQL Server: a nested BeginTrans fails; on
    // PostgreSQL a failed statement inside a transaction fails alone.
    long BeginTrans();
    void CommitTrans();  // fails when the server did not commit
    void RollbackTrans();
    bool InTransaction() const;
    // A named point inside the open transaction: RollbackToSavepoint undoes
    // the work done since and ends the point, ReleaseSavepoint keeps the work
    // and ends it. NoTransaction outside a transaction, InvalidArgument for a
    // name that is no plain identifier.
    void Savepoint(const std::string& name);
    void ReleaseSavepoint(const std::string& name);
    void RollbackToSavepoint(const std::string& name);

    // A file into the BLOB column of the rows of table the keys pick, as
    // "UPDATE table SET column = <the file> WHERE key = ? AND ..." would
    // write it, without reading the old value: the embedded engine streams
    // it, the server takes it in one binary value. *bytes gets the file's
    // size once it is open. The number of rows written; NoCurrentRecord when
    // no row matches. Table, column and key names must be plain identifiers
    // (InvalidArgument otherwise).
    long StoreFileInBlob(const std::string& table, const std::string& column, const BlobKeys& keys,
                         const std::string& path, long long* bytes = nullptr);
    // The BLOB of the first row the keys pick into path, written as
    // Stream::SaveToFile writes (options as there), streamed on the embedded
    // engine and in binary from the server. NoCurrentRecord when no row
    // matches (and no file); a NULL gives an empty file. A value that is no
    // byte array fails (InvalidArgument). unless: a condition of the
    // caller's own text (no parameters, the table named by its name) asked in
    // the same statement; a row for which it holds gives false and no file.
    bool FetchBlobToFile(const std::string& table, const std::string& column, const BlobKeys& keys,
                         const std::string& path, long options = adSaveCreateOverWrite,
                         const std::string& unless = {});
    // A large BLOB in parts, for a copy that never holds it whole. ReadBlobPart:
    // up to length bytes of the value of the first row the keys pick, from
    // offset on (fewer at its end, none for a NULL). WriteBlobPart: bytes over
    // the value of the rows the keys pick from offset on, the number of rows
    // written; the embedded engine writes them into the stored value, which
    // must be that long already (zeroblob), the server writes the value anew
    // each time. Both: NoCurrentRecord when no row matches, names as above.
    Bytes ReadBlobPart(const std::string& table, const std::string& column, const BlobKeys& keys,
                       uint64_t offset, size_t length);
    long WriteBlobPart(const std::string& table, const std::string& column, const BlobKeys& keys,
                       uint64_t offset, const Bytes& bytes);

    // Seconds a statement may take; 0 means kLongCommandTimeout (see there).
    // A walk (a forward-only server cursor) is one statement from its Open to
    // its last row, the caller's time between rows included.
    long CommandTimeout() const { return commandTimeout_; }
    void SetCommandTimeout(long seconds) { commandTimeout_ = seconds; }
    long ConnectionTimeout() const { return connectionTimeout_; }
    void SetConnectionTimeout(long seconds) { connectionTimeout_ = seconds; }

    Engine GetEngine() const;      // ObjectClosed when closed
    std::string Catalog() const;   // the catalog of the open connection

    Driver& driver();  // internal: the open session

private:
    friend class Recordset;
    Connection();
    void RequireOpen() const;
    // The session, taken anew when the last one was lost.
    Driver& Session();
    // f on the session: counted, and a lost session is dropped on failure.
    // A gated call fails at once with what the current action met already.
    template <class F>
    auto Run(F&& f, bool gated = true);
    // What a failed statement on d leaves: the failure noted, and a lost
    // session dropped (never pooled again; the next statement takes a new
    // one), with whether it was in a transaction.
    void StatementFailed(const ComError& e, const Driver* d, bool inTransaction);
    // Before a write outside a transaction: a session that takes no writes
    // (the catalog was read-only when it was opened) is dropped, so that the
    // write runs on one of now, which sees whether the catalog takes writes.
    void DropReadOnlySession();
    // After a statement, and when a walk ends: a session that takes no writes
    // and holds the catalog so is not kept open idle either. While the
    // embedded engine has one open, it holds the catalog's shared index as
    // that session opened it, read-only, for every later session of the
    // process, so none of them could write once the catalog takes writes
    // again. The next statement takes a session of its time. A server's
    // session holds nothing for others and stays: reopening it for every
    // statement would cost a login each.
    void ReleaseReadOnlySession();
    void ApplyTimeout(Driver& d);
    void SavepointStatement(const char* verb, const std::string& name, const std::string& tail);
    long StatementSeconds() const;  // the command timeout the driver is given
    // A portable statement rewritten for the engine and run; the rows as the driver gives them.
    ResultSet Query(const std::string& sql, const Params& params);
    // The same with the rows read as walked (FetchRow). Until the walk ends
    // (EndWalk, or the stream is done) the connection's next statement first
    // reads the rest of it into the walking recordset.
    std::unique_ptr<RowStream> QueryStream(const std::string& sql, const Params& params);
    // The next row of s; false at its end. On a failure s is dropped.
    bool FetchRow(std::unique_ptr<RowStream>& s, std::vector<Variant>& row);
    void EndWalk();
    detail::Walk* walk_ = nullptr;
    std::unique_ptr<Driver> driver_;
    std::unique_ptr<ConnectParams> params_;  // what the open named, for a new session
    std::string poolKey_;
    bool opened_ = false;
    bool lostInTransaction_ = false;
    uint64_t lostEpoch_ = 0;  // when the session was last known alive
    uint64_t checkedInAction_ = 0;  // the user's action that last found it alive
    long commandTimeout_ = 30;
    long connectionTimeout_ = 15;
    long appliedTimeout_ = -1;
};

using ConnectionPtr = std::shared_ptr<Connection>;

class Field {
public:
    const std::string& Name() const;
    VarType Type() const;
    // The value in the current row; NoCurrentRecord at BOF/EOF.
    Variant Value() const;
    // The same value moved out of the row, for a caller done with the row:
    // what the row keeps afterwards is unspecified.
    Variant TakeValue();
    // Sets the value of the current row, written by Recordset::Update.
    void SetValue(Variant v);
    long ActualSize() const;

private:
    friend class Recordset;
    Field(Recordset* rs, size_t index) : rs_(rs), index_(index) {}
    Recordset* rs_;
    size_t index_;
};

class Recordset {
public:
    static std::shared_ptr<Recordset> Create();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    long CursorLocation() const { return cursorLocation_; }
    void SetCursorLocation(long loc) { cursorLocation_ = loc; }

    // Runs a query on an open connection; the recordset stands on the first row
    // (or at EOF when there is none). Opening an open recordset fails (ObjectOpen).
    void Open(const std::string& sql, const ConnectionPtr& connection,
              long cursorType = adOpenForwardOnly, long lockType = adLockReadOnly,
              long options = adCmdText, const Params& params = {});
    void Close();
    long State() const;

    bool adoEOF() const;
    bool adoBOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // The true number of rows for a client-side cursor or a keyset/static
    // server cursor; -1 for a server-side forward-only or dynamic cursor.
    long RecordCount() const;

    long FieldCount() const;
    // By name (without case) or by index; ItemNotFound when there is none.
    Field Fields(const std::string& name);
    Field Fields(long index);

    // Writes the changed fields of the current row back. Supported on a
    // single-table select with a WHERE clause opened with a lock type other
    // than read-only: the row is written as "UPDATE table SET ... WHERE <the
    // select's condition>" with the select's parameters.
    void Update();

private:
    friend class Field;
    Recordset();
    void RequireOpen() const;
    void RequireRow() const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    long cursorLocation_ = adUseServer;
};

using RecordsetPtr = std::shared_ptr<Recordset>;

class Stream {
public:
    static std::shared_ptr<Stream> Create();
    long Type() const { return type_; }
    void SetType(long t) { type_ = t; }
    void Open();
    void Close();
    long State() const;
    long Size() const;
    void LoadFromFile(const std::string& path);
    // Written to a temporary file beside the target and renamed over it, so a
    // failure leaves no partial file. adSaveCreateNotExist fails on an existing file.
    void SaveToFile(const std::string& path, long options = adSaveCreateNotExist);
    Variant Read(long count = adReadAll);  // a byte array
    void Write(const Variant& bytes);      // appends a byte array
    void Write(Variant&& bytes);           // the same, taking over the bytes of a temporary

private:
    Stream() = default;
    void RequireOpen() const;
    long type_ = adTypeText;
    bool open_ = false;
    Bytes data_;
    size_t pos_ = 0;
};

using StreamPtr = std::shared_ptr<Stream>;

// Idle sessions kept in the process-wide pool (tests and benchmarks).
size_t PooledSessionCount();
void DrainPool();

// How long a statement waits for a lock that another session holds before
// it fails busy: 10 s, for the sessions opened from now on. Tests shorten it.
void SetLockWaitMs(int ms);

// Statements this process has sent to an engine so far (BeginTrans, commits
// and savepoints included), for tests and traces that count them.
uint64_t StatementsSent();
// Statements of this process that waited for a lock held by another session
// until they failed (those refused at once within an action not counted).
uint64_t LockWaitsFailed();

// A program acting for a person marks where each of that person's actions
// (a command, a click) begins. From the first mark on, what one action met
// on a catalog it meets once: after the server was found unreachable or a
// lock held by another session was waited out, the action's later
// statements on that catalog fail at once with the same error, without a
// word to the server or a second wait. The next action tries anew. A
// program that never marks tries and waits at every statement.
void BeginUserAction();
// The program stops marking: every statement tries and waits again.
void EndUserActions();
uint64_t UserAction();  // the current action's number, 0 before the first mark

// A chore that is simply left for later when the catalog is busy (free pages
// given back to the file system). While one lives on this thread, a lock
// its statements wait out is theirs alone: they still fail busy, but the
// action's later statements try for themselves, and the action is not taken
// for busy (BusySince) nor told as a write that was lost. A lock the action
// met before the chore refuses the chore's statements at once, as any other.
class BusyChore {
public:
    BusyChore();
    ~BusyChore();
    BusyChore(const BusyChore&) = delete;
    BusyChore& operator=(const BusyChore&) = delete;
};

// Called when a catalog is found unreachable, once for each outage of that
// catalog: not again until a statement on it has succeeded. It is given the
// catalog's connection string (as opened, login included: to compare, never
// to show or log), so a program tells the outage of its own catalog and
// leaves the others (a storage server, another installation's catalog) to
// the operation that reached them. It runs on the failing thread, perhaps
// inside a caller's transaction, so it must not wait for anything (a program
// posts its message for later).
using CatalogLostHandler = std::function<void(const std::string& connectionString)>;
void SetCatalogLostHandler(CatalogLostHandler handler);

// What a failure says of the catalog: a lock held by another session was
// waited out (busy), the server cannot be reached or dropped the session (lost).
bool IsCatalogBusy(const ComError& e);
bool IsCatalogLost(const ComError& e);
// The write was refused because the catalog is read-only (or was so when the
// session was opened: such a session is never used again once it is found).
bool IsCatalogReadOnly(const ComError& e);
// For callers that only learn that an operation failed: a mark taken before
// it, and whether a statement of this thread has failed busy since (on any
// catalog), or found the catalog of that connection string unreachable.
uint64_t FailureMark();
bool BusySince(uint64_t mark);
bool ReadOnlySince(uint64_t mark);
bool LostSince(uint64_t mark, const std::string& connectionString);
// A refusal of the program's own (a write into a moved-out project) takes its
// place among this thread's failures: its mark, later than any mark taken
// before it. FailedSince: whether a statement of this thread failed busy,
// read-only or lost after mark, so a refusal older than that failure is no
// longer the reason of what failed last.
uint64_t NoteRefusal();
bool FailedSince(uint64_t mark);

}  // namespace adodb
