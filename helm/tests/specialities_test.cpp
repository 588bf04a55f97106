// The specialities driven from the menu: names stored as the edits end, a
// duplicate in another letter case refused, deletion refused while users,
// project assignments, value lists or drawings refer to the speciality; and the picker
// of related specialities the project dialogs use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "people/select_specialty_dlg.h"
#include "people/specialty_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"

namespace ht {
namespace {

using helmapp::CSelectSpecialtyDlg;
using helmapp::CSpecialtyDlg;

// Holds speciality 4, which is what makes 电气 undeletable in the in-use test.
constexpr int kSpecialitiesBoss = 10;
constexpr int kLeft = 30;  // has left the institute: the staff flag is 1

// Seeds one reference of each kind, each to a different speciality: user to 4, assignment to 2,
// value list to 3, drawing to 5. A deletion refused in the tests therefore points to a single kind
// of reference. Arch, id 6, has none.
class SpecialitiesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so without this check the
        // inserts below would still run.
        if (IsSkipped()) return;
        exec("INSERT INTO specialities (id, name) VALUES (6, 'Arch')");
        addUser(kSpecialitiesBoss, "boss", "pw", "管理员", {1, 11, 12, 13}, 0, {4});
        addUser(kLeft, "gone", "pw", "离职", {1});
        // This column is the staff flag, not a speciality id. Its value 1 equals the id of 建筑, so
        // a check that confused the two would refuse to delete 建筑.
        exec("UPDATE users SET specialty = 1 WHERE userid = ?", {kLeft});
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (1, 10, 1, 2)");
        exec("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (1, 3, 5, '张三', 0)");
        exec("INSERT INTO drfiles (fid, name, spec) VALUES (1, 'a.dxf', 5)");
    }
    // Row 0 is the header, so the search starts at 1 and -1 means the name is not shown. The match
    // is exact, letter case included.
    static int rowOf(ui::GridCtrl& g, const std::string& name) {
        for (int r = 1; r < g.GetRowCount(); ++r)
            if (g.GetItemText(r, 1) == name) return r;
        return -1;
    }
};

TEST_P(SpecialitiesTest, NamesAreStoredTrimmedAndACaseFoldedDuplicateIsMarked) {
    startAs(kSpecialitiesBoss);
    withDialog(helmapp::ID_SPECIALTY, "CSpecialtyDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CSpecialtyDlg::IDC_GRID);
        // The header and six specialities.
        EXPECT_EQ(g.GetRowCount(), 7);
        ASSERT_TRUE(d.PressButton(CSpecialtyDlg::IDC_ADD));
        const int added = g.GetRowCount() - 1;
        EXPECT_EQ(g.GetFocusCell(), (ui::CellID{added, 1}));
        // Both answers are queued before the edits because each message box opens inside UserEdit.
        driver_->Answers({ui::IDOK, ui::IDOK});
        EXPECT_TRUE(g.UserEdit(added, 1, "arch"));
        EXPECT_EQ(g.GetItemText(added, 1), "arch[已存在]");
        // The marked text is checked again when it is edited again.
        EXPECT_TRUE(g.UserEdit(added, 1, " ARCH "));
        // Two messages show that " ARCH " was refused as well: it matches Arch once trimmed and
        // case-folded.
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"该专业已存在", "该专业已存在"}));
        EXPECT_EQ(driver_->Messages()[0].caption, "提示");
        EXPECT_EQ(count("specialities"), 6);

        EXPECT_TRUE(g.UserEdit(added, 1, " 景观 "));
        // The new row takes id 7, one above the highest id, 6.
        EXPECT_EQ(column("SELECT name FROM specialities WHERE id = 7"), std::vector<std::string>{"景观"});
        // Stored: the next edit renames the same row.
        EXPECT_TRUE(g.UserEdit(added, 1, "园林"));
        EXPECT_EQ(column("SELECT name FROM specialities WHERE id = 7"), std::vector<std::string>{"园林"});
        // Still one row more than the six at the start, so the second edit did not insert another.
        EXPECT_EQ(count("specialities"), 7);
        std::string name;
        // The main frame must give the new name while the dialog is still open.
        helmapp::theApp.GetMainFrame()->GetSpecialityName(7, name);
        EXPECT_EQ(name, "园林");
        d.PressButton(CSpecialtyDlg::IDC_CLOSE);
    });
}

