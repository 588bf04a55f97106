/*
 * Reads the workstation's login values and binds the finder library's entry points. ReadUID and
 * ReadSpecialty build on ReadRegInt, which builds on ReadRegString, and turn anything unusable
 * into -1. LoadKeywordFinder fills g_finder, which Finder() hands out read-only.
 */
#include "shell/login_values.h"

#include <dlfcn.h>

#include "dbops/settings/registry.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "dbops/users/users.h"
#include "shell/module.h"

namespace folio {

namespace {

constexpr const char* kZunroKey = "SOFTWARE\\Tolvar\\Zunro\\";

KeywordFinder g_finder;

}  // namespace

long ReadRegString(const std::string& name, std::string& text) {
    std::string value;
    const long rc = dbops::ReadRegString(kZunroKey + name, value);
    if (rc == dbops::kRegOk) text = value;
    return rc;
}

int ReadRegInt(const std::string& name) {
    std::string text;
    if (ReadRegString(name, text) != dbops::kRegOk) return -1;
    // The value was read as a number of at most 19 characters.
    return dbops::AtoiLike(text.substr(0, 19));
}

// The catalog is asked only for a positive id; -1 and 0 are settled from the registry. A catalog
// that cannot be reached also gives -1, so the caller cannot tell it from an unknown user.
int ReadUID() {
    const int id = ReadRegInt("UID");
    if (id < 0) return -1;
    if (id == 0) return 0;
    // A stale or forged id is nobody.
    auto conn = dbops::Conn::PerCall();
    return conn.ok() && dbops::isExistUser(conn, id) == 1 ? id : -1;
}

int ReadSpecialty() {
    const int id = ReadRegInt("specialty");
    return id < 0 ? -1 : id;
}

const KeywordFinder& Finder() { return g_finder; }

bool LoadKeywordFinder() {
    const std::string folder = ModuleFolder();
    if (folder.empty()) return false;
    // The handle is never closed, because g_finder keeps pointers into the library's code.
    void* library = ::dlopen((folder + kFinderFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    // A missing export leaves a null pointer and the function still returns true, so test each
    // pointer before calling it.
    g_finder.setKeyText = reinterpret_cast<setKeyText_t>(::dlsym(library, "setKeyText"));
    g_finder.setFileName = reinterpret_cast<setFileName_t>(::dlsym(library, "setFileName"));
    g_finder.dosearch = reinterpret_cast<dosearch_t>(::dlsym(library, "dosearch"));
    g_finder.getTextItem = reinterpret_cast<getTextItem_t>(::dlsym(library, "getTextItem"));
    return true;
}

}  // namespace folio
