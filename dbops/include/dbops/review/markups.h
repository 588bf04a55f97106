#pragma once
// Review markups: one annotated drawing per drawing, reviewer and role
// (auditxref) with its remarks (auditrecord); storing and rewriting one,
// finding a reviewer's markup, writing a markup's file out, and the list of
// a drawing's markups the review-management list is built from.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// One remark of a markup.
struct MarkupRemark {
    std::string content;
    std::string modifyTime;
};

// One row of a drawing's markup list; key ends in "_<id>_<code>".
struct MarkupListRow {
    std::string key, role, person, time, file;
};

// Stores the markup of drawing fid by user uid in role `required` under
// markupId: a new one (isNew) replaces the user's earlier markup of that
// drawing and role; a rewrite notifies the others linked to it and flags
// their links. All in one transaction. A rewrite is refused (0, nothing
// written) unless uid is the markup's reviewer or a system manager.
// A new markup with markupId <= 0 takes its id from the allocator inside the
// transaction; one with markupId > 0 is stored under that id, which its
// file was prepared for, only while no markup has it: taken meanwhile by
// another writer, nothing is written (0). storedId, when given, gets the
// markup's id. No file work runs under the transaction: localFile is ready.
// 1 stored, 0 no connection, refused or failed (nothing kept).
int InsertMarkup(Conn& conn, const std::string& fileName, const std::string& localFile, int required, int fid,
                 int markupId, bool isNew, const std::vector<MarkupRemark>& remarks, int uid,
                 int* storedId = nullptr);

// The drawing of markup markupId: 1 (fid set), 0 none or failed.
int GetFidByAuditXrefId(Conn& conn, int markupId, int& fid);
// Whether the user has a markup of the drawing in that role.
bool CheckAuditedBefor(Conn& conn, int userId, int fid, int required);
// The markup of uid on drawing fid in that role (each role keeps its own):
// 1 (markupId set), 0 none (markupId -1) or failed.
int GetAuditFidByDrfid(Conn& conn, int& markupId, int fid, int uid, int required);
// The markup's file written to path: 1, 0 when there is no such markup or the
// file cannot be written, -1 without a connection.
int WriteMarkupFile(Conn& conn, int markupId, const std::string& path);
// out emptied, then the drawing's name ("" without the drawing) and the
// server's date as "yyyy.mm.dd": 1, 0 when the date cannot be read.
int GetFilenameAndTime(Conn& conn, int fid, std::vector<std::string>& out);
// Appends the markup list (mode 0: key a markup, its drawing row then the
// drawing's other markups; 1: key a drawing, its markups; 2: its markups
// then the drawing row; another mode nothing). 1, 0 when a main statement
// fails.
int GetTongBuInfo(Conn& conn, int key, int mode, std::vector<MarkupListRow>& list);

}  // namespace dbops
