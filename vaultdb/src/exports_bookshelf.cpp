// The bookshelf: categories and books, on the shared connection, acting for
// the logged-in user: every id a caller names must be there and open to him,
// and a user id beside it must be his own. The *4Folio exports serve the
// outside bookshelf program.
#include <cstdio>

#include "dbops/bookshelf/books.h"
#include "dbops/bookshelf/categories.h"
#include "dbops/settings/registry.h"
#include "dbops/users/login.h"
#include "library.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// Exposes the bookshelf to callers by checking the connection, narrowing long ids to int and
// handing the work to dbops. The logged-in user's id, read with ReadUID on the same connection,
// goes along as the last or nearly last argument, so dbops can weigh it against the ids the caller
// names. The two folio listings share one helper and differ only in the kind they ask for and the
// value they return on success. Null C strings are turned into empty ones by text() where a
// std::string is needed.
std::string text(const char* s) { return s ? s : ""; }

// Shared body of GetDocFiles4Folio and GetDwgFiles4Folio. On success it returns done, not the
// number of books, so callers must look at files to see how many were found. A failed read gives
// -1 and a connection that is not ok gives 0; in both cases files is untouched. Rows are appended,
// so a caller wanting a fresh list must clear it first.
int listing(long cid, int kind, int done, std::vector<vaultdb::BookFileItem>& files) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        std::vector<dbops::ShelfBookRow> rows;
        if (!dbops::ListShelfBooks(c, static_cast<int>(cid), kind, rows, dbops::ReadUID(c))) return -1;
        for (const auto& r : rows) {
            vaultdb::BookFileItem item;
            item.bookId = r.bookId;
            item.fileSize = r.fileSize;
            item.importDate = r.importDate;
            item.createDate = r.createDate;
            item.modifyDate = r.modifyDate;
            item.name = r.name;
            item.remark = r.remark;
            // The item is rebuilt on every pass, so its strings can be moved into the list instead
            // of copied.
            files.push_back(std::move(item));
        }
        return done;
    });
}

}  // namespace

// --- categories -------------------------------------------------------------------

VAULTDB_EXPORT int GetCategory(long uid, int type, std::vector<vaultdb::CategoryItem>& categoryList) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        std::vector<dbops::ShelfCategory> rows;
        const int r = dbops::GetCategory(c, static_cast<int>(uid), type, rows, dbops::ReadUID(c));
        // Rows are appended whatever r says, so the caller should judge success by the return
        // value and not by the length of the list.
        for (const auto& row : rows) categoryList.push_back({row.cid, row.category, row.pid});
        return r;
    });
}

VAULTDB_EXPORT int IsCatExist(std::string name, int type, int pid, int uid) {
    return Guard(0, [&] {
        auto c = Shared();
        // The owner check comes before the search, so a shelf not open to the logged-in user gives
        // the same 0 as a closed connection.
        if (!c.ok() || !dbops::ShelfOwnerOpenTo(type, uid, dbops::ReadUID(c))) return 0;
        return dbops::IsCatExist(c, name, type, pid, uid);
    });
}

VAULTDB_EXPORT int AddCategory(std::string name, int type, int pid, long uid) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        // Both the uid the caller names and the logged-in one are passed; keep them in this order,
        // since both are plain ints and a swap would compile.
        return dbops::AddCategory(c, name, type, pid, static_cast<int>(uid), dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int RenameCategory(std::string name, long cid, int uid) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::RenameCategory(c, name, static_cast<int>(cid), uid, dbops::ReadUID(c));
    });
}

// Takes the category first and its new parent second. Both are long, so the compiler will not
// notice them exchanged.
VAULTDB_EXPORT int MoveCategory(long cid, long newPid, int uid) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::MoveCategory(c, static_cast<int>(cid), static_cast<int>(newPid), uid, dbops::ReadUID(c));
    });
}

// There is no uid parameter: the logged-in user is the only user id that dbops gets here.
VAULTDB_EXPORT int DelCategory(long cid) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::DelCategory(c, static_cast<int>(cid), dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int GetTypeMaxID(int type) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::GetTypeMaxID(c, type, dbops::ReadUID(c));
    });
}

// --- books ------------------------------------------------------------------------

