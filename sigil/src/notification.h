#pragma once
// The stage notice of a check-in: the message rows for the users of the next
// work stage and the 76-byte record per recipient sent to the notification
// listener (ServerIP, port 6666).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dbops/messages/messages.h"
#include "dbops/sql/conn.h"
#include "queries.h"

namespace sigil {

using dbops::kNotifyPort;
using dbops::kNotifyRecordSize;
// The listener is outside the system; a check-in never waits long for it.
inline constexpr int kNotifyTimeoutMs = 2000;

using dbops::EncodeNotifyRecord;

// One record per recipient (in list order) over one connection to
// address:port. false when the address is no dotted IPv4 address, the
// connection fails or a record is not sent whole; the failure goes to the
// module's log.
bool SendNotifyRecords(const std::string& address, int port, int senderId, const std::vector<UserEntry>& recipients,
                       int timeoutMs = kNotifyTimeoutMs);

// What a check-in hands to its notification.
struct StageNotice {
    int projectId = 0;  // of the last frame stored
    int stageId = 0;    // the next work stage
    int nextUserId = -1;  // -1: every user of the stage
    std::string nextUserName;
    std::string subject;
    std::string text;
    std::vector<int> drawings;  // pointed at the message by SetDrFileMsgId
};

// The message row and one row per recipient other than the sender, in one
// transaction on conn (none when conn already holds one: the caller's), then
// the records to ServerIP. 1 records sent; 0 rows written but nothing sent;
// -1 no rows could be written (nothing sent). The check-in goes on whatever
// it answers.
int SendStageNotice(dbops::Conn& conn, const StageNotice& notice, int port = kNotifyPort);

}  // namespace sigil
