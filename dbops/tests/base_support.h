#pragma once
// A system catalog on one engine with this process pointed into it, one
// connection of the test's own that the operations and the helpers share.
#include <functional>
#include <memory>
#include <vector>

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

// Runs work(0) .. work(n - 1) at once, each in a process of its own forked
// from this one, and gives each one's exit code (-1 when it did not exit).
// A worker opens its own connections; it must not touch the parent's.
std::vector<int> InProcesses(int n, const std::function<int(int)>& work);

// A local date-time moved by whole days.
win::DateTime DaysFrom(const win::DateTime& t, int days);

}  // namespace bt
