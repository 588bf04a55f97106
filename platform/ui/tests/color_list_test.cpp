// The review dialogs' colour list: the comparison rules, header clicks, rows
// keeping their records through a sort, counts and deletion by state, and
// the check modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include "ui/color_list_ctrl.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

namespace {

// Holds the list under test and logs what it tells its owner: a sort as the column and direction,
// such as "2 up", and an edited cell as row and column, such as "0,2".
class ListHost : public ui::Dialog {
public:
    ListHost() : Dialog("ListHost") {}
    ui::CColorListCtrl list;
    std::vector<std::string> sorted, changed;

protected:
    void CreateControls() override {
        list.Create(*this, 1145);
        OnNotify(1145, ui::UWM_LIST_SORTED, [this](ui::NotifyInfo& n) {
            sorted.push_back(std::to_string(n.subItem) + (n.newState ? " up" : " down"));
            // The handler's answer travels back to the caller of the sort; SortColumn is expected
            // to return this 7 below.
            n.result = 7;
        });
        OnNotify(1145, ui::UWM_LIST_CELLCHANGED, [this](ui::NotifyInfo& n) {
            changed.push_back(std::to_string(n.item) + "," + std::to_string(n.subItem));
        });
    }
};

using ColorListTest = UiTest;

// Runs the body while the dialog is open, when CreateControls has already built the list. A failed
// ASSERT in the body returns from the body only, so EndDialog still runs and DoModal comes back.
template <class F>
void drive(ui::TestDriver& driver, ListHost& h, F body) {
    driver.OnDialog("ListHost", [&](ui::Dialog& d) {
        body();
        d.EndDialog(ui::IDOK);
    });
    h.DoModal();
}

TEST_F(ColorListTest, TextsCompareAsHexNumbersDecimalsDatesThenTexts) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"10", "9", 1},             // both read as hexadecimal: 16 and 9
        {"9", "0x1F", -1},          // 9 < 31
        {"abc", "abd", -1},         // hexadecimal too
        {"1.5", "2", -1},           // decimals
        {"2.5%", "10%", -1},        // a final percent sign
        {"2003-1-5", "2002-12-31", 1},  // dates
        {"xyz", "abc", 1},          // texts
        {"", "5", -1},              // an empty text never reads as a number
        {"7", "7", 0},
    };
    for (const Case& c : cases) {
        const int got = ui::CColorListCtrl::CompareTexts(c.a, c.b);
        // Only the sign of the comparison is promised, so the result is reduced to -1, 0 or 1
        // before it is checked.
        EXPECT_EQ(got < 0 ? -1 : got > 0 ? 1 : 0, c.sign) << c.a << " " << c.b;
    }
}

TEST_F(ColorListTest, HeaderClicksSortAndRowsKeepTheirRecords) {
    ListHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        l.SetExStyle(0x23);
        EXPECT_EQ(l.GetExtendedStyle() & 0x23u, 0x23u);
        for (int c = 0; c < 4; ++c) l.InsertColumn(c, "c" + std::to_string(c));
        // Read as hexadecimal these are 16, 9 and 31, so ascending order is 9, 10, 0x1F. Compared
        // as texts, 0x1F would come first and 9 last.
        const char* texts[] = {"10", "9", "0x1F"};
        for (int i = 0; i < 3; ++i) {
            l.InsertItem(i, std::to_string(i + 1));
            l.SetItemText(i, 2, texts[i]);
            // Gives zq, yq and xq from the top row down, so an ascending sort on this column has
            // to reverse the rows as inserted.
            l.SetItemText(i, 3, std::string(1, static_cast<char>('z' - i)) + "q");
            // Cut to 16 bits, 70000 would come back as 4464.
            l.SetItemData(i, 70000 + i);  // wider than 16 bits
            l.SetItemImage(i, 1, i % 2 ? 1 : 2);
        }
        l.SetItemSelected(2, true);
        auto column = [&](int col) {
            std::vector<std::string> v;
            for (int r = 0; r < l.GetItemCount(); ++r) v.push_back(l.GetItemText(r, col));
            return v;
        };
        EXPECT_TRUE(l.UserClickHeader(2));
        EXPECT_EQ(column(2), (std::vector<std::string>{"9", "10", "0x1F"}));
        // The text 9 was inserted as row 1, so its data 70001 and its image 1 must now be found in
        // row 0.
        EXPECT_EQ(l.GetItemData(0), 70001);
        EXPECT_EQ(l.GetItemImage(0, 1), 1);
        EXPECT_EQ(l.GetItemData(2), 70002);
        EXPECT_TRUE(l.IsItemSelected(2));  // the selection moved with its row
        // A second click on the same column turns the order round; a click on another column
        // starts ascending again.
        l.UserClickHeader(2);
        EXPECT_EQ(column(2), (std::vector<std::string>{"0x1F", "10", "9"}));
        l.UserClickHeader(3);
        EXPECT_EQ(column(3), (std::vector<std::string>{"xq", "yq", "zq"}));
        // A new row clears the sort state: the next click sorts ascending.
        l.InsertItem(3, "4");
        l.SetItemText(3, 3, "aq");
        l.UserClickHeader(3);
        // Had the earlier sort on this column still counted, this click would have sorted
        // descending and put zq on top.
        EXPECT_EQ(column(3).front(), "aq");
        EXPECT_EQ(h.sorted, (std::vector<std::string>{"2 up", "2 down", "3 up", "3 up"}));
        // A sort from code notifies the owner as well and so adds to h.sorted, which is why the
        // log is compared before this call.
        EXPECT_EQ(l.SortColumn(1, true), 7);  // the owner's answer
        // Column 9 and row 9 do not exist; such requests give 0, or -1 for an image.
        EXPECT_EQ(l.SortColumn(9, true), 0);
        EXPECT_EQ(l.GetItemImage(9, 1), -1);
        EXPECT_EQ(l.GetItemData(9), 0);
    });
}

