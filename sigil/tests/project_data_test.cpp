// The 2004 build's data functions and dialogs that no command reaches.
#include <gtest/gtest.h>

#include <filesystem>

#include "archive_duplicate_dlg.h"
#include "checkout_dialogs.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/conn.h"
#include "module.h"
#include "project_data.h"
#include "sigil_support.h"
#include "workstation.h"
#include "testing/fixtures.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

using Strings = std::vector<std::string>;

// Replaces the module-wide state with a fresh one whose module path lies in a temporary folder,
// and clears it again afterwards. The module itself is not loaded; the functions are called
// directly. The test driver lives as long as the fixture, so tests queue their dialog scripts and
// answers on it.
class ProjectData : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sigil::State() = sigil::ModuleState{};
        sigil::State().modulePath = folder.path() + "/Sigil2004.so";
        // Index of the file name within modulePath. With a folder of length 6 the slash is at
        // index 6 and the name starts at 7, hence the + 1.
        sigil::State().fileNamePos = folder.path().size() + 1;
    }
    void TearDown() override {
        // The state is global to the process, so it would otherwise carry this test's folder into
        // the next one.
        sigil::State() = sigil::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    zt::TempDir folder{"sigil-projectdata"};
    ui::TestDriver driver;
};

TEST_P(ProjectData, ProjectsAndAssignments) {
    sigiltest::LogIn(0);
    // Refused while the login names no user; the same call succeeds below once 601 has a row and
    // is logged in.
    EXPECT_EQ(sigil::AddProject("乙项目", "P-2"), -1);
    sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (601, '李四', 'ls', 3)");
    sigiltest::LogIn(601);
    const int id = sigil::AddProject("乙项目", "P-2");
    ASSERT_GT(id, 0);
    // The logged-in user becomes the manager, and the status starts at 0.
    EXPECT_EQ(row("SELECT name, prjnumber, pstatus, manager FROM projects WHERE id = ?", 4, {id}),
              (Strings{"乙项目", "P-2", "0", "601"}));
    EXPECT_EQ(sigil::GetProjectIdByName("乙项目"), id);
    EXPECT_EQ(sigil::FindProjectIdByName("乙项目"), id);
    EXPECT_EQ(sigil::FindProjectIdByName(""), -1);
    EXPECT_EQ(sigil::GetProjectIdByName("无此项目"), -1);
    EXPECT_EQ(sigil::GetUserPriority(601), 3);
    EXPECT_EQ(sigil::GetUserPriority(999), -1);
    EXPECT_EQ(sigil::AddAssign(id, 601, 2), 1);
    EXPECT_EQ(count("assign", "pid = ? AND userid = 601 AND wid = 2", {id}), 1);
}

// Follows pcode upward from the template's pid. Template 1 starts at level 30, whose flag is 2,
// and climbs to 20, whose flag is 1, so the answer is 20's name. Template 2 starts in a loop, 70
// to 71 and back, with no level flagged 1; the walk has to end and leave the name empty.
TEST_P(ProjectData, TheLevelNameIsTheNearestMarkedLevelUpward) {
    sql("INSERT INTO stemplates (sid, sname, tag, pid) VALUES (1, 't', 0, 30);"
        "INSERT INTO stemplates (sid, sname, tag, pid) VALUES (2, 'u', 0, 70);"
        "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (30, 20, '子项', 2);"
        "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (20, 10, '单体', 1);"
        "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (10, 0, '工程', 0);"
        "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (70, 71, 'a', 2);"
        "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (71, 70, 'b', 2)");
    std::string name;
    sigil::GetTemplateLevelName(1, name);
    EXPECT_EQ(name, "单体");
    std::string none;
    sigil::GetTemplateLevelName(2, none);  // a cycle ends
    EXPECT_EQ(none, "");
}

