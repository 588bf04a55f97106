#pragma once
// Users' rights on secret drawings: the security flag of a drawing's versions,
// the per-user rows of table `security` with their time limits, the default
// rights of a drawing and the writers that replace a drawing's rows. The rights
// library and the shared database library run these statements.
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "win/datetime.h"

namespace dbops {

// The `security` value of the drawing's newest version row (NULL reads as
// 0): -1 the query failed, 0 the drawing has no version row (security
// untouched), 1 read.
int ReadDrawingSecurity(Conn& conn, int fid, int& security);
// The `security` a new version row of the drawing carries: the newest
// version's, so the version is as secret as its drawing; NULL (public until
// its rights are set) for a drawing without a version; nullopt when the
// query failed.
std::optional<adodb::Variant> NewVersionSecurity(Conn& conn, int fid);

// One user's row on a drawing: its flag and its time limit (none: no limit).
struct UserDrawingRight {
    int flag = 0;
    std::optional<win::DateTime> limit;
};
// The first `security` row of the drawing and user: -1 the query failed, 0 no
// row, 1 read.
int ReadUserDrawingRight(Conn& conn, int fid, int userId, UserDrawingRight& right);

// A right whose limit is at or before the server's time has expired.
bool TimeLimitExpired(const win::DateTime& limit, const win::DateTime& serverNow);

// A user's right on a drawing, as every reader answers it: 1 read and write,
// 0 read only, -1 none. A system manager holds 1 on every drawing; a public
// drawing (security 0) gives 1. A drawing without a version row counts as
// secret for the reader that opens one drawing and as public (1) for the one
// that lists the rights of many (noHistoryIsPublic). On a secret drawing the
// user's row gives its flag, or -1 (expired set) when its limit is at or
// before serverNow; no row gives -1. false when a query failed.
struct ResolvedRight {
    int right = -1;
    bool expired = false;
    int flag = 0;  // the expired row's flag
};
bool ResolveDrawingRight(Conn& conn, int fid, int userId, const win::DateTime& serverNow,
                         bool noHistoryIsPublic, ResolvedRight& out);

// 1 when the user is a system manager or holds the right through a role; 0
// otherwise and when a query fails.
int HoldsRightOrManages(Conn& conn, int userId, int rightId);

// The title-block texts and security flags of a list of drawings, appended
// one entry per drawing to every list so that they stay aligned by index.
struct PaperAttributes {
    std::vector<unsigned> pids;
    std::vector<unsigned> securities;
    std::vector<std::string> drawingTypes;    // Required 6
    std::vector<std::string> drawingNumbers;  // Required 7
    std::vector<std::string> drawingNames;    // Required 8
};
// 1 done. 0 when fewer than two of the three attributes exist, a query failed
// or a drawing has no version row (what was appended before stays). A drawing
// without an attribute row, or an attribute that is not defined, gets pid 0 or
// an empty text.
int AppendPaperAttributes(Conn& conn, const std::vector<unsigned>& fids, PaperAttributes& out);

// Deletes the rows of that drawing, user and flag; false when the statement failed.
bool DeleteUserDrawingRight(Conn& conn, int fid, int userId, int flag);

// Every row of the drawing in the order the database returns them. users and
// flags are emptied first; limits (when given) too, and then receives one text
// per row, the limit as "yyyy-mm-dd hh:mm:ss", empty for none. false when the
// query failed.
bool ReadDrawingRights(Conn& conn, int fid, std::vector<unsigned>& users,
                       std::vector<unsigned>& flags, std::vector<std::string>* limits);

// The time-limit text of one row ("yyyy-mm-dd hh:mm:ss"); empty for no row, no
// limit or any failure.
std::string ReadTimeLimitText(Conn& conn, int fid, int userId, int flag);

// A time-limit text as the rights dialogs and readers write it: year-month-day
// with an optional hour:minute[:second], with or without leading zeros. It is
// written back as GetTimeStampText gives it.
std::optional<win::DateTime> ParseTimeLimit(const std::string& text);

// The rows one secret drawing gets. limits is empty or one text per user
// (empty text: no limit).
struct DrawingRights {
    int fid = 0;
    std::vector<unsigned> users;
    std::vector<unsigned> flags;
    std::vector<std::string> limits;
};

// In one transaction: deletes the rows of every fid of the list, writes the rows
// of every entry, and marks all version rows of each listed fid secret (1) when
// an entry carries it, else public (0). withTimeLimits writes `ctr_time` from an
// entry's limits when they are as many as its users (else NULL for all its
// rows). An entry with fewer flags than users, or a limit text that is no date,
// fails the write. true committed; false nothing changed. On a connection
// that holds the caller's transaction the rows join it (the caller commits or
// rolls back).
bool ReplaceDrawingRights(Conn& conn, const std::vector<int>& fids,
                          const std::vector<DrawingRights>& entries, bool withTimeLimits);

// Every member of the project who is no system manager (flag 0, by id), then
// every system manager (flag 1, by id), leaving out the user leaveOut.
// Appends; false when a query failed.
bool DrawingRightUsers(Conn& conn, int projectId, int leaveOut, std::vector<unsigned>& users,
                       std::vector<unsigned>& flags);
// The rights a new drawing of the project is stored with, whichever host
// checks it in: secret, its members read-only, the system managers and its
// creator (last, when > 0) read-write. false when a query failed.
bool NewDrawingRights(Conn& conn, int projectId, int fid, int creator, DrawingRights& rights);

// The default rights of a drawing: every distinct member of the project who is
// not a system manager (flag 1 for the drawing's creator, else 0), then every
// system manager with flag 1. Appends; false when a query failed.
bool GetDefaultDrawingRights(Conn& conn, int projectId, int fid, std::vector<unsigned>& users,
                             std::vector<unsigned>& flags);

// 1 when the user may leave the drawing's read-write list: neither the drawing's
// designer (by the designer attribute's value) nor a system manager; 0 when the
// user is one of them or a query failed.
int CanRemoveReadWriteUser(Conn& conn, int userId, int fid);

}  // namespace dbops