TEST_F(ColorListTest, RowsAreCountedAndDeletedByStateAndCheckModesRule) {
    ListHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        l.SetExStyle(ui::LVS_EX_CHECKBOXES);
        l.InsertColumn(0, "c0");
        for (int i = 0; i < 4; ++i) l.InsertItem(i, std::to_string(i));
        l.SetItemSelected(1, true);
        l.SetItemSelected(3, true);
        l.SetFocusItem(3);
        EXPECT_EQ(l.GetItemCount(ui::RC_ANY), 4);
        // Combined flags must all hold for a row: 1 and 3 are selected, but only 3 has the focus
        // too.
        EXPECT_EQ(l.GetItemCount(ui::RC_SELECTED | ui::RC_FOCUSED), 1);
        EXPECT_EQ(l.GetItemCount(ui::RC_SELECTED), 2);

        l.m_checkMode = 3;  // locked
        l.UserCheck(0, true);
        EXPECT_FALSE(l.GetCheck(0));
        l.m_checkMode = 2;  // one checked row only
        l.UserCheck(0, true);
        // Checking row 2 takes the check away from row 0, as this mode leaves one row checked at
        // most.
        l.UserCheck(2, true);
        EXPECT_FALSE(l.GetCheck(0));
        EXPECT_TRUE(l.GetCheck(2));
        EXPECT_EQ(l.GetSelectedItems(), std::vector<int>{2});  // the checked row is the selected one

        // One row goes, not the two selected at the start, because checking row 2 had made it the
        // only selected row.
        EXPECT_EQ(l.DeleteItems(ui::RC_SELECTED), 1);
        EXPECT_EQ(l.GetItemCount(), 3);
        EXPECT_EQ(l.DeleteItems(ui::RC_ANY), 3);
        EXPECT_EQ(l.GetItemCount(), 0);
    });
}

// A key pressed in a widget, as the user types it.
void press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the effect can be checked on the next line.
    // The event stays owned by this function and may live on the stack.
    QApplication::sendEvent(w, &down);
}

TEST_F(ColorListTest, CellsAreEditedInPlaceWhenEditingIsOn) {
    ListHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        for (int c = 0; c < 3; ++c) l.InsertColumn(c, "c" + std::to_string(c));
        for (int i = 0; i < 2; ++i) {
            l.InsertItem(i, "r" + std::to_string(i));
            l.SetItemText(i, 1, "a");
            l.SetItemText(i, 2, "b");
        }
        // Off by default: clicks never open an editor.
        l.UserClick(1, 1);
        // The same pair of clicks opens the editor further down, once editing is on.
        l.UserClick(1, 1);
        EXPECT_FALSE(l.IsEditing());
        l.m_editEnabled = true;
        // The clicks above left row 1 selected, so row 0 needs one click to be selected and a
        // second one to be edited.
        l.UserClick(0, 1);  // selects the row
        EXPECT_FALSE(l.IsEditing());
        l.UserClick(0, 1);  // the selected and focused row: the editor opens
        ASSERT_TRUE(l.IsEditing());
        // This pointer serves all the edits below, so the list has to move one editor from cell to
        // cell; a new editor for each cell would break the test.
        auto* editor = l.tree()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor && editor->isVisible());
        EXPECT_EQ(editor->text().toStdString(), "a");
        editor->setText("gone");
        press(editor, Qt::Key_Escape);  // nothing kept, nothing told
        EXPECT_FALSE(l.IsEditing());
        EXPECT_EQ(l.GetItemText(0, 1), "a");
        EXPECT_TRUE(h.changed.empty());

        ASSERT_TRUE(l.EditCell(0, 2));
        editor->setText("new");
        press(editor, Qt::Key_Tab);  // kept; past the last column to column 0
        EXPECT_EQ(l.GetItemText(0, 2), "new");
        EXPECT_EQ(editor->text().toStdString(), "r0");
        // Tab had opened column 0 of row 0. Down moves to the same column in row 1, and as r0 was
        // left unchanged, no change is reported for it.
        press(editor, Qt::Key_Down);
        EXPECT_EQ(editor->text().toStdString(), "r1");
        editor->setText("r1!");
        press(editor, Qt::Key_Return);
        EXPECT_FALSE(l.IsEditing());
        EXPECT_EQ(l.GetItemText(1, 0), "r1!");
        // Two entries for three cells visited: only the cells whose text really changed are told
        // to the owner.
        EXPECT_EQ(h.changed, (std::vector<std::string>{"0,2", "1,0"}));
        // There is no row 5 to edit, and after Return no editor is open for EndEdit to close; both
        // calls answer false.
        EXPECT_FALSE(l.EditCell(5, 0));
        EXPECT_FALSE(l.EndEdit(true));
    });
}

TEST_F(ColorListTest, TheSpaceBarTicksNoBox) {
    ListHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        l.SetExStyle(ui::LVS_EX_CHECKBOXES);
        l.InsertColumn(0, "c0");
        l.InsertItem(0, "r0");
        l.UserClick(0, 0);
        // The row was clicked first, so the key reaches a tree with a current row. Qt's item views
        // toggle a checkable current item on Space by default, which the list must prevent.
        press(l.tree(), Qt::Key_Space);
        EXPECT_FALSE(l.GetCheck(0));
    });
}

}  // namespace
