#pragma once
// The error that ADO raises: an HRESULT with its source and description.
// A description never contains a password.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace adodb {

using HRESULT = int32_t;

// The codes that callers and tests tell apart.
namespace hr {
constexpr HRESULT E_FAIL_ = static_cast<HRESULT>(0x80004005);  // connect failure, generic
constexpr HRESULT LoginFailed = static_cast<HRESULT>(0x80040E4D);
constexpr HRESULT SqlError = static_cast<HRESULT>(0x80040E14);
constexpr HRESULT IntegrityViolation = static_cast<HRESULT>(0x80040E2F);
constexpr HRESULT Overflow = static_cast<HRESULT>(0x80040E57);  // value out of range
constexpr HRESULT Timeout = static_cast<HRESULT>(0x80040E31);
constexpr HRESULT NoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);  // BOF or EOF is true
constexpr HRESULT ItemNotFound = static_cast<HRESULT>(0x800A0CC1);
constexpr HRESULT ObjectClosed = static_cast<HRESULT>(0x800A0E78);
constexpr HRESULT ObjectOpen = static_cast<HRESULT>(0x800A0E79);
constexpr HRESULT NotSupported = static_cast<HRESULT>(0x800A0CB3);  // operation not allowed
constexpr HRESULT InvalidArgument = static_cast<HRESULT>(0x800A0BB9);
constexpr HRESULT NestedTransaction = static_cast<HRESULT>(0x8004D013);  // XACT_E_XTIONEXISTS
constexpr HRESULT NoTransaction = static_cast<HRESULT>(0x8004D00E);      // XACT_E_NOTRANSACTION
constexpr HRESULT CommitFailed = static_cast<HRESULT>(0x8004D019);       // XACT_E_ABORTED
constexpr HRESULT FileIO = static_cast<HRESULT>(0x800A0BBA);             // file could not be opened
}  // namespace hr

enum class ErrorKind {
    ConnectFailure,   // server unreachable, catalog missing, no server configured
    LoginFailure,
    SqlError,         // any failure of a statement
    NoCurrentRecord,
    ItemNotFound,
    ObjectClosed,     // call on a closed object
    ObjectOpen,       // open on an open object
    Transaction,      // nested begin, commit without begin, commit refused
    FileError,
    Other,
};

// What a failure says about the catalog beyond its code: a lock held by
// another session was waited out (Busy), the server cannot be reached or
// dropped the session (Lost), or the session may not write because the
// catalog was read-only when it was opened or is now (ReadOnly).
enum class FailureCause { None, Busy, Lost, ReadOnly };

class ComError : public std::runtime_error {
public:
    ComError(HRESULT code, std::string source, std::string description,
             FailureCause cause = FailureCause::None);
    HRESULT Error() const { return code_; }
    const std::string& Source() const { return source_; }
    const std::string& Description() const { return description_; }
    ErrorKind Kind() const;
    FailureCause Cause() const { return cause_; }
    // The system's message text for the code, "" when it has none.
    std::string ErrorMessage() const;

private:
    HRESULT code_;
    std::string source_;
    std::string description_;
    FailureCause cause_;
};

}  // namespace adodb
