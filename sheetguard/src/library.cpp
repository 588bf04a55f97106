/*
 * Keeps one database object for the length of an export call and hands out connections on it, or a
 * connection of its own when no such object exists.
 */
#include "library.h"

#include <memory>

#include "dbops/sql/conn.h"
#include "dbops/users/login.h"

namespace sheetguard {

namespace {

// Valid between CreateLibraryDb and FreeLibraryDb inside one export.
std::unique_ptr<dataaccess::CAdoDatabase> g_pLibraryDb;

}  // namespace

// An object still held is replaced, so scopes must not be nested.
void CreateLibraryDb() { g_pLibraryDb = std::make_unique<dataaccess::CAdoDatabase>(); }

void FreeLibraryDb() { g_pLibraryDb.reset(); }

LibraryDbScope::LibraryDbScope() { CreateLibraryDb(); }
LibraryDbScope::~LibraryDbScope() { FreeLibraryDb(); }

dbops::Conn LibraryConn() {
    if (g_pLibraryDb) return dbops::Conn::Use(*g_pLibraryDb);
    return dbops::Conn::PerCall();
}

int ReadUID() {
    dbops::Conn conn = LibraryConn();
    const int id = dbops::ReadUID(conn);
    // Negative results become 0 too, so callers have one value to test for.
    return id > 0 ? id : 0;
}

}  // namespace sheetguard
