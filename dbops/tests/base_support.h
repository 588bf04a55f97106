#pragma once
// A system catalog on one engine with this process pointed into it, and small
// helpers to look at and seed its rows through the data layer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"
#include "testing/system_catalog.h"

namespace bt {

class CatalogTest : public ::testing::TestWithParam<zt::EngineKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    dbops::Conn& conn() { return *conn_; }
    // Runs a statement with bound values; fails the test when it fails.
    void exec(const std::string& sql, const adodb::Params& params = {});
    // The first column of every row as text.
    std::vector<std::string> column(const std::string& sql, const adodb::Params& params = {});
    int count(const std::string& table, const std::string& where = "1=1",
              const adodb::Params& params = {});

    std::unique_ptr<zt::SystemCatalog> catalog_;
    std::unique_ptr<dbops::Conn> conn_;
};

// Runs work(0) .. work(n - 1) at once, each in a process of its own forked
// from this one, and gives each one's exit code (-1 when it did not exit).
// A worker opens its own connections; it must not touch the parent's.
std::vector<int> InProcesses(int n, const std::function<int(int)>& work);

// A local date-time moved by whole days.
win::DateTime DaysFrom(const win::DateTime& t, int days);

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info);

}  // namespace bt
