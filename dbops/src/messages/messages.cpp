/*
 * Stores messages with their receivers, attachments, exchanged drawings and lending requests, and
 * looks up the people to send them to. The large writers work in the same order: check texts,
 * users and input files first, then open one transaction, insert the message row, add the rows
 * that carry its id, and commit last. Early returns leave the transaction uncommitted, and ids are
 * handed out after the commit. Smaller functions do single steps, so that a caller can create a
 * message and add receivers one by one. Return codes differ: some give 1 for success and 0 for
 * failure, others 0 or an id against -1.
 */
#include "dbops/messages/messages.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "dbops/drawings/notices.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/store.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/file_names.h"
#include "dbops/text/trims.h"
#include "dbops/users/users.h"
#include "win/files.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;

namespace {

// The bytes of path into the blob of the row just inserted.
bool storeFile(Conn& conn, const std::string& table, int id, const std::string& path) {
    // Needs the row with this id to exist already, so callers insert the row first and store the
    // bytes afterwards.
    BlobSizes sizes;
    return SaveFileToBlob(conn.db(), table, "id", "fblob", id, path, sizes);
}

// The message row under a new id inside the open transaction; the id, -1.
int insertMessageRow(Conn& conn, const OutgoingMessage& m, int senderId) {
    NoticeMessage notice{m.subject, m.text, senderId, m.kind, ""};
    int msgId = -1;
    // InsertNoticeMessage reports success as 0; this turns it into the id itself, or -1, so
    // callers test a single value.
    return InsertNoticeMessage(conn, notice, false, {}, msgId) == 0 ? msgId : -1;
}

// Ids of 0 and below are refused without a query. A failed lookup counts as no user.
bool isUser(Conn& conn, int id) { return id > 0 && isExistUser(conn, id) == 1; }

// The writers take their people from callers that may be careless: every
// receiver must be a user, and one named twice gets one row.
bool knownReceivers(Conn& conn, const std::vector<unsigned>& given, std::vector<unsigned>& receivers) {
    receivers.clear();
    for (unsigned r : given) {
        // The first mention wins and the order is kept: 5, 9, 5 gives 5, 9.
        if (std::find(receivers.begin(), receivers.end(), r) != receivers.end()) continue;
        // Above INT_MAX the cast to int would not keep the value, so such an id is refused before
        // it is looked up. One unknown receiver fails the whole list.
        if (r > static_cast<unsigned>(INT_MAX) || !isUser(conn, static_cast<int>(r))) return false;
        receivers.push_back(r);
    }
    return true;
}

// A text longer than its column is refused, not cut and not stored whole.
bool fitsMessageRow(const OutgoingMessage& m) {
    return FitsColumns("ztmsg", {{"subject", m.subject}, {"msg", m.text}});
}

// Every file a message stores is looked at before the transaction begins: a
// FIFO or a folder is refused while nothing is written or locked.
bool allInputFiles(const std::vector<ExchangeFile>& files, const std::vector<std::string>& paths) {
    return std::all_of(files.begin(), files.end(), [](const ExchangeFile& f) { return win::IsInputFile(f.filePath); }) &&
           std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return win::IsInputFile(p); });
}

}  // namespace

