#pragma once
// Small pieces shared by the object model's sources.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "adodb/error.h"
#include "adodb/variant.h"

namespace adodb::detail {

inline constexpr const char* kProviderSource = "Microsoft OLE DB Provider for SQL Server";
inline constexpr const char* kConnectionSource = "ADODB.Connection";
inline constexpr const char* kRecordsetSource = "ADODB.Recordset";
inline constexpr const char* kStreamSource = "ADODB.Stream";

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

inline bool equalsCi(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// A zero-filled byte array of n bytes. A large one is backed by huge pages
// where the system allows it: first-touch page faults otherwise cost far more
// than the copy into the array.
inline Bytes NewBytes(size_t n) {
    constexpr size_t kHuge = size_t(2) << 20;
    Bytes b;
    b.reserve(n);
    if (n >= 4 * kHuge) {
        auto first = (reinterpret_cast<uintptr_t>(b.data()) + kHuge - 1) & ~(kHuge - 1);
        auto last = (reinterpret_cast<uintptr_t>(b.data()) + n) & ~(kHuge - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    b.resize(n);
    return b;
}

inline Bytes CopyBytes(const uint8_t* p, size_t n) {
    Bytes b = NewBytes(n);
    if (n) std::memcpy(b.data(), p, n);
    return b;
}

// Writes path as Stream::SaveToFile does (options as there): fill writes the
// content into the descriptor of a hidden file beside the target, which is
// flushed and renamed over it, so a reader never sees a half-written file and
// a failure leaves the old one. In a batch that names at Sync the hidden file
// waits for the batch's Sync (see SyncBatch). fill returns false to give up without a
// file (the call then gives false) or throws; an I/O error throws FileIO.
bool SaveFileAtomically(const std::string& path, long options, const std::function<bool(int fd)>& fill);

// Gives tmp, which ends in "XXXXXX", random letters and digits there until
// make (an open or link that refuses an existing name) succeeds or fails for
// another reason than EEXIST; make's result (-1 on failure, errno set).
int TryHiddenNames(std::string& tmp, const std::function<int(const std::string&)>& make);

// Writes all n bytes; false on an error other than EINTR.
bool WriteAll(int fd, const uint8_t* p, size_t n);

[[noreturn]] inline void throwNoCurrentRecord() {
    throw ComError(hr::NoCurrentRecord, kRecordsetSource,
                   "Either BOF or EOF is True, or the current record has been deleted. Requested "
                   "operation requires a current record.");
}

[[noreturn]] inline void throwObjectClosed(const char* source) {
    throw ComError(hr::ObjectClosed, source, "Operation is not allowed when the object is closed.");
}

[[noreturn]] inline void throwObjectOpen(const char* source) {
    throw ComError(hr::ObjectOpen, source, "Operation is not allowed when the object is open.");
}

}  // namespace adodb::detail
