#pragma once
// Per-test surroundings: an isolated process (own config, registry and temp
// folders), a profile switched for the test's duration, catalogs per engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "dataaccess/profile.h"
#include "testing/engine_test.h"
#include "testing/fixtures.h"

namespace dt {

class ProfileScope {
public:
    explicit ProfileScope(const dataaccess::Profile& p) { dataaccess::test_hooks::UseProfile(&p); }
    ~ProfileScope() { dataaccess::test_hooks::UseProfile(nullptr); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;
};

// An isolated process whose config.ini lives in configDir().
class Isolated {
public:
    Isolated();
    const zt::TempDir& root() const { return root_; }
    std::string configDir() const { return root_.path() + "/config"; }
    std::string configIni() const { return configDir() + "/config.ini"; }
    void writeConfig(const std::string& iniText) const;
    void writeLogin(const std::string& login, const std::string& password, int mode = 0600) const;

private:
    zt::TempDir root_;
};

// A test on one engine: a fresh catalog named by config.ini, Helmdesk profile.
class EngineTest : public zt::CatalogTest {
protected:
    EngineTest() : zt::CatalogTest("da") {}
    void SetUp() override;
    void TearDown() override;
    // Opens the default catalog through the layer.
    void openDefault(dataaccess::CAdoDatabase& db);
    void exec(const std::string& sql, const adodb::Params& params = {});

    std::unique_ptr<Isolated> env_;
};

// A file of n pseudo-random bytes.
std::string RandomBytes(size_t n, unsigned seed);

}  // namespace dt
