#pragma once
// Test fixture for the rights library: a private system catalog on one engine
// with a small organisation, this process pointed into its folder, the UI
// driven headless, and Sheetguard.so loaded from the build's bin/ with its
// exports bound by name.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sheetguard_exports.h"
#include "testing/engine_test.h"
#include "testing/runtime_library.h"
#include "ui/test_driver.h"

namespace sgt {

class Library : public zt::RuntimeLibrary {
public:
    Library();
};

// The export NAME through its NAME_t type, or nullptr when the library lacks it.
#define SG_BIND(lib, NAME) (lib).find<NAME##_t>(#NAME)

// Users of the organisation the fixture adds to the seed (user 1 is the
// seed's system manager "系统管理员").
enum : int {
    kOwner = 10,     // 张工: creator and designer of drawing 100, member of project 1
    kReader = 11,    // 李工: member of project 1 (assigned twice)
    kWriter = 12,    // 王工: member of project 1
    kExpired = 13,   // 赵工
    kFuture = 14,    // 钱工
    kOutsider = 15,  // 孙工: no project
    kManager = 1,
};
enum : int {
    kSecretFid = 100,   // secret, two versions, project 1, designer 张工
    kPublicFid = 101,   // public
    kNoVersionFid = 102,  // in DrFiles, no version row
    kOtherFid = 103,    // public, project 1
    kProject = 1,
};

// Sets the registry value UID (the logged-in user).
void SetLoggedInUser(int userId);

class EngineTest : public zt::SystemCatalogTest {
protected:
    void SetUp() override;
    void TearDown() override;
    Library& lib() { return *lib_; }
    ui::TestDriver& driver() { return *driver_; }

    std::unique_ptr<Library> lib_;
    std::unique_ptr<ui::TestDriver> driver_;
};

}  // namespace sgt
