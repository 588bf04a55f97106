/*
 * Stores book files in the books table and keeps each book's links to categories (ztcatsbooks) and
 * to users' shelves (userbooks) in step with it. Rights are mostly settled first through
 * CategoryOpenTo and its book-level relatives, with the actor's id compared to the shelf owner's.
 * Calls that write several rows then run in one stmt::Transaction, where the books row is inserted
 * before its bytes, because the bytes go into that row. The usedcount column decides when takeOut
 * deletes a book rather than counting it down, so a change to placements has to keep it in mind.
 * Return codes differ from call to call.
 */
#include "dbops/bookshelf/books.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "dbops/bookshelf/categories.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/store.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/messages/messages.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/datetime.h"
#include "win/files.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

// Keeps the first ten characters of the time stamp text, which is the day without the clock time
// when the text starts like 2024-03-05.
std::string dateText(const win::DateTime& d) { return GetTimeStampText(d).substr(0, 10); }

// A real date value is formatted through dateText. Any other type is read as text and cut to ten
// characters, and shorter text, an empty one included, passes unchanged.
std::string dateOf(const adodb::Variant& v) {
    if (v.vt() == adodb::VT_DATE) return dateText(v.AsDate());
    return Text(v).substr(0, 10);
}

// Writes the file into fblob of the row whose id is bookId. Callers insert that books row first,
// in the same transaction.
bool storeBook(Conn& conn, int bookId, const std::string& path) {
    // Needed for the call only: the filesize column is filled from the file's own size by the
    // callers, not from here.
    BlobSizes sizes;
    return SaveFileToBlob(conn.db(), "books", "id", "fblob", bookId, path, sizes);
}

// The book out of the category and off uid's shelf, counted down (or gone
// with its reference files at 1), inside the open transaction.
bool takeOut(Conn& conn, int cid, int bookId, int uid) {
    if (!Run(conn, "DELETE FROM userbooks WHERE bid = ? AND uid = ?", {bookId, uid})) return false;
    if (!Run(conn, "DELETE FROM ztcatsbooks WHERE bid = ? AND cid = ?", {bookId, cid})) return false;
    adodb::Variant count;
    const int found = stmt::FirstValue(conn, "SELECT usedcount FROM books WHERE id = ?", {bookId}, count);
    if (found < 0) return false;
    // With no books row left there is nothing to count down, and the two link rows are already
    // removed, so this is a success.
    if (found == 0) return true;
    // At 1 the last use is going, so the row goes with its bytes, and its drfilexref rows follow.
    // A count of 3 takes the other way and is written back as 2.
    if (IntOf(count) == 1)
        return Run(conn, "DELETE FROM books WHERE id = ?", {bookId}) &&
               Run(conn, "DELETE FROM drfilexref WHERE fid = ? AND flag = 4", {bookId});
    return Run(conn, "UPDATE books SET usedcount = ? WHERE id = ?", {IntOf(count) - 1, bookId});
}

// Size in kilobytes (at least 1) and the dates of a local file; false when
// its status cannot be read. Linux keeps no creation time: the last change
// of the file's status stands in for it.
bool fileFacts(const std::string& path, long& kb, std::string& created, std::string& modified) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes, while a folder, a FIFO or a
    // device is refused.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The division drops the remainder and the floor lifts small files: 500 bytes give 1, 2047
    // give 1, 2048 give 2.
    kb = std::max<long>(1, static_cast<long>(st.st_size / 1024));
    // The earlier of the two times is taken, so created is never later than modified. A file
    // copied today with its 2020 modification time kept gets 2020 for both.
    created = dateText(win::DateTime::FromTimeT(std::min(st.st_ctime, st.st_mtime)));
    modified = dateText(win::DateTime::FromTimeT(st.st_mtime));
    return true;
}