TEST_P(ProjectData, TheCheckOutSearchMatchesConditionsWithinTheBounds) {
    sql("DELETE FROM drattributes;"
        "INSERT INTO drfiles (fid, name, lastversion) VALUES (5, 'a', 2);"
        "INSERT INTO drfiles (fid, name, lastversion) VALUES (6, 'b', 1);"
        "INSERT INTO drfiles (fid, name, lastversion) VALUES (9, 'c', 4);"
        "INSERT INTO drattributes (fid, sid, pid, a1, a5) VALUES (5, 1, 0, '甲项目', 'Zhang');"
        "INSERT INTO drattributes (fid, sid, pid, a1, a5) VALUES (6, 2, 0, '甲项目', 'zhang');"
        "INSERT INTO drattributes (fid, sid, pid, a1, a5) VALUES (9, 1, 0, '乙项目', 'ZHANG san')");
    struct Case {
        // Bounds on the drawing id, both inclusive; -1 means no bound on that side.
        int lower, upper;
        // Matched by position with the attribute ids {1, 5}. An empty condition holds for every
        // drawing; another one matches as a part of the value without regard to case, so "zhang"
        // finds "ZHANG san".
        Strings conditions;
        std::vector<int> fids;
    };
    const Case cases[] = {
        {-1, -1, {"", ""}, {5, 9}},
        {-1, -1, {"", "zhang"}, {5, 9}},
        {-1, -1, {"甲", ""}, {5}},
        {6, -1, {"", "ZHANG"}, {9}},
        {-1, 8, {"", "san"}, {}},
        {-1, -1, {"", "", "x"}, {5, 9}},  // a condition beyond the attributes is no attribute's
    };
    for (const auto& c : cases) {
        std::vector<sigil::StoredDrawingEntry> found;
        // The search is for template 1, so drawing 6 stays out although its values would match:
        // its row belongs to template 2.
        ASSERT_TRUE(sigil::FindStampFiles(1, c.lower, c.upper, {1, 5}, c.conditions, found));
        std::vector<int> fids;
        for (const auto& e : found) fids.push_back(e.fid);
        EXPECT_EQ(fids, c.fids) << c.lower << " " << c.upper;
    }
    std::vector<sigil::StoredDrawingEntry> found;
    ASSERT_TRUE(sigil::FindStampFiles(1, 9, 9, {1, 5, 999}, {"", "", "x"}, found));
    EXPECT_TRUE(found.empty());  // a condition on a column that is not there holds for nobody
    // The attribute ids are given in reverse here, and the returned values have to follow that
    // order and not the order of the columns. The condition list may also be shorter than the id
    // list.
    ASSERT_TRUE(sigil::FindStampFiles(1, 9, 9, {5, 1}, {}, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].versions, 4);
    EXPECT_EQ(found[0].values, (Strings{"ZHANG san", "乙项目"}));
}

TEST_P(ProjectData, AStoredDrawingsNameAndTheProjectLog) {
    sql("DELETE FROM drattributes;"
        "UPDATE attributes SET required = 0;"
        "UPDATE attributes SET required = 1 WHERE id = 1;"
        "UPDATE attributes SET required = 7 WHERE id = 5;"
        "INSERT INTO drattributes (fid, sid, pid, a1, a5) VALUES (5, 1, 0, '甲项目', '../S-01')");
    auto c = dbops::Conn::PerCall();
    std::string name;
    sigil::BuildStoredDrawingName(c, 5, 2, name);
    // The attribute value holds "../S-01"; a slash left in would turn one file name into a path.
    EXPECT_EQ(name.find('/'), std::string::npos);
    // The name ends in the drawing id and the version, here 5 and 2.
    EXPECT_TRUE(name.ends_with("_S5_2.dxf")) << name;
    EXPECT_TRUE(name.starts_with("甲项目_")) << name;

    sigil::WriteProjectLog("a", "b", "c", "d");
    sigil::WriteProjectLog("e", "f", "g", "h");
    // The log lies beside the module, which is why SetUp points modulePath at the temporary
    // folder.
    const std::string log = zt::ReadFile(folder.path() + "/zunroproj.log");
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
    EXPECT_TRUE(log.starts_with("a\tb\t")) << log;
    // Checks in one search that the second call appended its line after the first and that c and d
    // close the line. What stands between b and c is left open.
    EXPECT_NE(log.find("\tc\td\ne\tf\t"), std::string::npos) << log;
}

