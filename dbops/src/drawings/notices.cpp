/*
 * Creates notice messages, points drawings at them, adds receivers, and collects the text and the
 * user ids that a notice needs. Message ids come from NewMessageId, which is called inside the
 * transaction that also uses the id. InsertReceiverRow opens no transaction of its own and needs
 * the msgid that InsertNoticeMessage hands back. The inserting functions return 0 or -1, while the
 * reading ones return true or false.
 */
#include "dbops/drawings/notices.h"

#include <map>

#include "dbops/drawings/rows.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

// "?, ?, ..." with one marker per id, the ids appended to params.
std::string boundList(const std::vector<int>& ids, adodb::Params& params) {
    // An empty list would leave "IN ()", which is not valid SQL, so both callers return early for
    // one. Values are added behind those already in params, so this must be called in the order of
    // the markers.
    std::string list;
    for (int id : ids) {
        list += list.empty() ? "?" : ", ?";
        params.emplace_back(id);
    }
    return list;
}

bool pointDrawingAt(Conn& conn, int fid, int msgId) {
    return Run(conn, "UPDATE drfiles SET msgid = ? WHERE fid = ?", {msgId, fid});
}

}  // namespace

int NewMessageId(Conn& conn, bool skipXrefIds) { return AllocateId(conn, "ztmsg", "msgid", skipXrefIds); }

// Inserts the message and points the listed drawings at it, all in one transaction. An empty
// drawing list is fine.
int InsertNoticeMessage(Conn& conn, const NoticeMessage& message, bool skipXrefIds, const std::vector<int>& drawings,
                        int& msgId) {
    msgId = -1;
    if (!conn.ok()) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int id = NewMessageId(conn, skipXrefIds);
    if (id < 0) return -1;
    // Set before the insert, so after a failure msgId may hold an id that was never committed. Go
    // by the return value, not by msgId.
    msgId = id;
    const bool inserted =
        message.timeText.empty()
            ? Run(conn,
                  "INSERT INTO ztmsg (msgid, subject, suid, msg, zu_time, delflag, zu_type) "
                  "VALUES (?, ?, ?, ?, GETDATE(), 0, ?)",
                  {id, message.subject, message.senderId, message.text, message.kind})
            : Run(conn,
                  "INSERT INTO ztmsg (msgid, subject, suid, msg, zu_time, delflag, zu_type) "
                  "VALUES (?, ?, ?, ?, ?, 0, ?)",
                  {id, message.subject, message.senderId, message.text, DateParam(message.timeText), message.kind});
    if (!inserted) return -1;
    for (int fid : drawings)
        if (!pointDrawingAt(conn, fid, id)) return -1;
    return tx.commit() ? 0 : -1;
}

int InsertReceiverRow(Conn& conn, int msgId, int userId, int backflag) {
    if (!conn.ok()) return -1;
    return Run(conn, "INSERT INTO groupmsgtab (msgid, uid, treated, delflag, backflag) VALUES (?, ?, 0, 0, ?)",
               {msgId, userId, backflag})
               ? 0
               : -1;
}

// Gives the drawing a fresh message id only; no ztmsg row is written here.
int SetDrawingMessageId(Conn& conn, int fid, bool skipXrefIds) {
    if (!conn.ok()) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int id = NewMessageId(conn, skipXrefIds);
    if (id < 0) return -1;
    if (!pointDrawingAt(conn, fid, id)) return -1;
    return tx.commit() ? 0 : -1;
}

// Appends the drawing's attribute values, in the order of codes, joined by underscores. It returns
// false when codes is empty or none of them has an attribute, and true with text unchanged when
// the drawing has no attribute row.
bool AppendDrawingNoticeText(Conn& conn, int fid, const std::vector<int>& codes, std::string& text) {
    if (!conn.ok() || codes.empty()) return false;
    adodb::Params params;
    const std::string list = boundList(codes, params);
    const auto attrs =
        Rows(conn, "SELECT id, required FROM attributes WHERE required IN (" + list + ") ORDER BY required, id",
             params, 2);
    if (!attrs) return false;
    std::map<int, int> attributeOf;  // code -> first attribute id
    // emplace keeps the first entry for a code, and the rows are sorted by id within a code, so
    // the lowest attribute id wins.
    for (const auto& r : *attrs) attributeOf.emplace(IntOf(r[1]), IntOf(r[0]));
    std::vector<int> columnCodes;
    std::string columns;
    for (int code : codes) {
        auto it = attributeOf.find(code);
        if (it == attributeOf.end() || it->second < 1) continue;
        columns += (columns.empty() ? "" : ", ") + AttributeColumn(it->second);
        // Grows together with columns, so its size is the number of selected columns and index i
        // below is the i-th value. Codes without an attribute are in neither.
        columnCodes.push_back(code);
    }
    if (columns.empty()) return false;
    const auto values = Rows(conn, "SELECT " + columns + " FROM drattributes WHERE fid = ?", {fid},
                             static_cast<int>(columnCodes.size()));
    if (!values) return false;
    if (values->empty()) return true;
    std::string line;
    for (size_t i = 0; i < columnCodes.size(); ++i) {
        const std::string value = Text((*values)[0][i]);
        // Empty values leave no doubled underscore: "A", "" and "C" give "A_C".
        if (value.empty()) continue;
        if (!line.empty()) line += "_";
        line += value;
    }
    // No separator is put between the caller's existing text and the new part.
    text += line;
    return true;
}

// Finds the users assigned to the projects in the given speciality, without the sender, at stages
// whose attribute has role 9, 10 or 11. Without distinct, a user assigned in two of the projects
// is listed twice.
bool ReadReviewReceivers(Conn& conn, const std::vector<int>& projectIds, int speciality, int senderId, bool distinct,
                         std::vector<int>& receivers) {
    receivers.clear();
    if (!conn.ok()) return false;
    if (projectIds.empty()) return true;
    adodb::Params params;
    const std::string list = boundList(projectIds, params);
    // The project ids are already in params; speciality and sender must follow in this order to
    // meet their markers.
    params.emplace_back(speciality);
    params.emplace_back(senderId);
    const auto rows =
        Rows(conn,
             std::string("SELECT ") + (distinct ? "DISTINCT " : "") + "userid FROM assign WHERE pid IN (" + list +
                 ") AND specialty = ? AND userid <> ? AND wid IN (SELECT id FROM wstage "
                 "WHERE attrid IN (SELECT id FROM attributes WHERE required IN (9, 10, 11))) "
                 "ORDER BY userid",
             params, 1);
    if (!rows) return false;
    for (const auto& r : *rows) receivers.push_back(IntOf(r[0]));
    return true;
}

}  // namespace dbops
