/*
 * Decides, lists and stores who may use a drawing. The rows of the security table pair a fid and
 * userid with a flag and an optional end time in ctr_time, while the security column of
 * DrFileHistory tells whether those rows are asked at all. ResolveDrawingRight weighs both
 * together with the user's priority, and ReplaceDrawingRights rewrites both in one transaction so
 * that they agree. NewDrawingRights builds an entry in the shape ReplaceDrawingRights takes:
 * parallel vectors in which equal positions belong to the same user.
 */
#include "dbops/rights/drawing_rights.h"

#include <cstdio>
#include <cstdlib>

#include "adodb/error.h"
#include "adodb/sql.h"
#include "dataaccess/ado_wrapper.h"
#include "dbops/drawings/rows.h"
#include "dbops/rights/user_rights.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"
#include "dbops/text/trims.h"

namespace dbops {

using dataaccess::CAdoRecordset;

namespace {

// A connection that is not ok and a failed Open both give false, so callers have one test to make
// before they touch the recordset.
bool openReader(Conn& conn, CAdoRecordset& rs, const std::string& sql, const adodb::Params& params) {
    if (!conn.ok()) return false;
    return rs.Open(conn.connection(), sql, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                   adodb::adUseClient, params);
}

// Accepts the different types a numeric column may arrive in. Null and unlisted types become 0, so
// a null security value reads as not secret. Text is read up to its first non-digit, "12abc"
// giving 12, and a double is cut toward zero, 2.9 giving 2.
int intOf(const adodb::Variant& v) {
    switch (v.vt()) {
    case adodb::VT_I2: return v.AsI2();
    case adodb::VT_I4: return v.AsI4();
    case adodb::VT_BOOL: return v.AsBool() ? 1 : 0;
    case adodb::VT_UI1: return v.AsUI1();
    case adodb::VT_R8: return static_cast<int>(v.AsR8());
    case adodb::VT_DECIMAL: return std::atoi(v.AsDec().text.c_str());
    case adodb::VT_BSTR: return std::atoi(v.AsStr().c_str());
    default: return 0;
    }
}

// A null column gives nullopt, which ResolveDrawingRight takes as a right without an end.
std::optional<win::DateTime> dateOf(const adodb::Variant& v) {
    if (v.vt() == adodb::VT_DATE) return v.AsDate();
    if (v.vt() == adodb::VT_BSTR) return ParseTimeLimit(v.AsStr());
    return std::nullopt;
}

// Reads at most maxDigits digits; false when there are none.
bool number(const std::string& s, size_t& pos, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    // The digit cap keeps value from overflowing and leaves pos on the first character not taken.
    // With maxDigits 2, "123" gives 12 and pos rests on the 3, where the caller then misses its
    // separator and refuses the text.
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos++] - '0');
        ++n;
    }
    return n > 0;
}

}  // namespace

// Gives 1 with security filled, 0 when the drawing has no history row and -1 when the read failed.
// In the last two cases security keeps the caller's value.
int ReadDrawingSecurity(Conn& conn, int fid, int& security) {
    CAdoRecordset rs;
    // The newest version speaks for the drawing: the same row on every engine,
    // whatever order the versions were written in.
    if (!openReader(conn, rs, "SELECT TOP 1 security FROM DrFileHistory WHERE fid = ? ORDER BY version DESC", {fid}))
        return -1;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        if (r->adoEOF()) return 0;
        security = intOf(r->Fields(0L).Value());
        return 1;
    } catch (const adodb::ComError&) {
        return -1;
    }
}

// Keeps three outcomes apart: nullopt for a failed read, a null Variant when there is no earlier
// version to take a value from, and otherwise the newest version's number.
std::optional<adodb::Variant> NewVersionSecurity(Conn& conn, int fid) {
    int security = 0;
    const int found = ReadDrawingSecurity(conn, fid, security);
    if (found < 0) return std::nullopt;
    return found == 1 ? adodb::Variant::I4(security) : adodb::Variant::Null();
}

// Answers 1, 0 or -1 as ReadDrawingSecurity does. The limit is handed back unjudged; comparing it
// with the server's time is left to ResolveDrawingRight.
int ReadUserDrawingRight(Conn& conn, int fid, int userId, UserDrawingRight& right) {
    CAdoRecordset rs;
    if (!openReader(conn, rs, "select flag, ctr_time from security where fid = ? and userid = ?",
                    {fid, userId}))
        return -1;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        if (r->adoEOF()) return 0;
        right.flag = intOf(r->Fields(0L).Value());
        right.limit = dateOf(r->Fields(1L).Value());
        return 1;
    } catch (const adodb::ComError&) {
        return -1;
    }
}

