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
    // This process's wait made short now; the catalog held later, by take(),
    // for a road that meets the other workstation only part of the way.
    explicit HeldCatalog(EngineKind engine) : engine_(engine) {
        adodb::SetLockWaitMs(200);
        adodb::DrainPool();  // the server's sessions take the wait when they are opened
    }
    // tables: as LOCK TABLE names them ("drfiles, drfilehistory").
    HeldCatalog(EngineKind engine, const std::string& tables) : HeldCatalog(engine) { take(tables); }
    ~HeldCatalog() { release(); }
    HeldCatalog(const HeldCatalog&) = delete;
    HeldCatalog& operator=(const HeldCatalog&) = delete;

    bool held() const { return held_; }
    // The other workstation opens its session and takes the write lock on tables; held().
    bool take(const std::string& tables) {
        std::string cs;
        if (held_ || dataaccess::BuildConnectString(cs) != 1) return held_;
        other_->Open(cs + ";Workstation ID=other");
        // On the embedded catalog the transaction holds its one write lock from its start.
        other_->BeginTrans();
        if (engine_ == EngineKind::Postgres) other_->Execute("LOCK TABLE " + tables + " IN EXCLUSIVE MODE");
        held_ = true;
        return held_;
    }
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
    EngineKind engine_;
    adodb::ConnectionPtr other_ = adodb::Connection::Create();
    bool held_ = false;
    bool released_ = false;
};

}  // namespace zt
