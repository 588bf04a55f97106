#pragma once
// A moved-out project is frozen by the catalog itself: triggers on every
// table that holds its rows refuse each insert, update and delete of them
// with one text, whoever writes, until the project is imported back. The
// import (and a copy of a whole catalog) goes through by a pass that lives
// only inside its own transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "adodb/adodb.h"

namespace dataaccess {

// The text of every refusal of a write into a moved-out project.
extern const char kMovedOutText[];

// The table of the pass on the embedded engine: the catalog's machinery, no
// data of its own (a copy of a catalog leaves it out).
extern const char kFreezePassTable[];

// The statements that give a main catalog on engine e its freeze; run again
// on a catalog that has it, they change nothing.
std::vector<std::string> FreezeStatements(adodb::Engine e);

// Whether an error's description is the catalog's refusal of such a write.
bool IsMovedOutRefusal(const std::string& description);

// Whether the row of table that the key columns name (with their values)
// holds a content that a move-out emptied: the row belongs to a moved-out
// project, read on c. False for the other tables and on a catalog without
// projects (a storage server's, whose contents a move-out leaves there).
bool ContentOfMovedOutProject(adodb::Connection& c, const std::string& table,
                          const std::vector<std::pair<std::string, int>>& keys);

// Whether the last fetch or store of a content on this thread was refused
// because its project is moved out (its content is in another catalog), and
// the refusal's failure mark (adodb::NoteRefusal), 0 when it was not.
bool ContentRefusedAsMovedOut();
uint64_t ContentRefusalMark();
void NoteContentRefusal(bool movedOut);

// The pass through the freeze for the transaction open on c: taken after
// its BeginTrans, given back before its commit (on the embedded engine the
// pass is a row of the transaction's own, seen by no other writer, which
// waits for the write lock; on a server a setting of the transaction). A
// rolled-back or killed transaction leaves nothing behind.
class FreezePass {
public:
    explicit FreezePass(adodb::Connection& c);
    ~FreezePass();
    FreezePass(const FreezePass&) = delete;
    FreezePass& operator=(const FreezePass&) = delete;
    // Gives the pass back; the transaction's later writes are checked again.
    void end();

private:
    adodb::Connection& c_;
    bool on_ = false;
};

}  // namespace dataaccess
