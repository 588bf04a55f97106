/*
 * Keeps the tree of categories in ztcategory and decides who may use each one. Types 0, 3 and 5
 * belong to the user in uid, while other types are open to every actor; readCategory fetches the
 * row and mayChange applies that rule. Categories hang together by pid, with 0 for the top level.
 * The calls that add, rename, move or delete check the actor's right before they write. Result
 * codes are not uniform, so each caller has to know those of the call it makes.
 */
#include "dbops/bookshelf/categories.h"

#include <algorithm>
#include <cstdlib>

#include "dbops/sql/column_widths.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

// GetTypeMaxID looks for names that start with this text and reads the number after it.
constexpr const char* kDefaultName = "新建分类";

struct CategoryRow {
    int type = 0, pid = 0, uid = 0;
};

// 1 with row set, 0 no such category, -1 failed query.
int readCategory(Conn& conn, int cid, CategoryRow& row) {
    const auto rows = Rows(conn, "SELECT type, pid, uid FROM ztcategory WHERE cid = ?", {cid}, 3);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    row = {IntOf((*rows)[0][0]), IntOf((*rows)[0][1]), IntOf((*rows)[0][2])};
    return 1;
}

// Neither engine refuses a name wider than its column by itself.
bool fitsName(const std::string& name) { return FitsColumns("ztcategory", {{"category", name}}); }

// On a personal type only the owner passes; on other types the stored uid plays no part.
bool mayChange(const CategoryRow& row, int actor) { return !IsPersonalShelf(row.type) || row.uid == actor; }

// Whether `candidate` is cid itself or lies below it; nullopt-like -1 on failure.
int isWithin(Conn& conn, int candidate, int cid) {
    // Climbs from candidate through the pid links until it meets cid or the top. With 7 under 4
    // under 2, asking for 7 within 2 gives 1, and 2 within 7 gives 0.
    std::vector<int> seen;
    for (int at = candidate; at > 0;) {
        if (at == cid) return 1;
        if (std::find(seen.begin(), seen.end(), at) != seen.end()) return 1;  // a loop already: refuse
        // Remembering each step bounds the climb even if the stored links form a ring.
        seen.push_back(at);
        CategoryRow row;
        const int found = readCategory(conn, at, row);
        if (found < 0) return -1;
        // A parent that does not exist ends the chain just as the top level does.
        if (found == 0) return 0;
        at = row.pid;
    }
    return 0;
}

}  // namespace

bool IsPersonalShelf(int type) { return type == 0 || type == 3 || type == 5; }

// The rule of mayChange for a type and owner not yet stored, as when a category is about to be
// added or moved.
bool ShelfOwnerOpenTo(int type, int uid, int actor) { return !IsPersonalShelf(type) || uid == actor; }

// A missing category answers 0 like a closed one, and a failed query -1. Callers that test for 1
// refuse in all these cases.
int CategoryOpenTo(Conn& conn, int cid, int actor) {
    CategoryRow row;
    const int found = readCategory(conn, cid, row);
    if (found < 0) return -1;
    return found == 1 && mayChange(row, actor) ? 1 : 0;
}

// Appends the categories of a type to list and returns how many were added, or -1. A uid of -1
// asks for all owners, which on a personal type narrows to the actor.
int GetCategory(Conn& conn, int uid, int type, std::vector<ShelfCategory>& list, int actor) {
    if (!conn.ok()) return -1;
    // Every owner of a personal shelf type is the actor alone.
    if (IsPersonalShelf(type)) {
        if (uid != -1 && uid != actor) return -1;
        uid = actor;
    }
    const auto rows =
        uid == -1 ? Rows(conn, "SELECT cid, pid, category FROM ztcategory WHERE type = ? ORDER BY pid, cid", {type}, 3)
                  : Rows(conn,
                         "SELECT cid, pid, category FROM ztcategory WHERE type = ? AND uid = ? ORDER BY pid, cid",
                         {type, uid}, 3);
    if (!rows) return -1;
    // The order changes here: the row is cid, pid, category, but the entry takes id, name, parent.
    for (const auto& r : *rows) list.push_back({IntOf(r[0]), Text(r[2]), IntOf(r[1])});
    return static_cast<int>(rows->size());
}

// Names need to differ only among siblings of one type and owner, so the same name may stand under
// two parents. A failed query also gives 0.
int IsCatExist(Conn& conn, const std::string& name, int type, int pid, int uid) {
    if (!conn.ok()) return 0;
    return stmt::AnyRow(conn, "SELECT cid FROM ztcategory WHERE category = ? AND type = ? AND pid = ? AND uid = ?",
                        {name, type, pid, uid}) == 1
               ? 1
               : 0;
}

