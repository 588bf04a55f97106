// Text and file utilities; no database.
#include "dbops/settings/workstation.h"
#include "dbops/text/file_names.h"
#include "dbops/text/matching.h"
#include "dbops/text/numbers.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;

// The pattern comes first and the text second; swapped arguments would compile just as well, as
// both are strings.
VAULTDB_EXPORT int wildcmp(const std::string& wild, const std::string& text) {
    return Guard(0, [&] { return dbops::wildcmp(wild, text); });
}

VAULTDB_EXPORT void repSpecChar(const char* text, std::string& out) {
    GuardVoid([&] {
        // A null text leaves out as it was.
        if (text) out = dbops::repSpecChar(text);
    });
}

// The return value is a fixed 1 and says nothing about the conversion; the result is in out.
VAULTDB_EXPORT int trimZeroToStr(double value, std::string& out) {
    GuardVoid([&] { out = dbops::trimZeroToStr(value); });
    return 1;
}

VAULTDB_EXPORT void GetShortName(const std::string& path, std::string& name) {
    GuardVoid([&] { dbops::GetShortName(path, name); });
}

VAULTDB_EXPORT int CopyFile2Local(const std::string& source, std::string& target) {
    return Guard(0, [&] { return dbops::CopyFile2Local(source, target); });
}