// The book's reference files are looked at before its rows are written: a
// FIFO or a folder among them is refused while nothing is locked.
bool readableReferences(const std::vector<std::string>& paths) {
    // An empty list passes, so a book without reference files needs no special case.
    return std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return win::IsInputFile(p); });
}

// A new book's bytes, placements, shelf row and reference files, inside the
// open transaction.
bool placeBook(Conn& conn, int id, int uid, const std::vector<int>& cids, const std::string& filePath,
               const std::vector<std::string>& xrefPaths) {
    // The books row must already be inserted by the caller, since the bytes are saved into it.
    if (!storeBook(conn, id, filePath)) return false;
    // A cid of -1 means no category and is skipped; a list of nothing but -1 leaves the book on
    // uid's shelf alone.
    for (int cid : cids)
        if (cid != -1 && !Run(conn, "INSERT INTO ztcatsbooks (cid, bid) VALUES (?, ?)", {cid, id})) return false;
    if (!Run(conn, "INSERT INTO userbooks (uid, bid) VALUES (?, ?)", {uid, id})) return false;
    // The 4 is the same value takeOut puts in its flag condition when it deletes a book's
    // reference files, so the two have to change together.
    return StoreOwnerReferenceFiles(conn, id, 4, xrefPaths);
}

// What actor finds of a book: whether it is there and on his shelf, and how
// many of the categories holding it are open and closed to him.
struct BookReach {
    // held speaks of a userbooks row and can be true while exists is false, which is why the
    // callers test both.
    bool exists = false, held = false;
    // Together these equal the number of placements read. A placement whose category row is
    // missing counts as closed, because CategoryOpenTo answers 0 for it.
    int open = 0, closed = 0;
};

// false when a query failed.
bool reachOf(Conn& conn, int bookId, int actor, BookReach& reach) {
    const int exists = stmt::AnyRow(conn, "SELECT id FROM books WHERE id = ?", {bookId});
    const int held = stmt::AnyRow(conn, "SELECT bid FROM userbooks WHERE bid = ? AND uid = ?", {bookId, actor});
    const auto cats = Rows(conn, "SELECT cid FROM ztcatsbooks WHERE bid = ?", {bookId}, 1);
    // The three results are checked together before reach is touched. A failure later in the loop
    // leaves reach half counted, so it is of use only after true.
    if (exists < 0 || held < 0 || !cats) return false;
    reach = {exists == 1, held == 1, 0, 0};
    for (const auto& r : *cats) {
        const int open = CategoryOpenTo(conn, IntOf(r[0]), actor);
        if (open < 0) return false;
        // The conditional picks the counter itself, not a copy, and the increment lands in reach.
        // Placements in categories 5, 8 and 9 with only 8 closed end as open 2, closed 1.
        ++(open == 1 ? reach.open : reach.closed);
    }
    return true;
}

// The first book id of the query's rows that actor may read; 0 none, -1 failed.
int firstReadable(Conn& conn, const char* sql, const adodb::Params& params, int actor) {
    const auto rows = Rows(conn, sql, params, 1);
    if (!rows) return -1;
    // Rows are tried in the order of the query, so its ORDER BY decides which of several readable
    // books wins.
    for (const auto& r : *rows) {
        const int readable = BookReadableBy(conn, IntOf(r[0]), actor);
        // Stops at the first answer that is not 0: a failed check ends the search with -1 instead
        // of moving on to a later book.
        if (readable != 0) return readable < 0 ? -1 : IntOf(r[0]);
    }
    return 0;
}

}  // namespace

// Gives 1 when the category is open to actor and holds the book, 0 when either is not so, and a
// negative value when a query failed. Callers compare with 1, which turns a failure into a
// refusal.
int PlacementOpenTo(Conn& conn, int cid, int bookId, int actor) {
    const int open = CategoryOpenTo(conn, cid, actor);
    if (open != 1) return open;
    return stmt::AnyRow(conn, "SELECT bid FROM ztcatsbooks WHERE cid = ? AND bid = ?", {cid, bookId});
}

