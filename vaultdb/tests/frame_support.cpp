#include "frame_support.h"

#include <dlfcn.h>

#include "win/paths.h"
#include "testing/fixtures.h"

namespace vt {

Library::Library() {
    const std::string path = zt::BinDir() + "Vaultdb.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : ("cannot load " + path);
    }
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

void* Library::symbol(const char* name) const {
    if (!handle_) throw std::runtime_error("Vaultdb.so not loaded: " + error_);
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p) throw std::runtime_error(std::string("Vaultdb.so does not export ") + name);
    return p;
}

Fixture::Fixture(zt::EngineKind kind) : catalog(kind) {
    if (!catalog.available()) return;
    catalog.isolate();
    lib = std::make_unique<Library>();
}

void EngineTest::SetUp() {
    fx = std::make_unique<Fixture>(GetParam());
    if (!fx->available()) GTEST_SKIP() << zt::EngineName(GetParam()) << " not available";
    ASSERT_TRUE(fx->lib->loaded()) << fx->lib->error();
}

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info) {
    return zt::EngineName(info.param);
}

}  // namespace vt
