// A picture of the main window with a project selected: its record, its
// members in the matrix and the stage list, and its drawing statistics. For a
// person to look at; needs a display (the test run provides one).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tree_fixture.h"
#include "ui/app.h"

namespace ht {
namespace {

class WindowPictureTest : public TreeTest {};

TEST_P(WindowPictureTest, ProjectWithMembersAndDrawings) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ui::PinFonts();
    addUser(10, "zhang", "pw", "张三", {1}, 0, {1});
    addUser(11, "li", "pw", "李四", {1}, 0, {2});
    addUser(12, "wang", "pw", "王五", {1}, 0, {1});
    addProject({1, "办公楼", 0, 0, "P-01", 10, "2004-03-05 00:00:00"});
    addProject({2, "一期", 1, 0, "P-01-1", 10, "2004-04-01 00:00:00"});
    addProject({3, "住宅楼", 0, 1, "P-02"});
    exec("UPDATE projects SET manager = 1, builderunit = '某建设公司' WHERE id = 1");
    exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES "
         "(1, 10, 1, 1, '主楼'), (1, 12, 2, 1, ''), (1, 11, 1, 2, ''), (1, 12, 4, -1, '')");
    const struct {
        int fid;
        const char* name;
        const char* size;
    } drawings[] = {{1, "首层平面图", "A1"}, {2, "立面图", "A1"}, {3, "总平面图", "A0"}};
    for (const auto& d : drawings) {
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, create_date) "
             "VALUES (?, ?, 'dxf', 1, 1, 1, 10, ?)",
             {d.fid, d.name, adodb::Variant::Date(*win::DateTime::Parse("2004-03-05 14:05:09"))});
        exec("INSERT INTO drfilehistory (fid, version, actdate, currentuid, dwgsize) VALUES (?, 1, ?, 12, ?)",
             {d.fid, adodb::Variant::Date(*win::DateTime::Parse("2004-06-07 08:09:10")), d.size});
        exec("INSERT INTO drattributes (fid, pid, a6, a7, a8) VALUES (?, 1, '建施', ?, ?)",
             {d.fid, "J-0" + std::to_string(d.fid), std::string(d.name)});
    }
    startAs();
    showMainWindow();
    select(1);
    EXPECT_TRUE(saveMainWindowPicture("helmdesk_project"));
}

ZT_INSTANTIATE_ENGINES(WindowPictureTest);

}  // namespace
}  // namespace ht
