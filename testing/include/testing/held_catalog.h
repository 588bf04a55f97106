#pragma once
// Another workstation holding the catalog while a test's road stores: a
// session of its own with its write lock taken on the tables (the embedded
// catalog's one write lock, a table lock on PostgreSQL), and this process's
// wait for a lock short meanwhile, so the road is refused at once. Header
// only: the test program links the data-access layer.
#include <string>

#include "adodb/adodb.h"
#include "dataaccess/connection_settings.h"
#include "testing/fixtures.h"

namespace zt {

class HeldCatalog {
public:
    // tables: as LOCK TABLE names them ("drfiles, drfilehistory").
    HeldCatalog(EngineKind engine, const std::string& tables) {
        adodb::SetLockWaitMs(200);
        adodb::DrainPool();  // the server's sessions take the wait when they are opened
        std::string cs;
        if (dataaccess::BuildConnectString(cs) != 1) return;
        other_->Open(cs + ";Workstation ID=other");
        // On the embedded catalog the transaction holds its one write lock from its start.
        other_->BeginTrans();
        if (engine == EngineKind::Postgres) other_->Execute("LOCK TABLE " + tables + " IN EXCLUSIVE MODE");
        held_ = true;
    }
    ~HeldCatalog() { release(); }
    HeldCatalog(const HeldCatalog&) = delete;
    HeldCatalog& operator=(const HeldCatalog&) = delete;

    bool held() const { return held_; }
    // The other workstation lets go: nothing of its session stays.
    void release() {
        if (held_) {
            other_->RollbackTrans();
            other_->Close();
            held_ = false;
        }
        if (released_) return;
        released_ = true;
        adodb::SetLockWaitMs(10000);
        adodb::DrainPool();
    }

private:
    adodb::ConnectionPtr other_ = adodb::Connection::Create();
    bool held_ = false;
    bool released_ = false;
};

}  // namespace zt
