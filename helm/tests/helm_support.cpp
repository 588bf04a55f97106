#include "helm_support.h"

#include "adodb/adodb.h"
#include "dataaccess/profile.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "helm/db_connection.h"
#include "helm/rights.h"
#include "helm/system_settings.h"

namespace ht {

void HelmTest::SetUp() {
    catalog_ = std::make_unique<zt::SystemCatalog>(GetParam());
    if (!catalog_->available()) GTEST_SKIP() << "engine not available";
    catalog_->isolate();
    dataaccess::test_hooks::ResetModuleState();
    adodb::DrainPool();
    driver_ = std::make_unique<ui::TestDriver>();
    helm::ClearQuitRequest();
    ASSERT_TRUE(helm::g_dbConnection.Create());
    helm::g_sysSettings = helm::CSystemSettings();
}

void HelmTest::TearDown() {
    helm::g_dbConnection.Destroy();
    if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
    driver_.reset();
    adodb::DrainPool();
}

void HelmTest::exec(const std::string& sql, const adodb::Params& params) {
    dbops::Conn c = dbops::Conn::PerCall();
    ASSERT_TRUE(c.ok());
    std::string error;
    ASSERT_TRUE(c.db().Execute(sql, &error, params)) << sql << ": " << error;
}

std::vector<std::string> HelmTest::column(const std::string& sql, const adodb::Params& params) {
    dbops::Conn c = dbops::Conn::PerCall();
    std::vector<std::string> values;
    EXPECT_TRUE(dbops::GetAFieldValue(c, sql, values, params)) << sql;
    return values;
}

int HelmTest::count(const std::string& table, const std::string& where,
                    const adodb::Params& params) {
    auto v = column("SELECT count(*) FROM " + table + " WHERE " + where, params);
    return v.size() == 1 ? std::stoi(v[0]) : -1;
}

void HelmTest::setSetting(const std::string& name, const std::string& value) {
    removeSetting(name);
    exec("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {name, value});
}

void HelmTest::removeSetting(const std::string& name) {
    exec("DELETE FROM Setupdesk WHERE zusys_name = ?", {name});
}

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info) {
    return zt::EngineName(info.param);
}

}  // namespace ht