// The source drawing goes into its existing row and back out whole; a
// missing row or file stores nothing, a missing row fetches nothing.
TEST_P(ProjectData, TheSourceDrawingIsStoredInItsRowAndFetchedBack) {
    std::string temp;
    sigil::GetZTempPath(1024, temp);
    // The explicit length of 12 keeps the NUL and the 0xFF byte, which a plain literal would cut
    // off at the NUL. The 3000 further bytes make it 3012 that have to come back unchanged.
    const std::string bytes = std::string("0\nSECTION\n\0\xFF", 12) + std::string(3000, 'x');
    zt::WriteFile(temp + dbops::SourceWorkFileName(7), bytes);
    sql("DELETE FROM drsrcfiles; INSERT INTO drsrcfiles (id) VALUES (7)");
    auto c = dbops::Conn::PerCall();

    struct Case {
        const char* name;
        int id;
        bool fileThere;
        bool stored;
    };
    // The failing cases come first: once a drawing is stored, the blob count would be 1 and could
    // no longer show that a failure stored nothing.
    const Case cases[] = {
        {"no row", 8, true, false},
        {"no file", 7, false, false},
        {"row and file", 7, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.fileThere)
            zt::WriteFile(temp + dbops::SourceWorkFileName(k.id), bytes);
        else
            std::filesystem::remove(temp + dbops::SourceWorkFileName(k.id));
        EXPECT_EQ(sigil::StoreSourceDrawing(c, k.id), k.stored);
        EXPECT_EQ(count("drsrcfiles", "srcfblob IS NOT NULL"), k.stored ? 1 : 0);
    }
    // Storing for id 8 must not have created a row.
    EXPECT_EQ(count("drsrcfiles"), 1);
    EXPECT_EQ(count("drsrcfiles", "id = 7 AND filesize IS NOT NULL"), 1);

    // With the local file gone, the bytes read afterwards can only have come from the database.
    std::filesystem::remove(temp + dbops::SourceWorkFileName(7));
    EXPECT_TRUE(sigil::FetchSourceDrawing(c, 7));
    EXPECT_EQ(zt::ReadFile(temp + dbops::SourceWorkFileName(7)), bytes);
    // The first case left a file for id 8. It is removed so that the check below proves the failed
    // fetch created none.
    std::filesystem::remove(temp + dbops::SourceWorkFileName(8));
    EXPECT_FALSE(sigil::FetchSourceDrawing(c, 8));
    EXPECT_FALSE(std::filesystem::exists(temp + dbops::SourceWorkFileName(8)));
}

TEST_P(ProjectData, TheDuplicateDialogGivesTheCheckedWay) {
    // The result counts the radio buttons from 1: 1095 gives 1, 1096 gives 2 and 1097 gives 3.
    // Cancel gives -1 whichever button is checked.
    struct Case {
        int radio;  // 0: leave the default
        int button;
        int result;
    };
    for (const Case& c : {Case{0, ui::IDOK, 1}, Case{1096, ui::IDOK, 2}, Case{1097, ui::IDOK, 3},
                          Case{1097, ui::IDCANCEL, -1}}) {
        // Queued before the dialog is shown, because the script runs while the call that opens the
        // dialog is still in progress.
        driver.QueueDialog("CArchiveDuplicateDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.caption(), "图形已经存在");
            EXPECT_EQ(d.IsDlgButtonChecked(1095), 1);
            if (c.radio) d.CheckRadioButton(1095, 1097, c.radio);
            d.PressButton(c.button);
        });
        EXPECT_EQ(sigil::ShowArchiveDuplicateDialog(nullptr, 2), c.result) << c.radio;
    }
}

