#pragma once
// Test fixture for the shared library: a private system catalog on one engine,
// this process pointed into its folder, and Vaultdb.so loaded from the test
// program's folder with its exports bound by name.
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "testing/system_catalog.h"
#include "vaultdb_exports.h"

namespace vt {

// Vaultdb.so loaded with dlopen from the test program's folder; unloaded when
// the object goes (which runs the library's unload-time teardown).
class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    // The export `name`, as its NAME_t type; throws std::runtime_error when the
    // library does not export it.
    template <class F>
    F bind(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }

private:
    void* symbol(const char* name) const;
    void* handle_ = nullptr;
    std::string error_;
};

// A catalog on one engine, isolated into this process, and the library loaded
// after the isolation (the library reads config.ini on first use).
struct Fixture {
    explicit Fixture(zt::EngineKind kind);
    bool available() const { return catalog.available(); }

    zt::SystemCatalog catalog;
    std::unique_ptr<Library> lib;  // null when the catalog is not available
};

// Binds NAME through its NAME_t type: auto f = VT_BIND(lib, ExecuteSQL);
#define VT_BIND(lib, NAME) (lib).bind<NAME##_t>(#NAME)

// A TEST_P base on both engines: fx is ready in the test body (the test skips
// itself on an engine that is not available).
class EngineTest : public ::testing::TestWithParam<zt::EngineKind> {
protected:
    void SetUp() override;
    Library& lib() { return *fx->lib; }
    const zt::SystemCatalog& catalog() const { return fx->catalog; }
    std::unique_ptr<Fixture> fx;
};

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info);

#define VT_INSTANTIATE_ENGINES(suite)                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(zt::AllEngines()),   \
                             ::vt::EngineParamName)

}  // namespace vt
