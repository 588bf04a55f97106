// The stage notice of a check-in and its records to the notification listener.
#include "notification.h"

#include <string_view>

#include "dbops/settings/setupdesk.h"
#include "dbops/sql/statements.h"
#include "helpers.h"
#include "net/tcp.h"
#include "notices.h"
#include "workstation.h"

namespace sigil {

namespace {

// A true result from ReadCurrentUserName means that no name was read; the log entry then carries
// the sender's id as text.
void logFailure(int senderId, const std::string& state) {
    std::string name;
    if (ReadCurrentUserName(name)) name = std::to_string(senderId);
    WriteModuleLog(name, "发送任务通知", state);
}

}  // namespace

// The timeout is handed anew to the connect and to each send, so the longest wait grows with the
// number of recipients. The first failed send ends the loop: with three recipients and a failure
// on the second, the first record has already gone out and the third is not tried.
bool SendNotifyRecords(const std::string& address, int port, int senderId, const std::vector<UserEntry>& recipients,
                       int timeoutMs) {
    net::TcpClient client;
    if (!client.Connect(address, port, timeoutMs)) {
        logFailure(senderId, "无法连接 " + address + ":" + std::to_string(port));
        return false;
    }
    for (const UserEntry& r : recipients) {
        const auto record = EncodeNotifyRecord(senderId, r.id);
        if (!client.SendAll(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()),
                            timeoutMs)) {
            logFailure(senderId, "发送失败 " + address + ":" + std::to_string(port));
            client.Close();
            return false;
        }
    }
    client.Close();
    return true;
}

int SendStageNotice(dbops::Conn& conn, const StageNotice& notice, int port) {
    if (!conn.ok()) return -1;
    std::vector<UserEntry> recipients;
    if (notice.nextUserId == -1) {
        GetStageUsers(notice.projectId, notice.stageId, recipients);
    } else {
        UserEntry one;
        one.id = notice.nextUserId;
        one.firstName = notice.nextUserName;
        recipients.push_back(one);
    }
    const int sender = ReadUID();
    {
        // The inner block ends the transaction before any network call, so a slow listener cannot
        // keep the message rows locked.
        dbops::stmt::Transaction tx(conn);
        if (!tx.begun()) return -1;
        int msgId = -1;
        for (const UserEntry& r : recipients) {
            if (r.id == sender) continue;
            // The message row is written at the first recipient who is not the sender, and later
            // recipients share its id. With sender 4 and recipients 4, 7 and 9, user 4 is skipped,
            // 7 creates the message and 9 reuses it. If the sender is the sole recipient, no
            // message row is written.
            if (msgId < 0 && InsertStageNoticeMsg(conn, notice.subject, notice.text, msgId, notice.drawings) != 0) {
                tx.rollback();
                return -1;
            }
            if (InsertGroupMsgRow(conn, msgId, r.id) != 0) {
                tx.rollback();
                return -1;
            }
        }
        if (!tx.commit()) return -1;
    }
    std::string ip;
    // From here on the rows are committed, so a failure gives 0 and not -1.
    if (!dbops::GetSerIP(conn, ip)) {
        logFailure(sender, "ServerIP 读取失败");
        return 0;
    }
    return SendNotifyRecords(ip, port, sender, recipients) ? 1 : 0;
}

}  // namespace sigil
