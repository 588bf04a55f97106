#pragma once
// Messages between users: the message row, its receivers, an attached file,
// the design-data exchange rows with their files and reference files, the
// lending request, and the pieces of a stage task notice. Every writer that
// puts down more than one row does so in one transaction (joining the
// caller's), and its ids are taken inside it through the allocation helper.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// One message as a sender hands it over.
struct OutgoingMessage {
    int senderId = 0;
    std::string subject;
    int kind = 2;  // zu_type
    bool hasAttachment = false;
    std::string text;
    std::string attachmentPath;
};

// One file of a design-data exchange: kind 1 a drawing of the library.
struct ExchangeFile {
    std::string fileName;
    std::string filePath;
    std::string fileType;
    int kind = 0;
};

// What every writer of a message refuses, before it writes anything: a
// sender or a receiver that is no user, and a subject or text (or remark)
// longer than its column. A receiver named twice gets one row.

// The most characters a message's text holds, as its column counts them.
int MessageTextWidth();
// What a sending dialog says of a subject or a text wider than its column
// (the subject first); empty when both fit.
std::string MessageTooWideText(const std::string& subject, const std::string& text);

// The message of senderId with its attached file (ztMsg_files) and one
// receiver row each: 1, or 0 with nothing kept.
int SendZmsg(Conn& conn, const OutgoingMessage& message, int senderId, const std::vector<unsigned>& receivers);
// The same, each receiver row with the back flag; msgId receives the new
// message's id (-1 when nothing was kept).
int SendZmsg(Conn& conn, const OutgoingMessage& message, int senderId, const std::vector<unsigned>& receivers,
             int backFlag, int& msgId);

// The ids a stored exchange was given.
struct ExchangeIds {
    int exchangeId = -1;  // intermsg
    int msgId = -1;       // ztmsg, linked from intermsg.ztmsg
};

// A design-data exchange of project pid sent by loggedIn (also the message's
// sender; message.senderId is not used): the exchange row, a receiver row (intermsg_dests) and a
// message receiver row (groupmsgtab, the back flag when asked) per user id,
// one row per file with its bytes (kind 1, a drawing, flag 2 and fileid its
// own id), the reference files (flag 3, type "dxf") under the last drawing
// row, and the message linked from the exchange. 1, or 0 with nothing kept
// (also when a file cannot be read); ids, when given, receives the new ids.
int InsertMessageToDB(Conn& conn, const std::vector<ExchangeFile>& files, const std::vector<std::string>& xrefPaths,
                      const OutgoingMessage& message, const std::vector<unsigned>& receivers,
                      const std::string& remark, int pid, bool setBackflag, int loggedIn,
                      ExchangeIds* ids = nullptr);

// A lending request from senderId (message.senderId is not used): the
// message, a receiver row for the first receiver and a LendDwgfiles row per
// drawing, all or nothing. The subject is trimmed in the caller's record. The
// new msgid; -1 refused (no receiver, an attachment without a path, an empty
// subject, a drawing that is not in drfiles) or failed.
int WriteMessage(Conn& conn, OutgoingMessage& message, int senderId, const std::vector<unsigned>& receivers,
                 const std::vector<unsigned>& fids);

// A stage task notice row (kind 6, dated by the workstation's clock) from
// senderId; msgId receives the new id (-1 when none was taken). 0, or -1 when
// the id cannot be taken, the sender is no user id (<= 0), a text is longer
// than its column or the insert fails.
int CreateztMsg(Conn& conn, const std::string& subject, const std::string& text, int senderId, int& msgId);
// One receiver row of sender's message: 0, or -1 (also when uid is no user,
// or the message is missing or another's).
int Creategroupmsgtab(Conn& conn, int msgId, int uid, int sender);

// Appends the notice line of drawing fid (its values of the roles 14, 1, 6, 8
// and 7 joined by "_", at most 511 bytes) to text and puts the name of work
// stage wid into stageName (left when there is no such stage). false when a
// query fails or no attribute bears one of the roles.
bool getMessageContent(Conn& conn, int fid, int wid, std::string& stageName, std::string& text);

// Appends the users of the assign rows of project pid, stage wid and the
// speciality that userIds does not hold yet: 0 when a row was found, 1
// otherwise (no connection, failed query, nobody).
int GetAllUserIDFromAssign(Conn& conn, int pid, int wid, int speciality, std::vector<unsigned>& userIds);

// The project's members but uid and the system managers (flag 0), then uid
// (flag 1), then the other system managers (flag 1). 1, or 0 on failure.
int getCurPrjUsers(Conn& conn, int pid, std::vector<int>& userIds, std::vector<int>& flags, int uid);

// The administration program's writers, all or nothing. sendMsgToUser makes
// a new message when isNew (msgId receives its id) and writes the receiver
// row; kind 2 appends "...." to subject first. 0 / -1.
int sendMsgToUser(Conn& conn, int receiver, int sender, int& msgId, bool isNew, const std::string& text, int kind,
                  std::string& subject);
// A ztMsg_files row naming the file of message msgId (no bytes): 0 / -1.
int addMsgFile(Conn& conn, int msgId, const std::string& fileName);

// The notice that tells a receiver of a new message through the notification
// server: nineteen little-endian words, 3, minus the sender's id, sixteen
// zero words, the receiver's id.
inline constexpr int kNotifyPort = 6666;
inline constexpr int kNotifyRecordSize = 76;
std::array<uint8_t, kNotifyRecordSize> EncodeNotifyRecord(int senderId, int recipientId);

// The bare name of a path: the part after its last '\' or '/', or all of it.
std::string BareFileName(const std::string& path);
// The file's size in whole kilobytes, rounded down; -1 when it cannot be read.
long FileSizeKB(const std::string& path);

}  // namespace dbops
