/*
 * Answers small lookup questions with one parameterised query or one dbops call each. Single-value
 * lookups go through ReadFirstValue and turn its three-way result into their own return code; list
 * lookups walk the rows themselves. Text that fills the entry structs is cut to a byte length in
 * GBK, not to a number of characters. Return codes differ between functions, so check the one at
 * hand before testing for success.
 */
#include "queries.h"

#include <algorithm>

#include "dbops/projects/cad_lists.h"
#include "dbops/rights/drawing_rights.h"
#include "dbops/rights/user_rights.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "win/gbk.h"
#include "workstation.h"

namespace sigil {

namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;
using dbops::stmt::Text;

auto conn() { return dbops::Conn::PerCall(); }

}  // namespace

// out is written only when the answer is 1, and the value may still be a database null. Callers
// for which null matters test IsNull before converting it.
int ReadFirstValue(const std::string& sql, const adodb::Params& params, adodb::Variant& out) {
    auto c = conn();
    auto rows = Rows(c, sql, params, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    out = (*rows)[0][0];
    return 1;
}

// A user whose stored name is null counts as found here: the answer is 1 with an empty name.
// FetchUserFirstName answers -1 for the same row, leaves name untouched and does not shorten the
// text.
int ReadUserFirstName(int userId, std::string& name) {
    name.clear();
    adodb::Variant v;
    if (ReadFirstValue("SELECT firstname FROM users WHERE userid = ?", {userId}, v) != 1) return -1;
    if (!v.IsNull()) name = win::gbkTruncate(Text(v), 55);
    return 1;
}

int FetchUserFirstName(int userId, std::string& name) {
    adodb::Variant v;
    if (ReadFirstValue("SELECT firstname FROM users WHERE userid = ?", {userId}, v) != 1 || v.IsNull()) return -1;
    name = Text(v);
    return 1;
}

int GetUserIdByFirstName(const std::string& firstName) {
    adodb::Variant v;
    // First names may repeat; the ordering makes the lowest userid win, so the answer stays the
    // same from call to call.
    if (ReadFirstValue("SELECT userid FROM users WHERE firstname = ? ORDER BY userid", {firstName}, v) != 1)
        return -1;
    return IntOf(v);
}

int ReadAllUsers(std::vector<UserEntry>& users) {
    users.clear();
    auto c = conn();
    auto rows = Rows(c, "SELECT userid, firstname, specialty, loginname FROM users ORDER BY userid", {}, 4);
    if (!rows) return -1;
    for (const auto& r : *rows)
        users.push_back({IntOf(r[0]), win::gbkTruncate(Text(r[1]), 55), IntOf(r[2]), win::gbkTruncate(Text(r[3]), 51)});
    return 0;
}

int UserHasRight(int userId, int rightId) {
    auto c = conn();
    return dbops::UserHasRight(c, userId, rightId);
}

int ReadProjectStatus(int projectId) {
    adodb::Variant v;
    // A null status is reported like a missing project, so -1 covers both as well as a failed
    // query.
    if (ReadFirstValue("SELECT pstatus FROM projects WHERE id = ?", {projectId}, v) != 1 || v.IsNull()) return -1;
    return IntOf(v);
}

int IsUserInProject(int projectId, int userId) {
    // The membership every host's check-in asks, one statement for all.
    auto c = conn();
    // The connection is tested first so that a lost database gives -1 and is not mistaken for a
    // count of assignments.
    return c.ok() ? dbops::CountUserAssignments(c, projectId, userId) : -1;
}

int GetStageUsers(int projectId, int stageId, std::vector<UserEntry>& users) {
    // The specialty comes from the workstation, not from the caller, so the same project and stage
    // can give different users on differently configured stations.
    const int specialty = ReadSpecialty();
    auto c = conn();
    auto rows = Rows(c, "SELECT userid FROM assign WHERE pid = ? AND wid = ? AND specialty = ?",
                     {projectId, stageId, specialty}, 1);
    // An empty result and a failed query both answer 1; 0 means at least one user was added. The
    // list is not cleared first, so entries already in it stay.
    if (!rows || rows->empty()) return 1;
    for (const auto& r : *rows) {
        UserEntry e;
        // Only the id is filled in; the names and specialty keep their defaults and must be looked
        // up separately.
        e.id = IntOf(r[0]);
        users.push_back(e);
    }
    return 0;
}

int GetStageUserNames(int templateId, const std::string& stageName, int /*userId*/, int specialty,
                      std::string& names, unsigned size) {
    if (stageName.empty() || size == 0) return -1;
    auto c = conn();
    auto rows = Rows(c,
                     "SELECT firstname FROM users WHERE userid IN (SELECT userid FROM assign WHERE "
                     "pid IN (SELECT pid FROM stemplates WHERE sid = ?) AND "
                     "wid IN (SELECT id FROM wstage WHERE name = ?) AND specialty = ?) ORDER BY userid",
                     {templateId, stageName, specialty}, 1);
    if (!rows || rows->empty()) return -1;
    for (const auto& r : *rows) {
        // Each name carries a trailing space as its separator, and that space counts too. With
        // size 10 and 4 bytes already in names, a 5-byte piece just fits (4 + 5 + 1 = 10), while a
        // 6-byte piece ends the loop. Names are added whole or not at all.
        const std::string piece = Text(r[0]) + " ";
        // The caller's buffer keeps room for its terminating zero.
        if (win::gbkLength(names) + win::gbkLength(piece) + 1 > size) break;
        names += piece;
    }
    return 0;
}

int ReadWorkStages(std::vector<StageEntry>& stages) {
    stages.clear();
    auto c = conn();
    // The query names no columns, so the code relies on the table's order: the first column is
    // taken as the id, the second as the name.
    auto rows = Rows(c, "SELECT * FROM wstage ORDER BY id", {}, 2);
    if (!rows) return -1;
    for (const auto& r : *rows) stages.push_back({IntOf(r[0]), win::gbkTruncate(Text(r[1]), 59)});
    return 0;
}

int GetStageIdByAttrId(int attrId) {
    adodb::Variant v;
    if (ReadFirstValue("SELECT id FROM wstage WHERE attrid = ? ORDER BY id", {attrId}, v) != 1) return -1;
    return IntOf(v);
}

void GetStageName(int stageId, std::string& name) {
    adodb::Variant v;
    // On a failed query, a missing stage or a null name the caller's text stays as it was, so a
    // default can be set before the call.
    if (ReadFirstValue("SELECT name FROM wstage WHERE id = ?", {stageId}, v) == 1 && !v.IsNull())
        name = win::gbkTruncate(Text(v), 59);
}

bool GetDrawingRightUsers(int projectId, std::vector<int>& userIds, std::vector<int>& flags, int leaveOut) {
    userIds.clear();
    flags.clear();
    auto c = conn();
    // dbops fills unsigned vectors, so the results are gathered in locals and then converted
    // element by element into the caller's int lists.
    std::vector<unsigned> users, userFlags;
    const bool read = dbops::DrawingRightUsers(c, projectId, leaveOut, users, userFlags);
    userIds.assign(users.begin(), users.end());
    flags.assign(userFlags.begin(), userFlags.end());
    return read;
}

bool ReadSetupdeskValue(const std::string& key, std::string& value) {
    auto c = conn();
    return dbops::ReadSetupdeskValue(c, key, value);
}

int ReadSetupdeskIntValue(const std::string& key) {
    auto c = conn();
    return dbops::ReadSetupdeskIntValue(c, key);
}

int IsProjChildNumberOn() {
    auto c = conn();
    return dbops::hasPrjChildNumber(c);
}

int IsShowPaperSypeOn() {
    auto c = conn();
    return dbops::IsDisPlayPaperSty(c);
}

void GetServerTimeStr(std::string& text) {
    auto c = conn();
    std::string t;
    // text changes only when the clock was read, and then holds at most the first 20 characters.
    if (dbops::GetServerTimeStr(c, t) == 1) text = t.substr(0, 20);
}

}  // namespace sigil
