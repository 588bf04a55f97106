/*
 * Runs statements, transactions and binary transfers for one connection, on a driver session taken
 * from the shared pool. Statements start in Run, which gets the session from Session, calls a
 * lambda on it and notes success or failure under the pool key. An open connection may have no
 * session for a while, after a loss or once a read-only one was let go; Session then takes
 * another. A transaction that goes down with its session is remembered in lostInTransaction_ until
 * a commit, rollback or close settles it. A recordset still reading its rows is finished before
 * the session serves anything else.
 */
#include <deque>
#include <mutex>
#include <type_traits>
#include <utility>

#include "adodb/sql.h"
#include "adodb/trace.h"
#include "common.h"
#include "dialect.h"
#include "driver.h"
#include "win/files.h"
#include "win/gbk.h"

namespace adodb {

using detail::kConnectionSource;

std::shared_ptr<Connection> Connection::Create() {
    return std::shared_ptr<Connection>(new Connection());
}

Connection::Connection() = default;

Connection::~Connection() {
    if (driver_) {
        // An exception that left a destructor would end the process, so a failed return is
        // swallowed.
        try {
            ReturnSession(poolKey_, std::move(driver_));
        } catch (...) {
        }
    }
}

void Connection::RequireOpen() const {
    if (!opened_) detail::throwObjectClosed(kConnectionSource);
}

void Connection::EndWalk() {
    if (detail::Walk* w = walk_) {
        // Cleared first, so that a nested EndWalk during finishWalk finds nothing left to finish.
        walk_ = nullptr;
        w->finishWalk();
    }
}

// Gives the session for the next statement, taking one from the pool if none is held. It ends a
// running walk, so calling it has an effect even when the session stays the same.
Driver& Connection::Session() {
    RequireOpen();
    // The session serves one statement at a time.
    EndWalk();
    bool died = false;
    // alive() is asked only when a loss was noted or a new user action began since the last check,
    // not before every statement.
    if (driver_ && (lostEpoch_ != LostEpoch() || checkedInAction_ != UserAction())) {
        // A server was lost meanwhile, found by another session or by nobody
        // (an outage the program spent idle, seen by the first action after
        // it): a kept session that died with it is replaced quietly instead of
        // failing once more after the server is back.
        lostEpoch_ = LostEpoch();
        checkedInAction_ = UserAction();
        // A session inside a transaction is not replaced here: a quiet replacement would hide that
        // the transaction's work is gone. Its loss shows when a statement fails.
        if (!driver_->inTransaction() && !driver_->alive()) {
            driver_.reset();
            died = true;
        }
    }
    if (driver_) return *driver_;
    // The session was lost; a transaction that was open went with it.
    if (lostInTransaction_)
        throw ComError(hr::E_FAIL_, detail::kProviderSource,
                       "The connection to the server was lost and the transaction with it.", FailureCause::Lost);
    // The gate is asked here only when a session must be taken; one already held is returned above
    // without it.
    GateStatement(poolKey_);
    // Both marks are read before the session is taken, so a loss noted while it opens makes the
    // next call check it.
    lostEpoch_ = LostEpoch();
    checkedInAction_ = UserAction();
    try {
        driver_ = TakeSession(poolKey_, *params_);
    } catch (const ComError& e) {
        // The session died and the server does not take it back (a catalog
        // that stopped accepting connections): that is the loss, told as such.
        if (died && e.Cause() == FailureCause::None) {
            const ComError lost(e.Error(), e.Source(), e.Description(), FailureCause::Lost);
            NoteFailure(poolKey_, lost);
            throw lost;
        }
        NoteFailure(poolKey_, e);
        throw;
    }
    // Forgets what the former session was told, so that ApplyTimeout sets the limit on this one.
    appliedTimeout_ = -1;
    return *driver_;
}

// Calls f on the session and does the bookkeeping around it. With gated false, the end of a
// transaction or a savepoint is not refused by the gate while its session is still held.
template <class F>
auto Connection::Run(F&& f, bool gated) {
    Driver& d = Session();
    if (gated) GateStatement(poolKey_);
    // Read before f runs, because StatementFailed needs to know whether a transaction was open
    // when the statement started.
    const bool inTransaction = d.inTransaction();
    CountStatement();
    // A walk keeps its session until its last row (the walk's end lets it go).
    constexpr bool walks = std::is_same_v<decltype(f(d)), std::unique_ptr<RowStream>>;
    try {
        if constexpr (std::is_void_v<decltype(f(d))>) {
            f(d);
            NoteSuccess(poolKey_);
            ReleaseReadOnlySession();
        } else {
            auto result = f(d);
            NoteSuccess(poolKey_);
            // A stream still reads from the session after this return, so the session must not be
            // dropped here.
            if constexpr (!walks) ReleaseReadOnlySession();
            return result;
        }
    } catch (const ComError& e) {
        // This may destroy the session, after which d dangles; the next call looks at driver_
        // again instead.
        StatementFailed(e, &d, inTransaction);
        ReleaseReadOnlySession();
        throw;
    }
}

// Called before writes, so that Session takes another session, which may accept them. The
// read-only one is destroyed, not returned to the pool. Inside a transaction it stays, since
// dropping it would end the transaction.
void Connection::DropReadOnlySession() {
    if (driver_ && !driver_->inTransaction() && driver_->readOnly()) {
        // The walk reads from this session, so its remaining rows are fetched before the session
        // goes.
        EndWalk();
        driver_.reset();
    }
}

// Lets go of a session whose mere existence keeps the catalog read-only for the process. During a
// walk it stays, as the rows still come from it.
void Connection::ReleaseReadOnlySession() {
    if (!walk_ && driver_ && driver_->holdsCatalogReadOnly()) DropReadOnlySession();
}

// Drops a session the driver reports as lost and records whether a transaction went with it. An
// ordinary statement error keeps the session; either kind is noted under the pool key.
void Connection::StatementFailed(const ComError& e, const Driver* d, bool inTransaction) {
    if (d && d->lost()) {
        lostInTransaction_ = inTransaction;
        driver_.reset();
    }
    NoteFailure(poolKey_, e);
}

namespace {

StatementParamsObserver& statementObserver() {
    // Built at first use, so it is ready even for a caller that runs during static initialisation.
    static StatementParamsObserver observer;
    return observer;
}

void observe(const std::string& sql, const Params& params) {
    if (const StatementParamsObserver& o = statementObserver()) o(sql, params);
}

// The server takes UTF-8 without NUL only, in a statement's text and in its
// text values alike; the embedded engine would store either and cut a
// statement at a NUL. Both engines refuse such text here, with one answer.
void refuseUnstorableText(std::string_view text, const std::string& where) {
    // NUL is looked for separately because it is valid UTF-8 by itself; it also adds the byte to
    // the message.
    size_t nul = text.find('\0');
    if (nul == std::string_view::npos && win::isValidUtf8(text)) return;
    throw ComError(hr::SqlError, detail::kProviderSource,
                   std::string("invalid byte sequence for encoding \"UTF8\"") +
                       (nul != std::string_view::npos ? ": 0x00" : "") + " (" + where + ")");
}

void refuseUnstorableText(const std::string& sql, const Params& params) {
    refuseUnstorableText(sql, "statement text");
    // Only text parameters are checked, and they are counted from 1: a bad params[1] is reported
    // as "parameter 2".
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].vt() == VT_BSTR) refuseUnstorableText(params[i].AsStr(), "parameter " + std::to_string(i + 1));
}

