// The PostgreSQL session behind a Connection (libpq).
//
// Statements are never prepared under names: a cached plan would break when a
// table gains a column at run time. Every statement is sent with
// PQsendQueryParams (or PQsendQuery for a batch), parameters in text form
// except byte arrays, and its answer awaited with poll() against a deadline:
// a server that stops answering must not hold the caller's thread.
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common.h"
#include "driver.h"

namespace adodb {
namespace {

constexpr const char* kSource = detail::kProviderSource;
constexpr const char* kNoServer =
    "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.";
constexpr const char* kLinkLost =
    "[DBNETLIB][ConnectionRead (recv()).]General network error. Check your network documentation.";
constexpr const char* kSavepoint = "zunro_sp";
constexpr int kLockTimeoutMs = 10000;
std::atomic<int> g_lockTimeoutMs{kLockTimeoutMs};  // what new sessions get
// The client gives up this long after the server's own statement_timeout, so a
// server that is merely slow (a loaded machine) still answers with its clean
// timeout error first and a transaction keeps its session.
constexpr int kDeadlineGraceMs = 2000;
constexpr const char* kNoAnswer =
    "Query timeout expired: the server did not answer and the connection was closed.";
constexpr const char* kWalkTimeout = "Query timeout expired";

using Clock = std::chrono::steady_clock;

// When a wait ends; none for no limit (a timeout of 0).
struct Deadline {
    std::optional<Clock::time_point> at;

    static Deadline after(int ms) {
        if (ms <= 0) return {};
        return {Clock::now() + std::chrono::milliseconds(ms)};
    }
    // What poll() takes: -1 for no limit, 0 once passed.
    int pollMs() const {
        if (!at) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at - Clock::now()).count();
        return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
    }
    bool passed() const { return at && Clock::now() > *at; }
};

// Waits until fd is ready for events; false when the deadline passes first.
// A hang-up or error counts as ready: the next libpq call reports it.
bool waitFor(int fd, short events, const Deadline& d) {
    for (;;) {
        pollfd pfd{};
        pfd.fd = fd;
        pfd.events = events;
        const int n = poll(&pfd, 1, d.pollMs());
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true;
    }
}

// Built-in type OIDs (stable across server versions).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

struct ResultGuard {
    PGresult* r;
    explicit ResultGuard(PGresult* res) : r(res) {}
    ~ResultGuard() { PQclear(r); }
    ResultGuard(const ResultGuard&) = delete;
    ResultGuard& operator=(const ResultGuard&) = delete;
};

std::string firstLine(std::string s) {
    auto nl = s.find('\n');
    if (nl != std::string::npos) s.resize(nl);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s;
}

// libpq messages may echo parts of what it was given; the password must never
// travel on in an error text.
std::string scrub(std::string text, const std::string& password) {
    if (password.empty()) return text;
    for (size_t pos = text.find(password); pos != std::string::npos;
         pos = text.find(password, pos + 3))
        text.replace(pos, password.size(), "***");
    return text;
}

bool contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

// "host", "host:port", "host,port", "[v6]:port", "[v6]" or a bare v6 address.
bool splitServer(const std::string& server, std::string& host, std::string& port) {
    port = "5432";
    std::string s = server;
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::string rest;
    if (!s.empty() && s.front() == '[') {
        auto close = s.find(']');
        if (close == std::string::npos) return false;
        host = s.substr(1, close - 1);
        rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':' && rest.front() != ',') return false;
            rest.erase(rest.begin());
            if (rest.empty()) return false;
        }
    } else {
        auto comma = s.find(',');
        auto colon = s.find(':');
        if (comma != std::string::npos) {
            host = s.substr(0, comma);
            rest = s.substr(comma + 1);
            if (rest.empty()) return false;
        } else if (colon != std::string::npos && s.find(':', colon + 1) == std::string::npos) {
            host = s.substr(0, colon);
            rest = s.substr(colon + 1);
            if (rest.empty()) return false;
        } else {
            host = s;  // a name, an IPv4 address or an unbracketed IPv6 address
        }
    }
    if (host.empty() || host.find(',') != std::string::npos) return false;
    if (!rest.empty()) {
        int n = 0;
        auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        if (ec != std::errc() || p != rest.data() + rest.size() || n <= 0 || n > 65535)
            return false;
        port = std::to_string(n);
    }
    return true;
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// bytea in its hex output form, decoded straight into the byte array so a
// large BLOB is copied once.
Bytes decodeBytea(const char* text, size_t len) {
    Bytes out;
    if (len >= 2 && text[0] == '\\' && text[1] == 'x' && len % 2 == 0) {
        out = detail::NewBytes((len - 2) / 2);
        const unsigned char* s = reinterpret_cast<const unsigned char*>(text) + 2;
        uint8_t* d = out.data();
        // A table instead of hexValue's branches: a 50 MB BLOB is 100 MB of text.
        static const auto table = [] {
            std::array<int16_t, 256> t{};
            for (int c = 0; c < 256; ++c) t[c] = static_cast<int16_t>(hexValue(static_cast<unsigned char>(c)));
            return t;
        }();
        int bad = 0;
        for (size_t i = 0, n = out.size(); i < n; ++i) {
            int hi = table[s[2 * i]], lo = table[s[2 * i + 1]];
            bad |= hi | lo;
            d[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
        if (bad >= 0) return out;
        out.clear();
    }
    size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
    if (!raw) throw ComError(hr::E_FAIL_, kSource, "Out of memory reading a binary value.");
    out.assign(raw, raw + n);
    PQfreemem(raw);
    return out;
}

// Values in the server's binary forms (network byte order).
int64_t bigEndian(const char* s, size_t len) {
    uint64_t v = 0;
    for (size_t i = 0; i < len; ++i) v = v << 8 | static_cast<unsigned char>(s[i]);
    // Sign-extend what is shorter than eight bytes.
    if (len > 0 && len < 8 && (static_cast<unsigned char>(s[0]) & 0x80)) v |= ~uint64_t(0) << (8 * len);
    return static_cast<int64_t>(v);
}

// numeric in binary: digit count, weight, sign and scale, then base-10000
// digits; as the text the server itself would write.
std::optional<std::string> binaryNumeric(const char* s, size_t len) {
    if (len < 8) return std::nullopt;
    const int ndigits = static_cast<int>(bigEndian(s, 2)), weight = static_cast<int>(bigEndian(s + 2, 2));
    const unsigned sign = static_cast<unsigned>(bigEndian(s + 4, 2)) & 0xFFFF;
    const int dscale = static_cast<int>(bigEndian(s + 6, 2));
    if (ndigits < 0 || dscale < 0 || len != 8 + 2 * static_cast<size_t>(ndigits)) return std::nullopt;
    if (sign == 0xC000) return std::string("NaN");
    auto digit = [&](int i) { return i >= 0 && i < ndigits ? static_cast<int>(bigEndian(s + 8 + 2 * i, 2)) : 0; };
    std::string out = sign == 0x4000 ? "-" : "";
    if (weight < 0) {
        out += '0';
    } else {
        for (int d = 0; d <= weight; ++d) {
            const std::string part = std::to_string(digit(d));
            out += d == 0 ? part : std::string(4 - part.size(), '0') + part;
        }
    }
    if (dscale > 0) {
        std::string fraction;
        for (int d = weight + 1; static_cast<int>(fraction.size()) < dscale; ++d) {
            const std::string part = std::to_string(digit(d));
            fraction += std::string(4 - part.size(), '0') + part;
        }
        out += '.' + fraction.substr(0, static_cast<size_t>(dscale));
    }
    return out;
}

bool readInt(std::string_view s, int& pos, int digits, int& value) {
    value = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        if (pos >= static_cast<int>(s.size()) || s[pos] < '0' || s[pos] > '9') return false;
        value = value * 10 + (s[pos] - '0');
    }
    return true;
}

// ISO output of date, timestamp and timestamptz ("2024-03-05 13:04:05.123456+08");
// the zone suffix is dropped: the text is already in the session's zone.
std::optional<win::DateTime> parseTimestamp(std::string_view s) {
    win::DateTime t;
    int pos = 0;
    if (!readInt(s, pos, 4, t.year) || pos >= static_cast<int>(s.size()) || s[pos++] != '-')
        return std::nullopt;
    if (!readInt(s, pos, 2, t.month) || pos >= static_cast<int>(s.size()) || s[pos++] != '-')
        return std::nullopt;
    if (!readInt(s, pos, 2, t.day)) return std::nullopt;
    t.hour = t.minute = t.second = t.millisecond = 0;
    const int n = static_cast<int>(s.size());
    if (pos < n && s[pos] == ' ' && pos + 1 < n && s[pos + 1] >= '0' && s[pos + 1] <= '9') {
        ++pos;
        if (!readInt(s, pos, 2, t.hour) || pos >= n || s[pos++] != ':') return std::nullopt;
        if (!readInt(s, pos, 2, t.minute) || pos >= n || s[pos++] != ':') return std::nullopt;
        if (!readInt(s, pos, 2, t.second)) return std::nullopt;
        if (pos < n && s[pos] == '.') {
            ++pos;
            int scale = 100;
            while (pos < n && s[pos] >= '0' && s[pos] <= '9') {
                t.millisecond += (s[pos] - '0') * scale;
                scale /= 10;
                ++pos;
            }
        }
        if (pos < n && (s[pos] == '+' || s[pos] == '-')) {
            ++pos;
            while (pos < n && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == ':')) ++pos;
        }
    }
    if (pos != n) return std::nullopt;  // " BC", a five-digit year, infinity
    if (!t.IsValid()) return std::nullopt;
    return t;
}

