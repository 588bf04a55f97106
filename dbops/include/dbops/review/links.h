#pragma once
// Links of users to review markups (fileflag 0) and design drawings
// (fileflag 1) with their refresh flags, the list of references to reload,
// and the notices that announce a changed markup or drawing.
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// A referenced file: a markup by id and role code, a drawing by id and 999.
struct RefreshPair {
    int id = 0;
    int required = 0;
};

// The pair code of the design drawing itself.
inline constexpr int kDesignDrawingCode = 999;

// For user uid: 1 link (flag cleared), 2 unlink, 3 refreshed; 4 flags every
// other user's link to drawing fileId. 1 done, 0 no connection, a failed
// statement or another mode.
int UpdateRelationXrefUser(Conn& conn, int fileId, int fileFlag, int mode, int uid);
// Removes uid's links to drawing fid and to its markups: 1, 0.
int DeleteRelationXref(Conn& conn, int fid, int uid);
// Appends the flagged references (mode 0 key a markup, 1 and 2 key a
// drawing; 2 the drawing itself first and uid's own flags): 1, 0.
int GetStrakvelRefshData(Conn& conn, int key, int mode, int uid, std::vector<RefreshPair>& list);
// A notice "设计图档更新" / "校审图档更新" from sender to every other user
// linked to the file: 1 sent, 0 nothing to send (no such file, nobody
// else linked), -1 a failed statement (nothing kept).
int SendRelationXrefMsg(Conn& conn, int fileId, int fileFlag, int sender);
// A stored drawing changed (a new version or an overwrite, from either CAD
// module), on the caller's transaction: its change date set, every other
// user's link to it flagged and those users told ("设计图档更新"), so a
// reviewer's refresh brings it. 1 done; 0 no connection or a failed
// statement.
int NoteDrawingChanged(Conn& conn, int fid, int uid);
// The review notice of a new drawing to the reviewers of the project in the
// speciality. Always 0.
int SengAuidtDesMsg(Conn& conn, int fid, int projectId, int sender, int speciality);

}  // namespace dbops
