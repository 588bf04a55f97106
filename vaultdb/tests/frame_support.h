#pragma once
// Test fixture for the shared library: a private system catalog on one engine,
// this process pointed into its folder, and Vaultdb.so loaded from the build's
// bin/ with its exports bound by name.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/engine_test.h"
#include "testing/runtime_library.h"
#include "vaultdb_exports.h"

namespace vt {

// Vaultdb.so, unloaded when the object goes (which runs the library's
// unload-time teardown).
class Library : public zt::RuntimeLibrary {
public:
    Library();
};

// Binds NAME through its NAME_t type: auto f = VT_BIND(lib, ExecuteSQL); throws
// when the library does not export it.
#define VT_BIND(lib, NAME) (lib).bind<NAME##_t>(#NAME)

// A TEST_P base on both engines: the library is loaded after the isolation (it
// reads config.ini on first use) and its helpers run on the library's own
// shared connection.
class EngineTest : public zt::SystemCatalogTest {
protected:
    void SetUp() override;
    Library& lib() { return *lib_; }

    // Runs a statement with bound values; fails the test when it fails.
    void exec(const std::string& sql, const vaultdb::SqlParams& params = {});
    // The first column of every row as text.
    std::vector<std::string> column(const std::string& sql);

    std::unique_ptr<Library> lib_;
};

}  // namespace vt
