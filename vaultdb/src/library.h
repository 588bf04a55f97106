#pragma once
// The library's load-time objects and the guard every export runs its body in.
#include <exception>
#include <map>
#include <utility>

#include "adodb/variant.h"
#include "dataaccess/ado_wrapper.h"
#include "dbops/export_guard.h"
#include "dbops/sql/conn.h"
#include "vaultdb_exports.h"

namespace vaultdb {

// The shared connection of the exports: created closed at load, opened on
// first use and kept open; closed when the library is unloaded.
dataaccess::CAdoDatabase& SharedDb();
// The connection of the three transaction exports only.
dataaccess::CAdoDatabase& TransactionDb();

// The shared connection, opened when it is closed (ok() false when it cannot be).
inline dbops::Conn Shared() { return dbops::Conn::Use(SharedDb()); }

// The source rows createDrSrcFile made in this process, each with the user
// who made it: the only rows dropUnusedDrSrcFile may take back.
std::map<int, int>& MadeSourceRows();

// A caller's bound values as the data layer takes them.
adodb::Params ToParams(const SqlParams& params);

using dbops::Guard;
using dbops::GuardVoid;

}  // namespace vaultdb