// One open category or the actor's own shelf row is enough to read. The existence test keeps a
// leftover shelf row from making a deleted book readable.
int BookReadableBy(Conn& conn, int bookId, int actor) {
    BookReach r;
    if (!reachOf(conn, bookId, actor, r)) return -1;
    return r.exists && (r.held || r.open > 0) ? 1 : 0;
}

// Stricter than reading, because name and remark belong to the one row that all placements share:
// a single closed category is enough to refuse. With open 2 and closed 1 the book is readable but
// not changeable.
int BookChangeableBy(Conn& conn, int bookId, int actor) {
    BookReach r;
    if (!reachOf(conn, bookId, actor, r)) return -1;
    // A book in no category is its shelves' only.
    return r.exists && r.closed == 0 && (r.open > 0 || r.held) ? 1 : 0;
}

// Recovers a drawing's name and file id from a book name whose extension carries the id after
// three letters. "plan.abc4711" gives "plan." with kDrawingExt, id 4711 and true; "plan.abc" gives
// the same name, id 0 and false. A name without a dot, or one already ending in the drawing
// extension, comes back unchanged with false.
bool splitShelfDrawingName(const std::string& bookName, std::string& name, int& fileId) {
    const std::string ending = std::string(".") + kDrawingExt;
    name = bookName;
    fileId = 0;
    // The length test comes first because the pointer arithmetic would otherwise start before the
    // beginning of a short name. Case is ignored.
    const bool drawingName = bookName.size() >= ending.size() &&
                             strcasecmp(bookName.c_str() + bookName.size() - ending.size(), ending.c_str()) == 0;
    const auto dot = bookName.find_last_of('.');
    if (drawingName || dot == std::string::npos) return false;
    // Any other three letters (the old format's included) name a drawing too.
    name = bookName.substr(0, dot) + ending;
    const std::string tail = bookName.substr(dot + 1);
    // Three characters or fewer leave no room for an id; this also keeps the pointer below inside
    // the string.
    if (tail.size() <= 3) return false;
    fileId = std::atoi(tail.c_str() + 3);
    return true;
}

// Returns the new book's id, 0 when a book of the same name is there and is not to be replaced,
// and -1 on refusal or failure. The file is examined and the question asked before the transaction
// opens, so no lock waits for an answer. The removal of the old book and the writing of the new
// one are then committed together.
long AddFile2Dir(Conn& conn, int cid, const std::string& localPath, int bookType, int uid,
                 const BookReplaceQuestion& ask) {
    if (!conn.ok()) return -1;
    // Both separators are accepted. "/in/plan.v2.pdf" splits at the last slash and then at the
    // last dot, giving base "plan.v2" and ext "pdf".
    const auto cut = localPath.find_last_of("\\/");
    std::string fileName = cut == std::string::npos ? std::string() : localPath.substr(cut + 1);
    const auto dot = fileName.find_last_of('.');
    const std::string base = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    const std::string bookName = base + "." + ext;
    long kb = 0;
    std::string created, modified;
    if (!fileFacts(localPath, kb, created, modified)) return -1;
    if (CategoryOpenTo(conn, cid, uid) != 1) return -1;

    const auto same = Rows(conn,
                           "SELECT b.name, b.id FROM books b, ztcatsbooks c WHERE b.id = c.bid AND c.cid = ? "
                           "ORDER BY b.id",
                           {cid}, 2);
    if (!same) return -1;
    int replaced = -1;
    for (const auto& r : *same) {
        // Names are compared here byte for byte, so upper and lower case differ whatever the
        // database's collation says.
        if (Text(r[0]) != bookName) continue;
        // Without a callback the answer counts as no, and nothing has been written at this point.
        if (!ask || !ask(bookName)) return 0;
        replaced = IntOf(r[1]);
    }
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    // Taken before the old book goes, so the new book never takes its id.
    const int id = AllocateId(conn, "books", "id");
    if (id < 0) return -1;
    // If the old book has a usedcount of 2 it only loses this category and uid's shelf row and
    // stays at 1; at 1 it is deleted.
    if (replaced > 0 && !takeOut(conn, cid, replaced, uid)) return -1;
    // The import day comes from the server's clock, not this machine's; an empty text means it
    // could not be read.
    const std::string today = GetServerDateText(conn);
    if (today.empty()) return -1;
    // usedcount starts at 1 for the single placement written further down.
    if (!Run(conn,
             "INSERT INTO books (name, id, type, usedcount, remark, fimport_time, filesize, create_time, modify_time) "
             "VALUES (?, ?, ?, 1, '', ?, ?, ?, ?)",
             {bookName, id, bookType, DateParam(today), static_cast<int>(kb), DateParam(created), DateParam(modified)}))
        return -1;
    if (!Run(conn, "INSERT INTO userbooks (uid, bid) VALUES (?, ?)", {uid, id})) return -1;
    if (!storeBook(conn, id, localPath)) return -1;
    if (!Run(conn, "INSERT INTO ztcatsbooks (cid, bid) VALUES (?, ?)", {cid, id})) return -1;
    return tx.commit() ? id : -1;
}

