// The module's report list and sort header in a dialog of their own: what a
// header click sorts and tells the owner, rows kept whatever a column holds,
// colours of an inserted column, check mode 3, and the sort arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "review/report_list.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace {

// A dialog that holds just the list under test and records each sort notice it receives.
class ListHost : public ui::Dialog {
public:
    ListHost() : Dialog("ReportListHost") {}
    tessel::CColorListCtrl list;
    std::vector<std::pair<int, bool>> sorted;  // what 0xA711 carried

protected:
    void CreateControls() override {
        list.Create(*this, 1091);
        // subItem is the column clicked, and newState is nonzero for ascending order.
        OnNotify(1091, 0xA711, [this](ui::NotifyInfo& n) { sorted.emplace_back(n.subItem, n.newState != 0); });
    }
};

class ReportList : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
    void TearDown() override { EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front(); }
    // Runs body on the list while the dialog is open, then closes it. DoModal returns only after
    // EndDialog, so the lambda may capture body by reference. A failed ASSERT in body leaves body
    // alone, and the dialog still ends. The name given to OnDialog must match the one ListHost
    // passes to its base.
    template <class F>
    void drive(ListHost& h, F body) {
        driver.OnDialog("ReportListHost", [&](ui::Dialog& d) {
            body(h.list);
            d.EndDialog(ui::IDOK);
        });
        h.DoModal();
    }
    ui::TestDriver driver;
};

std::vector<std::string> column(const ui::CColorListCtrl& l, int col) {
    std::vector<std::string> v;
    for (int r = 0; r < l.GetItemCount(); ++r) v.push_back(l.GetItemText(r, col));
    return v;
}

// Some of these would sort the other way as plain text: 1F before A, 10% before 9%, 10.25 before
// 2.5. By value 10 < 31, 9 < 10 and 2.5 < 10.25.
TEST_F(ReportList, HeaderClicksSortByTheKindBothTextsRead) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> ascending;
    } cases[] = {
        {"hexadecimal: A is 10, 1F is 31", {"1F", "A"}, {"A", "1F"}},
        {"decimal with a percent sign", {"10%", "9%"}, {"9%", "10%"}},
        {"an empty text and 5 compare as texts", {"5", ""}, {"", "5"}},
        {"dates with hyphens", {"2004-3-5", "2003-12-31"}, {"2003-12-31", "2004-3-5"}},
        {"decimals", {"2.5", "10.25", "1.75"}, {"1.75", "2.5", "10.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListHost h;
        drive(h, [&](tessel::CColorListCtrl& l) {
            l.InsertColumn(0, "序号");
            l.InsertColumn(1, "值");
            for (size_t i = 0; i < c.texts.size(); ++i) {
                l.InsertItem(static_cast<int>(i), std::to_string(i));
                l.SetItemText(static_cast<int>(i), 1, c.texts[i]);
            }
            std::vector<std::string> descending(c.ascending.rbegin(), c.ascending.rend());
            // The first click on a column sorts ascending, and each further click on it turns the
            // order round.
            ASSERT_TRUE(l.UserClickHeader(1));
            EXPECT_EQ(column(l, 1), c.ascending);
            l.UserClickHeader(1);
            EXPECT_EQ(column(l, 1), descending);
            l.UserClickHeader(1);
            EXPECT_EQ(column(l, 1), c.ascending);
        });
        EXPECT_EQ(h.sorted, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {1, true}}));
    }
}

// With no rows there is nothing to sort, but the click must still send the notice, ascending on
// the first click.
TEST_F(ReportList, AnEmptyListStillTellsItsOwner) {
    ListHost h;
    drive(h, [](tessel::CColorListCtrl& l) {
        l.InsertColumn(0, "序号");
        l.UserClickHeader(0);
    });
    EXPECT_EQ(h.sorted, (std::vector<std::pair<int, bool>>{{0, true}}));
}