// The parse of the last strings opened: the open-run-close pattern opens the
// same one again and again. A malformed string is never kept.
ConnectParams parsedOnce(const std::string& cs) {
    constexpr size_t kKept = 16;
    static std::mutex mutex;
    static std::deque<std::pair<std::string, ConnectParams>> kept;
    {
        std::lock_guard lock(mutex);
        // A hit does not move the entry: the oldest one inserted leaves first, however often it is
        // used.
        for (const auto& [text, params] : kept)
            if (text == cs) return params;
    }
    // Parsed outside the lock, so a malformed string throws before anything is kept. Two threads
    // missing together may both insert the string, which costs a place but gives the same result.
    ConnectParams p = ParseConnectionString(cs);
    std::lock_guard lock(mutex);
    // With 16 entries kept, the 17th string pushes out the first.
    if (kept.size() >= kKept) kept.pop_front();
    kept.emplace_back(cs, p);
    return p;
}

}  // namespace

// Takes a session at once, so a bad login or an unreachable server fails here. The object becomes
// open only after that succeeds; a failed call leaves it closed and may be repeated.
void Connection::Open(const std::string& connectionString, const std::string& user,
                      const std::string& password, long /*options*/) {
    if (opened_) detail::throwObjectOpen(kConnectionSource);
    ConnectParams p = parsedOnce(connectionString);
    // Arguments override the string's login only when they are not empty.
    if (!user.empty()) p.user = user;
    if (!password.empty()) p.password = password;
    p.connectTimeout = connectionTimeout_;
    p.commandTimeout = StatementSeconds();
    // Sessions are shared only between identical logins to the same catalog.
    std::string key = connectionString;
    // The separator keeps the two parts distinct: user "ab" without a password and user "a" with
    // password "b" give different keys.
    if (!user.empty() || !password.empty()) key += "\x1f" + user + "\x1f" + password;
    GateStatement(key);
    lostEpoch_ = LostEpoch();
    checkedInAction_ = UserAction();
    try {
        driver_ = TakeSession(key, p);
    } catch (const ComError& e) {
        NoteFailure(key, e);
        throw;
    }
    NoteSuccess(key);
    // Session later reopens from this key and these parameters, so they are stored together.
    poolKey_ = std::move(key);
    params_ = std::make_unique<ConnectParams>(std::move(p));
    opened_ = true;
    lostInTransaction_ = false;
    appliedTimeout_ = -1;
    ReleaseReadOnlySession();
}

