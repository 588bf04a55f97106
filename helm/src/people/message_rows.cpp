/*
 * Passes each call on to the dbops function of the same name over a per-call connection and hands
 * its result code back unchanged.
 */
#include "people/message_rows.h"

#include "dbops/bookshelf/books.h"
#include "dbops/bookshelf/categories.h"
#include "dbops/messages/messages.h"

namespace helm {

using dbops::Conn;

// msgId and subject are passed on by reference, so both may differ for the caller afterwards; with
// isNew false, msgId must already name a message.
int sendMsgToUser(int receiver, int sender, int& msgId, bool isNew, const std::string& text, int kind,
                  std::string& subject) {
    Conn c = Conn::PerCall();
    return dbops::sendMsgToUser(c, receiver, sender, msgId, isNew, text, kind, subject);
}

int addMsgFile(int& msgId, const std::string& fileName) {
    Conn c = Conn::PerCall();
    return dbops::addMsgFile(c, msgId, fileName);
}

int findBookCategory(const std::string& name, int type, int uid) {
    Conn c = Conn::PerCall();
    return dbops::findBookCategory(c, name, type, uid);
}

int addBookToCategory(int uid, int bookId, const std::string& name, int cid) {
    Conn c = Conn::PerCall();
    return dbops::addBookToCategory(c, uid, bookId, name, cid);
}

}  // namespace helm