// No order holds over a column of mixed kinds (hexadecimal, decimal, date and
// text rules disagree): the sort must still end and give back every row.
TEST_F(ReportList, AColumnOfMixedKindsKeepsEveryRow) {
    ListHost h;
    drive(h, [](tessel::CColorListCtrl& l) {
        l.InsertColumn(0, "值");
        l.InsertColumn(1, "行");
        const char* kinds[] = {"%dA", "%d.5", "%d%%", "2004-1-%d", "x%d", "", "%d", "1F%d"};
        // The seed is fixed and mt19937 gives the same numbers on each platform, so a failure can
        // be repeated.
        std::mt19937 rng(7);
        for (int i = 0; i < 200; ++i) {
            char text[32];
            // The number runs from 1 to 28, so the date kind is a valid January day; the empty
            // kind ignores it.
            std::snprintf(text, sizeof text, kinds[rng() % 8], i % 28 + 1);
            l.InsertItem(i, text);
            // Texts in column 0 repeat, so the row number here and the item data below identify
            // the record.
            l.SetItemText(i, 1, std::to_string(i));
            l.SetItemData(i, 100000 + i);
        }
        for (int click = 0; click < 3; ++click) {
            l.UserClickHeader(0);
            std::vector<int> rows;
            for (int r = 0; r < l.GetItemCount(); ++r) {
                rows.push_back(std::stoi(l.GetItemText(r, 1)));
                EXPECT_EQ(l.GetItemData(r), 100000 + rows.back()) << "the record follows its row";
            }
            // The sorted row numbers must be exactly 0 to 199, which shows both a lost row and a
            // doubled one.
            std::sort(rows.begin(), rows.end());
            ASSERT_EQ(rows.size(), 200u);
            for (int i = 0; i < 200; ++i) ASSERT_EQ(rows[static_cast<size_t>(i)], i);
        }
    });
}

TEST_F(ReportList, AnInsertedColumnGetsDefaultCellsAndCheckMode3LocksTheBoxes) {
    ListHost h;
    drive(h, [](tessel::CColorListCtrl& l) {
        l.SetExStyle(ui::LVS_EX_CHECKBOXES);
        l.InsertColumn(0, "a");
        l.InsertColumn(1, "b");
        l.InsertItem(0, "r0");
        const ui::COLORREF plainText = l.GetCellTextColor(0, 1), plainBack = l.GetCellBkColor(0, 1);
        l.SetCellColors(0, 1, ui::RGB(255, 0, 0), ui::RGB(0, 0, 255));
        // The new column takes index 1 and the old one moves to 2. Its colours have to move along,
        // while the new cell gets the plain ones read before colouring.
        ASSERT_EQ(l.InsertColumn(1, "new"), 1);
        EXPECT_EQ(l.GetCellTextColor(0, 1), plainText);
        EXPECT_EQ(l.GetCellBkColor(0, 1), plainBack);
        EXPECT_EQ(l.GetCellTextColor(0, 2), ui::RGB(255, 0, 0)) << "the coloured cell stays with its column";
        EXPECT_EQ(l.GetCellBkColor(0, 2), ui::RGB(0, 0, 255));
        EXPECT_EQ(l.GetItemText(0, 1), "");

        l.m_checkMode = 3;
        // In check mode 3 a user's click leaves the box as it was, here unchecked.
        l.UserCheck(0, true);
        EXPECT_FALSE(l.GetCheck(0));
    });
}

TEST_F(ReportList, TheHeaderDrawsItsArrowOnTheSortedColumn) {
    ListHost h;
    drive(h, [](tessel::CColorListCtrl& l) {
        l.InsertColumn(0, "a");
        l.InsertColumn(1, "b");
        tessel::CSortHeaderCtrl header;
        header.SubclassList(l);
        // The header passes column and direction on to the list; the second call below moves the
        // arrow to column 0 and turns it.
        header.SetSortImage(1, false);
        EXPECT_EQ(l.GetSortArrowColumn(), 1);
        EXPECT_FALSE(l.GetSortArrowAscending());
        header.SetSortImage(0, true);
        EXPECT_EQ(header.SortColumn(), 0);
        EXPECT_EQ(l.GetSortArrowColumn(), 0);
        EXPECT_TRUE(l.GetSortArrowAscending());
    });
}

}  // namespace
