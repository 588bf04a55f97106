#pragma once
// A base for the tests of what users share: two users in service, Ann (10)
// and Bob (11), Ann logged in, and a folder for the files they store.
#include <fstream>
#include <string>

#include "frame_support.h"
#include "testing/fixtures.h"

namespace vt {

class PeopleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, department, specialty, priority) VALUES (10, 'Ann', 1, 0, 0)");
        sql("INSERT INTO users (userid, firstname, department, specialty, priority) VALUES (11, 'Bob', 1, 0, 0)");
        login(10);
    }

    void login(int uid) { ASSERT_EQ(VT_BIND(lib(), WriteUID)(uid), 1); }

    // A file of the folder with the given bytes; its path.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    zt::TempDir dir_;
};

}  // namespace vt
