/*
 * Joins the dialogs' unsigned ids and RightsEntry copies to the dbops queries. Each exported
 * function obtains a connection for the call, GetServerTime through Conn::PerCall and the others
 * through LibraryConn, and turns the dbops outcome into a plain result for the caller. The two
 * save functions share toFids and toRights and differ only in whether time limits go along.
 * Nothing is kept between calls.
 */
#include "rights_store.h"

#include "dbops/rights/drawing_rights.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/server_clock.h"
#include "library.h"

namespace sheetguard {

namespace {

std::vector<int> toFids(const std::vector<unsigned>& fids) {
    return std::vector<int>(fids.begin(), fids.end());
}

// Gives one element per entry in the same order. Without withLimits the limits stay empty even
// when the entry holds some.
std::vector<dbops::DrawingRights> toRights(const RightsEntryArray& entries, bool withLimits) {
    std::vector<dbops::DrawingRights> out;
    out.reserve(entries.size());
    for (const RightsEntry& e : entries) {
        dbops::DrawingRights r;
        r.fid = e.fid;
        r.users = e.userIds;
        r.flags = e.flags;
        if (withLimits) r.limits = e.timeLimits;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

int ReadStoredRights(int fid, int& security, std::vector<unsigned>& users,
                     std::vector<unsigned>& flags, std::vector<std::string>* timeLimits) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return -1;
    // Only a negative answer stops here; with 0 the rights are still read.
    if (dbops::ReadDrawingSecurity(conn, fid, security) < 0) return 0;
    return dbops::ReadDrawingRights(conn, fid, users, flags, timeLimits) ? 1 : -1;
}

int GetDefaultRights(int projectId, std::vector<unsigned>& users, std::vector<unsigned>& flags,
                     int /*unusedUserId*/, int fid) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    return dbops::GetDefaultDrawingRights(conn, projectId, fid, users, flags) ? 1 : 0;
}

int CanRemoveReadWriteUser(int userId, int fid) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    return dbops::CanRemoveReadWriteUser(conn, userId, fid);
}

void ReadTimeLimit(int fid, int userId, int flag, std::string& text) {
    // Cleared first, so that without a database the caller gets an empty text and not an old one.
    text.clear();
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return;
    text = dbops::ReadTimeLimitText(conn, fid, userId, flag);
}

int GetServerTime(win::DateTime& time) {
    dbops::Conn conn = dbops::Conn::PerCall();
    if (!conn.ok()) return 0;
    return dbops::GetServerTime(conn, time);
}

int SaveRights(const std::vector<unsigned>& fids, const RightsEntryArray& entries) {
    dbops::Conn conn = LibraryConn();
    return dbops::ReplaceDrawingRights(conn, toFids(fids), toRights(entries, false), false) ? 1 : 0;
}

int SaveRightsWithTimeLimits(const std::vector<unsigned>& fids, const RightsEntryArray& entries) {
    dbops::Conn conn = LibraryConn();
    return dbops::ReplaceDrawingRights(conn, toFids(fids), toRights(entries, true), true) ? 1 : 0;
}

int QueryWriteRight(int fid, int userId) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return -1;
    int security = 0;
    const int found = dbops::ReadDrawingSecurity(conn, fid, security);
    if (found < 0) return -1;
    // The user's row matters only when security is 1; any other value, or a drawing without
    // versions, is answered at once.
    if (found == 0 || security != 1) return 1;
    dbops::UserDrawingRight right;
    const int row = dbops::ReadUserDrawingRight(conn, fid, userId, right);
    if (row < 0) return -1;
    if (row == 0) return 0;
    if (right.limit) {
        win::DateTime now;
        // The limit is judged by the server's clock; without that time the answer is -1, not a
        // guess from the local one.
        if (dbops::GetServerTime(conn, now) != 1) return -1;
        // An expired right answers as no row would; the row itself stays.
        if (dbops::TimeLimitExpired(*right.limit, now)) return 0;
    }
    return right.flag;
}

}  // namespace sheetguard