// Makes one book that can lie in two categories at once, either of which may be -1 for none. False
// covers refusal and failure alike.
bool InserTotBooksShelf(Conn& conn, int cidA, int cidB, const std::string& name, const std::string& filePath,
                        const std::vector<std::string>& xrefPaths, int uid, int speciality) {
    if (!conn.ok()) return false;
    // Both categories are checked before anything is written, so a closed second one cannot leave
    // the book placed in the first.
    for (int cid : {cidA, cidB})
        if (cid != -1 && CategoryOpenTo(conn, cid, uid) != 1) return false;
    const long kb = FileSizeKB(filePath);
    if (kb < 0 || !readableReferences(xrefPaths)) return false;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    const int id = AllocateId(conn, "books", "id");
    if (id < 0) return false;
    // Categories 7 and 9 give 2, and 7 with -1 gives 1. Two times -1 also give 1, for a book held
    // by the shelf row alone.
    const int count = cidA != -1 && cidB != -1 ? 2 : 1;
    if (!Run(conn,
             "INSERT INTO books (id, name, type, usedcount, spec, fimport_time, create_time, modify_time, filesize) "
             "VALUES (?, ?, 0, ?, ?, GETDATE(), GETDATE(), GETDATE(), ?)",
             {id, name, count, speciality, static_cast<int>(kb)}))
        return false;
    if (!placeBook(conn, id, uid, {cidB, cidA}, filePath, xrefPaths)) return false;
    return tx.commit();
}

// Makes a separate book for each category, with its own id, bytes and usedcount of 1, so deleting
// one leaves the others whole. The ids come back in the order of cids with -1 left out: {7, -1, 9}
// gives two. It is all or nothing, and an empty result means failure or that no category was
// named.
std::vector<int> AddBookToShelves(Conn& conn, int uid, const std::string& name, const std::vector<int>& cids,
                                  const std::string& filePath, const std::vector<std::string>& xrefPaths) {
    if (!conn.ok()) return {};
    for (int cid : cids)
        if (cid != -1 && CategoryOpenTo(conn, cid, uid) != 1) return {};
    // Read once before the loop, so all the books of one call carry the same size and dates.
    long kb = 0;
    std::string created, modified;
    if (!fileFacts(filePath, kb, created, modified) || !readableReferences(xrefPaths)) return {};
    stmt::Transaction tx(conn);
    if (!tx.begun()) return {};
    std::vector<int> ids;
    for (int cid : cids) {
        if (cid == -1) continue;
        const int id = AllocateId(conn, "books", "id");
        if (id < 0) return {};
        // Imported at the server's clock to the millisecond, as the other
        // shelf writers do: the shelf lists newest first by it.
        if (!Run(conn,
                 "INSERT INTO books (name, id, type, usedcount, fimport_time, filesize, create_time, modify_time) "
                 "VALUES (?, ?, 0, 1, GETDATE(), ?, ?, ?)",
                 {name, id, static_cast<int>(kb), DateParam(created), DateParam(modified)}))
            return {};
        // The list holds just this category, to agree with the usedcount of 1 above.
        if (!placeBook(conn, id, uid, {cid}, filePath, xrefPaths)) return {};
        ids.push_back(id);
    }
    // The ids count only once the commit has gone through; before that the rows behind them may
    // still vanish.
    return tx.commit() ? ids : std::vector<int>{};
}