TEST_P(ProjectData, TheCheckOutDialogSearchesWithTheConditionsTyped) {
    sql("DELETE FROM drattributes;"
        "INSERT INTO drfiles (fid, name, lastversion) VALUES (5, 'a', 2);"
        "INSERT INTO drfiles (fid, name, lastversion) VALUES (9, 'c', 4);"
        "INSERT INTO drattributes (fid, sid, pid, a1, a5) VALUES (5, 1, 0, '甲项目', 'Zhang');"
        "INSERT INTO drattributes (fid, sid, pid, a1, a5) VALUES (9, 1, 0, '乙项目', 'Li')");
    std::vector<sigil::StampTemplateEntry> templates(1);
    templates[0].templateId = 1;
    templates[0].label = "标准图框";
    templates[0].attributeIds = {1, 5};
    templates[0].attributeNames = {"项目名称", "设计人"};
    sigil::CheckOutState state;
    driver.QueueDialog("CCheckOutDlg", [&](ui::Dialog& d) {
        auto& attrs = *d.Item<ui::ListCtrl>(sigil::CCheckOutDlg::IDC_ATTRIBUTES);
        auto& found = *d.Item<ui::ListCtrl>(sigil::CCheckOutDlg::IDC_FOUND);
        // The condition box edits the selected attribute, so the row has to be clicked before
        // typing. Row 1 is the designer, attribute 5.
        attrs.UserClick(1);
        d.Item<ui::Edit>(sigil::CCheckOutDlg::IDC_CONDITION)->UserType("zh");
        EXPECT_EQ(attrs.GetItemText(1, 1), "zh");
        d.PressButton(sigil::CCheckOutDlg::IDC_SEARCH);
        // Stops the script if the search found something else, since the lines below read row 0.
        ASSERT_EQ(found.GetItemCount(), 1);
        EXPECT_EQ(found.GetItemText(0, 0), "5");
        EXPECT_EQ(found.GetItemText(0, 1), "项目名称=甲项目;设计人=Zhang");
        found.UserClick(0);
        // The total of 2 is the stored last version of drawing 5.
        EXPECT_EQ(d.GetDlgItemText(sigil::CCheckOutDlg::IDC_VERSION_LABEL), "Version to check out (total 2) :");
        // Emptied first, so that the typed 1 is the whole text.
        d.Item<ui::Edit>(sigil::CCheckOutDlg::IDC_VERSION)->SetWindowText("");
        d.Item<ui::Edit>(sigil::CCheckOutDlg::IDC_VERSION)->UserType("1");
        // The bound of 6 shuts out drawing 5, and drawing 9 has "Li", which does not contain "zh".
        // The second search therefore finds nothing and shows its message.
        d.SetDlgItemText(sigil::CCheckOutDlg::IDC_LOWER, "6");
        d.PressButton(sigil::CCheckOutDlg::IDC_SEARCH);  // nothing from 6 on meets "zh"
        d.PressButton(ui::IDOK);
    });
    // Answers the message box of the second search, so it has to be queued before the dialog
    // opens.
    driver.Answer(ui::IDOK);
    // OK is pressed after a search without results, and the call returns 0.
    EXPECT_EQ(sigil::ShowCheckOutDialog(nullptr, templates, state), 0);
    EXPECT_EQ(driver.MessageTexts(), Strings{"No stamp files found"});
    // The state keeps what was entered for the search: the lower bound typed, -1 for the upper one
    // left alone, and the conditions listed per template and then per attribute.
    EXPECT_EQ(state.lower, 6);
    EXPECT_EQ(state.upper, -1);
    EXPECT_EQ(state.conditions[0], (Strings{"", "zh"}));
}

TEST_P(ProjectData, EachStampFileOptionBelongsToOneFileAtMost) {
    // The options are bits: button 1021 stands for 1, 1022 for 2 and 1023 for 4. File a first gets
    // 1 + 4 = 5. File b then takes 1 from a and 2 from c, which leaves a with 4, b with 3 and c
    // with 0.
    std::vector<sigil::AdditionalStampFile> files = {{"/a.dxf", 0}, {"/b.dxf", 0}, {"/c.dxf", 2}};
    driver.QueueDialog("CAdditionalStampFilesDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListBox>(sigil::CAdditionalStampFilesDlg::IDC_FILES);
        auto click = [&](int id) { d.Item<ui::Button>(id)->Click(); };
        list.UserSelect(0);
        click(1021);
        click(1023);
        list.UserSelect(1);
        click(1021);
        click(1022);  // taken from c
        // A fourth file is added; a fifth is refused.
        driver.QueueDialog("CFileDialog", [](ui::Dialog& f) {
            static_cast<ui::PathChooser&>(f).Choose("/d.dxf");
            f.EndDialog(ui::IDOK);
        });
        click(1014);
        // The fourth file has been added by now, so the next click on 1014 opens no file chooser
        // but the message about the limit, which needs this answer.
        driver.Answer(ui::IDOK);
        click(1014);
        // Selects c, which the click on 1015 removes, so d moves up to index 2.
        list.UserSelect(2);
        click(1015);
        d.PressButton(ui::IDOK);
    });
    sigil::ShowAdditionalStampFilesDialog(nullptr, files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "/a.dxf");
    EXPECT_EQ(files[0].options, 4);
    EXPECT_EQ(files[1].options, 3);
    EXPECT_EQ(files[2].path, "/d.dxf");
    EXPECT_EQ(driver.MessageTexts(), Strings{"You can only have a max of 4 additional files"});
}

ZT_INSTANTIATE_ENGINES(ProjectData);

}  // namespace