template <typename T>
bool parseNumber(const char* s, size_t len, T& v) {
    auto [p, ec] = std::from_chars(s, s + len, v);
    return ec == std::errc() && p == s + len;
}

std::string formatDouble(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "NaN";
    return std::string(buf, p);
}

ComError overflowError() {
    return ComError(hr::Overflow, kSource,
                    "Arithmetic overflow error converting expression to data type int.");
}

class PgDriver final : public Driver {
public:
    explicit PgDriver(const ConnectParams& p)
        : catalog_(p.catalog),
          defaultTimeoutMs_(toMs(p.commandTimeout)),
          timeoutMs_(defaultTimeoutMs_) {
        try {
            connect(p);
        } catch (...) {
            if (conn_) PQfinish(conn_);  // no destructor runs for a half-built session
            throw;
        }
    }

    ~PgDriver() override {
        if (conn_) PQfinish(conn_);
    }

    Engine engine() const override { return Engine::Postgres; }
    const std::string& catalog() const override { return catalog_; }

    // Parameters as libpq takes them: text except byte arrays, which go as
    // they are. Texts point into params, which must outlive the result.
    struct Bound {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::vector<Oid> types;
        std::vector<int> lengths, formats;
        int count() const { return static_cast<int>(values.size()); }
    };

    static Bound bindParams(const Params& params) {
        Bound b{std::vector<std::string>(params.size()), std::vector<const char*>(params.size(), nullptr),
                std::vector<Oid>(params.size(), 0), std::vector<int>(params.size(), 0),
                std::vector<int>(params.size(), 0)};
        auto& texts = b.texts;
        auto& values = b.values;
        auto& types = b.types;
        auto& lengths = b.lengths;
        auto& formats = b.formats;
        for (size_t i = 0; i < params.size(); ++i) {
            const Variant& v = params[i];
            switch (v.vt()) {
                case VT_EMPTY:
                case VT_NULL:
                    continue;
                case VT_I2:
                case VT_I4:
                    texts[i] = std::to_string(v.AsI4());
                    types[i] = kInt4;
                    break;
                case VT_UI1:
                    texts[i] = std::to_string(v.AsUI1());
                    types[i] = kInt4;
                    break;
                case VT_BOOL:
                    texts[i] = v.AsBool() ? "1" : "0";
                    types[i] = kInt4;
                    break;
                case VT_R8:
                    texts[i] = formatDouble(v.AsR8());
                    types[i] = kFloat8;
                    break;
                case VT_DECIMAL:
                    texts[i] = v.AsDec().text;
                    types[i] = kNumeric;
                    break;
                case VT_DATE:
                    texts[i] = v.AsDate().ToCanonical();
                    types[i] = kTimestamp;
                    break;
                case VT_BSTR:
                    if (v.AsStr().find('\0') != std::string::npos)
                        throw ComError(hr::InvalidArgument, kSource,
                                       "A text parameter contains a NUL character.");
                    values[i] = v.AsStr().c_str();
                    continue;  // no type: it takes the type of what it meets
                case VT_ARRAY_UI1: {
                    const Bytes& bytes = v.AsBytes();
                    if (bytes.size() > static_cast<size_t>(INT_MAX))
                        throw ComError(hr::InvalidArgument, kSource, "A binary parameter is too large.");
                    static const char empty = 0;
                    values[i] = bytes.empty() ? &empty : reinterpret_cast<const char*>(bytes.data());
                    lengths[i] = static_cast<int>(bytes.size());
                    formats[i] = 1;
                    types[i] = kBytea;
                    continue;
                }
                default:
                    throw ComError(hr::InvalidArgument, kSource,
                                   "A parameter has a type that cannot be bound.");
            }
            values[i] = texts[i].c_str();
        }
        return b;
    }