// Returns the new category's id, or -1 on refusal, a duplicate name or failure.
int AddCategory(Conn& conn, const std::string& name, int type, int pid, int uid, int actor) {
    if (!conn.ok()) return -1;
    if (!fitsName(name)) return -1;
    if (!ShelfOwnerOpenTo(type, uid, actor)) return -1;
    // 0 places the category at the top and needs no parent row; any other parent must exist and be
    // open to the actor.
    if (pid < 0 || (pid > 0 && CategoryOpenTo(conn, pid, actor) != 1)) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int cid = AllocateId(conn, "ztcategory", "cid");
    if (cid < 0) return -1;
    if (IsCatExist(conn, name, type, pid, uid) == 1) return -1;
    if (!Run(conn, "INSERT INTO ztcategory (cid, pid, category, type, uid) VALUES (?, ?, ?, ?, ?)",
             {cid, pid, name, type, uid}))
        return -1;
    return tx.commit() ? cid : -1;
}

int RenameCategory(Conn& conn, const std::string& name, int cid, int uid, int actor) {
    if (!conn.ok()) return 0;
    if (!fitsName(name)) return 0;
    CategoryRow row;
    if (readCategory(conn, cid, row) != 1 || !mayChange(row, actor)) return 0;
    // The category itself is among those searched, so giving it the name it already has returns 0
    // when uid is its owner.
    if (IsCatExist(conn, name, row.type, row.pid, uid) == 1) return 0;
    return Run(conn, "UPDATE ztcategory SET category = ? WHERE cid = ?", {name, cid}) ? 1 : 0;
}

// Hangs a category under another, whose type it takes over. The new parent has to exist as a row.
// Returns 1 when moved, 0 otherwise.
int MoveCategory(Conn& conn, int cid, int newPid, int uid, int actor) {
    if (!conn.ok()) return 0;
    CategoryRow parent, moved;
    if (readCategory(conn, newPid, parent) != 1 || readCategory(conn, cid, moved) != 1) return 0;
    if (!mayChange(moved, actor) || !mayChange(parent, actor)) return 0;
    // The moved category takes uid as its owner: on a personal shelf that is the actor.
    if (!ShelfOwnerOpenTo(parent.type, uid, actor)) return 0;
    // Under itself or its own descendant the category would leave its shelf.
    if (isWithin(conn, newPid, cid) != 0) return 0;
    return Run(conn, "UPDATE ztcategory SET pid = ?, type = ?, uid = ? WHERE cid = ?",
               {newPid, parent.type, uid, cid})
               ? 1
               : 0;
}

// Deletes only an empty category, so no placement or child is left pointing at a missing row.
int DelCategory(Conn& conn, int cid, int actor) {
    if (!conn.ok()) return 0;
    CategoryRow row;
    if (readCategory(conn, cid, row) != 1 || !mayChange(row, actor)) return 0;
    // Comparing with 0 rather than 1 makes a failed query block the deletion too.
    if (stmt::AnyRow(conn, "SELECT bid FROM ztcatsbooks WHERE cid = ?", {cid}) != 0) return 0;
    if (stmt::AnyRow(conn, "SELECT cid FROM ztcategory WHERE pid = ?", {cid}) != 0) return 0;
    return Run(conn, "DELETE FROM ztcategory WHERE cid = ?", {cid}) ? 1 : 0;
}

// Finds the highest number in use after the default name: with endings 3, 12 and none the result
// is 12. No match and a failed query both give 0.
int GetTypeMaxID(Conn& conn, int type, int actor) {
    if (!conn.ok()) return 0;
    const std::string prefix = kDefaultName;
    // Another user's personal names are his: the actor numbers his own.
    const auto rows =
        IsPersonalShelf(type)
            ? Rows(conn, "SELECT category FROM ztcategory WHERE type = ? AND uid = ? AND category LIKE ?",
                   {type, actor, prefix + "%"}, 1)
            : Rows(conn, "SELECT category FROM ztcategory WHERE type = ? AND category LIKE ?", {type, prefix + "%"}, 1);
    if (!rows) return 0;
    int best = 0;
    for (const auto& r : *rows) {
        const std::string name = Text(r[0]);
        // LIKE follows the database's collation and may match more loosely; the byte comparison
        // makes the offset below point just past the prefix.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        best = std::max(best, std::atoi(name.c_str() + prefix.size()));
    }
    return best;
}

// Answers -1 when the name exists, -2 when it does not and -5 on failure. The parent is not part
// of the search, so a match at any depth counts, unlike in IsCatExist.
int findBookCategory(Conn& conn, const std::string& name, int type, int uid) {
    if (!conn.ok()) return -5;
    const int found =
        stmt::AnyRow(conn, "SELECT cid FROM ztcategory WHERE category = ? AND type = ? AND uid = ?", {name, type, uid});
    return found < 0 ? -5 : found == 1 ? -1 : -2;
}

}  // namespace dbops
