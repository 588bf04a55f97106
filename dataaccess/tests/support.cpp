/*
 * Gives each test a private root folder and fresh module state, and engine tests a catalog with a
 * matching config.ini. SetUp creates the environment before the catalog, because the catalog's
 * settings are written into that environment's config folder.
 */
#include "support.h"

#include <cstring>
#include <random>

namespace dt {

Isolated::Isolated() : root_("zunro-da") {
    zt::IsolateProcess(root_.path());
    unsetenv("ZUNRO_TRACE_SQL");
    dataaccess::test_hooks::ResetModuleState();
}

void Isolated::writeConfig(const std::string& iniText) const {
    zt::WriteFile(configIni(), iniText);
}

void Isolated::writeLogin(const std::string& login, const std::string& password, int mode) const {
    zt::WriteLoginFile(configDir(), login, password, mode);
}

void EngineTest::SetUp() {
    env_ = std::make_unique<Isolated>();
    zt::CatalogTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it is checked here
    // before catalog_ is used.
    if (IsSkipped()) return;
    catalog_->writeConfig(env_->configDir());
    dataaccess::test_hooks::UseProfile(&dataaccess::profiles::Helmdesk);
}

void EngineTest::TearDown() {
    dataaccess::test_hooks::UseProfile(nullptr);
    catalog_.reset();
}

void EngineTest::openDefault(dataaccess::CAdoDatabase& db) { ASSERT_TRUE(db.Open()); }

void EngineTest::exec(const std::string& sql, const adodb::Params& params) {
    dataaccess::CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    std::string error;
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(db.Execute(sql, &error, params)) << sql << ": " << error;
}

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::string s(n, '\0');
    size_t i = 0;
    // Whole 8-byte draws come first, then one draw per leftover byte: n = 13 takes one draw of 8
    // and five of 1. The same seed repeats the same bytes.
    for (; i + 8 <= n; i += 8) {
        uint64_t v = gen();
        memcpy(&s[i], &v, 8);
    }
    for (; i < n; ++i) s[i] = static_cast<char>(gen());
    return s;
}

}  // namespace dt