void Connection::Close() {
    RequireOpen();
    // A recordset still walking keeps its rows after the connection closes.
    EndWalk();
    // The state is cleared and the session moved out before the return, so the object is already
    // closed if ReturnSession throws.
    opened_ = false;
    lostInTransaction_ = false;
    auto d = std::move(driver_);
    ReturnSession(poolKey_, std::move(d));
}

long Connection::State() const { return opened_ ? adStateOpen : adStateClosed; }

// A limit of zero or less becomes kLongCommandTimeout: 30 stays 30, while 0 selects the long
// limit.
long Connection::StatementSeconds() const { return commandTimeout_ > 0 ? commandTimeout_ : kLongCommandTimeout; }

void Connection::ApplyTimeout(Driver& d) {
    const long seconds = StatementSeconds();
    // The driver is told only when the limit differs from the one last set on this session.
    if (appliedTimeout_ != seconds) {
        d.setCommandTimeout(seconds);
        appliedTimeout_ = seconds;
    }
}

void SetStatementObserver(StatementObserver observer) {
    // An empty observer is stored as empty. Wrapped in the lambda it would count as set, and
    // calling it would throw. Both setters share one slot, so the later call replaces the earlier
    // observer.
    if (!observer) statementObserver() = nullptr;
    else statementObserver() = [o = std::move(observer)](std::string_view sql, const Params&) { o(sql); };
}

void SetStatementParamsObserver(StatementParamsObserver observer) { statementObserver() = std::move(observer); }

// Text is checked before the observer sees it and before a session is touched. The rewrite waits
// for the lambda, because it depends on the session's engine.
ResultSet Connection::Query(const std::string& sql, const Params& params) {
    refuseUnstorableText(sql, params);
    observe(sql, params);
    return Run([&](Driver& d) {
        ApplyTimeout(d);
        return d.exec(sql::Rewrite(sql, d.engine()), params);
    });
}

// Works like Query, but the rows are still unread on return. Until the stream is finished or
// dropped, the session can take no other statement.
std::unique_ptr<RowStream> Connection::QueryStream(const std::string& sql, const Params& params) {
    refuseUnstorableText(sql, params);
    observe(sql, params);
    return Run([&](Driver& d) {
        ApplyTimeout(d);
        return d.stream(sql::Rewrite(sql, d.engine()), params);
    });
}

