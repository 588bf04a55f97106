// The caller's transaction on the library's second connection, and the
// department edits on the shared one.
#include "dbops/org/departments.h"
#include "dbops/sql/caller_transaction.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

// Start, return and end must all reach TransactionDb(), because the transaction lives on that one
// connection. Work done through Shared() is on another connection and is not part of it.
VAULTDB_EXPORT int StartDBTransaction(const char* connectString) {
    return Guard(0, [&] {
        return dbops::StartDBTransaction(vaultdb::TransactionDb(), connectString);
    });
}

VAULTDB_EXPORT int ReturnDBTransaction() {
    return Guard(0, [&] { return dbops::ReturnDBTransaction(vaultdb::TransactionDb()); });
}

VAULTDB_EXPORT int EndDBTransaction() {
    return Guard(0, [&] { return dbops::EndDBTransaction(vaultdb::TransactionDb()); });
}

// Runs on the shared connection, which Shared() opens if it is closed, so a transaction begun by
// StartDBTransaction does not cover this edit.
VAULTDB_EXPORT int updateDepName(int id, int parentId, const std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::updateDepName(c, id, parentId, name);
    });
}

VAULTDB_EXPORT int delDepName(int id) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::delDepName(c, id);
    });
}
