/*
 * Sets up and tears down what the rights tests run on: a catalog filled with a small organisation,
 * an application with a scripted UI driver, and the loaded library. SetUp builds these in that
 * order, each only if the base fixture did not skip the test, and TearDown checks the driver for
 * faults before it releases the library and then the driver. A test thus gets its own library
 * object, its own driver and the same starting rows.
 */
#include "sg_support.h"

#include "ui/app.h"
#include "win/paths.h"
#include "win/registry.h"
#include "testing/fixtures.h"

namespace sgt {

Library::Library() : zt::RuntimeLibrary(zt::BinDir() + "Sheetguard.so") {}

void SetLoggedInUser(int userId) {
    win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "",
                        std::to_string(userId));
}

namespace {

// The tests count on these rows. Drawing 100 is secret with flags 1, 0 and 1 for users 10, 11 and
// 12, drawing 102 has no version row, and users 13 to 15 belong to no project. The group also
// refers to role 99, for which no role is inserted here.
const char* kOrganisation = R"SQL(
INSERT INTO users (userid, firstname, loginname, department, priority) VALUES (10, '张工', 'zhang', 1, 0);
INSERT INTO users (userid, firstname, loginname, department, priority) VALUES (11, '李工', 'li', 1, 0);
INSERT INTO users (userid, firstname, loginname, department, priority) VALUES (12, '王工', 'wang', 1, 0);
INSERT INTO users (userid, firstname, loginname, department, priority) VALUES (13, '赵工', 'zhao', 1, 0);
INSERT INTO users (userid, firstname, loginname, department, priority) VALUES (14, '钱工', 'qian', 1, 0);
INSERT INTO users (userid, firstname, loginname, department, priority) VALUES (15, '孙工', 'sun', 1, 0);
INSERT INTO projects (id, name, pstatus) VALUES (1, '一号楼', 0);
INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 10, 1, 1);
INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 11, 1, 1);
INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 11, 2, 1);
INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 12, 2, 1);
INSERT INTO roles (id, name) VALUES (2, '设计人');
INSERT INTO roles (id, name) VALUES (3, '校对人');
INSERT INTO role_user (roleid, userid) VALUES (2, 10);
INSERT INTO role_user (roleid, userid) VALUES (3, 10);
INSERT INTO role_user (roleid, userid) VALUES (2, 11);
INSERT INTO groups (id, name) VALUES (1, '设计组');
INSERT INTO group_role (groupid, roleid) VALUES (1, 2);
INSERT INTO group_role (groupid, roleid) VALUES (1, 99);
INSERT INTO drfiles (fid, name, pid, create_by) VALUES (100, 'A-01', 1, 10);
INSERT INTO drfiles (fid, name, pid, create_by) VALUES (101, 'A-02', 1, 10);
INSERT INTO drfiles (fid, name, pid, create_by) VALUES (102, 'A-03', 1, 10);
INSERT INTO drfiles (fid, name, pid, create_by) VALUES (103, 'A-04', 1, 12);
INSERT INTO drfilehistory (fid, version, security) VALUES (100, 0, 1);
INSERT INTO drfilehistory (fid, version, security) VALUES (100, 1, 1);
INSERT INTO drfilehistory (fid, version, security) VALUES (101, 0, 0);
INSERT INTO drfilehistory (fid, version, security) VALUES (103, 0, 0);
INSERT INTO drattributes (fid, sid, pid, a5) VALUES (100, 1, 1, '张工');
INSERT INTO security (fid, userid, flag) VALUES (100, 10, 1);
INSERT INTO security (fid, userid, flag) VALUES (100, 11, 0);
INSERT INTO security (fid, userid, flag) VALUES (100, 12, 1);
)SQL";

}  // namespace

void EngineTest::SetUp() {
    zt::SystemCatalogTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the inserts
    // would run without a catalog.
    if (IsSkipped()) return;
    sql(kOrganisation);
    // Qt needs its application object before any widget is created, so this precedes the driver
    // and the library's dialogs.
    ui::EnsureApplication();
    driver_ = std::make_unique<ui::TestDriver>();
    lib_ = std::make_unique<Library>();
    // A fatal failure ends just this function; a derived SetUp that goes on from here has to check
    // for it itself.
    ASSERT_TRUE(lib_->loaded()) << lib_->error();
}

void EngineTest::TearDown() {
    // TearDown also runs after a skipped SetUp, when no driver was made. The message is evaluated
    // only if the check fails, so front() is not called on an empty list.
    if (driver_) {
        EXPECT_TRUE(driver_->Faults().empty()) << driver_->Faults().front();
    }
    // The library goes first, so the driver is still there while it is released.
    lib_.reset();
    driver_.reset();
}

}  // namespace sgt