// Reads one row outside Run, so a failure in the middle of a result is recorded here instead.
// After a throw, s is empty.
bool Connection::FetchRow(std::unique_ptr<RowStream>& s, std::vector<Variant>& row) {
    try {
        return s->next(row);
    } catch (const ComError& e) {
        // Dropped while its session is still there.
        s.reset();
        StatementFailed(e, driver_.get(), driver_ && driver_->inTransaction());
        throw;
    }
}

// Gives the affected row count. A single statement goes through exec with its parameters; "a; b"
// counts as two and goes through execBatch without any.
long Connection::Execute(const std::string& sql, const Params& params, long /*options*/) {
    RequireOpen();
    size_t statements = detail::CountStatements(sql);
    if (statements > 1 && !params.empty())
        throw ComError(hr::InvalidArgument, kConnectionSource,
                       "A batch of several statements takes no parameters.");
    refuseUnstorableText(sql, params);
    // Text with nothing but blanks, comments or semicolons succeeds without an observer call or a
    // session.
    if (statements == 0) return 0;
    observe(sql, params);
    DropReadOnlySession();
    return Run([&](Driver& d) {
        ApplyTimeout(d);
        std::string text = sql::Rewrite(sql, d.engine());
        return statements > 1 ? d.execBatch(text) : d.exec(text, params).affected;
    });
}

long Connection::BeginTrans() {
    RequireOpen();
    DropReadOnlySession();
    // The flag is tested first, since Session would throw the loss error instead of refusing the
    // nested transaction.
    if (lostInTransaction_ || Session().inTransaction())
        throw ComError(hr::NestedTransaction, detail::kProviderSource,
                       "Only one transaction can be active on this session.");
    Run([](Driver& d) { d.begin(); });
    // The nesting level, which can only be 1 because nesting is refused above.
    return 1;
}

void Connection::CommitTrans() {
    RequireOpen();
    if (lostInTransaction_) {
        // The loss is reported once; after that the connection can take a new session and begin
        // again.
        lostInTransaction_ = false;
        throw ComError(hr::CommitFailed, detail::kProviderSource,
                       "The connection to the server was lost: the transaction was not committed.",
                       FailureCause::Lost);
    }
    if (!Session().inTransaction())
        throw ComError(hr::NoTransaction, detail::kProviderSource, "No transaction is active.");
    Run([](Driver& d) { d.commit(); }, false);
}

void Connection::RollbackTrans() {
    RequireOpen();
    if (lostInTransaction_) {
        // The server dropped the transaction with the session.
        lostInTransaction_ = false;
        // Nothing is left to undo, so this counts as success.
        return;
    }
    if (!Session().inTransaction())
        throw ComError(hr::NoTransaction, detail::kProviderSource, "No transaction is active.");
    Run([](Driver& d) { d.rollback(); }, false);
}

namespace {


BlobRow blobRow(const std::string& table, const std::string& column, const BlobKeys& keys) {
    BlobRow row{table, column, {}, {}, {}};
    // At least one key is required, so that a transfer is tied to particular rows.
    bool plain = !keys.empty() && sql::IsPlainName(table) && sql::IsPlainName(column);
    for (const auto& [name, value] : keys) {
        plain = plain && sql::IsPlainName(name);
        row.keys.push_back(name);
        row.values.push_back(value);
    }
    if (!plain)
        throw ComError(hr::InvalidArgument, kConnectionSource,
                       "A table, column or key name of a binary transfer is no plain name.");
    return row;
}

}  // namespace

long Connection::StoreFileInBlob(const std::string& table, const std::string& column, const BlobKeys& keys,
                                 const std::string& path, long long* bytes) {
    RequireOpen();
    const BlobRow row = blobRow(table, column, keys);
    // Opened before any session work, so a missing file fails without a statement.
    const win::InputFile file(path);
    if (!file.ok()) throw ComError(hr::FileIO, detail::kStreamSource, "File could not be opened.");
    // Set before the transfer, so the caller has the size even if storing then fails.
    if (bytes) *bytes = static_cast<long long>(file.size());
    DropReadOnlySession();
    const long rows = Run([&](Driver& d) {
        ApplyTimeout(d);
        return d.storeBlob(row, file.fd(), file.size());
    });
    if (rows == 0) detail::throwNoCurrentRecord();
    return rows;
}

