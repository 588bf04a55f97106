// Helmdesk's writers while another workstation holds what they write: each
// click says the busy text once, in place of the dialog's own failure text,
// and stores nothing; once the other workstation is done, the next click in
// the same dialog stores what was asked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "adodb/adodb.h"
#include "people/department_dlg.h"
#include "people/specialty_dlg.h"
#include "reference/dictionary_dlg.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace ht {
namespace {

using Texts = std::vector<std::string>;
constexpr int kBusyBoss = 30;

// One dialog and one write in it. The test runs act twice in the same open dialog, first under the
// lock and then without it, so act must find its target afresh and work after a refused try. The
// stored query must give before until the write succeeds and after from then on.
struct Writer {
    const char* what;
    int command;
    const char* cls;
    std::vector<std::string> tables;  // what the other workstation holds
    // Run in order before the program starts; an empty list means the rows the fixture already
    // provides are enough.
    std::vector<const char*> setup;   // rows the dialog starts from
    std::function<void(ui::Dialog&)> act;
    const char* stored;  // what the write changes, read back
    Texts before, after;
    int close = ui::IDCANCEL;  // the dialog's 关闭
};

// Starts at row 1, so a match in row 0 does not count; gives the first matching row, or -1 when
// there is none.
int rowWithText(ui::GridCtrl& g, int col, const std::string& text) {
    for (int r = 1; r < g.GetRowCount(); ++r)
        if (g.GetItemText(r, col) == text) return r;
    return -1;
}

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"system log: delete the chosen rows", helmapp::ID_SYSTEM_LOG, "CSysLogDlg", {"zunro_log"},
         {"INSERT INTO zunro_log (id, operator_name, operate, state, type, projname) VALUES "
          "(1, 'u', 'op1', '成功', 0, ''), (2, 'u', 'op2', '成功', 0, '')"},
         [](ui::Dialog& d) {
             // Sets the selection of every row, on or off, so the second run does not depend on
             // what the refused delete left selected.
             auto& list = *d.Item<ui::ListCtrl>(1039);
             for (int r = 0; r < list.GetItemCount(); ++r) list.SetItemSelected(r, list.GetItemText(r, 1) == "op1");
             d.PressButton(1041);
         },
         "SELECT operate FROM zunro_log ORDER BY id", {"op1", "op2"}, {"op2"}, ui::IDOK},
        {"departments: rename in place", helmapp::ID_DEPARTMENT, "CDepartmentDlg", {"department"},
         {"DELETE FROM department", "INSERT INTO department (id, name, pid) VALUES (9, '一所', -1)"},
         [](ui::Dialog& d) {
             // Looks for the item whose data is 9, the id that setup inserted, instead of relying
             // on its place in the tree.
             auto& t = *d.Item<ui::TreeCtrl>(helmapp::CDepartmentDlg::IDC_TREE);
             for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
                 if (t.GetItemData(h) == 9) t.UserEditLabel(h, "一院");
         },
         "SELECT name FROM department WHERE id = 9", {"一所"}, {"一院"}},
        {"project types: edit in the grid", helmapp::ID_PROJECT_TYPE, "CProjectTypeDlg", {"projecttype"},
         {"DELETE FROM projecttype", "INSERT INTO projecttype (id, name) VALUES (90, '住宅')"},
         [](ui::Dialog& d) {
             // Setup leaves a single row in the table, so grid row 1 is the one to edit.
             auto& g = *d.Item<ui::GridCtrl>(helmapp::CDictionaryDlg::IDC_GRID);
             g.UserEdit(1, 1, "公建");
         },
         "SELECT name FROM projecttype", {"住宅"}, {"公建"}},
        {"specialities: rename in the grid", helmapp::ID_SPECIALTY, "CSpecialtyDlg", {"specialities"}, {},
         [](ui::Dialog& d) {
             // After the refused rename the grid may show either name, so the old one is tried
             // first and then the new one.
             auto& g = *d.Item<ui::GridCtrl>(helmapp::CSpecialtyDlg::IDC_GRID);
             int row = rowWithText(g, 1, "暖通");
             if (row < 0) row = rowWithText(g, 1, "空调");
             g.UserEdit(row, 1, "空调");
         },
         "SELECT name FROM specialities WHERE id = 5", {"暖通"}, {"空调"}, helmapp::CSpecialtyDlg::IDC_CLOSE},
    };
    return all;
}

class BusyWritersTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked again
        // here before the catalog is used.
        if (IsSkipped()) return;
        addUser(kBusyBoss, "boss", "pw", "管理员", {1}, 1);
    }
    ShortLockWait shortWait_;
    // The test's own reads after the clicks come as an action of their own.
    Texts readBack(const char* sql) {
        adodb::BeginUserAction();
        return column(sql);
    }
};

TEST_P(BusyWritersTest, EachWriterSaysBusyOnceStoresNothingAndTheSameDialogSavesOnceTheLockGoes) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        for (const char* sql : w.setup) exec(sql);
        startAs(kBusyBoss);
        withDialog(w.command, w.cls, [&](ui::Dialog& d) {
            // Read before the lock is taken, so a wrong starting row fails here and is not
            // mistaken for a stored write. A failed ASSERT leaves only this lambda, not the loop
            // over the writers.
            ASSERT_EQ(readBack(w.stored), w.before);
            auto other = std::make_unique<OtherWorkstationLock>(GetParam(), w.tables);
            driver_->ClearMessages();
            // One message is expected, but two answers are queued so that a second one would also
            // be answered and then show up in the comparison.
            driver_->Answers({ui::IDOK, ui::IDOK});
            w.act(d);
            EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kCatalogBusyWrite});
            // Read through the lock holder, while it still holds the tables.
            EXPECT_EQ(other->texts(w.stored), w.before);
            other->letGo();

            driver_->ClearMessages();
            w.act(d);
            EXPECT_EQ(driver_->MessageTexts(), Texts{});
            EXPECT_EQ(readBack(w.stored), w.after);
            d.PressButton(w.close);
        });
        stop();
    }
}

ZT_INSTANTIATE_ENGINES(BusyWritersTest);

}  // namespace
}  // namespace ht