    ResultSet exec(const std::string& sql, const Params& params) override {
        requireLink();
        const Bound b = bindParams(params);
        Savepoint sp(*this);
        PGresult* res = await(
            PQsendQueryParams(conn_, sql.c_str(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                              b.formats.data(), 0),
            statementDeadline());
        ResultGuard g(res);
        check(res);
        ResultSet rs = convert(res);
        if (std::strncmp(PQcmdStatus(res), "ALTER", 5) == 0) forgetColumnTypes();
        sp.release();
        return rs;
    }

    // Outside a transaction the rows come in single-row mode, read as the
    // caller walks them; inside one each statement runs under its savepoint,
    // which the walk would have to hold open: the rows are read whole there.
    std::unique_ptr<RowStream> stream(const std::string& sql, const Params& params) override {
        if (inTx_) return Driver::stream(sql, params);
        requireLink();
        // The session takes no other statement while the rows come: the bit
        // columns are known before.
        if (zbitOid_ != 0 && !preloaded_) preloadColumnTypes();
        const Bound b = bindParams(params);
        const Deadline deadline = statementDeadline();
        // Described first: a walk over drawings takes them in binary, where
        // their hex text would be twice their bytes and its decoding a second copy.
        const int format = binaryResults(sql, b, deadline) ? 1 : 0;
        if (!PQsendQueryPrepared(conn_, "", b.count(), b.values.data(), b.lengths.data(), b.formats.data(), format)) {
            if (outOfMemory(nullptr)) throw std::bad_alloc();
            throw linkError();
        }
        PQsetSingleRowMode(conn_);
        auto rows = std::make_unique<Rows>(*this);
        if (!flushed(deadline)) throw linkError();
        rows->start(nextResult(deadline));
        return rows;
    }

    // Prepares sql as the session's unnamed statement (planned afresh each
    // time) and tells whether its rows should come in binary: a BLOB among
    // its columns and every column of a type read back in binary.
    bool binaryResults(const std::string& sql, const Bound& b, const Deadline& deadline) {
        {
            PGresult* prepared = await(PQsendPrepare(conn_, "", sql.c_str(), b.count(), b.types.data()), deadline);
            ResultGuard g(prepared);
            check(prepared);
        }
        PGresult* described = await(PQsendDescribePrepared(conn_, ""), deadline);
        ResultGuard g(described);
        check(described);
        bool blob = false;
        for (int c = 0; c < PQnfields(described); ++c) {
            const Oid t = PQftype(described, c);
            if (!binaryReadable(t)) return false;
            blob = blob || t == kBytea;
        }
        return blob;
    }

    long execBatch(const std::string& sql) override {
        requireLink();
        Savepoint sp(*this);
        PGresult* res = run(sql);
        ResultGuard g(res);
        check(res);
        forgetColumnTypes();  // the batch may have altered tables
        long n = affected(res);
        sp.release();
        return n;
    }

    long storeBlob(const BlobRow& row, int fd, uint64_t size) override {
        if (size > static_cast<uint64_t>(INT_MAX))
            throw ComError(hr::InvalidArgument, kSource, "A binary parameter is too large.");
        // The server takes the value in one message, sent as the bytes they are.
        Bytes data = detail::NewBytes(static_cast<size_t>(size));
        for (size_t at = 0; at < data.size();) {
            const ssize_t got = ::pread(fd, data.data() + at, data.size() - at, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw ComError(hr::FileIO, detail::kStreamSource, "File could not be opened.");
            at += static_cast<size_t>(got);
        }
        // Moved into the list: a braced list would copy the whole value.
        Params params;
        params.reserve(1 + row.values.size());
        params.push_back(Variant::Blob(std::move(data)));
        params.insert(params.end(), row.values.begin(), row.values.end());
        return exec("UPDATE " + row.table + " SET " + row.column + " = $1 WHERE " + whereOf(row, 2), params)
            .affected;
    }

    int fetchBlob(const BlobRow& row, int fd) override {
        const std::string sql =
            "SELECT " + row.column + " FROM " + row.table + " WHERE " + whereOf(row, 1) + " LIMIT 1";
        return firstBinaryValue(sql, row.values, [&](const uint8_t* bytes, size_t n) {
            if (n > 0 && !detail::WriteAll(fd, bytes, n))
                throw ComError(hr::FileIO, detail::kStreamSource, "Write to file failed.");
        });
    }

    std::optional<Bytes> readBlobPart(const BlobRow& row, uint64_t at, size_t n) override {
        if (at >= static_cast<uint64_t>(INT_MAX) || n > static_cast<size_t>(INT_MAX))
            throw ComError(hr::InvalidArgument, kSource, "A binary part is out of range.");
        Params values = row.values;
        values.push_back(Variant::I4(static_cast<int32_t>(at + 1)));
        values.push_back(Variant::I4(static_cast<int32_t>(n)));
        const int first = static_cast<int>(row.values.size()) + 1;
        // substring of a stored value reads only the pieces it needs of it.
        const std::string sql = "SELECT substring(" + row.column + " from $" + std::to_string(first) + " for $" +
                                std::to_string(first + 1) + ") FROM " + row.table + " WHERE " + whereOf(row, 1) +
                                " LIMIT 1";
        Bytes part;
        if (!firstBinaryValue(sql, values, [&](const uint8_t* bytes, size_t len) { part.assign(bytes, bytes + len); }))
            return std::nullopt;
        return part;
    }

    long writeBlobPart(const BlobRow& row, uint64_t at, const Bytes& bytes) override {
        if (at >= static_cast<uint64_t>(INT_MAX))
            throw ComError(hr::InvalidArgument, kSource, "A binary part is out of range.");
        Params values;
        values.reserve(2 + row.values.size());
        values.push_back(Variant::Blob(bytes));
        values.push_back(Variant::I4(static_cast<int32_t>(at + 1)));
        values.insert(values.end(), row.values.begin(), row.values.end());
        return exec("UPDATE " + row.table + " SET " + row.column + " = overlay(" + row.column + " placing $1 from $2) WHERE " +
                        whereOf(row, 3),
                    values)
            .affected;
    }

    void begin() override {
        requireLink();
        if (inTx_)
            throw ComError(hr::NestedTransaction, kSource,
                           "Only one transaction can be active on this session.");
        command("BEGIN");
        inTx_ = true;
        timeoutSetInTx_ = false;
    }

    void commit() override {
        if (!inTx_) throw noTransaction();
        if (broken()) {
            inTx_ = false;
            throw linkError();
        }
        PGresult* res = run("COMMIT");
        ResultGuard g(res);
        inTx_ = false;
        if (linkLost(res)) throw linkError();
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            restoreTimeoutAfterRollback();
            throw ComError(hr::CommitFailed, kSource, serverMessage(res));
        }
        if (std::strcmp(PQcmdStatus(res), "COMMIT") != 0) {
            restoreTimeoutAfterRollback();
            throw ComError(hr::CommitFailed, kSource,
                           "The transaction was rolled back by the server; nothing was committed.");
        }
        timeoutSetInTx_ = false;
    }

    void savepointStatement(const std::string& sql) override {
        requireLink();
        if (!inTx_) throw noTransaction();
        command(sql);
    }

    void rollback() override {
        if (!inTx_) throw noTransaction();
        inTx_ = false;
        // A lost session has nothing to roll back: the server ended the transaction.
        if (broken()) return;
        PGresult* res = run("ROLLBACK");
        ResultGuard g(res);
        if (linkLost(res)) return;
        if (PQresultStatus(res) != PGRES_COMMAND_OK) throw statementError(res);
        restoreTimeoutAfterRollback();
    }

    bool inTransaction() const override { return inTx_; }

    void setCommandTimeout(long seconds) override {
        int ms = toMs(seconds);
        if (ms == timeoutMs_) return;
        if (broken()) return;  // the next statement reports the lost session
        applyTimeout(ms);
        if (inTx_) timeoutSetInTx_ = true;
    }

    bool alive() override {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
        if (inTx_ || PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
        // An idle session has nothing to read: anything readable is the server
        // closing it, or the notice it sends just before (termination, idle timeout).
        pollfd pfd{};
        pfd.fd = PQsocket(conn_);
        if (pfd.fd < 0) return false;
        pfd.events = POLLIN | POLLRDHUP;
        int n = poll(&pfd, 1, 0);
        if (n == 0) return true;
        if (n > 0 && (pfd.revents & POLLIN)) PQconsumeInput(conn_);
        return false;
    }

    void reset() override {
        if (broken()) throw linkError();
        // After a rollback the server may hold an older timeout than the one recorded.
        bool setTimeout = timeoutSetInTx_ || timeoutMs_ != defaultTimeoutMs_;
        timeoutSetInTx_ = false;
        if (inTx_ || PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            inTx_ = false;
            command("ROLLBACK");
        }
        if (setTimeout) applyTimeout(defaultTimeoutMs_);
    }

    bool lost() const override { return broken(); }
    // As the server reported the settings at the session's start (a
    // database made read-only, a standby) and any change it made itself.
    bool readOnly() const override {
        if (!conn_) return false;
        for (const char* name : {"default_transaction_read_only", "in_hot_standby"})
            if (const char* v = PQparameterStatus(conn_, name); v && std::strcmp(v, "on") == 0) return true;
        return false;
    }

private:
    // Inside an explicit transaction each statement runs under a savepoint, so
    // a failed statement is undone alone and the transaction goes on.
    class Savepoint {
    public:
        explicit Savepoint(PgDriver& d) : d_(d), active_(d.inTx_) {
            if (active_) d_.command(std::string("SAVEPOINT ") + kSavepoint);
        }
        void release() {
            if (!active_) return;
            active_ = false;
            d_.command(std::string("RELEASE SAVEPOINT ") + kSavepoint);
        }
        ~Savepoint() {
            if (!active_ || d_.broken()) return;
            // Released after the rollback, so failed statements leave no savepoints behind.
            const std::string undo = std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint +
                                     "; RELEASE SAVEPOINT " + kSavepoint;
            PQclear(d_.run(undo));
        }
        Savepoint(const Savepoint&) = delete;
        Savepoint& operator=(const Savepoint&) = delete;

    private:
        PgDriver& d_;
        bool active_;
    };

    static int toMs(long seconds) {
        if (seconds <= 0) return 0;  // no limit, as CommandTimeout 0 means
        if (seconds >= INT_MAX / 1000) return INT_MAX;
        return static_cast<int>(seconds * 1000);
    }

    void connect(const ConnectParams& p) {
        std::string host, port;
        if (!splitServer(p.server, host, port))
            throw ComError(hr::E_FAIL_, kSource, kNoServer);
        long connectTimeout = p.connectTimeout > 0 ? p.connectTimeout : 15;
        const std::string timeout = std::to_string(connectTimeout);
        const std::string tcpUserTimeout = std::to_string(std::max(connectTimeout, 20L) * 1000);

        std::vector<const char*> keys, values;
        auto add = [&](const char* k, const std::string& v) {
            keys.push_back(k);
            values.push_back(v.c_str());
        };
        add("host", host);
        add("port", port);
        add("dbname", p.catalog);
        if (!p.user.empty()) add("user", p.user);
        if (!p.password.empty()) add("password", p.password);
        add("connect_timeout", timeout);
        const std::string utf8 = "UTF8", app = "zunro", on = "1", idle = "10", interval = "5",
                          count = "3";
        add("client_encoding", utf8);
        add("application_name", app);
        add("keepalives", on);
        add("keepalives_idle", idle);
        add("keepalives_interval", interval);
        add("keepalives_count", count);
        add("tcp_user_timeout", tcpUserTimeout);
        keys.push_back(nullptr);
        values.push_back(nullptr);

        // expand_dbname = 0: the catalog name is a name, never a connection string.
        const Deadline deadline = Deadline::after(static_cast<int>(std::min(connectTimeout, 86400L) * 1000));
        conn_ = PQconnectStartParams(keys.data(), values.data(), 0);
        if (!conn_) throw ComError(hr::E_FAIL_, kSource, kNoServer);
        // libpq's own connect_timeout is kept by its blocking connect only.
        for (auto st = PGRES_POLLING_WRITING;
             PQstatus(conn_) != CONNECTION_BAD && st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED;
             st = PQconnectPoll(conn_)) {
            if (!waitFor(PQsocket(conn_), st == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
                PQfinish(conn_);
                conn_ = nullptr;
                throw ComError(hr::E_FAIL_, kSource, std::string(kNoServer) + " (timeout expired)",
                               FailureCause::Lost);
            }
        }
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = scrub(PQerrorMessage(conn_), p.password);
            std::string user = p.user.empty() && PQuser(conn_) ? PQuser(conn_) : p.user;
            PQfinish(conn_);
            conn_ = nullptr;
            throw connectError(msg, user);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        // Sending never blocks either: a large parameter is written as the server reads it.
        if (PQsetnonblocking(conn_, 1) != 0) throw ComError(hr::E_FAIL_, kSource, kNoServer);

        const std::string setup =
            "SET lock_timeout = " + std::to_string(g_lockTimeoutMs.load()) +
            "; SET statement_timeout = " + std::to_string(timeoutMs_) +
            "; SET DateStyle = ISO; SET bytea_output = hex"
            "; SELECT coalesce(to_regtype('citext')::oid, 0), coalesce(to_regtype('zbit')::oid, 0)";
        PGresult* res = await(PQsendQuery(conn_, setup.c_str()), deadline);
        ResultGuard g(res);
        if (linkLost(res)) throw linkError();
        if (PQresultStatus(res) != PGRES_TUPLES_OK || PQntuples(res) != 1)
            throw ComError(hr::E_FAIL_, kSource, kNoServer + std::string(" ") + serverMessage(res));
        citextOid_ = static_cast<Oid>(std::strtoul(PQgetvalue(res, 0, 0), nullptr, 10));
        zbitOid_ = static_cast<Oid>(std::strtoul(PQgetvalue(res, 0, 1), nullptr, 10));
    }

    ComError connectError(const std::string& msg, const std::string& user) const {
        if (contains(msg, "authentication failed") || contains(msg, "no password supplied") ||
            contains(msg, "no pg_hba.conf entry") ||
            (contains(msg, "role \"") && contains(msg, "\" does not exist"))) {
            // The server's reason, which a caller may tell its user; it names
            // the login at most (the password is scrubbed before).
            std::string reason = firstLine(msg);
            if (auto fatal = reason.find("FATAL:"); fatal != std::string::npos) {
                reason.erase(0, fatal + 6);
                reason.erase(0, reason.find_first_not_of(' '));
            }
            return ComError(hr::LoginFailed, kSource,
                            "Login failed for user '" + user + "'." + (reason.empty() ? "" : " (" + reason + ")"));
        }
        if (contains(msg, "database \"") &&
            (contains(msg, "\" does not exist") || contains(msg, "CONNECT privilege") ||
             contains(msg, "not currently accepting connections")))
            return ComError(hr::E_FAIL_, kSource,
                            "Cannot open database \"" + catalog_ +
                                "\" requested by the login. The login failed.");
        std::string detail = firstLine(msg);
        return ComError(hr::E_FAIL_, kSource,
                        detail.empty() ? std::string(kNoServer)
                                       : std::string(kNoServer) + " (" + detail + ")",
                        FailureCause::Lost);
    }

    bool broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

    bool linkLost(PGresult* res) const {
        if (!res || broken()) return true;
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        return state && (std::strncmp(state, "08", 2) == 0 || std::strcmp(state, "57P01") == 0 ||
                         std::strcmp(state, "57P02") == 0);
    }

    ComError linkError() const {
        if (expired_) {
            expired_ = false;  // later calls see a lost session
            return ComError(hr::Timeout, kSource, kNoAnswer, FailureCause::Lost);
        }
        std::string detail = conn_ ? firstLine(PQerrorMessage(conn_)) : std::string();
        return ComError(hr::E_FAIL_, kSource,
                        detail.empty() ? std::string(kLinkLost)
                                       : std::string(kLinkLost) + " (" + detail + ")",
                        FailureCause::Lost);
    }

    void requireLink() const {
        if (broken()) throw linkError();
    }

    static ComError noTransaction() {
        return ComError(hr::NoTransaction, kSource, "No transaction is active.");
    }

    std::string serverMessage(PGresult* res) const {
        const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary && *primary) return primary;
        std::string m = firstLine(res ? PQresultErrorMessage(res) : "");
        if (m.empty() && conn_) m = firstLine(PQerrorMessage(conn_));
        return m;
    }

    ComError statementError(PGresult* res) const {
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        HRESULT code = hr::SqlError;
        FailureCause cause = FailureCause::None;
        if (state) {
            if (std::strncmp(state, "23", 2) == 0) code = hr::IntegrityViolation;
            else if (std::strcmp(state, "57014") == 0) code = hr::Timeout;
            // lock_not_available, deadlock_detected: another session holds what this one needs.
            if (std::strcmp(state, "55P03") == 0 || std::strcmp(state, "40P01") == 0) cause = FailureCause::Busy;
            if (std::strcmp(state, "55P03") == 0) code = hr::Timeout;
            // read_only_sql_transaction: the database (or the server) takes no writes.
            if (std::strcmp(state, "25006") == 0) cause = FailureCause::ReadOnly;
        }
        return ComError(code, kSource, serverMessage(res), cause);
    }

    // libpq could not hold what was to be sent or an answer (a value too large
    // for the memory left): said in its own words, with no server code. When
    // an answer did not fit its input buffer the session is lost as well.
    bool outOfMemory(PGresult* res) const {
        auto says = [](const char* m) {
            return m && (std::strstr(m, "out of memory") || std::strstr(m, "cannot allocate memory"));
        };
        if (res && PQresultStatus(res) == PGRES_FATAL_ERROR && !PQresultErrorField(res, PG_DIAG_SQLSTATE) &&
            says(PQresultErrorMessage(res)))
            return true;
        return (!res || PQresultStatus(res) == PGRES_FATAL_ERROR) && conn_ && says(PQerrorMessage(conn_));
    }

    void check(PGresult* res) {
        if (outOfMemory(res)) throw std::bad_alloc();
        if (linkLost(res)) throw linkError();
        auto st = PQresultStatus(res);
        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) {
            endCopy(st);
            throw ComError(hr::NotSupported, kSource, "COPY is not supported on this connection.");
        }
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
            throw statementError(res);
    }

    // A COPY leaves the session in a sub-protocol; bring it back to idle, under
    // the statement's deadline (or the lock wait when statements have none):
    // past it the session is closed instead.
    void endCopy(ExecStatusType st) {
        const Deadline deadline = timeoutMs_ > 0 ? statementDeadline() : Deadline::after(kLockTimeoutMs);
        const int fd = PQsocket(conn_);
        if (st == PGRES_COPY_IN || st == PGRES_COPY_BOTH) {
            for (;;) {
                const int put = PQputCopyEnd(conn_, "not supported");
                if (put < 0) return;
                if (put > 0) break;
                if (!waitFor(fd, POLLOUT, deadline)) {
                    expire();
                    return;
                }
            }
        }
        if (st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) {
            for (;;) {
                char* buf = nullptr;
                const int n = PQgetCopyData(conn_, &buf, 1);
                if (n > 0) {
                    PQfreemem(buf);
                    continue;
                }
                if (n == -1) break;
                if (n < -1) return;
                if (!waitFor(fd, POLLIN, deadline)) {
                    expire();
                    return;
                }
                if (!PQconsumeInput(conn_)) return;
            }
        }
        PQclear(await(1, deadline));
    }

    void command(const std::string& sql) {
        PGresult* res = run(sql);
        ResultGuard g(res);
        check(res);
    }

    // The first column of sql's first row, in binary: the bytes as they are,
    // not twice as many hex digits. take gets a byte array's bytes (none for a
    // NULL); false when no row comes. InvalidArgument for a value of another type.
    template <class F>
    bool firstBinaryValue(const std::string& sql, const Params& values, F&& take) {
        requireLink();
        const Bound b = bindParams(values);
        Savepoint sp(*this);
        PGresult* res = await(PQsendQueryParams(conn_, sql.c_str(), b.count(), b.types.data(), b.values.data(),
                                                b.lengths.data(), b.formats.data(), 1),
                              statementDeadline());
        ResultGuard g(res);
        check(res);
        const bool found = PQntuples(res) > 0;
        if (found && PQgetisnull(res, 0, 0)) {
            take(nullptr, 0);
        } else if (found) {
            if (PQftype(res, 0) != kBytea) throw ComError(hr::InvalidArgument, kSource, "The value is no binary value.");
            take(reinterpret_cast<const uint8_t*>(PQgetvalue(res, 0, 0)), static_cast<size_t>(PQgetlength(res, 0, 0)));
        }
        sp.release();
        return found;
    }

    // "key = $first AND key = $first+1 ...".
    static std::string whereOf(const BlobRow& row, int first) {
        std::string where;
        for (size_t i = 0; i < row.keys.size(); ++i)
            where += (i ? " AND " : "") + row.keys[i] + " = $" + std::to_string(first + static_cast<int>(i));
        if (!row.unless.empty()) where += " AND NOT (" + row.unless + ")";
        return where;
    }

    Deadline statementDeadline() const {
        return Deadline::after(timeoutMs_ <= 0 ? 0 : timeoutMs_ + kDeadlineGraceMs);
    }

    PGresult* run(const std::string& sql) { return await(PQsendQuery(conn_, sql.c_str()), statementDeadline()); }

    // The answer to what was just sent (sent: the PQsend* call's result), as
    // PQexec would give it: the last result, or the first COPY one. nullptr when the
    // session is lost or the deadline passes; on expiry the server is asked to
    // cancel and the session is closed, since a late answer could no longer be
    // told from the next statement's.
    PGresult* await(int sent, const Deadline& deadline) {
        if (!conn_) return nullptr;
        if (!sent) {
            if (outOfMemory(nullptr)) throw std::bad_alloc();
            return nullptr;
        }
        if (!flushed(deadline)) return nullptr;
        PGresult* last = nullptr;
        for (;;) {
            if (!resultReady(deadline)) {
                PQclear(last);
                return nullptr;
            }
            PGresult* r = PQgetResult(conn_);
            if (!r) return last;
            PQclear(last);
            last = r;
            const auto st = PQresultStatus(r);
            if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH ||
                PQstatus(conn_) == CONNECTION_BAD)
                return last;
        }
    }

