// The management-dialog shape on a small dictionary of its own: numbering,
// rights on the buttons, in-place edits refused for a duplicate name, and the
// delete road with its refusal, question, in-use check and failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/system_settings.h"
#include "controls/manage_dlg.h"
#include "shell_fixture.h"
#include "ui/grid_ctrl.h"

namespace ht {
namespace {

// Runs a management dialog over a plain vector of entries and checks what the user sees and what
// the vector holds afterwards. The dialog class supplies the layout and the per-record hooks, and
// the base dialog calls them while the test edits cells and presses buttons. Each dialog body is
// queued before DoModal, because it runs inside that modal call. Message box answers are likewise
// queued before the action that raises the box. The current user is a global, so it is set before
// each dialog opens.
struct Entry {
    std::string name;
    // The two flags steer the delete road: used yields an in-use message, fails makes the database
    // step return false.
    bool used = false;
    bool fails = false;
};

// The layout is told the two button ids but not IDC_GRID, so that value has to equal the id the
// base dialog gives its grid.
enum : int { IDC_GRID = 1002, IDC_ADD = 1194, IDC_DELETE = 1195 };

class DictionaryDlg : public helmapp::CManageDlg {
public:
    // The base is constructed before m_entries exists, which is why layoutOf is static and touches
    // no member.
    explicit DictionaryDlg(std::vector<Entry> entries)
        : CManageDlg("DictionaryDlg", "基础类型管理", layoutOf()), m_entries(std::move(entries)) {}
    std::vector<Entry> m_entries;

protected:
    static helmapp::ManageLayout layoutOf() {
        helmapp::ManageLayout l;
        l.columns = {{"基础类型", 220}};
        l.numberWidth = 50;
        l.editable = true;
        // The last number of each button is the right it needs: user 10 below holds 24 and gets
        // only the add button enabled.
        l.buttons = {{IDC_ADD, "新增", 24}, {IDC_DELETE, "删除", 25}};
        l.addId = IDC_ADD;
        l.deleteId = IDC_DELETE;
        return l;
    }
    void LoadRecords() override {}
    int RecordCount() const override { return int(m_entries.size()); }
    // Column 0 holds the row number, so the name goes to column 1.
    void FillCells(int row, int index) override { Grid().SetItemText(row, 1, m_entries[size_t(index)].name); }
    // Erasing moves every later record down one index, so an index taken before a removal must not
    // be used after it.
    void RemoveRecord(int index) override { m_entries.erase(m_entries.begin() + index); }
    std::string NameOf(int index) const override { return m_entries[size_t(index)].name; }
    // The record is stored first, so RecordCount already includes it when AppendRow runs.
    void OnAdd() override {
        m_entries.push_back({"新类型"});
        AppendRow();
    }
    std::string DeleteRefusal(int index, unsigned&) override {
        return m_entries[size_t(index)].name == "保留" ? "不能删除保留项" : "";
    }
    std::string DeleteQuestion(int index) override { return "删除" + m_entries[size_t(index)].name + "?"; }
    std::string InUseMessage(int index) override { return m_entries[size_t(index)].used ? "正在使用" : ""; }
    bool DeleteFromDatabase(int index) override { return !m_entries[size_t(index)].fails; }
    // Returning false makes the grid keep the old text. The edited row's own index goes along with
    // the new text to the duplicate check.
    bool OnCellEdited(int row, int, const std::string& text) override {
        if (!IsDuplicate(text, IndexOfRow(row))) {
            m_entries[size_t(IndexOfRow(row))].name = text;
            return true;
        }
        Message("名称重复", ui::MB_OK);
        return false;
    }
};

class ManagePatternTest : public ShellTest {};

TEST_P(ManagePatternTest, NumbersRightsEditsAndTheDeleteRoad) {
    addUser(10, "clerk", "pw", "职员", {1, 24});  // may add, may not delete
    helm::g_sysSettings.m_nUserId = 1;
    DictionaryDlg dlg({{"桩基"}, {"保留"}, {"筏板", true}, {"条基", false, true}, {"独立"}});
    driver_->QueueDialog("DictionaryDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(IDC_GRID);
        EXPECT_EQ(g.GetItemText(0, 0), "序号");
        EXPECT_EQ(g.GetItemText(0, 1), "基础类型");
        EXPECT_EQ(g.GetColumnWidth(1), 220);
        // A duplicate name (blanks and Latin case aside) is refused in place.
        driver_->Answer(ui::IDOK);
        // UserEdit returns true even for the refused name, so only the cell text tells the
        // outcome. Row 0 is the header, hence row 1 is entry 0.
        EXPECT_TRUE(g.UserEdit(1, 1, " 独立 "));
        EXPECT_EQ(g.GetItemText(1, 1), "桩基");
        EXPECT_TRUE(g.UserEdit(1, 1, "桩基础"));
        EXPECT_EQ(dlg.m_entries[0].name, "桩基础");

        // The cases run in order on one dialog: 桩基础 must survive the answer No before the answer
        // Yes deletes it.
        struct Case {
            const char* name;
            std::vector<int> answers;
            std::vector<std::string> messages;
            bool deleted;
        } cases[] = {
            {"保留", {ui::IDOK}, {"不能删除保留项"}, false},
            {"筏板", {ui::IDYES, ui::IDOK}, {"删除筏板?", "正在使用"}, false},
            {"条基", {ui::IDYES, ui::IDOK}, {"删除条基?", "删除失败!"}, false},
            {"桩基础", {ui::IDNO}, {"删除桩基础?"}, false},
            {"桩基础", {ui::IDYES}, {"删除桩基础?"}, true},
        };
        for (const Case& c : cases) {
            int row = -1;
            for (int r = 1; r < g.GetRowCount(); ++r)
                if (g.GetItemText(r, 1) == c.name) row = r;
            ASSERT_GT(row, 0) << c.name;
            g.SetFocusCell(row, 1);
            driver_->ClearMessages();
            for (int a : c.answers) driver_->Answer(a);
            d.PressButton(IDC_DELETE);
            EXPECT_EQ(driver_->MessageTexts(), c.messages) << c.name;
            bool listed = false;
            for (int r = 1; r < g.GetRowCount(); ++r) listed |= g.GetItemText(r, 1) == c.name;
            EXPECT_EQ(listed, !c.deleted) << c.name;
        }
        // The rows left are numbered from 1 and carry their records.
        for (int r = 1; r < g.GetRowCount(); ++r) {
            EXPECT_EQ(g.GetItemText(r, 0), helmapp::CManageDlg::RowNumberText(r));
            // After the deletion row 1 belongs to 保留, formerly row 2, so a stale row-to-record
            // mapping would show here.
            EXPECT_EQ(dlg.m_entries[size_t(dlg.IndexOfRow(r))].name, g.GetItemText(r, 1));
        }
        d.PressButton(IDC_ADD);
        EXPECT_EQ(g.GetItemText(g.GetRowCount() - 1, 1), "新类型");
        d.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();

    helm::g_sysSettings.m_nUserId = 10;
    DictionaryDlg limited({{"桩基"}});
    driver_->QueueDialog("DictionaryDlg", [](ui::Dialog& d) {
        EXPECT_TRUE(d.GetDlgItem(IDC_ADD)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_DELETE)->IsWindowEnabled());
        d.EndDialog(ui::IDCANCEL);
    });
    limited.DoModal();
    for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
}

ZT_INSTANTIATE_ENGINES(ManagePatternTest);

}  // namespace
}  // namespace ht