// The limit is the first moment at which the right is gone: with a limit of 12:00:00, a server
// time of 11:59:59 still passes and 12:00:00 is expired.
bool TimeLimitExpired(const win::DateTime& limit, const win::DateTime& serverNow) {
    return !(serverNow < limit);
}

// The first rule that fits decides: priority 1, then a drawing that is not secret, then the user's
// own row. Time limits therefore touch neither priority users nor open drawings. False means that
// a query failed and out is no answer; true with out still at its defaults means that the user is
// not listed.
bool ResolveDrawingRight(Conn& conn, int fid, int userId, const win::DateTime& serverNow,
                         bool noHistoryIsPublic, ResolvedRight& out) {
    out = ResolvedRight{};
    adodb::Variant priority;
    const int found = stmt::FirstValue(conn, "select priority from users where userid = ?",
                                       {userId}, priority);
    if (found < 0) return false;
    // A user without a row in users is not refused here but goes on to the drawing's own checks.
    if (found == 1 && stmt::IntOf(priority) == 1) {
        out.right = 1;
        return true;
    }
    int security = 1;
    const int history = ReadDrawingSecurity(conn, fid, security);
    if (history < 0) return false;
    // Without history the caller's noHistoryIsPublic decides; when it is false, the drawing is
    // treated like a secret one and the user's row is asked. Any security value other than 0
    // counts as secret.
    if ((history == 1 && security == 0) || (history == 0 && noHistoryIsPublic)) {
        out.right = 1;
        return true;
    }
    UserDrawingRight row;
    const int listed = ReadUserDrawingRight(conn, fid, userId, row);
    if (listed < 0) return false;
    if (listed == 0) return true;
    // An expired row leaves out.right at its default and puts the lost flag into out.flag, so a
    // caller can tell a lapsed right from one never given. On the other paths out.flag is not
    // filled.
    if (row.limit && TimeLimitExpired(*row.limit, serverNow)) {
        out.expired = true;
        out.flag = row.flag;
        return true;
    }
    out.right = row.flag;
    return true;
}

// Appends one element per fid to each of the five vectors, so equal positions describe the same
// drawing. A return of 0 can come after some drawings were already appended, so out is complete
// only after a 1.
int AppendPaperAttributes(Conn& conn, const std::vector<unsigned>& fids, PaperAttributes& out) {
    const int codes[3] = {6, 7, 8};
    int ids[3] = {0, 0, 0};
    int defined = 0;
    for (int k = 0; k < 3; ++k) {
        const int r = FindAttributeByRequired(conn, codes[k], ids[k]);
        if (r < 0) return 0;
        if (r == 1) ++defined;
        else ids[k] = 0;
    }
    // One of the three attributes may be undefined; its text then stays empty for each drawing.
    if (defined < 2) return 0;
    // Column names come from ids read as numbers.
    std::string sql = "select pid";
    for (int id : ids)
        if (id > 0) sql += ", " + AttributeColumn(id);
    sql += " from DrAttributes where fid = ?";
    for (unsigned fid : fids) {
        int security = 0;
        // A drawing without a history row ends the call just as a failed read does.
        if (ReadDrawingSecurity(conn, static_cast<int>(fid), security) != 1) return 0;
        // The width is pid plus the defined attributes: with ids 12, 0 and 15 the query selects
        // three columns.
        const auto rows = stmt::Rows(conn, sql, {static_cast<int>(fid)}, 1 + defined);
        if (!rows) return 0;
        std::string values[3];
        unsigned pid = 0;
        // A drawing without an attribute row still gets its place, with pid 0 and empty texts;
        // skipping it would shift the vectors against fids.
        if (!rows->empty()) {
            const stmt::Row& row = rows->front();
            pid = static_cast<unsigned>(stmt::IntOf(row[0]));
            // col moves on only for defined ids, in the order the SELECT was built. With ids 12, 0
            // and 15, values[0] comes from row[1] and values[2] from row[2].
            size_t col = 1;
            for (int k = 0; k < 3; ++k)
                if (ids[k] > 0) values[k] = TrimBlanksAndTabs(stmt::Text(row[col++]));
        }
        out.securities.push_back(static_cast<unsigned>(security));
        out.pids.push_back(pid);
        out.drawingTypes.push_back(values[0]);
        out.drawingNumbers.push_back(values[1]);
        out.drawingNames.push_back(values[2]);
    }
    return 1;
}

