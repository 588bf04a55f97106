#pragma once
// The administration program's writers of message and bookshelf rows: each
// opens a connection of its own for the call and writes all of its rows in
// one transaction, or none.
#include <string>

namespace helm {

// The receiver row of message msgId; with isNew a new message from sender
// first (msgId receives its id, kept even when the call then fails). Kind 2
// appends "...." to subject before anything else. 0, -1 on failure.
int sendMsgToUser(int receiver, int sender, int& msgId, bool isNew, const std::string& text, int kind,
                  std::string& subject);
// A ztMsg_files row naming a file of message msgId: 0, -1.
int addMsgFile(int& msgId, const std::string& fileName);
// -1 the owner has a category of that name and type, -2 not, -5 failure.
int findBookCategory(const std::string& name, int type, int uid);
// The book row, uid's shelf row and the placement in cid: 0, -5.
int addBookToCategory(int uid, int bookId, const std::string& name, int cid);

}  // namespace helm
