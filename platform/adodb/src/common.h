#pragma once
// Small pieces shared by the object model's sources.
#include <string>
#include <string_view>

#include "adodb/error.h"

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

[[noreturn]] inline void throwObjectClosed(const char* source) {
    throw ComError(hr::ObjectClosed, source, "Operation is not allowed when the object is closed.");
}

[[noreturn]] inline void throwObjectOpen(const char* source) {
    throw ComError(hr::ObjectOpen, source, "Operation is not allowed when the object is open.");
}

}  // namespace adodb::detail
