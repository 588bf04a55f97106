#include "dbops/sql/caller_transaction.h"

namespace dbops {

namespace {

// Ends the caller's transaction one way or the other: 1, or 0 when db is not
// open or the server refuses.
int finish(dataaccess::CAdoDatabase& db, bool commit) {
    try {
        if (!db.IsOpen()) return 0;
        if (commit)
            db.GetConnection()->CommitTrans();
        else
            db.GetConnection()->RollbackTrans();
        return 1;
    } catch (const adodb::ComError&) {
        return 0;
    }
}

}  // namespace

int StartDBTransaction(dataaccess::CAdoDatabase& db, const char* connectString) {
    try {
        if (!db.IsOpen()) {
            // A caller's transaction may run long: no time limit on it.
            auto conn = db.GetConnection();
            conn->SetCommandTimeout(0);
            conn->SetConnectionTimeout(0);
            const bool opened = connectString ? db.Open(std::string(connectString)) : db.Open();
            if (!opened) return 0;
        }
        db.GetConnection()->BeginTrans();
        return 1;
    } catch (const adodb::ComError&) {
        return 0;
    }
}

int ReturnDBTransaction(dataaccess::CAdoDatabase& db) { return finish(db, false); }

int EndDBTransaction(dataaccess::CAdoDatabase& db) { return finish(db, true); }

}  // namespace dbops
