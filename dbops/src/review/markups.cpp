/*
 * Stores review markups, each a file with remarks that one reviewer made on a drawing under a role
 * code, and lists them for display. Storing runs in one transaction that replaces the markup's
 * row, file and remarks and brings the links in relationxrefuser into line, so that other users
 * learn of the change. The read functions look markups up by id or by reviewer, drawing and code,
 * and build list rows with person and role as text. Those texts are cut to GBK byte limits, and a
 * name that cannot be read becomes empty instead of failing the list.
 */
#include "dbops/review/markups.h"

#include <optional>

#include "dbops/drawings/store.h"
#include "dbops/people/coworkers.h"
#include "dbops/projects/moved_out.h"
#include "dbops/review/links.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "dbops/users/users.h"
#include "win/gbk.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

// Cuts a text to at most n GBK bytes on a character boundary.
std::string cutBytes(const std::string& s, size_t n) { return win::gbkTruncate(s, n); }

// A column may arrive as a date or already as text; only a real date needs formatting.
std::string timeText(const adodb::Variant& v) {
    if (v.vt() == adodb::VT_DATE) return GetTimeStampText(v.AsDate());
    return Text(v);
}

// Stops at the first failed statement, so the caller must hold a transaction, as InsertMarkup
// does, or a markup could be left half removed. The links go by fileflag 0, since a drawing may
// have the same id.
bool removeMarkup(Conn& conn, int id) {
    return Run(conn, "DELETE FROM auditxref WHERE id = ?", {id}) &&
           Run(conn, "DELETE FROM relationxrefuser WHERE fileid = ? AND fileflag = 0", {id}) &&
           Run(conn, "DELETE FROM auditrecord WHERE auditxrefid = ?", {id});
}

std::string firstNameOf(Conn& conn, int uid, size_t bytes) {
    std::string name;
    if (ReadUserFirstName(conn, uid, name) != 1) return "";
    // Trailing blanks go before the cut, so padding does not use up the byte limit.
    return cutBytes(TrimWhiteSpace(name, TrimEnds::Trailing), bytes);
}

// The role label of a code: the attribute's name cut to two characters.
std::string roleLabel(Conn& conn, int code) {
    adodb::Variant v;
    if (stmt::FirstValue(conn, "SELECT name FROM attributes WHERE required = ? ORDER BY id", {code}, v) != 1)
        return "";
    // Four GBK bytes are two Chinese characters, or four ASCII ones.
    return cutBytes(cutBytes(Text(v), 15), 4);
}

// Appends the drawing's markups in id order, leaving out the one in except if it is given. Each
// row costs two more queries, for the person and the role.
bool appendMarkups(Conn& conn, int fid, std::optional<int> except, std::vector<MarkupListRow>& list) {
    const auto rows =
        except ? Rows(conn,
                      "SELECT userid, required, audittime, id, filename FROM auditxref WHERE fid = ? AND id <> ? "
                      "ORDER BY id",
                      {fid, *except}, 5)
               : Rows(conn, "SELECT userid, required, audittime, id, filename FROM auditxref WHERE fid = ? ORDER BY id",
                      {fid}, 5);
    if (!rows) return false;
    for (const auto& r : *rows) {
        const int code = IntOf(r[1]);
        MarkupListRow item;
        item.person = firstNameOf(conn, IntOf(r[0]), 15);
        item.role = roleLabel(conn, code);
        // The key ends in the markup id and the code: role R, person P, id 57 and code 9 give
        // R_P_57_9. The id keeps the keys of two markups apart even when both texts are empty.
        item.key = item.role + "_" + item.person + "_" + std::to_string(IntOf(r[3])) + "_" + std::to_string(code);
        item.time = timeText(r[2]);
        item.file = cutBytes(Text(r[4]), 127);
        list.push_back(std::move(item));
    }
    return true;
}

bool appendDrawingRow(Conn& conn, int fid, std::vector<MarkupListRow>& list) {
    const auto rows = Rows(conn, "SELECT create_date, create_by, name FROM drfiles WHERE fid = ?", {fid}, 3);
    if (!rows) return false;
    for (const auto& r : *rows) {
        const std::string name = Text(r[2]);
        // The drawing takes the suffix _999 where a markup's key has its id and code. Its person
        // text may run to 127 bytes, against 15 for a markup.
        list.push_back({name + "_999", "设计", firstNameOf(conn, IntOf(r[1]), 127), timeText(r[0]), name});
    }
    return true;
}

}  // namespace