// Puts a local file into a category and onto the actor's shelf, reusing a readable book of the
// same name if there is one. Returns 1 when done, 0 when the drawing's dates could not be queried,
// and -1 for other refusals and failures.
int addFile2Books(Conn& conn, int cid, int uid, const std::string& localPath, const std::string& bookName,
                  int actor) {
    if (!conn.ok()) return -1;
    // The shelf row goes onto uid's shelf: that is the actor's own only.
    if (uid != actor || CategoryOpenTo(conn, cid, actor) != 1) return -1;
    std::string name;
    int fileId = 0;
    const bool carriesFid = splitShelfDrawingName(bookName, name, fileId);
    const auto dates = Rows(conn, "SELECT create_date, modified_date FROM drfiles WHERE fid = ?", {fileId}, 2);
    if (!dates) return 0;
    win::DateTime created, modified;
    if (!dates->empty()) {
        // A column that is null or not a date leaves the default value in place.
        if ((*dates)[0][0].vt() == adodb::VT_DATE) created = (*dates)[0][0].AsDate();
        if ((*dates)[0][1].vt() == adodb::VT_DATE) modified = (*dates)[0][1].AsDate();
    }
    // 1899 is the year of the zero OLE date and is taken to mean no date, so the server's time
    // steps in as the modification date.
    if (modified.year == 1899 && !GetServerTime(conn, modified)) return -1;
    // Month and day are not padded: 5 March 2024 becomes 2024-3-5.
    const auto ymd = [](const win::DateTime& d) {
        return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
    };
    const long bytesKb = FileSizeKB(localPath);
    if (bytesKb < 0) return -1;
    // A size of 0 is stored as 1, the same floor fileFacts uses.
    const int kb = static_cast<int>(std::max<long>(1, bytesKb));

    stmt::Transaction tx(conn);
    // A book of a drawing counts as the drawing's project's row.
    if (!tx.begun() || (carriesFid && !DrawingOpenToWrites(conn, fileId))) return -1;
    // An id is drawn before it is known whether a new book is needed. Comparing bookId with newId
    // later tells the two cases apart.
    const int newId = AllocateId(conn, "books", "id");
    if (newId < 0) return -1;
    // A book of the same name is shared only when the actor may read it; a
    // private one of another user's stays his, and this becomes a new book.
    const int reused = firstReadable(conn, "SELECT id FROM books WHERE name = ? ORDER BY id", {name}, actor);
    if (reused < 0) return -1;
    int bookId = newId;
    bool addShelfRow = true;
    if (reused == 0) {
        // The two statements differ only in fileid, which is set when the name carried an id after
        // its extension letters.
        const bool ok =
            carriesFid
                ? Run(conn,
                      "INSERT INTO books (name, id, type, usedcount, spec, fimport_time, filesize, create_time, "
                      "modify_time, fileid) VALUES (?, ?, 0, 1, 0, GETDATE(), ?, ?, ?, ?)",
                      {name, newId, kb, DateParam(ymd(created)), DateParam(ymd(modified)), fileId})
                : Run(conn,
                      "INSERT INTO books (name, id, type, usedcount, spec, fimport_time, filesize, create_time, "
                      "modify_time) VALUES (?, ?, 0, 1, 0, GETDATE(), ?, ?, ?)",
                      {name, newId, kb, DateParam(ymd(created)), DateParam(ymd(modified))});
        if (!ok) return -1;
    } else {
        bookId = reused;
        const int counted = firstReadable(conn, "SELECT id FROM books WHERE fileid = ? ORDER BY id", {fileId}, actor);
        if (counted < 0) return -1;
        adodb::Variant count;
        if (counted > 0 &&
            (stmt::FirstValue(conn, "SELECT usedcount FROM books WHERE id = ?", {counted}, count) != 1 ||
             !Run(conn, "UPDATE books SET usedcount = ? WHERE id = ?", {IntOf(count) + 1, bookId})))
            return -1;
        // The shelf may hold the reused book already; a second userbooks row for the same pair is
        // avoided.
        const int held = stmt::AnyRow(conn, "SELECT bid FROM userbooks WHERE uid = ? AND bid = ?", {uid, bookId});
        if (held < 0) return -1;
        addShelfRow = held == 0;
    }
    if (addShelfRow && !Run(conn, "INSERT INTO userbooks (uid, bid) VALUES (?, ?)", {uid, bookId})) return -1;
    if (!Run(conn, "INSERT INTO ztcatsbooks (cid, bid) VALUES (?, ?)", {cid, bookId})) return -1;
    // Only a new book takes the bytes of localPath. A reused one keeps the file it has.
    if (bookId == newId && !storeBook(conn, newId, localPath)) return -1;
    return tx.commit() ? 1 : -1;
}

