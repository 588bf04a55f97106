/*
 * Reads settings of the workstation: the user id through a database connection, and numbers kept
 * as text in the local machine's registry. The registry readers share readDefault, so they treat
 * missing entries alike.
 */
#include "workstation.h"

#include <cstdio>

#include "dbops/settings/registry.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "dbops/users/login.h"
#include "win/registry.h"

namespace sigil {

namespace reg = win::reg;

namespace {

// A value missing under an existing key reads as 0, as does a missing key.
int readDefault(const char* key, const char* name = "") {
    if (!reg::KeyExists(reg::Hive::LocalMachine, key)) return 0;
    auto text = reg::QueryString(reg::Hive::LocalMachine, key, name);
    // Only the first 255 bytes of the text are parsed.
    return text ? dbops::AtoiLike(text->substr(0, 255)) : 0;
}

}  // namespace

int ReadUID() {
    auto conn = dbops::Conn::PerCall();
    const int id = dbops::ReadUID(conn);
    // Any result that is not positive becomes 0, so callers need to test for one value only.
    return id > 0 ? id : 0;
}

int ReadSpecialty() { return readDefault(dbops::kSpecialtyKey); }
int ReadSaveAsFlag() { return readDefault(kSaveAsKey); }
// Unlike the two readers above, this one asks for a named value under its key.
int ReadFstampOnLayer() { return readDefault(kConfigKey, "a_FstampOnlayer"); }

int GetZTempPath(unsigned size, std::string& path) { return dbops::GetZTempPath(size, path); }

}  // namespace sigil