// With isNew false the file and remarks of markupId are replaced; with isNew true a row is
// inserted, under markupId if it is positive and otherwise under a newly allocated id. Every
// failure returns 0 before the commit, and storedId is written only after it, so a caller never
// receives an id that was not stored.
int InsertMarkup(Conn& conn, const std::string& fileName, const std::string& localFile, int required, int fid,
                 int markupId, bool isNew, const std::vector<MarkupRemark>& remarks, int uid, int* storedId) {
    if (!conn.ok()) return 0;
    if (!isNew) {
        // Only the markup's own reviewer, or a system manager, may put a new
        // file under someone's review.
        adodb::Variant owner;
        if (stmt::FirstValue(conn, "SELECT userid FROM auditxref WHERE id = ?", {markupId}, owner) != 1) return 0;
        if (IntOf(owner) != uid && IsSysManager(conn, uid) != 1) return 0;
    }
    stmt::Transaction tx(conn);
    // Whether the drawing accepts writes is asked inside the transaction, before anything is
    // changed.
    if (!tx.begun() || !DrawingOpenToWrites(conn, fid)) return 0;
    if (isNew && markupId <= 0) {
        if ((markupId = AllocateId(conn, "auditxref", "id")) < 0) return 0;
    } else if (isNew && ClaimPreparedId(conn, "auditxref", "id", markupId) != 1) {
        // The id its file was prepared for (the copy may name it): another
        // reviewer's markup stored under it meanwhile is never replaced.
        return 0;
    }
    // The stored copy shows the design drawing: its reviewer stays linked to
    // it, a version not yet brought in still due, so that the drawing's next
    // version reaches the copy.
    const int due = stmt::AnyRow(conn,
                                 "SELECT id FROM relationxrefuser WHERE fileid = ? AND fileflag = 1 AND "
                                 "updateflag = 1 AND userid = ?",
                                 {fid, uid});
    if (due < 0) return 0;
    // Deletes the user's links to the drawing and to its markups, after which a fresh drawing link
    // is made with the flag at 0. That is why due is read beforehand and put back afterwards: a
    // flag of 1 would otherwise be lost.
    if (DeleteRelationXref(conn, fid, uid) != 1) return 0;
    if (UpdateRelationXrefUser(conn, fid, 1, 1, uid) != 1) return 0;
    if (due == 1 && !Run(conn, "UPDATE relationxrefuser SET updateflag = 1 WHERE fileid = ? AND fileflag = 1 AND userid = ?",
                         {fid, uid}))
        return 0;
    BlobSizes sizes;
    if (!isNew) {
        // Nobody else linked is no failure of the store; a notice that
        // cannot be written is.
        if (SendRelationXrefMsg(conn, markupId, 0, uid) < 0) return 0;
        if (!Run(conn, "UPDATE auditxref SET filename = ? WHERE id = ?", {fileName, markupId})) return 0;
        if (!SaveFileToBlob(conn.db(), "auditxref", "id", "fblob", markupId, localFile, sizes)) return 0;
        // The remarks passed in replace the stored ones, so an empty list clears them.
        if (!Run(conn, "DELETE FROM auditrecord WHERE auditxrefid = ?", {markupId})) return 0;
        // Mode 4 of UpdateRelationXrefUser reaches only drawing links, so the links to the markup
        // are flagged here directly.
        if (!Run(conn, "UPDATE relationxrefuser SET updateflag = 1 WHERE fileid = ? AND fileflag = 0", {markupId}))
            return 0;
    } else {
        // A reviewer keeps one markup per drawing and code. Earlier ones are removed with their
        // links and remarks before the new row goes in.
        const auto old = Rows(conn, "SELECT id FROM auditxref WHERE fid = ? AND required = ? AND userid = ?",
                              {fid, required, uid}, 1);
        if (!old) return 0;
        for (const auto& r : *old)
            if (!removeMarkup(conn, IntOf(r[0]))) return 0;
        if (!Run(conn,
                 "INSERT INTO auditxref (id, fid, userid, required, filename, audittime) "
                 "VALUES (?, ?, ?, ?, ?, GETDATE())",
                 {markupId, fid, uid, required, fileName}))
            return 0;
        // The file is saved by row id, so the row has to be inserted first.
        if (!SaveFileToBlob(conn.db(), "auditxref", "id", "fblob", markupId, localFile, sizes)) return 0;
    }
    for (const auto& note : remarks) {
        const int id = AllocateId(conn, "auditrecord", "id");
        if (id < 0 || !Run(conn,
                           "INSERT INTO auditrecord (id, auditxrefid, auditcontent, modifytime) VALUES (?, ?, ?, ?)",
                           {id, markupId, note.content, note.modifyTime}))
            return 0;
    }
    if (!tx.commit()) return 0;
    if (storedId) *storedId = markupId;
    return 1;
}