// Answers 1 when cidA holds the name, 2 when cidB does, 3 when neither does, and 0 on refusal or
// failure. If both hold it the answer is 1.
int hadBookName(Conn& conn, const std::string& name, int cidA, int cidB, int actor) {
    if (!conn.ok()) return 0;
    // Pairs each category with its answer; the order of the pairs is what gives cidA precedence.
    const std::pair<int, int> shelves[] = {{cidA, 1}, {cidB, 2}};
    // Both are checked before either is read, so a closed cidB yields 0 even if cidA would have
    // matched.
    for (const auto& [cid, answer] : shelves)
        if (cid != -1 && CategoryOpenTo(conn, cid, actor) != 1) return 0;
    for (const auto& [cid, answer] : shelves) {
        if (cid == -1) continue;
        const auto rows = Rows(conn, "SELECT b.name FROM books b, ztcatsbooks c WHERE b.id = c.bid AND c.cid = ?",
                               {cid}, 1);
        if (!rows) return 0;
        // Stored names are trimmed before comparing but the argument is not, so callers should
        // pass a name without surrounding blanks.
        for (const auto& r : *rows)
            if (TrimWhiteSpace(Text(r[0])) == name) return answer;
    }
    return 3;
}

// Gives 1 when the category holds the name, 0 when it does not, and -1 on refusal or failure. The
// database does the comparing, so its collation applies, unlike in hadBookName.
int existBookName(Conn& conn, const std::string& name, int cid, int actor) {
    if (!conn.ok()) return -1;
    if (CategoryOpenTo(conn, cid, actor) != 1) return -1;
    const int found = stmt::AnyRow(
        conn, "SELECT id FROM books WHERE name = ? AND id IN (SELECT bid FROM ztcatsbooks WHERE cid = ?)", {name, cid});
    return found < 0 ? -1 : found;
}

// The right to read is settled before the local path is handed on, so a refused call leaves a file
// there untouched.
bool GetFile2Local(Conn& conn, int bookId, const std::string& localPath, int actor) {
    if (!conn.ok()) return false;
    if (BookReadableBy(conn, bookId, actor) != 1) return false;
    return LoadBlobToFile(conn.db(), "books", "id", "fblob", bookId, localPath);
}

