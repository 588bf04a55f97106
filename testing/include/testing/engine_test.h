#pragma once
// The fixture bases of the tests that run on each engine, and the name their
// cases carry: "Engines/Suite.Case/sqlite" and ".../pg".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace zt {

// The last part of a case's name: the engine ("sqlite", "pg").
std::string EngineParamName(const ::testing::TestParamInfo<EngineKind>& info);

// Runs the TEST_Ps of suite on both engines.
#define ZT_INSTANTIATE_ENGINES(suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(::zt::AllEngines()), ::zt::EngineParamName)

// A test on one engine; on PostgreSQL it skips itself when no test cluster is
// configured. A derived SetUp calls its base's first and returns when
// IsSkipped().
class EngineTest : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override;
};

// A fresh system catalog (full schema and seed) on the engine, with this
// process's config, registry and temp folders pointed into its private folder.
// The catalog goes with the fixture, after every TearDown.
class SystemCatalogTest : public EngineTest {
protected:
    void SetUp() override;

    SystemCatalog& catalog() const { return *catalog_; }
    // Runs statements directly on the engine, not through the system's layers.
    void sql(const std::string& text) const { catalog_->execRaw(text); }

    std::unique_ptr<SystemCatalog> catalog_;
};

// A fresh, empty catalog on the engine, for the layers below the schema. The
// process is left as it is: a test that reads config.ini gives it a folder of
// its own and writes the catalog there (Catalog::writeConfig).
class CatalogTest : public EngineTest {
protected:
    explicit CatalogTest(std::string prefix = "zt") : prefix_(std::move(prefix)) {}
    void SetUp() override;

    Catalog& catalog() const { return *catalog_; }

    std::unique_ptr<Catalog> catalog_;

private:
    std::string prefix_;  // of the catalog's name
};

}  // namespace zt
