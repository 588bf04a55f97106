#pragma once
// Bookshelf categories (ztCategory): trees of folders, one per shelf type,
// each owned by a user. A category of a personal shelf (types 0, 3, 5) is
// open only to its owner: only the owner adds to it, reads from it, moves,
// renames or deletes it; `actor` is the user who asks. A category id that
// names no category is open to nobody: what names it is refused.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct ShelfCategory {
    int cid = 0;
    std::string category;  // trailing white space removed
    int pid = 0;
};

// Whether the shelf type is a user's own.
bool IsPersonalShelf(int type);
// Whether actor may name uid as the owner of a category of the type (on a
// personal shelf only himself).
bool ShelfOwnerOpenTo(int type, int uid, int actor);
// 1 when the category exists and is open to actor (a shared shelf's or
// actor's own), 0 no such category or another user's personal one, -1 the
// query failed.
int CategoryOpenTo(Conn& conn, int cid, int actor);

// Appends the categories of the type (every owner for uid -1; on a personal
// shelf type only actor's) by parent, then id: their number, 0 none, -1 no
// connection, failed query or another user's personal shelf.
int GetCategory(Conn& conn, int uid, int type, std::vector<ShelfCategory>& list, int actor);
// 1 when the owner has a category of that name, type and parent, else 0.
int IsCatExist(Conn& conn, const std::string& name, int type, int pid, int uid);
// The new cid; -1 when the name is taken or wider than its column, the
// parent (pid above 0) is missing or not open to actor, a personal category
// would belong to another user than actor, no connection or the write fails.
int AddCategory(Conn& conn, const std::string& name, int type, int pid, int uid, int actor);
// 1 renamed; 0 no such category, name taken or wider than its column, not
// the owner's, failed.
int RenameCategory(Conn& conn, const std::string& name, int cid, int uid, int actor);
// 1 moved; 0 when the category or the new parent is missing or another's
// personal one, the parent is the category or one of its descendants, uid
// would own it on another user's personal shelf, or the write fails.
int MoveCategory(Conn& conn, int cid, int newPid, int uid, int actor);
// 1 deleted; 0 when it is missing, holds books or sub-categories, is
// another's personal one, or the write fails.
int DelCategory(Conn& conn, int cid, int actor);
// The largest n of the names "新建分类<n>" of the type (of a personal shelf
// type: among actor's own); 0 none.
int GetTypeMaxID(Conn& conn, int type, int actor);

// The administration program's look-up: -1 the owner has a category of that
// name and type, -2 not, -5 no connection or failed query.
int findBookCategory(Conn& conn, const std::string& name, int type, int uid);

}  // namespace dbops
