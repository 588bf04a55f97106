#pragma once
// A system catalog on one engine with this process pointed into it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adodb/variant.h"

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
    // The one row of the query as texts ("NULL" for a null); empty unless
    // exactly one row comes back.
    std::vector<std::string> row(const std::string& query, int columns, const adodb::Params& params = {});
    std::unique_ptr<zt::SystemCatalog> catalog_;
};

std::string EngineName(const ::testing::TestParamInfo<zt::EngineKind>& info);
// The plug-in of that file name beside the test program.
std::string PluginPath(const char* fileName);
// The module's temporary folder, with its trailing separator.
std::string TempFolder();
// The logged-in user and the workstation's speciality, as the login leaves
// them in the registry.
void LogIn(int userId);
void SetSpecialty(const std::string& id);

}  // namespace sigiltest
