#pragma once
// A system catalog on one engine with this process pointed into it, one
// connection of the test's own that the operations and the helpers share.
#include <memory>

#include "dbops/sql/conn.h"
#include "testing/data_layer_test.h"
#include "win/datetime.h"

namespace bt {

class CatalogTest : public zt::DataLayerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    dbops::Conn& conn() { return *conn_; }
    dbops::Conn* keptConn() override { return conn_.get(); }

    std::unique_ptr<dbops::Conn> conn_;
};

// A local date-time moved by whole days.
win::DateTime DaysFrom(const win::DateTime& t, int days);

}  // namespace bt
