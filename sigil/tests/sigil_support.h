#pragma once
// A system catalog on one engine with this process pointed into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/system_catalog.h"

namespace sigiltest {

class CatalogTest : public ::testing::TestWithParam<zt::EngineKind> {
protected:
    void SetUp() override {
        catalog_ = std::make_unique<zt::SystemCatalog>(GetParam());
        if (!catalog_->available()) GTEST_SKIP() << "engine not available";
        catalog_->isolate();
    }
    void sql(const std::string& text) { catalog_->execRaw(text); }
    std::unique_ptr<zt::SystemCatalog> catalog_;
};

std::string EngineName(const ::testing::TestParamInfo<zt::EngineKind>& info);
// The plug-in of that file name beside the test program.
std::string PluginPath(const char* fileName);

}  // namespace sigiltest