VAULTDB_EXPORT long AddFile2Dir(long cid, std::string& localPath, int bookType) {
    return Guard(-1L, [&] {
        auto c = Shared();
        // The L suffix matters: a lambda without a declared return type needs the same type from
        // its return statements, and this one returns long.
        if (!c.ok()) return -1L;
        // The last argument is a callback that lets dbops ask about a file of the same name
        // without knowing about the user interface. It returns true only when the user answers
        // Yes, so any other outcome of the box means the file is not to be overwritten.
        return dbops::AddFile2Dir(c, static_cast<int>(cid), localPath, bookType, dbops::ReadUID(c),
                                  [](const std::string& name) {
                                      const std::string question = "已存在同名文件 “" + name + "”,是否覆盖!";
                                      return ui::AfxMessageBox(question, ui::MB_YESNO | ui::MB_ICONINFORMATION) ==
                                             ui::IDYES;
                                  });
    });
}

VAULTDB_EXPORT bool InserTotBooksShelf(long cidA, long cidB, std::string name, std::string filePath,
                                       std::vector<std::string>& xrefPaths) {
    return Guard(false, [&] {
        auto c = Shared();
        if (!c.ok()) return false;
        // The specialty id is read without the connection, unlike the user id beside it.
        return dbops::InserTotBooksShelf(c, static_cast<int>(cidA), static_cast<int>(cidB), name, filePath, xrefPaths,
                                         dbops::ReadUID(c), dbops::ReadSpecialtyId());
    });
}

VAULTDB_EXPORT int addFile2Books(long cid, long uid, const char* localPath, const char* bookName) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        // Building a std::string from a null pointer is undefined, so both pointers go through
        // text(); dbops then sees an empty path or name and decides what that means.
        return dbops::addFile2Books(c, static_cast<int>(cid), static_cast<int>(uid), text(localPath), text(bookName),
                                    dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int hadBookName(std::string name, long cidA, long cidB) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::hadBookName(c, name, static_cast<int>(cidA), static_cast<int>(cidB), dbops::ReadUID(c));
    });
}

// Unlike hadBookName, which looks at two categories and falls back to 0, this takes one category
// and falls back to -1.
VAULTDB_EXPORT int existBookName(const char* name, long cid) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        return dbops::existBookName(c, text(name), static_cast<int>(cid), dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT bool GetFile2Local(long bookId, const char* localPath) {
    return Guard(false, [&] {
        // Tests the shared database directly, before Shared() is called, so a null path or a
        // closed database ends the call without asking for a connection.
        if (!localPath || !vaultdb::SharedDb().IsOpen()) return false;
        auto c = Shared();
        return dbops::GetFile2Local(c, static_cast<int>(bookId), localPath, dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int updateFileAttribute(int bookId, std::string name, std::string remark) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        return dbops::updateFileAttribute(c, bookId, name, remark, dbops::ReadUID(c));
    });
}

// The two trailing strings are unnamed and ignored; they stay in the signature because callers
// still pass them.
VAULTDB_EXPORT int DelFileInCategory(long cid, long bookId, long uid, std::string, std::string) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::DelFileInCategory(c, static_cast<int>(cid), static_cast<int>(bookId), static_cast<int>(uid),
                                        dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int CopyFile4Folio(long targetCid, long bookId, long sourceCid, int mode, long uid) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        // The target category comes first and the source third, with the book between them. Keep
        // this order, as the ids are plain integers and a mix-up would compile.
        return dbops::CopyFile4Folio(c, static_cast<int>(targetCid), static_cast<int>(bookId),
                                     static_cast<int>(sourceCid), mode, static_cast<int>(uid), dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int GetDocFiles4Folio(long cid, std::vector<vaultdb::BookFileItem>& files) {
    // Kind 1 is asked for and success is reported as 0.
    return listing(cid, 1, 0, files);
}

VAULTDB_EXPORT int GetDwgFiles4Folio(long cid, std::vector<vaultdb::BookFileItem>& files) {
    // Kind 0 is asked for and success is reported as 1, the reverse of GetDocFiles4Folio.
    return listing(cid, 0, 1, files);
}

VAULTDB_EXPORT int GetUserInfo4Folio(long uid, std::string& firstName, int& priority,
                                     std::vector<unsigned>& actionIds) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        return dbops::GetUserInfo4Folio(c, static_cast<int>(uid), firstName, priority, actionIds, dbops::ReadUID(c));
    });
}

// The unnamed long is ignored, and the connection is handed on without an ok() test here.
VAULTDB_EXPORT bool GetModulePath(std::string& path, long) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::GetModulePath(c, path);
    });
}
