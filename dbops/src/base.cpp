/*
 * Runs parameterised statements and transactions, and builds on them user accounts, logins,
 * settings, project rights and name lookups, beside registry values, time texts and text
 * splitting. stmt::Rows and stmt::Run report a failure as nullopt or false, which the callers turn
 * into their own false, 0, -1 or empty text. Writers of several rows (AddUsers, updateProjRights)
 * begin a stmt::Transaction first, return early when a statement fails and leave the undoing to
 * its destructor. A login reads the stored password, compares it through PasswordMatches and,
 * where it was plain text, writes back what HashPassword gives.
 */
#include "dbops/base.h"

#include <sodium.h>

#include <cstdio>

#include "adodb/error.h"
#include "adodb/sql.h"
#include "dataaccess/variant_text.h"
#include "dbops/generic.h"
#include "dbops/stored_files.h"
#include "win/gbk.h"
#include "win/registry.h"

namespace dbops {

using adodb::ComError;
using adodb::Variant;

// --- statement plumbing ----------------------------------------------------

namespace stmt {

// Joins a transaction already open on the connection, else begins one; own_ records which, and
// only an owner commits or rolls back on the server. A closed connection or an error leaves begun_
// false, so callers must test begun() before they write.
Transaction::Transaction(Conn& c) : conn_(c) {
    if (!c.ok()) return;
    try {
        own_ = !c.connection()->InTransaction();
        if (own_) c.connection()->BeginTrans();
        begun_ = true;
    } catch (const ComError&) {
        begun_ = false;
    }
}

// Makes an early return in a writer undo its work; after a successful commit begun_ is false and
// this does nothing.
Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
    if (!begun_) return false;
    // In a joined transaction the rows are not final yet: true here only means this part is done,
    // and the outer owner's commit or rollback decides.
    if (!own_) {
        begun_ = false;
        return true;
    }
    try {
        conn_.connection()->CommitTrans();
        begun_ = false;
        return true;
    } catch (const ComError&) {
        // begun_ is still true here, which rollback needs in order to act.
        rollback();
        return false;
    }
}

void Transaction::rollback() {
    if (!begun_) return;
    // Cleared before the server is asked, so a second call, such as the destructor's after a
    // failed commit, does nothing.
    begun_ = false;
    // A joined transaction stays open with what was already written in it; the caller that began
    // it has to roll back when it is told of the failure.
    if (!own_) return;
    try {
        conn_.connection()->RollbackTrans();
    } catch (const ComError&) {
        // Nothing more can be done; the server drops the transaction with the session.
    }
}

bool Run(Conn& c, const std::string& sql, const adodb::Params& params, std::string* errorText) {
    if (!c.ok()) return false;
    return c.db().Execute(sql, errorText, params);
}

// Reads the whole result into memory, so callers may run further statements while they go through
// the rows. nullopt means the query failed, an empty vector that it matched nothing; callers rely
// on that difference. Only the first `columns` fields of a row are kept.
std::optional<std::vector<Row>> Rows(Conn& c, const std::string& sql,
                                     const adodb::Params& params, int columns) {
    if (!c.ok()) return std::nullopt;
    try {
        auto rs = adodb::Recordset::Create();
        rs->SetCursorLocation(adodb::adUseClient);
        rs->Open(sql, c.connection(), adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                 adodb::adCmdText, params);
        // A result narrower than asked for counts as a failure, so callers can index r[0] to
        // r[columns - 1] without a check.
        if (rs->FieldCount() < columns) return std::nullopt;
        std::vector<Row> rows;
        while (!rs->adoEOF()) {
            Row r;
            r.reserve(columns);
            for (int i = 0; i < columns; ++i) r.push_back(rs->Fields(long{i}).Value());
            rows.push_back(std::move(r));
            rs->MoveNext();
        }
        rs->Close();
        return rows;
    } catch (const ComError&) {
        return std::nullopt;
    }
}

std::string Text(const Variant& v) { return TrimRight(dataaccess::VariantToText(v)); }

// NULL and empty values read as 0, so a caller cannot tell them from a stored 0. Types other than
// the small integers go through their text, of which the leading number counts: "12 " gives 12 and
// "abc" gives 0.
int IntOf(const Variant& v) {
    switch (v.vt()) {
    case adodb::VT_EMPTY:
    case adodb::VT_NULL: return 0;
    case adodb::VT_I2:
    case adodb::VT_I4:
    case adodb::VT_UI1: return v.AsI4();
    default: return AtoiLike(Text(v));
    }
}

}  // namespace stmt

