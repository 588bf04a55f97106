#pragma once
// The notices a check-in leaves in the message tables: the stage task notice
// to the users of the next work stage, written on the check-in's connection,
// and the review notice to the reviewers of the drawings' projects.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace sigil {

// Points the stored drawing at the id the check-in's stage notice will take.
void SetDrFileMsgId(dbops::Conn& conn, int fid);
// The stage notice from the logged-in user, dated by the server's clock,
// under a message id taken inside the transaction on conn (msgId, -1 when
// none). The drawings the check-in pointed at it with SetDrFileMsgId are
// pointed at the id it really gets, should another message have taken the
// one they were given. 0, or -1 (also without a logged-in user).
int InsertStageNoticeMsg(dbops::Conn& conn, const std::string& subject, const std::string& text, int& msgId,
                         const std::vector<int>& drawings = {});
int InsertGroupMsgRow(dbops::Conn& conn, int msgId, int receiverId);
// The review notice for the projects of the stored frames, on a connection of
// its own: the message and its receivers, all or nothing, silently.
void SendReviewNotice(const std::vector<int>& projectIds);

}  // namespace sigil