// fid is written only when the result is 1.
int GetFidByAuditXrefId(Conn& conn, int markupId, int& fid) {
    if (!conn.ok()) return 0;
    adodb::Variant v;
    if (stmt::FirstValue(conn, "SELECT fid FROM auditxref WHERE id = ?", {markupId}, v) != 1) return 0;
    fid = IntOf(v);
    return 1;
}

bool CheckAuditedBefor(Conn& conn, int userId, int fid, int required) {
    if (!conn.ok()) return false;
    // A failed query reads as false too, so false does not prove that no markup exists.
    return stmt::AnyRow(conn, "SELECT id FROM auditxref WHERE userid = ? AND fid = ? AND required = ?",
                        {userId, fid, required}) == 1;
}

// Both no match and a failed read return 0; markupId tells them apart, being set to -1 for no
// match and left alone after a failure. With several matches the lowest id is taken.
int GetAuditFidByDrfid(Conn& conn, int& markupId, int fid, int uid, int required) {
    if (!conn.ok()) return 0;
    adodb::Variant v;
    const int found = stmt::FirstValue(
        conn, "SELECT id FROM auditxref WHERE userid = ? AND fid = ? AND required = ? ORDER BY id",
        {uid, fid, required}, v);
    if (found < 0) return 0;
    if (found == 0) {
        markupId = -1;
        return 0;
    }
    markupId = IntOf(v);
    return 1;
}

// Only a connection that is not ok gives -1. A missing markup, a failed lookup and a failed load
// all give 0.
int WriteMarkupFile(Conn& conn, int markupId, const std::string& path) {
    if (!conn.ok()) return -1;
    if (stmt::AnyRow(conn, "SELECT id FROM auditxref WHERE id = ?", {markupId}) != 1) return 0;
    return LoadBlobToFile(conn.db(), "auditxref", "id", "fblob", markupId, path) ? 1 : 0;
}

int GetFilenameAndTime(Conn& conn, int fid, std::vector<std::string>& out) {
    if (!conn.ok()) return 0;
    out.clear();
    adodb::Variant name;
    const int found = stmt::FirstValue(conn, "SELECT name FROM drfiles WHERE fid = ?", {fid}, name);
    // An empty text stands in for a missing drawing, so the name stays at index 0 and the date at
    // index 1.
    out.push_back(found == 1 ? cutBytes(Text(name), 127) : "");
    std::string date = GetServerDateText(conn);
    // The length check keeps the two index writes within the text; YYYY-MM-DD becomes YYYY.MM.DD.
    // On failure out already holds the name.
    if (date.size() != 10) return 0;
    date[4] = date[7] = '.';
    out.push_back(date);
    return 1;
}

// In mode 0 key is a markup, and its drawing comes first, followed by the other markups. In modes
// 1 and 2 key is a drawing; mode 2 puts the drawing's row last. The order of the calls around &&
// sets the order of the list, and rows added before a failure remain in it.
int GetTongBuInfo(Conn& conn, int key, int mode, std::vector<MarkupListRow>& list) {
    if (!conn.ok()) return 0;
    switch (mode) {
    case 0: {
        adodb::Variant v;
        const int found = stmt::FirstValue(conn, "SELECT fid FROM auditxref WHERE id = ?", {key}, v);
        if (found < 0) return 0;
        if (found == 0) return 1;
        const int fid = IntOf(v);
        return appendDrawingRow(conn, fid, list) && appendMarkups(conn, fid, key, list) ? 1 : 0;
    }
    case 1: return appendMarkups(conn, key, std::nullopt, list) ? 1 : 0;
    case 2: return appendMarkups(conn, key, std::nullopt, list) && appendDrawingRow(conn, key, list) ? 1 : 0;
    // An unknown mode counts as success and adds nothing.
    default: return 1;
    }
}

}  // namespace dbops