// Cuts at the last slash of either kind, so paths in Windows and Unix style both work: "a\b/c.dwg"
// gives "c.dwg". A path that ends in a slash gives an empty name.
std::string BareFileName(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Whole kilobytes, rounded down: 2560 bytes give 2 and 1023 give 0. -1 stands for a missing path,
// one that is not a regular file, or a size that cannot be read.
long FileSizeKB(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return -1;
    const auto bytes = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long>(bytes / 1024);
}

int SendZmsg(Conn& conn, const OutgoingMessage& message, int senderId, const std::vector<unsigned>& receivers) {
    int msgId = -1;
    return SendZmsg(conn, message, senderId, receivers, 0, msgId);
}

// Returns 1 when the message, its attachment and its receiver rows are stored together, otherwise
// 0 with msgIdOut at -1. An empty receiver list passes the checks and stores a message without
// receivers.
int SendZmsg(Conn& conn, const OutgoingMessage& message, int senderId, const std::vector<unsigned>& receivers,
             int backFlag, int& msgIdOut) {
    msgIdOut = -1;
    if (!conn.ok()) return 0;
    std::vector<unsigned> to;
    if (!fitsMessageRow(message) || !isUser(conn, senderId) || !knownReceivers(conn, receivers, to)) return 0;
    if (message.hasAttachment && !allInputFiles({}, {message.attachmentPath})) return 0;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return 0;
    // The message row comes first because the attachment and receiver rows carry its id.
    const int msgId = insertMessageRow(conn, message, senderId);
    if (msgId < 0) return 0;
    if (message.hasAttachment) {
        // Keyed by its own id: the largest msgid of the table collides once a
        // message carries two files or ids run apart.
        const int fileId = AllocateId(conn, "ztmsg_files", "id");
        if (fileId < 0) return 0;
        if (!Run(conn, "INSERT INTO ztmsg_files (id, msgid, filename) VALUES (?, ?, ?)",
                 {fileId, msgId, BareFileName(message.attachmentPath)}))
            return 0;
        // The bytes go into the row inserted just above, within the same transaction, so a file
        // that cannot be stored takes the message with it.
        if (!storeFile(conn, "ztmsg_files", fileId, message.attachmentPath)) return 0;
    }
    for (unsigned r : to)
        if (InsertReceiverRow(conn, msgId, static_cast<int>(r), backFlag) != 0) return 0;
    if (!tx.commit()) return 0;
    msgIdOut = msgId;
    return 1;
}

// Stores an exchange: one message, one intermsg head that points to it, and below them the
// receivers, files and reference files. Returns 1 with both ids in ids, or 0 with ids reset; ids
// may be null.
int InsertMessageToDB(Conn& conn, const std::vector<ExchangeFile>& files, const std::vector<std::string>& xrefPaths,
                      const OutgoingMessage& message, const std::vector<unsigned>& receivers,
                      const std::string& remark, int pid, bool setBackflag, int loggedIn, ExchangeIds* ids) {
    if (ids) *ids = ExchangeIds{};
    if (!conn.ok()) return 0;
    std::vector<unsigned> to;
    if (!fitsMessageRow(message) || !FitsColumns("intermsg", {{"remark", remark}}) || !isUser(conn, loggedIn) ||
        !knownReceivers(conn, receivers, to))
        return 0;
    if (!allInputFiles(files, xrefPaths)) return 0;
    stmt::Transaction tx(conn);
    // The project is checked inside the transaction, before the first insert.
    if (!tx.begun() || !ProjectOpenToWrites(conn, pid)) return 0;
    // The message goes out in the name of the one who sends it.
    const int msgId = insertMessageRow(conn, message, loggedIn);
    if (msgId < 0) return 0;
    const int exchangeId = AllocateId(conn, "intermsg", "id");
    if (exchangeId < 0) return 0;
    // An empty remark leaves its column out of the insert, so the column gets its default and not
    // an empty text.
    const bool head =
        remark.empty()
            ? Run(conn, "INSERT INTO intermsg (id, pid, srcuid, sendtime, ztmsg) VALUES (?, ?, ?, GETDATE(), ?)",
                  {exchangeId, pid, loggedIn, msgId})
            : Run(conn,
                  "INSERT INTO intermsg (id, pid, srcuid, sendtime, remark, ztmsg) VALUES (?, ?, ?, GETDATE(), ?, ?)",
                  {exchangeId, pid, loggedIn, remark, msgId});
    if (!head) return 0;
    // Each receiver gets two rows: one ties them to the message, the other to the exchange, where
    // treated starts at 0.
    for (unsigned r : to) {
        if (InsertReceiverRow(conn, msgId, static_cast<int>(r), setBackflag ? 1 : 0) != 0) return 0;
        const int destId = AllocateId(conn, "intermsg_dests", "id");
        if (destId < 0 || !Run(conn, "INSERT INTO intermsg_dests (id, msgid, destuid, treated) VALUES (?, ?, ?, 0)",
                               {destId, exchangeId, static_cast<int>(r)}))
            return 0;
    }
    int lastDrawingRow = 0;
    for (const auto& f : files) {
        const int id = AllocateId(conn, "intermsg_files", "id");
        if (id < 0) return 0;
        // A file of kind 1 gets its own row id as fileid and flag 2; other kinds get 0 in both.
        const bool drawing = f.kind == 1;
        if (!Run(conn,
                 "INSERT INTO intermsg_files (id, msgid, filename, filetype, fileid, flag) VALUES (?, ?, ?, ?, ?, ?)",
                 {id, exchangeId, f.fileName, f.fileType, drawing ? id : 0, drawing ? 2 : 0}))
            return 0;
        if (drawing) lastDrawingRow = id;
        if (!storeFile(conn, "intermsg_files", id, f.filePath)) return 0;
    }
    // The reference files hang on the last drawing row. With drawings in rows 11 and 12 and
    // another file in row 13 the owner is 12; without a drawing it is 0. This has to follow the
    // file loop, which finds that row.
    if (!StoreOwnerReferenceFiles(conn, lastDrawingRow, 3, xrefPaths)) return 0;
    if (!tx.commit()) return 0;
    if (ids) *ids = ExchangeIds{exchangeId, msgId};
    return 1;
}

// Returns the new message id, or -1. The subject is trimmed in the caller's message, so the change
// stays visible there even when a later check fails.
int WriteMessage(Conn& conn, OutgoingMessage& message, int senderId, const std::vector<unsigned>& receivers,
                 const std::vector<unsigned>& fids) {
    if (receivers.empty()) return -1;
    if (message.hasAttachment && message.attachmentPath.empty()) return -1;
    message.subject = TrimBlanksAndTabs(message.subject);
    if (message.subject.empty()) return -1;
    if (!conn.ok()) return -1;
    std::vector<unsigned> to;
    if (!fitsMessageRow(message) || !isUser(conn, senderId) || !knownReceivers(conn, receivers, to)) return -1;
    // A request for a drawing the library does not hold lends nothing.
    for (unsigned fid : fids)
        if (fid > static_cast<unsigned>(INT_MAX) ||
            stmt::AnyRow(conn, "SELECT fid FROM drfiles WHERE fid = ?", {static_cast<int>(fid)}) != 1)
            return -1;
    // One transaction for the whole request: a lending request that names
    // only some of its drawings would lend the wrong set.
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    // The drawings are tested for writing before the first insert, so one closed drawing stops the
    // request while nothing has been written.
    for (unsigned fid : fids)
        if (!DrawingOpenToWrites(conn, static_cast<int>(fid))) return -1;
    const int msgId = insertMessageRow(conn, message, senderId);
    if (msgId < 0) return -1;
    // The empty list was refused at the top and knownReceivers keeps the first mention of each id,
    // so front() exists here. The groupmsgtab row and the lent drawings are written for this
    // receiver.
    const int first = static_cast<int>(to.front());
    if (!Run(conn, "INSERT INTO groupmsgtab (msgid, uid, treated, delflag) VALUES (?, ?, 0, 0)", {msgId, first}))
        return -1;
    for (unsigned fid : fids)
        if (!Run(conn, "INSERT INTO lenddwgfiles (msgid, fid, userid) VALUES (?, ?, ?)",
                 {msgId, static_cast<int>(fid), first}))
            return -1;
    return tx.commit() ? msgId : -1;
}

// Creates the message row alone and returns 0 or -1; Creategroupmsgtab then adds receivers under
// the msgId set here. The sender is tested only for being positive, not looked up.
int CreateztMsg(Conn& conn, const std::string& subject, const std::string& text, int senderId, int& msgId) {
    msgId = -1;
    if (!conn.ok()) return -1;
    if (senderId <= 0) return -1;
    if (!FitsColumns("ztmsg", {{"subject", subject}, {"msg", text}})) return -1;
    NoticeMessage notice{subject, text, senderId, 6, GetTimeStampText()};
    return InsertNoticeMessage(conn, notice, false, {}, msgId) == 0 ? 0 : -1;
}

// Adds one receiver to an existing message. It opens no transaction of its own, so it can run
// inside that of sendMsgToUser and see the row just inserted there.
int Creategroupmsgtab(Conn& conn, int msgId, int uid, int sender) {
    if (!conn.ok()) return -1;
    if (!isUser(conn, uid)) return -1;
    // Receivers are added to one's own message only.
    if (stmt::AnyRow(conn, "SELECT msgid FROM ztmsg WHERE msgid = ? AND suid = ?", {msgId, sender}) != 1) return -1;
    return Run(conn, "INSERT INTO groupmsgtab (msgid, uid, treated, delflag) VALUES (?, ?, 0, 0)", {msgId, uid})
               ? 0
               : -1;
}

// Adds the drawing's notice line to text, behind what is already there. An unknown stage is no
// failure: the text is still added and stageName stays as it was.
bool getMessageContent(Conn& conn, int fid, int wid, std::string& stageName, std::string& text) {
    if (!conn.ok()) return false;
    std::string line;
    if (!AppendDrawingNoticeText(conn, fid, {14, 1, 6, 8, 7}, line)) return false;
    // The limit of 511 bytes holds for the new line, not for the whole text.
    if (line.size() > 511) line.resize(511);
    adodb::Variant name;
    const int found = stmt::FirstValue(conn, "SELECT name FROM wstage WHERE id = ?", {wid}, name);
    // text is changed only below this point, so a failed stage lookup leaves both outputs alone.
    if (found < 0) return false;
    text += line;
    if (found == 1) stageName = stmt::Text(name);
    return true;
}

// Returns 0 on success and 1 both for a failure and for no assigned user. The ids are added to the
// caller's list, and those already in it are skipped, so several calls can build one list.
int GetAllUserIDFromAssign(Conn& conn, int pid, int wid, int speciality, std::vector<unsigned>& userIds) {
    if (!conn.ok()) return 1;
    const auto rows =
        Rows(conn, "SELECT userid FROM assign WHERE pid = ? AND wid = ? AND specialty = ?", {pid, wid, speciality}, 1);
    if (!rows || rows->empty()) return 1;
    for (const auto& r : *rows) {
        const auto id = static_cast<unsigned>(IntOf(r[0]));
        if (std::find(userIds.begin(), userIds.end(), id) == userIds.end()) userIds.push_back(id);
    }
    return 0;
}

// Fills two parallel lists: ordinary members with flag 0, then uid and the users of priority 1
// with flag 1. With members 4 and 7, uid 5 and priority users 1 and 5 the ids are 4, 7, 5, 1 and
// the flags 0, 0, 1, 1.
int getCurPrjUsers(Conn& conn, int pid, std::vector<int>& userIds, std::vector<int>& flags, int uid) {
    if (!conn.ok()) return 0;
    const auto members = Rows(conn,
                              "SELECT DISTINCT a.userid FROM assign a WHERE a.pid = ? AND a.userid <> ? AND "
                              "a.userid NOT IN (SELECT userid FROM users WHERE priority = 1) ORDER BY a.userid",
                              {pid, uid}, 1);
    if (!members) return 0;
    // The old contents go only after the first query has succeeded.
    userIds.clear();
    flags.clear();
    for (const auto& r : *members) {
        userIds.push_back(IntOf(r[0]));
        flags.push_back(0);
    }
    userIds.push_back(uid);
    flags.push_back(1);
    const auto managers = Rows(conn, "SELECT userid FROM users WHERE priority = 1 ORDER BY userid", {}, 1);
    if (!managers) return 0;
    for (const auto& r : *managers) {
        const int id = IntOf(r[0]);
        // uid was added above, so it is skipped here to appear once even when its priority is 1.
        if (id == uid) continue;
        userIds.push_back(id);
        flags.push_back(1);
    }
    return 1;
}

// With isNew the message is created and its id put in msgId; without it, msgId must name an
// existing message of the same sender, which gets one more receiver. One text can so reach several
// people: the first call creates it and later ones pass the id on. Returns 0 or -1.
int sendMsgToUser(Conn& conn, int receiver, int sender, int& msgId, bool isNew, const std::string& text, int kind,
                  std::string& subject) {
    // This changes the caller's string before the first check, so the dots stay even when the call
    // fails.
    if (kind == 2) subject += "....";
    if (!conn.ok()) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    if (isNew) {
        NoticeMessage notice{subject, text, sender, kind, ""};
        int id = -1;
        if (InsertNoticeMessage(conn, notice, false, {}, id) != 0) {
            if (id > 0) msgId = id;
            return -1;
        }
        msgId = id;
    }
    // The message and its receiver share the transaction, so an unknown receiver also keeps a new
    // message from being committed. msgId may then already hold the id of that uncommitted row.
    if (Creategroupmsgtab(conn, msgId, receiver, sender) != 0) return -1;
    return tx.commit() ? 0 : -1;
}

// Records the file name alone; the row's fblob is not filled here. Returns 0 or -1.
int addMsgFile(Conn& conn, int msgId, const std::string& fileName) {
    if (!conn.ok()) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int id = AllocateId(conn, "ztmsg_files", "id");
    if (id < 0 || !Run(conn, "INSERT INTO ztmsg_files (id, msgid, filename) VALUES (?, ?, ?)", {id, msgId, fileName}))
        return -1;
    return tx.commit() ? 0 : -1;
}

// Builds a record of 32-bit words, low byte first, whatever the byte order of the machine. Words
// 0, 1 and 18 are set and the others stay 0. Word 18 ends at byte 75, so kNotifyRecordSize must be
// at least 76.
std::array<uint8_t, kNotifyRecordSize> EncodeNotifyRecord(int senderId, int recipientId) {
    std::array<uint8_t, kNotifyRecordSize> out{};
    auto put = [&out](int word, int32_t value) {
        // Shifting the unsigned form gives the two's complement bytes of a negative value: sender
        // 5 is stored as -5, bytes FB FF FF FF at offsets 4 to 7.
        const auto u = static_cast<uint32_t>(value);
        for (int b = 0; b < 4; ++b) out[static_cast<size_t>(word * 4 + b)] = static_cast<uint8_t>(u >> (8 * b));
    };
    put(0, 3);
    put(1, -senderId);
    put(18, recipientId);
    return out;
}

}  // namespace dbops