// Success is 0 here, unlike the calls that answer 1. Name and remark are both overwritten, so a
// caller changing one must pass the current value of the other.
int updateFileAttribute(Conn& conn, int bookId, const std::string& name, const std::string& remark, int actor) {
    if (!conn.ok()) return -1;
    if (BookChangeableBy(conn, bookId, actor) != 1) return -1;
    return Run(conn, "UPDATE books SET name = ?, remark = ? WHERE id = ?", {name, remark, bookId}) ? 0 : -1;
}

int DelFileInCategory(Conn& conn, int cid, int bookId, int uid, int actor) {
    if (!conn.ok()) return 0;
    // Only the actor's own shelf row, and only a placement that is there:
    // the use count then counts what was really taken out.
    if (uid != actor) return 0;
    // Opened before the placement is looked up, so that the check and the removal belong to one
    // transaction.
    stmt::Transaction tx(conn);
    if (!tx.begun()) return 0;
    if (PlacementOpenTo(conn, cid, bookId, actor) != 1) return 0;
    return takeOut(conn, cid, bookId, uid) && tx.commit() ? 1 : 0;
}

// Modes 2 and 3 move the placement from sourceCid to targetCid; any other mode adds a second one.
// Returns 1 when done and 0 otherwise.
int CopyFile4Folio(Conn& conn, int targetCid, int bookId, int sourceCid, int mode, int uid, int actor) {
    if (!conn.ok()) return 0;
    // The placement it leaves or copies must be there, and both categories
    // open to the actor; a copy goes onto his own shelf only.
    if (mode != 2 && mode != 3 && uid != actor) return 0;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return 0;
    if (PlacementOpenTo(conn, sourceCid, bookId, actor) != 1 || CategoryOpenTo(conn, targetCid, actor) != 1) return 0;
    // A move rewrites the existing row, so the number of placements, and with it usedcount, stays
    // as it was.
    if (mode == 2 || mode == 3)
        return Run(conn, "UPDATE ztcatsbooks SET cid = ? WHERE cid = ? AND bid = ?", {targetCid, sourceCid, bookId}) &&
                       tx.commit()
                   ? 1
                   : 0;
    const int held = stmt::AnyRow(conn, "SELECT bid FROM userbooks WHERE uid = ? AND bid = ?", {uid, bookId});
    if (held < 0) return 0;
    if (held == 0) {
        if (!Run(conn, "INSERT INTO userbooks (uid, bid) VALUES (?, ?)", {uid, bookId})) return 0;
    } else {
        adodb::Variant t;
        const int found =
            stmt::FirstValue(conn, "SELECT type FROM ztcategory WHERE cid = ? AND uid = ?", {sourceCid, uid}, t);
        if (found < 0) return 0;
        // -1 stands for a source category that is not uid's; it matches none of the refused types,
        // so the copy goes on.
        const int type = found == 1 ? IntOf(t) : -1;
        // Applies only when the book was on the shelf before this call: mode 0 refuses source
        // types 3 and 5, mode 1 refuses 2 and 4.
        if ((mode == 0 && (type == 3 || type == 5)) || (mode == 1 && (type == 2 || type == 4))) return 0;
    }
    // A second row for the same pair would raise usedcount for one visible placement.
    const int there = stmt::AnyRow(conn, "SELECT bid FROM ztcatsbooks WHERE cid = ? AND bid = ?", {targetCid, bookId});
    // The shelf row just written stays with the refusal, as it always has.
    if (there < 0) return 0;
    if (there == 1) {
        tx.commit();
        return 0;
    }
    if (!Run(conn, "INSERT INTO ztcatsbooks (cid, bid) VALUES (?, ?)", {targetCid, bookId})) return 0;
    // The sum is done in the statement itself, so no earlier read of the count is needed.
    if (!Run(conn, "UPDATE books SET usedcount = usedcount + 1 WHERE id = ?", {bookId})) return 0;
    return tx.commit() ? 1 : 0;
}

