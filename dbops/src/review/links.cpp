/*
 * Keeps the links between users and the files they depend on, and sends notices when such a file
 * changes. A link row names a design drawing when fileflag is 1 and a markup when it is 0, and its
 * updateflag is 1 while the user has a newer version still to bring in. A changed drawing first
 * raises the flag for the other linked users and then notifies them; the refresh query later lists
 * what is flagged. Results are integers, and the notice sender alone uses -1 for failure, so
 * callers must not test them all alike.
 */
#include "dbops/review/links.h"

#include <string>

#include "dbops/drawings/notices.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/users/users.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;

// Mode 1 makes sure a link exists with its flag cleared, 2 removes the link, 3 clears the flag
// without creating a link, and 4 raises it for every linked user but uid. Modes 2 to 4 succeed
// even when no row matches, provided the statement runs. An unknown mode gives 0.
int UpdateRelationXrefUser(Conn& conn, int fileId, int fileFlag, int mode, int uid) {
    if (!conn.ok()) return 0;
    switch (mode) {
    case 1: {
        // The lookup, the new id and the insert belong to one transaction. InsertMarkup calls this
        // with its own transaction open, so Transaction has to work when nested.
        stmt::Transaction tx(conn);
        if (!tx.begun()) return 0;
        const auto rows = Rows(conn,
                               "SELECT id FROM relationxrefuser WHERE fileid = ? AND fileflag = ? AND userid = ? "
                               "ORDER BY id",
                               {fileId, fileFlag, uid}, 1);
        if (!rows) return 0;
        bool done;
        if (rows->empty()) {
            const int id = AllocateId(conn, "relationxrefuser", "id");
            done = id > 0 && Run(conn,
                                 "INSERT INTO relationxrefuser (id, fileid, fileflag, updateflag, userid, note) "
                                 "VALUES (?, ?, ?, 0, ?, NULL)",
                                 {id, fileId, fileFlag, uid});
        } else {
            // With several rows for the same link, only the one with the lowest id is cleared
            // here; mode 3 clears them all.
            done = Run(conn, "UPDATE relationxrefuser SET updateflag = 0 WHERE id = ?", {IntOf((*rows)[0][0])});
        }
        return done && tx.commit() ? 1 : 0;
    }
    case 2:
        return Run(conn, "DELETE FROM relationxrefuser WHERE fileid = ? AND fileflag = ? AND userid = ?",
                   {fileId, fileFlag, uid})
                   ? 1
                   : 0;
    case 3:
        return Run(conn,
                   "UPDATE relationxrefuser SET updateflag = 0 WHERE fileid = ? AND fileflag = ? AND userid = ?",
                   {fileId, fileFlag, uid})
                   ? 1
                   : 0;
    case 4:
        // The fileflag is fixed to 1, so this mode concerns drawings whatever fileFlag is passed.
        return Run(conn,
                   "UPDATE relationxrefuser SET updateflag = 1 WHERE fileid = ? AND fileflag = 1 AND userid <> ?",
                   {fileId, uid})
                   ? 1
                   : 0;
    default: return 0;
    }
}

int DeleteRelationXref(Conn& conn, int fid, int uid) {
    if (!conn.ok()) return 0;
    // Removes the user's link to the drawing and to every markup of it. The fileflag tests are
    // needed because a markup id and a drawing id can be the same number.
    return Run(conn,
               "DELETE FROM relationxrefuser WHERE userid = ? AND ((fileflag = 0 AND fileid IN "
               "(SELECT id FROM auditxref WHERE fid = ?)) OR (fileflag = 1 AND fileid = ?))",
               {uid, fid, fid})
               ? 1
               : 0;
}

