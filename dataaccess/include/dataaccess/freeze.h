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

// The table an older release kept the pass in on the embedded engine (the
// freeze drops it; a copy of a catalog leaves it out).
extern const char kFreezePassTable[];

// A table that holds projects' rows: owners gives the ids of the projects a
// row belongs to (a list of values or a SELECT, the row named R), by any of
// its keys; content is the column a move-out empties there ("" for none),
// key the columns that name one of its rows. What the freeze holds, what a
// move-out copies and empties and what an import brings back are read from
// this one list.
struct ProjectTable {
    std::string table;
    std::string owners;
    std::string content;
    std::vector<std::string> key;
};
const std::vector<ProjectTable>& ProjectTables();
// The entry of a table (any letter case); null for a table of no project.
const ProjectTable* FindProjectTable(const std::string& table);
// "EXISTS (...)": the row named row (an alias, NEW or OLD, or the table's own
// name) belongs to a project p for which the condition projects holds.
std::string OwnedBy(const ProjectTable& t, const std::string& row, const std::string& projects);
// The condition, over table's own name, under which one of its rows holds a
// content a move-out emptied (its project is moved out); "" for a table whose
// contents stay. Asked in the statement that fetches the content.
std::string MovedOutContent(const std::string& table);

// The statements that give the main catalog open on c its freeze, replacing
// what an older release gave it; run again, they change nothing.
std::vector<std::string> FreezeStatements(adodb::Connection& c);

// Whether an error's description is the catalog's refusal of such a write.
bool IsMovedOutRefusal(const std::string& description);

// Whether the last fetch or store of a content on this thread was refused
// because its project is moved out (its content is in another catalog), and
// the refusal's failure mark (adodb::NoteRefusal), 0 when it was not.
bool ContentRefusedAsMovedOut();
uint64_t ContentRefusalMark();
void NoteContentRefusal(bool movedOut);

// The pass through the freeze for the transaction open on c: taken after
// its BeginTrans, given back before its commit: a setting of the
// transaction on either engine, seen by no other session. A commit, a
// rollback or a killed transaction leaves nothing behind.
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