// Only an exact 1 from either check grants, so a failed query counts as a no.
int HoldsRightOrManages(Conn& conn, int userId, int rightId) {
    if (IsSysManager(conn, userId) == 1) return 1;
    return UserHasRight(conn, userId, rightId) == 1 ? 1 : 0;
}

// The flag is part of the match, so a row of the same user with another flag stays. DrFileHistory
// is not touched: a secret drawing remains secret even when its last row goes.
bool DeleteUserDrawingRight(Conn& conn, int fid, int userId, int flag) {
    if (!conn.ok()) return false;
    return conn.db().Execute("delete from security where fid = ? and userid = ? and flag = ?",
                             {fid, userId, flag});
}

// Fills parallel vectors, with an empty string in limits where a row has no end time. On failure
// all of them are emptied, so a half-read list can't pass for the whole; true with empty vectors
// means that the drawing has no rows.
bool ReadDrawingRights(Conn& conn, int fid, std::vector<unsigned>& users,
                       std::vector<unsigned>& flags, std::vector<std::string>* limits) {
    users.clear();
    flags.clear();
    if (limits) limits->clear();
    CAdoRecordset rs;
    if (!openReader(conn, rs, "select userid, flag, ctr_time from security where fid = ?", {fid}))
        return false;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        for (; !r->adoEOF(); r->MoveNext()) {
            users.push_back(static_cast<unsigned>(intOf(r->Fields(0L).Value())));
            flags.push_back(static_cast<unsigned>(intOf(r->Fields(1L).Value())));
            if (limits) {
                const auto t = dateOf(r->Fields(2L).Value());
                limits->push_back(t ? GetTimeStampText(*t) : std::string());
            }
        }
        return true;
    } catch (const adodb::ComError&) {
        users.clear();
        flags.clear();
        if (limits) limits->clear();
        return false;
    }
}

// A failed read, a missing row and a right without a limit all give the empty string, so the
// result can't tell them apart.
std::string ReadTimeLimitText(Conn& conn, int fid, int userId, int flag) {
    CAdoRecordset rs;
    if (!openReader(conn, rs, "select ctr_time from security where fid = ? and userid = ? and flag = ?",
                    {fid, userId, flag}))
        return {};
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        if (r->adoEOF()) return {};
        const auto t = dateOf(r->Fields(0L).Value());
        return t ? GetTimeStampText(*t) : std::string();
    } catch (const adodb::ComError&) {
        return {};
    }
}

// Takes a date such as "2024-3-5", optionally followed by blanks and "14:30", then seconds, then a
// fraction that is dropped. Text of another form gives nullopt.
std::optional<win::DateTime> ParseTimeLimit(const std::string& text) {
    const std::string s = TrimBlanksAndTabs(text);
    win::DateTime t;
    size_t pos = 0;
    // The order within the condition matters: number moves pos, the size test guards s[pos], and
    // pos++ steps over the dash. For "2024-03-05" pos goes from 0 to 4 and then to 5, where the
    // month starts.
    if (!number(s, pos, 4, t.year) || pos >= s.size() || s[pos++] != '-') return std::nullopt;
    if (!number(s, pos, 2, t.month) || pos >= s.size() || s[pos++] != '-') return std::nullopt;
    if (!number(s, pos, 2, t.day)) return std::nullopt;
    if (pos < s.size()) {
        if (s[pos] != ' ') return std::nullopt;
        while (pos < s.size() && s[pos] == ' ') ++pos;
        if (!number(s, pos, 2, t.hour) || pos >= s.size() || s[pos++] != ':') return std::nullopt;
        if (!number(s, pos, 2, t.minute)) return std::nullopt;
        if (pos < s.size()) {
            if (s[pos++] != ':' || !number(s, pos, 2, t.second)) return std::nullopt;
            // A stored value may carry milliseconds; a limit counts whole seconds.
            if (pos < s.size() && s[pos] == '.') {
                ++pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
            }
        }
        // Leftover text refuses the whole value, as in "2024-03-05 14:30 x".
        if (pos != s.size()) return std::nullopt;
    }
    // The digit count alone lets a month of 13 come this far, so the ranges are left to IsValid.
    if (!t.IsValid()) return std::nullopt;
    return t;
}