// In mode 0 key is a markup, and the list gets its drawing, if flagged, and the other flagged
// markups. In modes 1 and 2 key is a drawing. Modes 0 and 1 count a flag raised for anyone; mode 2
// looks only at the links of uid. Entries are appended to list.
int GetStrakvelRefshData(Conn& conn, int key, int mode, int uid, std::vector<RefreshPair>& list) {
    if (mode < 0 || mode > 2 || !conn.ok()) return 0;
    auto append = [&](const std::string& sql, const adodb::Params& params) {
        const auto rows = Rows(conn, sql, params, 2);
        if (!rows) return false;
        for (const auto& r : *rows) list.push_back({IntOf(r[0]), IntOf(r[1])});
        return true;
    };
    static const std::string kFlaggedMarkups =
        "SELECT x.id, x.required FROM auditxref x WHERE x.fid = ? AND x.id <> ? AND EXISTS "
        "(SELECT 1 FROM relationxrefuser l WHERE l.fileflag = 0 AND l.updateflag = 1 AND l.fileid = x.id) "
        "ORDER BY x.id";
    if (mode == 0) {
        adodb::Variant fidValue;
        const int found = stmt::FirstValue(conn, "SELECT fid FROM auditxref WHERE id = ?", {key}, fidValue);
        if (found < 0) return 0;
        // A markup that no longer exists has nothing to refresh, which is success with nothing
        // added.
        if (found == 0) return 1;
        const int fid = IntOf(fidValue);
        const int flagged = stmt::AnyRow(
            conn, "SELECT id FROM relationxrefuser WHERE fileflag = 1 AND updateflag = 1 AND fileid = ?", {fid});
        if (flagged < 0) return 0;
        if (flagged == 1) list.push_back({fid, kDesignDrawingCode});
        return append(kFlaggedMarkups, {fid, key}) ? 1 : 0;
    }
    // Every flagged markup of the drawing: markup ids and drawing ids are
    // two numberings, and no markup has the id 0.
    if (mode == 1) return append(kFlaggedMarkups, {key, 0}) ? 1 : 0;
    // The drawing goes in first and without a flag test, so it is in the list even when the query
    // after it fails.
    list.push_back({key, kDesignDrawingCode});
    return append("SELECT x.id, x.required FROM auditxref x WHERE x.fid = ? AND EXISTS "
                  "(SELECT 1 FROM relationxrefuser l WHERE l.fileflag = 0 AND l.updateflag = 1 AND "
                  "l.fileid = x.id AND l.userid = ?) ORDER BY x.id",
                  {key, uid})
               ? 1
               : 0;
}

// Returns 1 when a notice was stored, 0 when the file has no row or nobody else is linked to it,
// and -1 when a read or write failed. A connection that is not ok also gives 0.
int SendRelationXrefMsg(Conn& conn, int fileId, int fileFlag, int sender) {
    if (!conn.ok()) return 0;
    const bool drawing = fileFlag == 1;
    const std::string subject = std::string(drawing ? "设计" : "校审") + "图档更新";
    std::string firstName, loginName;
    GetNameOfUser(conn, sender, firstName, loginName);
    adodb::Variant name;
    const int found = stmt::FirstValue(conn,
                                       drawing ? "SELECT name FROM drfiles WHERE fid = ?"
                                               : "SELECT filename FROM auditxref WHERE id = ?",
                                       {fileId}, name);
    if (found < 0) return -1;
    if (found == 0) return 0;
    const auto receivers = Rows(conn,
                                "SELECT DISTINCT userid FROM relationxrefuser WHERE fileid = ? AND fileflag = ? "
                                "AND userid <> ? ORDER BY userid",
                                {fileId, fileFlag, sender}, 1);
    if (!receivers) return -1;
    if (receivers->empty()) return 0;
    // The notice and its receiver rows are committed together, so a failed receiver leaves no
    // notice that reached only some users.
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    NoticeMessage notice{subject, "用户：" + firstName + "更新了" + stmt::Text(name) + ",请及时更新。", sender, 1, ""};
    int msgId = -1;
    if (InsertNoticeMessage(conn, notice, false, {}, msgId) != 0) return -1;
    for (const auto& r : *receivers)
        if (InsertReceiverRow(conn, msgId, IntOf(r[0]), 0) != 0) return -1;
    return tx.commit() ? 1 : -1;
}

int NoteDrawingChanged(Conn& conn, int fid, int uid) {
    if (!conn.ok()) return 0;
    if (!Run(conn, "UPDATE drfiles SET modified_date = GETDATE() WHERE fid = ?", {fid})) return 0;
    if (UpdateRelationXrefUser(conn, fid, 1, 4, uid) != 1) return 0;
    // Having nobody to notify gives 0 there and is still success here; only a negative result is a
    // failure.
    return SendRelationXrefMsg(conn, fid, 1, uid) < 0 ? 0 : 1;
}

int SengAuidtDesMsg(Conn& conn, int fid, int projectId, int sender, int speciality) {
    if (!conn.ok()) return 0;
    std::string firstName, loginName;
    GetNameOfUser(conn, sender, firstName, loginName);
    adodb::Variant name;
    if (stmt::FirstValue(conn, "SELECT name FROM drfiles WHERE fid = ?", {fid}, name) != 1) return 0;
    std::vector<int> receivers;
    // The receivers are read before the transaction begins, so it covers only the writes.
    const bool listed = ReadReviewReceivers(conn, {projectId}, speciality, sender, false, receivers);
    stmt::Transaction tx(conn);
    if (!tx.begun()) return 0;
    NoticeMessage notice{"设计图校审通知",
                         "用户：" + firstName + "更新了一张图：" + stmt::Text(name) + "，请及时校审。", sender, 1, ""};
    int msgId = -1;
    if (InsertNoticeMessage(conn, notice, false, {}, msgId) != 0) return 0;
    if (listed)
        for (int r : receivers)
            if (InsertReceiverRow(conn, msgId, r, 0) != 0) return 0;
    tx.commit();
    return 0;
}

}  // namespace dbops