// Appends to books without clearing it, and only after the query has succeeded, so a false return
// leaves the list as it was. kind is matched against the type of the book, not of the category.
bool ListShelfBooks(Conn& conn, int cid, int kind, std::vector<ShelfBookRow>& books, int actor) {
    if (!conn.ok()) return false;
    if (CategoryOpenTo(conn, cid, actor) != 1) return false;
    // The id breaks ties between equal import times, which keeps the order the same from call to
    // call.
    const auto rows = Rows(conn,
                           "SELECT b.name, c.bid, b.remark, b.fimport_time, b.filesize, b.create_time, b.modify_time "
                           "FROM books b, ztcatsbooks c WHERE b.id = c.bid AND c.cid = ? AND b.type = ? "
                           "ORDER BY b.fimport_time DESC, c.bid DESC",
                           {cid, kind}, 7);
    if (!rows) return false;
    for (const auto& r : *rows) {
        ShelfBookRow b;
        b.name = Text(r[0]);
        b.bookId = IntOf(r[1]);
        b.remark = Text(r[2]);
        b.importDate = dateOf(r[3]);
        b.fileSize = IntOf(r[4]);
        b.createDate = dateOf(r[5]);
        b.modifyDate = dateOf(r[6]);
        books.push_back(std::move(b));
    }
    return true;
}

// Gives a user his own name, priority and rights. The outputs are written only after both queries
// succeed, so 0 leaves them untouched. A user without rights still gets 1, with nothing appended
// to actionIds.
int GetUserInfo4Folio(Conn& conn, int uid, std::string& firstName, int& priority, std::vector<unsigned>& actionIds,
                      int actor) {
    if (!conn.ok()) return 0;
    if (uid != actor) return 0;
    const auto user = Rows(conn, "SELECT firstname, priority FROM users WHERE userid = ?", {uid}, 2);
    if (!user || user->empty()) return 0;
    const auto rights = Rows(conn, "SELECT actionid FROM userrights WHERE userid = ?", {uid}, 1);
    if (!rights) return 0;
    firstName = Text((*user)[0][0]);
    priority = IntOf((*user)[0][1]);
    for (const auto& r : *rights) actionIds.push_back(static_cast<unsigned>(IntOf(r[0])));
    return 1;
}

// Takes the row with the lowest pathid and makes the path ready for a file name to be appended:
// "/srv/data  " becomes "/srv/data/".
bool GetModulePath(Conn& conn, std::string& path) {
    if (!conn.ok()) return false;
    const auto rows = Rows(conn, "SELECT pathid, cwdpath FROM pathtab WHERE zu_type = 0 ORDER BY pathid", {}, 2);
    if (!rows || rows->empty()) return false;
    path = TrimWhiteSpace(Text((*rows)[0][1]), TrimEnds::Trailing);
    // The empty test must come first, since back() on an empty string is undefined. An ending
    // backslash is kept as it is.
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '/';
    return true;
}

// Registers a book under an id the caller supplies, which must not be in use yet. No file content
// is stored here. Returns 0 when all three rows are committed and -5 otherwise.
int addBookToCategory(Conn& conn, int uid, int bookId, const std::string& name, int cid) {
    if (!conn.ok()) return -5;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -5;
    if (!Run(conn, "INSERT INTO books (name, id, type, usedcount) VALUES (?, ?, 0, 1)", {name, bookId})) return -5;
    if (!Run(conn, "INSERT INTO userbooks (uid, bid) VALUES (?, ?)", {uid, bookId})) return -5;
    if (!Run(conn, "INSERT INTO ztcatsbooks (cid, bid) VALUES (?, ?)", {cid, bookId})) return -5;
    return tx.commit() ? 0 : -5;
}

}  // namespace dbops
