/*
 * Loads Vaultdb.so after the base class has set up the catalog, and runs the helper statements
 * through the library's own exports.
 */
#include "frame_support.h"

#include "testing/fixtures.h"

namespace vt {

Library::Library() : zt::RuntimeLibrary(zt::BinDir() + "Vaultdb.so") {}

void EngineTest::SetUp() {
    zt::SystemCatalogTest::SetUp();
    // A skipped test leaves lib_ null, so lib() must not be used in it.
    if (IsSkipped()) return;
    lib_ = std::make_unique<Library>();
    ASSERT_TRUE(lib_->loaded()) << lib_->error();
}

void EngineTest::exec(const std::string& sql, const vaultdb::SqlParams& params) {
    std::string error;
    ASSERT_TRUE(VT_BIND(lib(), ExecuteSQLParams)(sql, params, &error)) << sql << ": " << error;
}

std::vector<std::string> EngineTest::column(const std::string& sql) {
    std::vector<std::string> v;
    EXPECT_TRUE(VT_BIND(lib(), GetAFieldValue)(sql, v)) << sql;
    return v;
}

}  // namespace vt
