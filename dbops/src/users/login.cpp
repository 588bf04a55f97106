#include "dbops/users/login.h"

#include <sodium.h>

#include "dbops/settings/registry.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace dbops {

namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string HashPassword(const std::string& password) {
    if (!sodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool IsPasswordHash(const std::string& stored) {
    return stored.rfind("$argon2id$", 0) == 0 || stored.rfind("$argon2i$", 0) == 0;
}

bool PasswordMatches(const std::string& stored, const std::string& typed) {
    if (IsPasswordHash(stored)) {
        if (!sodiumReady()) return false;
        return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
    }
    // An older database kept the password as it was typed.
    return stored.size() == typed.size() &&
           (stored.empty() || sodium_memcmp(stored.data(), typed.data(), stored.size()) == 0);
}

int checkUserLoginPwd(Conn& c, const std::string& loginName, const std::string& password) {
    if (!c.ok()) return -1;
    auto rows = stmt::Rows(c, "SELECT UserId, Pswd FROM users WHERE LoginName = ?", {loginName}, 2);
    if (!rows) return -1;
    for (const auto& r : *rows) {
        // The stored value is taken whole: a password may end in blanks.
        const std::string stored = r[1].vt() == adodb::VT_BSTR ? r[1].AsStr() : std::string();
        if (!PasswordMatches(stored, password)) continue;
        const int id = stmt::IntOf(r[0]);
        if (!IsPasswordHash(stored)) {
            // The plain text goes at its first successful login; only the row
            // still holding that text is replaced.
            const std::string hash = HashPassword(password);
            if (!hash.empty())
                ExecuteSQL(c, "UPDATE users SET Pswd = ? WHERE UserId = ? AND Pswd = ?", nullptr,
                           {hash, id, stored});
        }
        return id;
    }
    return -1;
}

int WriteUID(int userId) { return WriteRegString("UID", std::to_string(userId)) == kRegOk ? 1 : 0; }

int ReadUID(Conn& conn) {
    const int id = ReadRegId(kUidKey);
    if (id < 0) return -1;
    // A stale or forged id is nobody: the id must name a user.
    if (!conn.ok()) return -1;
    if (isExistUser(conn, id) != 1) return -1;
    return id;
}

}  // namespace dbops
