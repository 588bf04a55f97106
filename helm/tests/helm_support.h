#pragma once
// A system catalog on one engine with this process pointed into it, the
// program's helper objects created on it, and a driver answering message boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "testing/system_catalog.h"
#include "ui/test_driver.h"

namespace ht {

class HelmTest : public ::testing::TestWithParam<zt::EngineKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs statements on a connection of the test's own; fails the test on failure.
    void exec(const std::string& sql, const adodb::Params& params = {});
    std::vector<std::string> column(const std::string& sql, const adodb::Params& params = {});
    int count(const std::string& table, const std::string& where = "1=1",
              const adodb::Params& params = {});
    void setSetting(const std::string& name, const std::string& value);
    void removeSetting(const std::string& name);

    std::unique_ptr<zt::SystemCatalog> catalog_;
    std::unique_ptr<ui::TestDriver> driver_;
};

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info);

}  // namespace ht
