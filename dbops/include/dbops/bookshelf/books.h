#pragma once
// Books on the bookshelf: a file's bytes in books, its placements in
// categories (ztCatsBooks), the users' shelves (userbooks) and a book's
// reference files (DrFilexref flag 4); the use count decides when the book
// itself goes. Every category a book is put into, taken out of or read from
// must exist and be open to the user who asks (`actor`, CategoryOpenTo):
// another user's personal category is closed to him, and so is an id that
// names no category. A placement taken out or copied must be there, and a
// shelf (userbooks) written or emptied is the actor's own. Writers of several
// rows run in one transaction (joining the caller's).
#include <functional>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// One book of a category listing; dates as "%Y-%m-%d".
struct ShelfBookRow {
    int bookId = 0;
    int fileSize = 0;
    std::string importDate, createDate, modifyDate;
    std::string name;
    std::string remark;
};

// 1 the category is open to actor and holds the book; 0 not; -1 failed.
int PlacementOpenTo(Conn& conn, int cid, int bookId, int actor);
// 1 the book exists and actor may read it: his shelf holds it or one of its
// categories is open to him; 0 not; -1 failed.
int BookReadableBy(Conn& conn, int bookId, int actor);
// 1 the book exists and actor may change it: every category holding it is
// open to him (and, in none, his shelf holds it); 0 not; -1 failed.
int BookChangeableBy(Conn& conn, int bookId, int actor);

// Asked for each book of the category with the new book's name: true replaces it.
using BookReplaceQuestion = std::function<bool(const std::string& name)>;

// A local file as a new book of kind bookType in category cid on the shelf
// of uid, who asks, imported on the server's date alone (the bookshelf
// client's form). A book of the same name in the category is replaced when
// ask says so (taken out of the category as DelFileInCategory does). The new
// id; 0 when the user kept the old book; -1 the category is missing or not
// open to uid, no connection, the file cannot be read or a write failed
// (nothing kept).
long AddFile2Dir(Conn& conn, int cid, const std::string& localPath, int bookType, int uid,
                 const BookReplaceQuestion& ask);
// A drawing file as a new book in one or two categories (-1: none) on the
// shelf of uid, who asks, with its reference files: true; false with nothing
// kept, also when a category is not open to uid.
bool InserTotBooksShelf(Conn& conn, int cidA, int cidB, const std::string& name, const std::string& filePath,
                        const std::vector<std::string>& xrefPaths, int uid, int speciality);
// A saved drawing as one new book per category (-1 entries skipped) on
// uid's shelf: each book its own row (type 0, use count 1, imported at the
// server's date and time, the file's size in kilobytes, at least 1, and its dates),
// shelf row, placement, bytes and reference files (flag 4), every id from the
// allocator; all in one transaction (joining the caller's). The new ids in
// the order of cids; empty with nothing kept when anything fails, also when
// a category is not open to uid or the file cannot be read.
std::vector<int> AddBookToShelves(Conn& conn, int uid, const std::string& name, const std::vector<int>& cids,
                                  const std::string& filePath, const std::vector<std::string>& xrefPaths);
// The book name and the stored drawing's fid that a shelf name carries: a
// name ending in the drawing extension (any case) is the book name and
// carries none; any other is the text before its last dot with the drawing
// extension, and carries the fid written behind that dot's three letters
// ("plan.dxf57": "plan.dxf", 57). true when a fid is carried.
bool splitShelfDrawingName(const std::string& bookName, std::string& name, int& fileId);
// A stored drawing copied to localPath onto category cid and uid's shelf,
// named as splitShelfDrawingName reads bookName; a book of that name which
// actor may read is placed again (its use count taken from the first book
// of the drawing that he may read), else a new book is made. 1; 0 the
// drawing's row cannot be read; -1 failed (nothing kept), uid is not actor,
// the category is missing or not open to actor, or no connection.
int addFile2Books(Conn& conn, int cid, int uid, const std::string& localPath, const std::string& bookName,
                  int actor);
// 1 the name (trimmed, exact) stands in cidA, 2 in cidB, 3 in neither (-1:
// not looked at); 0 failed, or a category named is missing or not open to actor.
int hadBookName(Conn& conn, const std::string& name, int cidA, int cidB, int actor);
// 1 the category holds a book of that name, 0 not, -1 failed or the
// category is missing or not open to actor.
int existBookName(Conn& conn, const std::string& name, int cid, int actor);
// The book's bytes into localPath; false also when actor may not read it
// (BookReadableBy).
bool GetFile2Local(Conn& conn, int bookId, const std::string& localPath, int actor);
// New name and remark: 0, -1 failed or not the actor's to change (BookChangeableBy).
int updateFileAttribute(Conn& conn, int bookId, const std::string& name, const std::string& remark, int actor);
// Takes the book out of category cid and off uid's shelf; at a use count of 1
// the book goes with its reference files, otherwise the count goes down.
// 1; 0 failed, uid is not actor, or the placement is not there or not open
// to actor (nothing changed).
int DelFileInCategory(Conn& conn, int cid, int bookId, int uid, int actor);
// Modes 2 and 3 move the placement from sourceCid to targetCid; the others
// copy it (use count up) onto uid's shelf. 1; 0 refused or failed, also when
// the source placement is not there, a category is missing or not open to
// actor, or a copy names another's shelf (nothing changed).
int CopyFile4Folio(Conn& conn, int targetCid, int bookId, int sourceCid, int mode, int uid, int actor);
// Appends the books of the kind (0 drawings, 1 documents) in category cid,
// newest first; false when the query fails or the category is missing or
// not open to actor.
bool ListShelfBooks(Conn& conn, int cid, int kind, std::vector<ShelfBookRow>& books, int actor);
// The user's trimmed first name and priority, rights appended: 1; 0 none,
// or uid is not actor.
int GetUserInfo4Folio(Conn& conn, int uid, std::string& firstName, int& priority, std::vector<unsigned>& actionIds,
                      int actor);
// The installation's working path, ending in a separator; false without one.
bool GetModulePath(Conn& conn, std::string& path);

// The administration program's writer: book row, shelf row and placement
// in one transaction. 0, -5 failed.
int addBookToCategory(Conn& conn, int uid, int bookId, const std::string& name, int cid);

}  // namespace dbops
