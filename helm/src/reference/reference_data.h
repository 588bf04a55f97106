#pragma once
// The small reference dictionaries (project types, base types, structure
// forms, file states) and the drawing-type list kept beside the file states.
// Each call opens a connection of its own.
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

// Where a dictionary lives. The names are the program's own constants.
struct DictionaryTable {
    const char* table;
    const char* idColumn;
    const char* nameColumn;
    const char* aliasColumn;  // nullptr: the entries have only a name
    int flag;                 // -1: the table holds one dictionary; else the flag its rows carry
    const char* usedBy;       // a query that gives a row while the id (bound) is in use
};

extern const DictionaryTable kProjectTypes, kBaseTypes, kStructTypes, kFileStates;

struct DictionaryEntry {
    int id = -1;  // -1: not stored yet
    std::string name;
    std::string alias;
};

// The entries in id order, names as stored; false when they cannot be read.
bool LoadDictionary(const DictionaryTable& t, std::vector<DictionaryEntry>& entries);
// Which texts another entry than exceptId already carries: 1 the name, 2 the
// alias, 3 both, 0 none; -1 when that cannot be read.
int FindDictionaryTexts(const DictionaryTable& t, const std::string& name, const std::string& alias,
                        int exceptId);
// Stores a new entry under a new id (above every id of the table): the id, or
// -1 when nothing was stored. The texts are checked again in the writing
// transaction: kDictionaryTextsTaken, nothing stored, when another entry
// carries one of them by then.
int InsertDictionaryEntry(const DictionaryTable& t, const std::string& name, const std::string& alias);
// Changes the stored entry shown (its id, and its texts as the dialog shows
// them): 1 stored, 0 nothing written as another workstation changed the
// entry since, kDictionaryTextsTaken as for an insert, -1 on failure.
int UpdateDictionaryEntry(const DictionaryTable& t, const DictionaryEntry& shown, const std::string& name,
                          const std::string& alias);
inline constexpr int kDictionaryTextsTaken = -2;
// 1 while the entry is in use, 0 when it is not, -1 when that cannot be read.
int IsDictionaryEntryUsed(const DictionaryTable& t, int id);
// false when the delete failed or found no row.
bool DeleteDictionaryEntry(const DictionaryTable& t, int id);

// One entry of the drawing-type list being edited.
struct Id2NameEntry {
    int id = -1;   // the filestateid; -1 for an entry added in the dialog
    int mark = 0;  // 0 as read, 1 changed, 2 deleted, 3 new
    std::string name;
};

// The drawing types, names trimmed, in id order: 1, or 0 (array empty) when
// the database cannot be reached or read.
// With loaded, the rows of the same read, for the save.
int getFileStates(std::vector<Id2NameEntry>& types, dbops::LoadedRows* loaded = nullptr);
// 1 while a drawing carries the drawing type. A check that cannot be made
// also answers 1, so a deletion is never let through on a guess.
int isPaperStyleUsed(int typeId);
// Writes the marked entries in array order in one transaction: 1 when every
// statement succeeded, 0 (nothing written) otherwise. New entries without a
// name are skipped. With loaded (getFileStates'), a changed or deleted entry
// whose row another workstation changed or removed since writes nothing and
// gives kFileStatesChanged. A new or changed name that another drawing type
// carries by then (letter case and surrounding blanks aside) writes nothing
// and gives kFileStatesNameTaken.
int editFileState(const std::vector<Id2NameEntry>& types, const dbops::LoadedRows* loaded = nullptr);
inline constexpr int kFileStatesChanged = -2;
inline constexpr int kFileStatesNameTaken = -3;
// The longest drawing-type name, in GBK bytes.
inline constexpr int kDrawingTypeNameBytes = 49;

}  // namespace helm