    // What was just sent, written out under the deadline; false when the
    // session is lost or the deadline passed.
    bool flushed(const Deadline& deadline) {
        const int fd = PQsocket(conn_);
        for (;;) {
            const int pending = PQflush(conn_);
            if (pending < 0) return false;
            if (pending == 0) return true;
            if (!waitFor(fd, POLLOUT | POLLIN, deadline)) {
                expire();
                return false;
            }
            if (!PQconsumeInput(conn_)) return false;
        }
    }

    // Whether the next result can be taken without blocking; false when the
    // session is lost or the deadline passed.
    bool resultReady(const Deadline& deadline) {
        const int fd = PQsocket(conn_);
        while (PQisBusy(conn_)) {
            if (!waitFor(fd, POLLIN, deadline)) {
                expire();
                return false;
            }
            if (!PQconsumeInput(conn_)) return false;
        }
        return true;
    }

    // The next result of the statement in flight, nullptr after the last.
    PGresult* nextResult(const Deadline& deadline) {
        if (!conn_ || !resultReady(deadline)) throw linkError();
        return PQgetResult(conn_);
    }

    // The results left of the statement in flight, read and thrown away: the session is idle again.
    void drainResults() {
        while (PGresult* r = nextResult(statementDeadline())) PQclear(r);
    }