TEST_P(SpecialitiesTest, InUseMeansUsersAssignmentsValueListsOrDrawingsNotTheStaffFlag) {
    struct Case {
        const char* name;
        bool inUse;
        bool byMenu;
    } cases[] = {{"电气", true, false}, {"结构", true, true}, {"给排水", true, false}, {"建筑", false, true},
                 {"暖通", true, false}, {"Arch", false, false}};
    startAs(kSpecialitiesBoss);
    withDialog(helmapp::ID_SPECIALTY, "CSpecialtyDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CSpecialtyDlg::IDC_GRID);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // Looked up afresh for each case, since an earlier deletion moves the rows below it
            // up.
            const int r = rowOf(g, k.name);
            ASSERT_GT(r, 0);
            driver_->ClearMessages();
            // Only a refusal is given an answer here; a deletion that succeeds is expected to ask
            // nothing.
            if (k.inUse) driver_->Answer(ui::IDOK);
            if (k.byMenu) {
                // The choice has to be queued before the right click that opens the menu.
                driver_->ChooseMenuCommand(CSpecialtyDlg::ID_MENU_DELETE);
                EXPECT_TRUE(g.UserRightClick(r, 1));
            } else {
                // The button deletes the speciality of the focused row, so the focus is set first.
                g.SetFocusCell(r, 1);
                ASSERT_TRUE(d.PressButton(CSpecialtyDlg::IDC_DELETE));
            }
            EXPECT_EQ(count("specialities", "name = ?", {k.name}), k.inUse ? 1 : 0);
            // The grid must agree with the table: a refused row stays, a deleted one goes.
            EXPECT_EQ(rowOf(g, k.name) > 0, k.inUse);
            if (k.inUse) {
                EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"对不起,该专业名正在使用中,不能删除!"});
            }
        }
        // The numbers stay continuous.
        for (int r = 1; r < g.GetRowCount(); ++r)
            EXPECT_EQ(g.GetItemText(r, 0), helmapp::CManageDlg::RowNumberText(r));
        d.PressButton(CSpecialtyDlg::IDC_CLOSE);
    });
}

TEST_P(SpecialitiesTest, ThePickerChecksTheGivenNamesAndAnswersInListOrder) {
    struct Case {
        const char* given;
        int button;  // pressed before OK; 0 none
        const char* answer;
    } cases[] = {
        {" 电气 , 建筑,无此专业 ", 0, "建筑,电气"},
        {"arch", 0, "Arch"},
        {"", 0, ""},
        {"结构", CSelectSpecialtyDlg::IDC_INVERT, "建筑,给排水,电气,暖通,Arch"},
        {"", CSelectSpecialtyDlg::IDC_ALL, "建筑,结构,给排水,电气,暖通,Arch"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.given);
        CSelectSpecialtyDlg dlg;
        dlg.SetSelection(k.given);
        // Queued before DoModal, which returns only once the dialog has ended.
        driver_->QueueDialog("CSelectSpecialtyDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.Item<ui::ListCtrl>(CSelectSpecialtyDlg::IDC_LIST)->GetItemCount(), 6);
            if (k.button) {
                EXPECT_TRUE(d.PressButton(k.button));
            }
            d.PressButton(ui::IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), ui::IDOK);
        // In the first case the blanks are trimmed, the unknown name is dropped and 建筑 moves ahead
        // of 电气. "arch" comes back in its stored spelling, Arch.
        EXPECT_EQ(dlg.GetSelection(), k.answer);
    }
}

// Another workstation adds the speciality this one adds, its transaction
// still open while this one stores: nothing of this one is stored, and the
// name is then refused as the duplicate it is. The table holds it once.
TEST_P(SpecialitiesTest, TwoWorkstationsAddingOneSpecialityAtOnceStoreItOnce) {
    ShortLockWait shortWait;
    startAs(kSpecialitiesBoss);
    withDialog(helmapp::ID_SPECIALTY, "CSpecialtyDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CSpecialtyDlg::IDC_GRID);
        ASSERT_TRUE(d.PressButton(CSpecialtyDlg::IDC_ADD));
        const int added = g.GetRowCount() - 1;
        // Created after the new row is added and before its edit, so the edit meets an insert that
        // is not yet committed.
        PendingNamedInsert other("specialities", "id", "SELECT id FROM specialities WHERE name = '景观'",
                                 "INSERT INTO specialities (id, name) VALUES (?, '景观')");
        ASSERT_TRUE(other.pending());
        // Covers whatever the blocked edit reports; those texts are cleared below without being
        // checked.
        driver_->Answers({ui::IDOK, ui::IDOK});
        EXPECT_TRUE(g.UserEdit(added, 1, "景观"));
        // Must fall between the two edits: the first meets the open transaction, the second the
        // committed row.
        ASSERT_TRUE(other.Commit());
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        EXPECT_TRUE(g.UserEdit(added, 1, "景观"));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"该专业已存在"});
        d.PressButton(CSpecialtyDlg::IDC_CLOSE);
    });
    // The one row is the other workstation's.
    EXPECT_EQ(count("specialities", "name = '景观'"), 1);
}

// TEST_P only defines the tests; they run for the parameters instantiated here.
ZT_INSTANTIATE_ENGINES(SpecialitiesTest);

}  // namespace
}  // namespace ht