// Replaces the rights of the drawings in fids: old rows go, the entries' rows come in, then the
// secret mark is set to match. Rows are inserted under each entry's own fid, so that fid must also
// be in fids; otherwise its old rows stay and its mark is not updated.
bool ReplaceDrawingRights(Conn& conn, const std::vector<int>& fids,
                          const std::vector<DrawingRights>& entries, bool withTimeLimits) {
    if (!conn.ok()) return false;
    // Everything is checked before the transaction starts, so a refused entry
    // leaves the database as it was.
    std::vector<std::vector<adodb::Variant>> limitValues(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const DrawingRights& e = entries[k];
        // Surplus flags are ignored, but too few would make the insert loop read past the end.
        if (e.flags.size() < e.users.size()) return false;
        if (!withTimeLimits) continue;
        // Limits count only when there is one for each user; otherwise the entry is stored without
        // any. The nulls keep limitValues[k] in step with e.users.
        const bool perUser = e.limits.size() == e.users.size();
        for (size_t i = 0; i < e.users.size(); ++i) {
            if (!perUser || e.limits[i].empty()) {
                limitValues[k].push_back(adodb::Variant::Null());
                continue;
            }
            const auto t = ParseTimeLimit(e.limits[i]);
            if (!t) return false;
            limitValues[k].push_back(adodb::Variant::Date(*t));
        }
    }

    adodb::ConnectionPtr c = conn.connection();
    // Inside the caller's transaction (a check-in's frame) the rows go with it:
    // commit and rollback are the caller's.
    const bool joined = conn.inTransaction();
    try {
        if (!joined) c->BeginTrans();
    } catch (const adodb::ComError&) {
        return false;
    }
    // In a joined transaction nothing is undone here, although deletes may already have run, so
    // the caller must roll back on false. A rollback that itself throws is swallowed, and the
    // caller still gets false.
    auto fail = [&c, joined] {
        if (joined) return false;
        try {
            c->RollbackTrans();
        } catch (const adodb::ComError&) {
        }
        return false;
    };
    dataaccess::CAdoDatabase& db = conn.db();
    for (int fid : fids)
        if (!db.Execute("delete from security where fid = ?", {fid})) return fail();
    for (size_t k = 0; k < entries.size(); ++k) {
        const DrawingRights& e = entries[k];
        for (size_t i = 0; i < e.users.size(); ++i) {
            const adodb::Variant user = adodb::Variant::I4(static_cast<int32_t>(e.users[i]));
            const adodb::Variant flag = adodb::Variant::I4(static_cast<int32_t>(e.flags[i]));
            const bool ok =
                withTimeLimits
                    ? db.Execute("insert into security (fid, userid, flag, ctr_time) values (?, ?, ?, ?)",
                                 {e.fid, user, flag, limitValues[k][i]})
                    : db.Execute("insert into security (fid, userid, flag) values (?, ?, ?)",
                                 {e.fid, user, flag});
            if (!ok) return fail();
        }
    }
    // Being named by an entry makes a drawing secret, even if that entry has no users. With fids 7
    // and 9 and one entry for 7, drawing 7 gets 1 and drawing 9 gets 0. The update names only the
    // fid, so all of the drawing's versions change together.
    for (int fid : fids) {
        bool secret = false;
        for (const DrawingRights& e : entries) secret = secret || e.fid == fid;
        if (!db.Execute("update DrFileHistory set security = ? where fid = ?", {secret ? 1 : 0, fid}))
            return fail();
    }
    if (joined) return true;
    try {
        c->CommitTrans();
    } catch (const adodb::ComError&) {
        return fail();
    }
    return true;
}

// Appends project members with flag 0 and then the priority 1 users with flag 1, without clearing
// the vectors first. Both queries finish before anything is appended, so a false leaves the
// vectors as they were.
bool DrawingRightUsers(Conn& conn, int projectId, int leaveOut, std::vector<unsigned>& users,
                       std::vector<unsigned>& flags) {
    if (!conn.ok()) return false;
    const auto members = stmt::Rows(conn,
                                    "SELECT DISTINCT userid FROM assign WHERE pid = ? AND userid <> ? AND userid NOT IN "
                                    "(SELECT userid FROM users WHERE priority = 1) ORDER BY userid",
                                    {projectId, leaveOut}, 1);
    const auto managers = stmt::Rows(conn, "SELECT userid FROM users WHERE priority = 1 ORDER BY userid", {}, 1);
    if (!members || !managers) return false;
    // The members' query leaves the managers out: no user comes twice.
    for (const auto& r : *members) {
        users.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
        flags.push_back(0);
    }
    for (const auto& r : *managers) {
        const int id = stmt::IntOf(r[0]);
        // The managers' query does not filter leaveOut, so it is dropped here.
        if (id == leaveOut) continue;
        users.push_back(static_cast<unsigned>(id));
        flags.push_back(1);
    }
    return true;
}