    // The rows of a statement sent in single-row mode. The walk is one
    // statement: the command timeout bounds it whole, the caller's time
    // between rows included, as the server's statement_timeout does while it
    // is still sending; rows it sent ahead are no longer given after that.
    class Rows final : public RowStream {
    public:
        explicit Rows(PgDriver& d)
            : d_(d), ends_(Deadline::after(d.timeoutMs_)), gone_(d.statementDeadline()) {}
        ~Rows() override {
            if (done_) return;
            // Dropped early: the rest is read and thrown away, so the session is idle again.
            try {
                PQclear(pending_);
                d_.drainResults();
            } catch (...) {
            }
        }

        // The first result: the columns, and whether their bit types are known.
        void start(PGresult* first) {
            pending_ = first;
            if (!first) return;
            const auto st = PQresultStatus(first);
            if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK) return;
            if (d_.anyUnknownColumnType(first)) {
                // A column added since the session read the types: read whole,
                // then look its type up.
                std::vector<PGresult*> all{first};
                pending_ = nullptr;
                struct Clear {
                    std::vector<PGresult*>& all;
                    ~Clear() {
                        for (PGresult* r : all) PQclear(r);
                    }
                } clear{all};
                while (PGresult* r = d_.nextResult(gone_)) all.push_back(r);
                done_ = true;
                for (PGresult* r : all) d_.check(r);
                d_.lookUpColumnTypes(first);
                d_.describe(first, columns, oids_, bits_);
                for (PGresult* r : all)
                    for (int i = 0; i < PQntuples(r); ++i) buffered_.push_back(d_.rowOf(r, i, oids_, bits_));
                return;
            }
            d_.describe(first, columns, oids_, bits_);
        }

