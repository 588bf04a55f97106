#include "helm_support.h"

#include "helm/db_connection.h"
#include "helm/rights.h"
#include "helm/system_settings.h"

namespace ht {

void HelmTest::SetUp() {
    zt::DataLayerTest::SetUp();
    if (IsSkipped()) return;
    driver_ = std::make_unique<ui::TestDriver>();
    helm::ClearQuitRequest();
    ASSERT_TRUE(helm::g_dbConnection.Create());
    helm::g_sysSettings = helm::CSystemSettings();
}

void HelmTest::TearDown() {
    helm::g_dbConnection.Destroy();
    if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
    driver_.reset();
    zt::DataLayerTest::TearDown();
}

}  // namespace ht
