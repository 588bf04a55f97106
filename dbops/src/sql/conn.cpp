/*
 * Wraps a database that is either borrowed (Use) or owned (PerCall). Both try to open it and keep
 * the outcome in ok_.
 */
#include "dbops/sql/conn.h"

namespace dbops {

Conn Conn::Use(dataaccess::CAdoDatabase& db) {
    Conn c;
    c.db_ = &db;
    // Some deliverables' Open() fails on an open connection, so test first.
    c.ok_ = db.IsOpen() || db.Open();
    return c;
}

Conn Conn::PerCall() {
    Conn c;
    c.owned_ = std::make_unique<dataaccess::CAdoDatabase>();
    c.db_ = c.owned_.get();
    c.ok_ = c.db_->Open();
    return c;
}

bool Conn::inTransaction() const {
    try {
        return db_ && db_->GetConnection()->InTransaction();
    } catch (const adodb::ComError&) {
        return false;
    }
}

Conn::Conn(Conn&&) noexcept = default;
Conn& Conn::operator=(Conn&&) noexcept = default;

Conn::~Conn() {
    // A borrowed database stays open; a moved-from Conn has a null owned_ and closes nothing.
    if (owned_ && owned_->IsOpen()) owned_->Close();
}

}  // namespace dbops