// The creator is left out of the general list and added once at the end with flag 1, whether
// member, manager or neither. With members 3 and 5, manager 1 and creator 5, users becomes 3, 1, 5
// and flags 0, 1, 1.
bool NewDrawingRights(Conn& conn, int projectId, int fid, int creator, DrawingRights& rights) {
    rights = DrawingRights{};
    rights.fid = fid;
    if (!DrawingRightUsers(conn, projectId, creator, rights.users, rights.flags)) return false;
    // The one checking the drawing in creates it, and a drawing's creator may
    // write it: without this row a secret drawing would refuse its own
    // author's next version.
    if (creator > 0) {
        rights.users.push_back(static_cast<unsigned>(creator));
        rights.flags.push_back(1);
    }
    return true;
}

// Unlike NewDrawingRights, this takes the creator from DrFiles and only raises the flag of a
// creator who is among the members. One who is neither a member nor a priority 1 user gets no row.
bool GetDefaultDrawingRights(Conn& conn, int projectId, int fid, std::vector<unsigned>& users,
                             std::vector<unsigned>& flags) {
    // Stays -1 when the drawing has no DrFiles row, so no member with a positive id is taken for
    // the creator.
    int creator = -1;
    {
        CAdoRecordset rs;
        if (!openReader(conn, rs, "select create_by from DrFiles where fid = ?", {fid})) return false;
        try {
            const adodb::RecordsetPtr r = rs.GetRecordset();
            if (!r->adoEOF()) creator = intOf(r->Fields(0L).Value());
        } catch (const adodb::ComError&) {
            return false;
        }
    }
    // Collected aside and appended at the end, so a query that fails halfway leaves the caller's
    // vectors unchanged.
    std::vector<unsigned> u, f;
    {
        CAdoRecordset rs;
        if (!openReader(conn, rs,
                        "select distinct userid from assign where pid = ? and userid not in "
                        "(select userid from users where priority = 1)",
                        {projectId}))
            return false;
        try {
            const adodb::RecordsetPtr r = rs.GetRecordset();
            for (; !r->adoEOF(); r->MoveNext()) {
                const int id = intOf(r->Fields(0L).Value());
                u.push_back(static_cast<unsigned>(id));
                f.push_back(id == creator ? 1u : 0u);
            }
        } catch (const adodb::ComError&) {
            return false;
        }
    }
    {
        CAdoRecordset rs;
        if (!openReader(conn, rs, "select userid from users where priority = 1", {})) return false;
        try {
            const adodb::RecordsetPtr r = rs.GetRecordset();
            for (; !r->adoEOF(); r->MoveNext()) {
                u.push_back(static_cast<unsigned>(intOf(r->Fields(0L).Value())));
                f.push_back(1u);
            }
        } catch (const adodb::ComError&) {
            return false;
        }
    }
    users.insert(users.end(), u.begin(), u.end());
    flags.insert(flags.end(), f.begin(), f.end());
    return true;
}

// Gives 1 only when the query ran to its end without meeting userId. The protected users are those
// with priority 1 and those whose firstname equals the drawing's designer value; a failure gives
// 0, which keeps the user in place.
int CanRemoveReadWriteUser(Conn& conn, int userId, int fid) {
    int attrId = 0;
    // Without the designer attribute no designer column can be named.
    if (FindAttributeByRequired(conn, 5, attrId) != 1) return 0;
    // The column name is built from a number read as a number.
    const std::string column = "a" + std::to_string(attrId);
    CAdoRecordset rs;
    if (!openReader(conn, rs,
                    "select userid from users where priority = 1 or firstname = "
                    "(select " + column + " from DrAttributes where fid = ?)",
                    {fid}))
        return 0;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        for (; !r->adoEOF(); r->MoveNext())
            if (intOf(r->Fields(0L).Value()) == userId) return 0;
        return 1;
    } catch (const adodb::ComError&) {
        return 0;
    }
}

}  // namespace dbops