        bool next(std::vector<Variant>& row) override {
            if (at_ < buffered_.size()) {
                row = std::move(buffered_[at_++]);
                return true;
            }
            if (done_) return false;
            if (ends_.passed()) {
                // The server stops the statement by its own timeout meanwhile:
                // what it sent is thrown away, and the session is idle again.
                done_ = true;
                PQclear(pending_);
                pending_ = nullptr;
                d_.drainResults();
                throw ComError(hr::Timeout, kSource, kWalkTimeout);
            }
            PGresult* r = pending_ ? pending_ : d_.nextResult(gone_);
            pending_ = nullptr;
            ResultGuard g(r);
            if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                row = d_.rowOf(r, 0, oids_, bits_);
                return true;
            }
            // The last result (no rows, or the statement's failure): the
            // session is idle once everything after it has been read.
            done_ = true;
            d_.drainResults();
            if (!r) throw d_.linkError();
            d_.check(r);
            if (std::strncmp(PQcmdStatus(r), "ALTER", 5) == 0) d_.forgetColumnTypes();
            return false;
        }

    private:
        PgDriver& d_;
        const Deadline ends_;  // the command timeout, from the statement's start
        const Deadline gone_;  // past it a silent server is given up
        PGresult* pending_ = nullptr;  // a result received, not yet taken
        bool done_ = false;
        std::vector<Oid> oids_;
        std::vector<bool> bits_;
        std::vector<std::vector<Variant>> buffered_;
        size_t at_ = 0;
    };

    PGresult* expire() {
        // PQcancel reaches the postmaster on a connection of its own, so a frozen
        // backend does not hold it; but its connect blocks as long as the host
        // does not answer, so it runs on a thread of its own and the caller
        // does not wait for it.
        if (PGcancel* cancel = PQgetCancel(conn_)) {
            try {
                std::thread([cancel] {
                    char error[256];
                    PQcancel(cancel, error, sizeof error);
                    PQfreeCancel(cancel);
                }).detach();
            } catch (const std::system_error&) {
                PQfreeCancel(cancel);
            }
        }
        PQfinish(conn_);
        conn_ = nullptr;
        expired_ = true;
        return nullptr;
    }

    void applyTimeout(int ms) {
        command("SET statement_timeout = " + std::to_string(ms));
        timeoutMs_ = ms;
    }

    // A SET inside a transaction is undone with it; put the wanted value back.
    void restoreTimeoutAfterRollback() {
        if (!timeoutSetInTx_) return;
        timeoutSetInTx_ = false;
        if (!broken()) applyTimeout(timeoutMs_);
    }

    static long affected(PGresult* res) {
        const char* t = PQcmdTuples(res);
        return t && *t ? std::strtol(t, nullptr, 10) : 0;
    }

    VarType typeOf(Oid oid) const {
        if (oid == citextOid_) return VT_BSTR;
        switch (oid) {
            case kInt2: return VT_I2;
            case kInt4:
            case kOid:
            case kInt8: return VT_I4;
            case kFloat4:
            case kFloat8: return VT_R8;
            case kNumeric: return VT_DECIMAL;
            case kTimestamp:
            case kTimestampTz:
            case kDate: return VT_DATE;
            case kBool: return VT_BOOL;
            case kBytea: return VT_ARRAY_UI1;
            default: return VT_BSTR;  // text types, citext and whatever else: its text
        }
    }

    // The declared types of the table columns behind int2 result columns, to
    // tell the bit domain from a plain smallint.
    void lookUpColumnTypes(PGresult* res) {
        if (!anyUnknownColumnType(res)) return;
        if (!preloaded_) preloadColumnTypes();
        std::string rels = "{", nums = "{";
        bool any = false;
        for (int c = 0; c < PQnfields(res); ++c) {
            if (!unknownColumnType(res, c)) continue;
            if (any) {
                rels += ',';
                nums += ',';
            }
            rels += std::to_string(PQftable(res, c));
            nums += std::to_string(PQftablecol(res, c));
            any = true;
        }
        if (!any) return;
        rels += '}';
        nums += '}';
        const char* values[2] = {rels.c_str(), nums.c_str()};
        PGresult* r = await(
            PQsendQueryParams(
                conn_,
                "SELECT a.attrelid, a.attnum, a.atttypid FROM pg_attribute a "
                "JOIN unnest($1::oid[], $2::int2[]) AS k(rel, num) ON a.attrelid = k.rel AND a.attnum = k.num",
                2, nullptr, values, nullptr, nullptr, 0),
            statementDeadline());
        keepColumnTypes(r);
    }

    // The rows (table, column number, type) of a look-up into columnTypes_.
    void keepColumnTypes(PGresult* r) {
        ResultGuard g(r);
        check(r);
        for (int i = 0; i < PQntuples(r); ++i) {
            Oid rel = static_cast<Oid>(std::strtoul(PQgetvalue(r, i, 0), nullptr, 10));
            int num = std::atoi(PQgetvalue(r, i, 1));
            Oid type = static_cast<Oid>(std::strtoul(PQgetvalue(r, i, 2), nullptr, 10));
            columnTypes_[{rel, num}] = type;
        }
    }

    // Every smallint column of the catalog's tables with its declared type,
    // read once per session (and again after it altered a table).
    void preloadColumnTypes() {
        const std::string zbit = std::to_string(zbitOid_);
        PGresult* r = run(
            "SELECT a.attrelid, a.attnum, a.atttypid FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE a.attnum > 0 AND NOT a.attisdropped "
            "AND a.atttypid IN (21, " + zbit + ") AND n.nspname NOT IN ('pg_catalog', 'information_schema')");
        keepColumnTypes(r);
        preloaded_ = true;
    }

    void forgetColumnTypes() {
        columnTypes_.clear();
        preloaded_ = false;
    }

    // A smallint result column of a table column whose declared type is not known yet.
    bool unknownColumnType(PGresult* res, int c) const {
        if (zbitOid_ == 0 || PQftype(res, c) != kInt2) return false;
        const Oid table = PQftable(res, c);
        const int col = PQftablecol(res, c);
        return table != InvalidOid && col > 0 && !columnTypes_.count({table, col});
    }

    bool anyUnknownColumnType(PGresult* res) const {
        for (int c = 0; c < PQnfields(res); ++c)
            if (unknownColumnType(res, c)) return true;
        return false;
    }

    std::vector<Variant> rowOf(PGresult* res, int r, const std::vector<Oid>& oids, const std::vector<bool>& bits) const {
        const int ncols = PQnfields(res);
        std::vector<Variant> row;
        row.reserve(static_cast<size_t>(ncols));
        for (int c = 0; c < ncols; ++c) {
            if (PQgetisnull(res, r, c)) {
                row.push_back(Variant::Null());
                continue;
            }
            const char* s = PQgetvalue(res, r, c);
            const size_t len = static_cast<size_t>(PQgetlength(res, r, c));
            row.push_back(PQfformat(res, c) == 1 ? binaryValue(oids[c], bits[c], s, len) : value(oids[c], bits[c], s, len));
        }
        return row;
    }

    bool isBitColumn(PGresult* res, int c) const {
        if (zbitOid_ == 0) return false;
        auto it = columnTypes_.find({PQftable(res, c), PQftablecol(res, c)});
        return it != columnTypes_.end() && it->second == zbitOid_;
    }

    // The columns of a result with their types, the smallint columns of the bit domain read as booleans.
    void describe(PGresult* res, std::vector<ColumnInfo>& columns, std::vector<Oid>& oids,
                  std::vector<bool>& bits) const {
        const int ncols = PQnfields(res);
        columns.resize(static_cast<size_t>(ncols));
        oids.resize(static_cast<size_t>(ncols));
        bits.assign(static_cast<size_t>(ncols), false);
        for (int c = 0; c < ncols; ++c) {
            oids[c] = PQftype(res, c);
            columns[c].name = PQfname(res, c);
            columns[c].vt = typeOf(oids[c]);
            if (oids[c] == kInt2 && isBitColumn(res, c)) {
                bits[c] = true;
                columns[c].vt = VT_BOOL;
            }
        }
    }

    ResultSet convert(PGresult* res) {
        ResultSet rs;
        rs.affected = affected(res);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) return rs;
        const int nrows = PQntuples(res);
        lookUpColumnTypes(res);
        std::vector<Oid> oids;
        std::vector<bool> bits;
        describe(res, rs.columns, oids, bits);
        rs.rows.reserve(static_cast<size_t>(nrows));
        for (int r = 0; r < nrows; ++r) rs.rows.push_back(rowOf(res, r, oids, bits));
        return rs;
    }

    // Whether a column of this type reads back in the binary form: the types
    // of the schema but the zoned timestamp, whose text is in the session's zone.
    bool binaryReadable(Oid oid) const {
        if (oid == citextOid_ && oid != 0) return true;
        switch (oid) {
            case kBool: case kBytea: case kName: case kInt8: case kInt2: case kInt4: case kText: case kOid:
            case kFloat4: case kFloat8: case kBpchar: case kVarchar: case kDate: case kTimestamp: case kNumeric:
                return true;
            default:
                return false;
        }
    }

    static Variant binaryValue(Oid oid, bool bit, const char* s, size_t len) {
        auto wrongLength = [] { return ComError(hr::E_FAIL_, kSource, "A binary value of the server has a wrong length."); };
        switch (oid) {
            case kInt2:
                if (len != 2) throw wrongLength();
                return bit ? Variant::Bool(bigEndian(s, 2) != 0) : Variant::I2(static_cast<int16_t>(bigEndian(s, 2)));
            case kInt4:
            case kInt8:
            case kOid: {
                if (len != (oid == kInt8 ? 8u : 4u)) throw wrongLength();
                const int64_t v = oid == kOid ? static_cast<int64_t>(static_cast<uint32_t>(bigEndian(s, 4))) : bigEndian(s, len);
                if (v < INT32_MIN || v > INT32_MAX) throw overflowError();
                return Variant::I4(static_cast<int32_t>(v));
            }
            case kFloat4: {
                if (len != 4) throw wrongLength();
                const uint32_t bits = static_cast<uint32_t>(bigEndian(s, 4));
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return Variant::R8(f);
            }
            case kFloat8: {
                if (len != 8) throw wrongLength();
                const uint64_t bits = static_cast<uint64_t>(bigEndian(s, 8));
                double f;
                std::memcpy(&f, &bits, sizeof f);
                return Variant::R8(f);
            }
            case kNumeric:
                if (auto text = binaryNumeric(s, len)) return Variant::Dec(Decimal{*text});
                throw wrongLength();
            case kDate:
            case kTimestamp: {
                if (len != (oid == kDate ? 4u : 8u)) throw wrongLength();
                const int64_t v = bigEndian(s, len);
                // infinity and -infinity have no date: their text, as the text form gives.
                if (oid == kDate ? (v == INT32_MAX || v == INT32_MIN) : (v == INT64_MAX || v == INT64_MIN))
                    return Variant::Str(v > 0 ? "infinity" : "-infinity");
                const int64_t perDay = int64_t(86400) * 1000000;
                const int64_t days = oid == kDate ? v : (v >= 0 ? v / perDay : -((-v + perDay - 1) / perDay));
                const int64_t micros = oid == kDate ? 0 : v - days * perDay;
                win::DateTime t;
                win::CivilFromDays(days + 10957, t.year, t.month, t.day);  // 1970-01-01 is 10957 days before 2000
                t.hour = static_cast<int>(micros / 3600000000);
                t.minute = static_cast<int>(micros / 60000000 % 60);
                t.second = static_cast<int>(micros / 1000000 % 60);
                t.millisecond = static_cast<int>(micros / 1000 % 1000);
                if (t.IsValid()) return Variant::Date(t);
                return Variant::Str(t.ToCanonical());
            }
            case kBool:
                if (len != 1) throw wrongLength();
                return Variant::Bool(s[0] != 0);
            case kBytea: {
                Bytes out = detail::NewBytes(len);
                if (len) std::memcpy(out.data(), s, len);
                return Variant::Blob(std::move(out));
            }
            default:  // the text types send their text as it is
                return Variant::Str(std::string(s, len));
        }
    }

    static Variant value(Oid oid, bool bit, const char* s, size_t len) {
        switch (oid) {
            case kInt2: {
                int16_t v = 0;
                if (!parseNumber(s, len, v)) break;
                return bit ? Variant::Bool(v != 0) : Variant::I2(v);
            }
            case kInt4:
            case kInt8:
            case kOid: {
                int64_t v = 0;
                if (!parseNumber(s, len, v)) break;
                if (v < INT32_MIN || v > INT32_MAX) throw overflowError();
                return Variant::I4(static_cast<int32_t>(v));
            }
            case kFloat4:
            case kFloat8: {
                double v = 0;
                if (!parseNumber(s, len, v)) break;
                return Variant::R8(v);
            }
            case kNumeric:
                return Variant::Dec(Decimal{std::string(s, len)});
            case kTimestamp:
            case kTimestampTz:
            case kDate:
                if (auto t = parseTimestamp(std::string_view(s, len))) return Variant::Date(*t);
                break;
            case kBool:
                return Variant::Bool(len > 0 && s[0] == 't');
            case kBytea:
                return Variant::Blob(decodeBytea(s, len));
            default:
                break;
        }
        return Variant::Str(std::string(s, len));
    }

    PGconn* conn_ = nullptr;
    std::string catalog_;
    Oid citextOid_ = 0;
    Oid zbitOid_ = 0;
    int defaultTimeoutMs_;
    int timeoutMs_;
    bool inTx_ = false;
    bool timeoutSetInTx_ = false;
    mutable bool expired_ = false;  // the last wait passed its deadline
    std::map<std::pair<Oid, int>, Oid> columnTypes_;
    bool preloaded_ = false;  // columnTypes_ holds every smallint column known to the session
};

}  // namespace

void SetPgLockTimeoutMs(int ms) { g_lockTimeoutMs = ms; }

std::unique_ptr<Driver> OpenPostgres(const ConnectParams& p) { return std::make_unique<PgDriver>(p); }

}  // namespace adodb
