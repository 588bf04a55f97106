/*
 * Skips PostgreSQL tests without a server and gives the others a catalog before they run.
 */
#include "testing/engine_test.h"

namespace zt {

std::string EngineParamName(const ::testing::TestParamInfo<EngineKind>& info) {
    return EngineName(info.param);
}

void EngineTest::SetUp() {
    if (GetParam() == EngineKind::Postgres && !TestPg()) GTEST_SKIP() << "ZUNRO_TEST_PG is not set";
}

void SystemCatalogTest::SetUp() {
    EngineTest::SetUp();
    // GTEST_SKIP only returns from the base SetUp; without this check the catalog would still be
    // made.
    if (IsSkipped()) return;
    catalog_ = std::make_unique<SystemCatalog>(GetParam());
    catalog_->isolate();
}

void CatalogTest::SetUp() {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    catalog_ = std::make_unique<Catalog>(GetParam(), prefix_);
}

}  // namespace zt
