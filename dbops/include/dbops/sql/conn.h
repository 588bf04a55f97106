#pragma once
// Where an operation runs. The shared library runs nearly everything on its one
// shared connection (opened on first use and kept), a few operations on a
// connection of their own for the call; the administration program and the CAD
// modules mostly open one per call. An operation takes a Conn and does not care
// which it is; inside a caller's transaction the caller passes that connection.
#include <memory>

#include "dataaccess/ado_wrapper.h"

namespace dbops {

class Conn {
public:
    // The caller's connection: opened with the deliverable's default Open() when
    // it is closed, and left open afterwards.
    static Conn Use(dataaccess::CAdoDatabase& db);
    // A connection opened for this call and closed when the Conn goes.
    static Conn PerCall();

    Conn(Conn&&) noexcept;
    Conn& operator=(Conn&&) noexcept;
    ~Conn();

    // false when the database could not be reached: the operation returns its
    // "unreachable" value at once.
    bool ok() const { return ok_; }
    dataaccess::CAdoDatabase& db() { return *db_; }
    adodb::ConnectionPtr connection() const { return db_->GetConnection(); }
    adodb::Engine engine() const { return db_->GetEngine(); }
    // Whether a transaction is open on it (the caller's or one of ours);
    // false for a connection that is not open.
    bool inTransaction() const;

private:
    Conn() = default;
    std::unique_ptr<dataaccess::CAdoDatabase> owned_;
    dataaccess::CAdoDatabase* db_ = nullptr;
    bool ok_ = false;
};

}  // namespace dbops
