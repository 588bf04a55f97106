#pragma once
// Notices in the system's message tables: a ztMsg row per message, one
// groupmsgtab row per receiver, the message id a stored drawing points to,
// the line a notice gives each drawing, and the reviewers a review notice
// goes to. The stamp module and the shared library write the same rows; the
// message kind, whose clock dates the row and the id rule come in as
// arguments.
//
// Message ids are taken on the connection that writes the message, inside
// its transaction and under the allocation lock of ztMsg, so two
// workstations writing at the same moment wait for each other instead of
// taking one id.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct NoticeMessage {
    std::string subject;
    std::string text;
    int senderId = 0;
    int kind = 1;  // zu_type
    // zu_time as text; empty dates the row by the server's clock.
    std::string timeText;
};

// One more than the largest msgid (raised past the xrefids of DrXrefOptimize
// with skipXrefIds), under the lock until conn's transaction ends; -1.
int NewMessageId(Conn& conn, bool skipXrefIds);

// The message row under a new id, in a transaction (joining the caller's).
// msgId receives the id once it is taken, -1 before. The DrFiles rows of
// drawings are pointed at the new message in the same transaction. 0 / -1.
int InsertNoticeMessage(Conn& conn, const NoticeMessage& message, bool skipXrefIds, const std::vector<int>& drawings,
                        int& msgId);
// A receiver row: treated 0, delflag 0, backflag as given. 0 / -1.
int InsertReceiverRow(Conn& conn, int msgId, int userId, int backflag = 0);

// DrFiles.msgid of the drawing becomes the id the next message will get (the
// id is not reserved). 0 / -1 (nothing written without an id).
int SetDrawingMessageId(Conn& conn, int fid, bool skipXrefIds);

// Appends to text the drawing's non-empty values of the attributes with the
// Required codes, in the order given, joined by "_"; each code reads the first
// attribute (by id) that bears it. false when no attribute bears any of the
// codes or a query fails.
bool AppendDrawingNoticeText(Conn& conn, int fid, const std::vector<int>& codes, std::string& text);

// The users of assign rows of the projects in the speciality whose work
// stage belongs to an attribute with Required 9, 10 or 11, leaving out the
// sender; each user once (distinct, by id) or once per row. false when the
// query fails; an empty project list has no receivers.
bool ReadReviewReceivers(Conn& conn, const std::vector<int>& projectIds, int speciality, int senderId, bool distinct,
                         std::vector<int>& receivers);

}  // namespace dbops
