#include <deque>
#include <mutex>
#include <utility>

#include "adodb/sql.h"
#include "common.h"
#include "dialect.h"
#include "driver.h"
#include "win/files.h"

namespace adodb {

using detail::kConnectionSource;

std::shared_ptr<Connection> Connection::Create() {
    return std::shared_ptr<Connection>(new Connection());
}

Connection::Connection() = default;

Connection::~Connection() {
    if (driver_) {
        try {
            ReturnSession(poolKey_, std::move(driver_));
        } catch (...) {
        }
    }
}

void Connection::RequireOpen() const {
    if (!driver_) detail::throwObjectClosed(kConnectionSource);
}

namespace {

// The parse of the last strings opened: the open-run-close pattern opens the
// same one again and again. A malformed string is never kept.
ConnectParams parsedOnce(const std::string& cs) {
    constexpr size_t kKept = 16;
    static std::mutex mutex;
    static std::deque<std::pair<std::string, ConnectParams>> kept;
    {
        std::lock_guard lock(mutex);
        for (const auto& [text, params] : kept)
            if (text == cs) return params;
    }
    ConnectParams p = ParseConnectionString(cs);
    std::lock_guard lock(mutex);
    if (kept.size() >= kKept) kept.pop_front();
    kept.emplace_back(cs, p);
    return p;
}

}  // namespace

void Connection::Open(const std::string& connectionString, const std::string& user,
                      const std::string& password, long /*options*/) {
    if (driver_) detail::throwObjectOpen(kConnectionSource);
    ConnectParams p = parsedOnce(connectionString);
    if (!user.empty()) p.user = user;
    if (!password.empty()) p.password = password;
    p.connectTimeout = connectionTimeout_;
    p.commandTimeout = StatementSeconds();
    // Sessions are shared only between identical logins to the same catalog.
    std::string key = connectionString;
    if (!user.empty() || !password.empty()) key += "\x1f" + user + "\x1f" + password;
    driver_ = TakeSession(key, p);
    poolKey_ = std::move(key);
    appliedTimeout_ = -1;
}

void Connection::Close() {
    RequireOpen();
    auto d = std::move(driver_);
    ReturnSession(poolKey_, std::move(d));
}

long Connection::State() const { return driver_ ? adStateOpen : adStateClosed; }

long Connection::StatementSeconds() const { return commandTimeout_ > 0 ? commandTimeout_ : kLongCommandTimeout; }

void Connection::ApplyTimeout() {
    const long seconds = StatementSeconds();
    if (appliedTimeout_ != seconds) {
        driver_->setCommandTimeout(seconds);
        appliedTimeout_ = seconds;
    }
}

ResultSet Connection::Query(const std::string& sql, const Params& params) {
    RequireOpen();
    ApplyTimeout();
    return driver_->exec(sql::Rewrite(sql, driver_->engine()), params);
}

long Connection::Execute(const std::string& sql, const Params& params, long /*options*/) {
    RequireOpen();
    ApplyTimeout();
    size_t statements = detail::CountStatements(sql);
    std::string text = sql::Rewrite(sql, driver_->engine());
    if (statements > 1) {
        if (!params.empty())
            throw ComError(hr::InvalidArgument, kConnectionSource,
                           "A batch of several statements takes no parameters.");
        return driver_->execBatch(text);
    }
    if (statements == 0) return 0;
    return driver_->exec(text, params).affected;
}

long Connection::BeginTrans() {
    RequireOpen();
    if (driver_->inTransaction())
        throw ComError(hr::NestedTransaction, detail::kProviderSource,
                       "Only one transaction can be active on this session.");
    driver_->begin();
    return 1;
}

void Connection::CommitTrans() {
    RequireOpen();
    if (!driver_->inTransaction())
        throw ComError(hr::NoTransaction, detail::kProviderSource, "No transaction is active.");
    driver_->commit();
}

void Connection::RollbackTrans() {
    RequireOpen();
    if (!driver_->inTransaction())
        throw ComError(hr::NoTransaction, detail::kProviderSource, "No transaction is active.");
    driver_->rollback();
}

namespace {

bool plainIdentifier(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

BlobRow blobRow(const std::string& table, const std::string& column, const BlobKeys& keys) {
    BlobRow row{table, column, {}, {}};
    bool plain = !keys.empty() && plainIdentifier(table) && plainIdentifier(column);
    for (const auto& [name, value] : keys) {
        plain = plain && plainIdentifier(name);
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
    const win::InputFile file(path);
    if (!file.ok()) throw ComError(hr::FileIO, detail::kStreamSource, "File could not be opened.");
    if (bytes) *bytes = static_cast<long long>(file.size());
    ApplyTimeout();
    const long rows = driver_->storeBlob(row, file.fd(), file.size());
    if (rows == 0) detail::throwNoCurrentRecord();
    return rows;
}

void Connection::FetchBlobToFile(const std::string& table, const std::string& column, const BlobKeys& keys,
                                 const std::string& path, long options) {
    RequireOpen();
    const BlobRow row = blobRow(table, column, keys);
    ApplyTimeout();
    // No row: no file either.
    if (!detail::SaveFileAtomically(path, options, [&](int fd) { return driver_->fetchBlob(row, fd) == 1; }))
        detail::throwNoCurrentRecord();
}

bool Connection::InTransaction() const { return driver_ && driver_->inTransaction(); }

void Connection::Savepoint(const std::string& name) { SavepointStatement("SAVEPOINT ", name, ""); }

void Connection::ReleaseSavepoint(const std::string& name) { SavepointStatement("RELEASE SAVEPOINT ", name, ""); }

void Connection::RollbackToSavepoint(const std::string& name) {
    // Both engines keep the point after a rollback to it: it goes as well.
    SavepointStatement("ROLLBACK TO SAVEPOINT ", name, "; RELEASE SAVEPOINT " + name);
}

void Connection::SavepointStatement(const char* verb, const std::string& name, const std::string& tail) {
    RequireOpen();
    if (!plainIdentifier(name))
        throw ComError(hr::InvalidArgument, kConnectionSource, "A savepoint name is no plain name.");
    if (!driver_->inTransaction())
        throw ComError(hr::NoTransaction, detail::kProviderSource, "No transaction is active.");
    driver_->savepointStatement(verb + name + tail);
}

Engine Connection::GetEngine() const {
    RequireOpen();
    return driver_->engine();
}

std::string Connection::Catalog() const {
    RequireOpen();
    return driver_->catalog();
}

Driver& Connection::driver() {
    RequireOpen();
    return *driver_;
}

}  // namespace adodb
