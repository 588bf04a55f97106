#include "base_support.h"

#include "adodb/adodb.h"
#include "dataaccess/profile.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "testing/fixtures.h"

namespace bt {

void CatalogTest::SetUp() {
    catalog_ = std::make_unique<zt::SystemCatalog>(GetParam());
    if (!catalog_->available()) GTEST_SKIP() << "engine not available";
    catalog_->isolate();
    // Several cases may run in one process: forget the previous catalog's
    // cached connection string and pooled sessions.
    dataaccess::test_hooks::ResetModuleState();
    adodb::DrainPool();
    conn_ = std::make_unique<dbops::Conn>(dbops::Conn::PerCall());
    ASSERT_TRUE(conn_->ok());
}

void CatalogTest::TearDown() {
    conn_.reset();
    adodb::DrainPool();
}

void CatalogTest::exec(const std::string& sql, const adodb::Params& params) {
    std::string error;
    ASSERT_TRUE(conn_->db().Execute(sql, &error, params)) << sql << ": " << error;
}

std::vector<std::string> CatalogTest::column(const std::string& sql, const adodb::Params& params) {
    std::vector<std::string> values;
    EXPECT_TRUE(dbops::GetAFieldValue(*conn_, sql, values, params)) << sql;
    return values;
}

int CatalogTest::count(const std::string& table, const std::string& where,
                       const adodb::Params& params) {
    auto v = column("SELECT count(*) FROM " + table + " WHERE " + where, params);
    return v.size() == 1 ? std::stoi(v[0]) : -1;
}

win::DateTime DaysFrom(const win::DateTime& t, int days) {
    win::DateTime moved = t;
    moved.day += days;  // carried into the month and year as mktime carries it
    return win::DateTime::FromTimeT(moved.ToTimeT());
}

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info) {
    return zt::EngineName(info.param);
}

}  // namespace bt