namespace {

// Ends in a separator because WriteRegString appends the name directly.
const char* const kRegBase = "SOFTWARE\\Tolvar\\Zunro\\";

bool sodiumReady() {
    // Initialised once per process and the outcome kept, a failure included. sodium_init gives 0
    // the first time and 1 when the library was already set up, so both count as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The first column of every row; nullopt on a failed query.
std::optional<std::vector<stmt::Row>> firstColumn(Conn& c, const std::string& sql,
                                                  const adodb::Params& params) {
    return stmt::Rows(c, sql, params, 1);
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Works with a half-open range: for " a b" and a tab, b ends at 1 and e at 4, which gives "a b"
// with the inner blank kept. In a text of blanks only b meets e and the result is empty.
std::string trimBoth(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

// --- users, settings, login ----------------------------------------------

std::string HashPassword(const std::string& password) {
    if (!sodiumReady()) return {};
    // The size includes the terminating zero, so the buffer can be returned as a C string.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool IsPasswordHash(const std::string& stored) {
    // rfind with start position 0 can only match at the beginning, which makes it a prefix test.
    return stored.rfind("$argon2id$", 0) == 0 || stored.rfind("$argon2i$", 0) == 0;
}

// The form of the stored value picks the comparison. For plain text the lengths are compared
// first, since sodium_memcmp reads stored.size() bytes from both texts.
bool PasswordMatches(const std::string& stored, const std::string& typed) {
    if (IsPasswordHash(stored)) {
        if (!sodiumReady()) return false;
        return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
    }
    // An older database kept the password as it was typed.
    return stored.size() == typed.size() &&
           (stored.empty() || sodium_memcmp(stored.data(), typed.data(), stored.size()) == 0);
}

bool AddUsers(Conn& c, const UserRecord& u, const std::vector<unsigned>& specialities) {
    if (!c.ok()) return false;
    // Hashed before the transaction begins, because the hash is slow by design and would otherwise
    // keep the transaction open meanwhile. An empty hash means failure and must not be stored.
    const std::string hash = HashPassword(u.password);
    if (hash.empty()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    if (!stmt::Run(c,
                   "INSERT INTO users (UserId, FirstName, LastName, Pswd, LoginName, email, "
                   "Phone1, Phone2, Address, department, specialty, Priority) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
                   {u.userId, u.firstName, u.lastName, hash, u.loginName, u.email, u.phone1,
                    u.phone2, u.address, u.department, u.priority}))
        return false;
    for (unsigned spec : specialities) {
        if (!stmt::Run(c, "INSERT INTO User_Specialities (USERID, SPECIALTY) VALUES (?, ?)",
                       {u.userId, static_cast<int>(spec)}))
            return false;
    }
    if (u.priority == 1 &&
        !stmt::Run(c, "INSERT INTO role_user (userid, roleid) VALUES (?, 1)", {u.userId}))
        return false;
    return t.commit();
}

// Reads the setting first to choose between three cases: the same value writes nothing, another
// value updates the row, and a name without a value is inserted.
bool WriteSetupdesk(Conn& c, const std::string& name, const std::string& value) {
    if (!c.ok()) return false;
    std::vector<std::string> current;
    if (GetAFieldValue(c, "SELECT zusys_value FROM Setupdesk WHERE zusys_name = ?", current,
                       {name}) &&
        !current.empty()) {
        if (current[0] == value) return true;
        return ExecuteSQL(c, "UPDATE Setupdesk SET zusys_value = ? WHERE zusys_name = ?", nullptr,
                          {value, name});
    }
    return ExecuteSQL(c, "INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES (?, ?)", nullptr,
                      {name, value});
}

bool WriteSetupdeskLong(Conn& c, const std::string& name, long value) {
    return WriteSetupdesk(c, name, std::to_string(value));
}

// Several users may share a login name; the rows are tried in the order the server returns them
// and the first match wins. -1 stands alike for an unknown name, a wrong password and a failed
// query.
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
            // The result of the update is ignored on purpose of the login: the user gets in even
            // if the hash cannot be made or stored, and the next login tries again.
            if (!hash.empty())
                ExecuteSQL(c, "UPDATE users SET Pswd = ? WHERE UserId = ? AND Pswd = ?", nullptr,
                           {hash, id, stored});
        }
        return id;
    }
    return -1;
}

// --- registry --------------------------------------------------------------

long WriteRegString(const std::string& name, const std::string& text) {
    // The text is stored as the unnamed value of a key of its own, not as a named value under the
    // base. The key has to exist before its value can be set. ReadRegString, by contrast, takes
    // the full key path.
    const std::string key = std::string(kRegBase) + name;
    if (!win::reg::CreateKey(win::reg::Hive::LocalMachine, key)) return kRegAccessDenied;
    if (!win::reg::SetString(win::reg::Hive::LocalMachine, key, "", text)) return kRegAccessDenied;
    return kRegOk;
}

long ReadRegString(const std::string& keyPath, std::string& text) {
    // Cleared first, so an old text never survives a failed read. A key that exists without a
    // value still gives kRegOk, with the text empty.
    text.clear();
    if (!win::reg::KeyExists(win::reg::Hive::LocalMachine, keyPath)) return kRegNotFound;
    auto v = win::reg::QueryString(win::reg::Hive::LocalMachine, keyPath, "");
    // The value was read into a buffer of 256 bytes.
    if (v) text = win::gbkTruncate(*v, 255);
    return kRegOk;
}

int WriteUID(int userId) { return WriteRegString("UID", std::to_string(userId)) == kRegOk ? 1 : 0; }

// --- files, projects, statistics -----------------------------------------

bool IsExistedFile(const std::string& path) {
    // The export and the stored-file helpers answer by one search.
    return LocalFileExists(path);
}

// Replaces the whole list of users holding this function on the project: the old rows go first,
// then one is inserted per id. An empty list therefore withdraws the function from everyone on the
// project.
bool updateProjRights(Conn& c, int projectId, const std::vector<int>& userIds, int functionId) {
    if (!c.ok()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    if (!stmt::Run(c, "DELETE FROM project_rights WHERE pid = ? AND funid = ?",
                   {projectId, functionId}))
        return false;
    for (int user : userIds) {
        if (!stmt::Run(c, "INSERT INTO project_rights (pid, userid, funid) VALUES (?, ?, ?)",
                       {projectId, user, functionId}))
            return false;
    }
    return t.commit();
}

// Appends the project's own code and then its parents upwards: with 7 under 3 and 3 under 1, codes
// gains 7, 3, 1 and the result is 1. The code is appended before the lookup, so a return of 0
// still leaves the part walked so far in codes.
int getPrjAncestors(Conn& c, int code, std::vector<unsigned>& codes) {
    // Walked as a loop; a code met twice (a damaged tree) ends the walk.
    std::vector<int> seen;
    for (;;) {
        codes.push_back(static_cast<unsigned>(code));
        if (!c.ok()) return 0;
        auto rows = firstColumn(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {code});
        if (!rows) return 0;
        if (rows->empty()) return 1;
        // Recorded before code moves to the parent, so a project that is its own parent is caught
        // too. With 5 under 6 and 6 under 5 the walk gives 5, 6 and stops, returning 1.
        seen.push_back(code);
        code = stmt::IntOf((*rows)[0][0]);
        for (int s : seen)
            if (s == code) return 1;
    }
}

// A failed query gives 0, the same as a file created by someone else.
int IsFileCreator(Conn& c, int userId, int fid) {
    auto rows = firstColumn(c, "SELECT FID FROM DrFiles WHERE FID = ? AND Create_By = ?",
                            {fid, userId});
    return rows && !rows->empty() ? 1 : 0;
}

// A name whose id has no row keeps the caller's text, and that is no failure. When a query fails
// the result is 0, but names read before it stay set.
int GetStatisticsNames(Conn& c, int userId, std::string& firstName, std::string& loginName,
                       int specialityId, std::string& specialityName, int stageId,
                       std::string& stageName, int projectId, std::string& projectName) {
    if (!c.ok()) return 0;
    auto user = stmt::Rows(c, "SELECT firstname, loginname FROM users WHERE UserId = ?",
                           {userId}, 2);
    if (!user) return 0;
    if (!user->empty()) {
        firstName = Trim(stmt::Text((*user)[0][0]));
        loginName = Trim(stmt::Text((*user)[0][1]));
    }
    struct Lookup {
        const char* sql;
        int id;
        std::string* out;
    } lookups[] = {
        {"SELECT name FROM specialities WHERE id = ?", specialityId, &specialityName},
        {"SELECT name FROM wstage WHERE id = ?", stageId, &stageName},
        {"SELECT name FROM projects WHERE id = ?", projectId, &projectName},
    };
    for (const auto& l : lookups) {
        auto rows = firstColumn(c, l.sql, {l.id});
        if (!rows) return 0;
        if (!rows->empty()) *l.out = Trim(stmt::Text((*rows)[0][0]));
    }
    return 1;
}

std::string GetServerDateText(Conn& c) {
    if (!c.ok()) return {};
    std::string sql;
    // Building the date expression can throw, outside the handler that stmt::Rows has for its own
    // errors.
    try {
        sql = "SELECT " + adodb::sql::DateText(c.engine(), "GETDATE()", 23) + " AS Date";
    } catch (const ComError&) {
        return {};
    }
    auto rows = firstColumn(c, sql, {});
    if (!rows || rows->empty()) return {};
    // Ten characters are the length of "yyyy-mm-dd"; anything after the date is cut off.
    return stmt::Text((*rows)[0][0]).substr(0, 10);
}

std::string GetTimeStampText(const win::DateTime& t) {
    char buf[64];
    // Zero padding gives fixed positions, as in "2024-03-05 07:08:09", so texts of four-digit
    // years sort in time order.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buf;
}

std::string GetTimeStampText() { return GetTimeStampText(win::DateTime::Now()); }

// Gives one piece more than there are separators, empty pieces included: "a; b;" split at ';'
// gives "a", "b" and "", and an empty text gives one empty piece. Callers that want no empty
// entries have to skip them.
std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t next = text.find(separator, start);
        pieces.push_back(trimBoth(text.substr(start, next == std::string::npos ? std::string::npos
                                                                               : next - start)));
        if (next == std::string::npos) break;
        start = next + 1;
    }
    return pieces;
}

void TrimLeadingBlanks(std::string& text) {
    size_t b = 0;
    while (b < text.size() && isBlank(text[b])) ++b;
    // In a text of blanks only b reaches the end and nothing is erased, whereas TrimTrailingBlanks
    // empties such a text.
    if (b < text.size()) text.erase(0, b);
}

void TrimTrailingBlanks(std::string& text) {
    while (!text.empty() && isBlank(text.back())) text.pop_back();
}

}  // namespace dbops
