/*
 * Puts messages and their receivers into the database through dbops calls. The stage functions
 * work on the caller's connection and leave the commit to the caller, who first gets a message id
 * and then adds a receiver row for each user under that id. The review notice runs on a connection
 * opened here, inside its own transaction, and reports nothing back.
 */
#include "notices.h"

#include "dbops/drawings/notices.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/users/login.h"
#include "queries.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kStageNoticeKind = 6;
constexpr int kNoticeKind = 1;
constexpr const char* kReviewSubject = "设计图校审通知";

}  // namespace

void SetDrFileMsgId(dbops::Conn& conn, int fid) { dbops::SetDrawingMessageId(conn, fid, true); }

// The id is reset before the checks, so a caller that gets -1 from them never goes on with an id
// from an earlier call.
int InsertStageNoticeMsg(dbops::Conn& conn, const std::string& subject, const std::string& text, int& msgId,
                         const std::vector<int>& drawings) {
    msgId = -1;
    if (!conn.ok()) return -1;
    const int sender = dbops::ReadUID(conn);
    if (sender <= 0) return -1;
    dbops::NoticeMessage message;
    message.subject = subject;
    message.text = text;
    message.senderId = sender;
    message.kind = kStageNoticeKind;
    return dbops::InsertNoticeMessage(conn, message, true, drawings, msgId);
}

int InsertGroupMsgRow(dbops::Conn& conn, int msgId, int receiverId) {
    return dbops::InsertReceiverRow(conn, msgId, receiverId);
}

void SendReviewNotice(const std::vector<int>& projectIds) {
    auto c = dbops::Conn::PerCall();
    if (!c.ok()) return;
    const int sender = ReadUID();
    const int speciality = ReadSpecialty();
    std::string firstName;
    FetchUserFirstName(sender, firstName);
    const std::string text = "用户：" + firstName + "更新了图纸，请及时校审。";

    dbops::stmt::Transaction tx(c);
    if (!tx.begun()) return;
    dbops::NoticeMessage message;
    message.subject = kReviewSubject;
    message.text = text;
    message.senderId = sender;
    message.kind = kNoticeKind;
    int msgId = -1;
    // The empty list means that no drawing is pointed at a review message. The message goes in
    // first because the receiver rows carry its id.
    if (dbops::InsertNoticeMessage(c, message, true, {}, msgId) != 0) return;
    std::vector<int> receivers;
    // Returning without reaching the commit gives up the message row too, so no message stays
    // behind without its receivers.
    if (!dbops::ReadReviewReceivers(c, projectIds, speciality, sender, true, receivers)) return;
    for (int receiver : receivers)
        if (dbops::InsertReceiverRow(c, msgId, receiver) != 0) return;
    tx.commit();
}

}  // namespace sigil
