#pragma once
// Books on the bookshelf: a file's bytes in books, its placements in
// categories (ztCatsBooks), the users' shelves (userbooks) and a book's
// reference files (DrFilexref flag 4); the use count decides when the book
// itself goes. A book in a personal category (shelf types 0, 3, 5) is
// changed, removed or copied only by a user whose shelf holds it (`actor`).
// Writers of several rows run in one transaction (joining the caller's).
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

// Asked for each book of the category with the new book's name: true replaces it.
using BookReplaceQuestion = std::function<bool(const std::string& name)>;

// A local file as a new book of kind bookType in category cid on uid's shelf.
// A book of the same name in the category is replaced when ask says so (taken
// out of the category as DelFileInCategory does). The new id; 0 when the
// user kept the old book or may not replace it; -1 no connection, the file
// cannot be read or a write failed (nothing kept).
long AddFile2Dir(Conn& conn, int cid, const std::string& localPath, int bookType, int uid,
                 const BookReplaceQuestion& ask);
// A drawing file as a new book in one or two categories (-1: none) with its
// reference files: true, false with nothing kept.
bool InserTotBooksShelf(Conn& conn, int cidA, int cidB, const std::string& name, const std::string& filePath,
                        const std::vector<std::string>& xrefPaths, int uid, int speciality);
// A stored drawing copied to localPath onto category cid and uid's shelf;
// bookName may carry the drawing's fid behind ".dwg". 1, 0 the drawing's
// row cannot be read, -1 failed (nothing kept) or no connection.
int addFile2Books(Conn& conn, int cid, int uid, const std::string& localPath, const std::string& bookName);
// 1 the name (trimmed, exact) stands in cidA, 2 in cidB, 3 in neither; 0.
int hadBookName(Conn& conn, const std::string& name, int cidA, int cidB);
// 1 the category holds a book of that name, 0 not, -1 failed.
int existBookName(Conn& conn, const std::string& name, int cid);
// The book's bytes into localPath.
bool GetFile2Local(Conn& conn, int bookId, const std::string& localPath);
// New name and remark: 0, -1 failed or not the actor's book.
int updateFileAttribute(Conn& conn, int bookId, const std::string& name, const std::string& remark, int actor);
// Takes the book out of category cid and off uid's shelf; at a use count of 1
// the book goes with its reference files, otherwise the count goes down.
// 1, 0 failed or not the actor's book (nothing changed).
int DelFileInCategory(Conn& conn, int cid, int bookId, int uid, int actor);
// Modes 2 and 3 move the placement from sourceCid to targetCid; the others
// copy it (use count up). 1, 0 refused or failed.
int CopyFile4Folio(Conn& conn, int targetCid, int bookId, int sourceCid, int mode, int uid, int actor);
// Appends the books of the kind (0 drawings, 1 documents) in category cid,
// newest first; false when the query fails.
bool ListShelfBooks(Conn& conn, int cid, int kind, std::vector<ShelfBookRow>& books);
// The user's trimmed first name and priority, rights appended: 1, 0.
int GetUserInfo4Folio(Conn& conn, int uid, std::string& firstName, int& priority, std::vector<unsigned>& actionIds);
// The installation's working path, ending in a separator; false without one.
bool GetModulePath(Conn& conn, std::string& path);

// The administration program's writer: book row, shelf row and placement
// in one transaction. 0, -5 failed.
int addBookToCategory(Conn& conn, int uid, int bookId, const std::string& name, int cid);

}  // namespace dbops