// True means the file was written. False means the row exists but the unless condition passed it
// over. A missing row throws.
bool Connection::FetchBlobToFile(const std::string& table, const std::string& column, const BlobKeys& keys,
                                 const std::string& path, long options, const std::string& unless) {
    RequireOpen();
    BlobRow row = blobRow(table, column, keys);
    row.unless = unless;
    // No row: no file either.
    const bool found = detail::SaveFileAtomically(path, options, [&](int fd) {
        return Run([&](Driver& d) {
            ApplyTimeout(d);
            // Anything but 1 makes SaveFileAtomically give up, leaving an existing target as it
            // was.
            return d.fetchBlob(row, fd) == 1;
        });
    });
    if (found) return true;
    // Without a condition, finding nothing can only mean that no row matches.
    if (unless.empty()) detail::throwNoCurrentRecord();
    // Only a fetch that found nothing asks whether the row is there at all.
    row.unless.clear();
    const bool there = Run([&](Driver& d) {
        ApplyTimeout(d);
        // Asks for zero bytes: the answer matters only for whether it holds a value, which tells
        // that the row exists.
        return d.readBlobPart(row, 0, 0).has_value();
    });
    if (!there) detail::throwNoCurrentRecord();
    return false;
}

Bytes Connection::ReadBlobPart(const std::string& table, const std::string& column, const BlobKeys& keys,
                               uint64_t offset, size_t length) {
    RequireOpen();
    const BlobRow row = blobRow(table, column, keys);
    std::optional<Bytes> part = Run([&](Driver& d) {
        ApplyTimeout(d);
        return d.readBlobPart(row, offset, length);
    });
    // A missing row is told apart from an empty result, which a NULL or an offset at the value's
    // end gives.
    if (!part) detail::throwNoCurrentRecord();
    return std::move(*part);
}

long Connection::WriteBlobPart(const std::string& table, const std::string& column, const BlobKeys& keys,
                               uint64_t offset, const Bytes& bytes) {
    RequireOpen();
    const BlobRow row = blobRow(table, column, keys);
    DropReadOnlySession();
    const long rows = Run([&](Driver& d) {
        ApplyTimeout(d);
        return d.writeBlobPart(row, offset, bytes);
    });
    if (rows == 0) detail::throwNoCurrentRecord();
    return rows;
}

// Stays true after a loss until the caller commits, rolls back or closes, so code that asks first
// still reaches the call that settles it.
bool Connection::InTransaction() const { return lostInTransaction_ || (driver_ && driver_->inTransaction()); }

void Connection::Savepoint(const std::string& name) { SavepointStatement("SAVEPOINT ", name, ""); }

void Connection::ReleaseSavepoint(const std::string& name) { SavepointStatement("RELEASE SAVEPOINT ", name, ""); }

void Connection::RollbackToSavepoint(const std::string& name) {
    // Both engines keep the point after a rollback to it: it goes as well.
    SavepointStatement("ROLLBACK TO SAVEPOINT ", name, "; RELEASE SAVEPOINT " + name);
}

void Connection::SavepointStatement(const char* verb, const std::string& name, const std::string& tail) {
    RequireOpen();
    // The name is joined into the statement text as it stands, so only a plain identifier may
    // pass.
    if (!sql::IsPlainName(name))
        throw ComError(hr::InvalidArgument, kConnectionSource, "A savepoint name is no plain name.");
    if (lostInTransaction_ || !Session().inTransaction())
        throw ComError(hr::NoTransaction, detail::kProviderSource, "No transaction is active.");
    Run([&](Driver& d) { d.savepointStatement(verb + name + tail); }, false);
}

Engine Connection::GetEngine() const {
    RequireOpen();
    return EngineOf(*params_);
}

std::string Connection::Catalog() const {
    RequireOpen();
    // Between sessions, the name comes from the connection string.
    return driver_ ? driver_->catalog() : params_->catalog;
}

// The reference holds only until the session is dropped, which a later statement may do, so it
// should not be kept.
Driver& Connection::driver() { return Session(); }

}  // namespace adodb
