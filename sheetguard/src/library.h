#pragma once
// The frame every export runs in: the library database object that lives for
// one export call, the logged-in user, and the guard that keeps exceptions
// inside the library.
#include <utility>

#include "dataaccess/ado_wrapper.h"
#include "dbops/export_guard.h"
#include "dbops/sql/conn.h"

namespace sheetguard {

// Creates the library database object (closed) for one export call and frees it
// when the scope ends; the data functions open it on first use.
class LibraryDbScope {
public:
    LibraryDbScope();
    ~LibraryDbScope();
    LibraryDbScope(const LibraryDbScope&) = delete;
    LibraryDbScope& operator=(const LibraryDbScope&) = delete;
};

void CreateLibraryDb();
void FreeLibraryDb();

// The library connection of the current call, opened when it is closed
// (ok() false when it cannot be). Outside an export call: a connection that
// lives as long as the returned object.
dbops::Conn LibraryConn();

// The logged-in user; 0 when none is stored or the stored id names no user.
int ReadUID();

using dbops::Guard;
using dbops::GuardVoid;

}  // namespace sheetguard
