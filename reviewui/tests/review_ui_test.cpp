// The review dialogs' shared lists, level words and leader choice.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "reviewui/leader_shapes.h"
#include "reviewui/review_levels.h"
#include "reviewui/review_lists.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "ui/test_driver.h"

namespace {

// Owns the controls the tests hand to the reviewui functions. They are created in CreateControls
// with this dialog as their parent, so a test touches them only from inside the body it passes to
// inHost.
class Host : public ui::Dialog {
public:
    Host() : Dialog("ReviewUiHost") {}
    ui::ListCtrl list, remarks;
    ui::ComboBox levels;

protected:
    void CreateControls() override {
        list.Create(*this, 1059);
        remarks.Create(*this, 1146);
        levels.Create(*this, 1129, ui::CBS_DROPDOWNLIST);
    }
};

class ReviewUiTest : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list of faults.
    void TearDown() override { EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front(); }

    template <class F>
    void inHost(F body) {
        // The handler is registered under the name Host gives its base class, and before DoModal,
        // which then runs body inside the open dialog. A failed ASSERT returns from body alone, so
        // EndDialog still follows and the modal loop ends.
        Host h;
        driver.OnDialog("ReviewUiHost", [&](ui::Dialog& d) {
            body(h);
            d.EndDialog(ui::IDOK);
        });
        h.DoModal();
    }

    ui::TestDriver driver;
};

// Reads as many cells as the list has columns, so a comparison also fails on a missing or an extra
// column.
std::vector<std::string> row(const ui::ListCtrl& l, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < l.GetColumnCount(); ++c) out.push_back(l.GetItemText(r, c));
    return out;
}

std::vector<std::string> headings(const ui::ListCtrl& l) {
    std::vector<std::string> out;
    for (int c = 0; c < l.GetColumnCount(); ++c) out.push_back(l.GetColumnText(c));
    return out;
}

TEST(ReviewLevels, OnlyTheThreeReviewLevelsHaveAWordAndACaption) {
    const struct {
        // Holds (1L << 32) + 9 = 4294967305, whose low 32 bits are 9; this needs a long of 64
        // bits.
        long level;
        const char* word;
    } cases[] = {{9, "校对"}, {10, "审定"}, {11, "审核"}, {0, nullptr},      {8, nullptr},
                 {12, nullptr}, {999, nullptr}, {-1, nullptr}, {LONG_MAX, nullptr},
                 // A level beyond int that a narrowing would turn into 9.
                 {(1L << 32) + 9, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const char* word = reviewui::ReviewLevelWord(c.level);
        // A level without a word must give both a null word and an empty caption, never half a
        // caption.
        if (!c.word) {
            EXPECT_EQ(word, nullptr);
            EXPECT_EQ(reviewui::RedlineCaption(c.level), "");
            continue;
        }
        ASSERT_NE(word, nullptr);
        EXPECT_STREQ(word, c.word);
        EXPECT_EQ(reviewui::RedlineCaption(c.level), std::string("红线批注 —— ") + c.word);
    }
}

// Notes which shape was asked for instead of drawing it. All six overrides go through note, so
// calls holds the order and number of draws, and result is the answer each of them gives.
class Recorder : public reviewui::LeaderShapes {
public:
    bool result = true;
    std::vector<std::string> calls;
    bool DrawArrowLeader() override { return note("arrow"); }
    bool DrawRectLeader() override { return note("rect"); }
    bool DrawRectLeader2() override { return note("rect2"); }
    bool DrawRoundLeader() override { return note("round"); }
    bool DrawRoundCrossLeader() override { return note("roundcross"); }
    bool DrawCrossLeader() override { return note("cross"); }

private:
    bool note(const char* what) {
        calls.push_back(what);
        return result;
    }
};

TEST(LeaderShapes, EachPictureTypeDrawsItsOwnShapeAndPassesItsResultOn) {
    // The index is the picture type: 0 is the arrow, 5 the cross.
    const char* shapes[] = {"arrow", "rect", "rect2", "round", "roundcross", "cross"};
    for (int type = 0; type < 6; ++type) {
        // Both answers are tried, since a function that returned a constant would pass with one of
        // them.
        for (bool drawn : {true, false}) {
            SCOPED_TRACE(type);
            Recorder r;
            r.result = drawn;
            EXPECT_EQ(reviewui::DrawLeaderOfPicture(r, type), drawn);
            // Comparing the whole list shows that one shape was drawn, and no second one after it.
            EXPECT_EQ(r.calls, std::vector<std::string>{shapes[type]});
        }
    }
    // One below the range, one past its end and one far off. The recorder would answer true here,
    // so false cannot come from a draw.
    for (int type : {-1, 6, 99}) {
        Recorder r;
        EXPECT_FALSE(reviewui::DrawLeaderOfPicture(r, type)) << type;
        EXPECT_TRUE(r.calls.empty()) << type;
    }
}

// Parallel columns: index i of each vector describes the same drawing. The members stand in
// another order than the list's columns, so a mix-up would show in the rows.
struct Waiting {
    std::vector<unsigned> fids;
    std::vector<std::string> categories, names, numbers, dates, designers;
};

TEST_F(ReviewUiTest, WaitingDrawingsFillTheListNumberedWithTheirIdsAndOnlyAChosenOneIsTaken) {
    inHost([this](Host& h) {
        reviewui::AddAuditDrawingColumns(h.list);
        EXPECT_EQ(headings(h.list), (std::vector<std::string>{"序号", "图别", "图号", "图名", "设计人", "更新日期"}));
        // Masked to the two bits of interest, so other extended styles do not matter.
        EXPECT_EQ(h.list.GetExtendedStyle() & (ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT),
                  ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
        // Planted so that a count of 3 below proves the list was emptied first; appending would
        // give 4.
        h.list.InsertItem(0, "stale");

        Waiting w;
        w.fids = {41, 7, 300};
        w.categories = {"建施", "结施", "水施"};
        w.numbers = {"J-01", "S-02", "W-03"};
        // The third drawing has no name, and its row must show an empty cell while the other cells
        // stay in place.
        w.names = {"总平面", "基础"};  // one short
        w.designers = {"Ann", "Bob", "Cy"};
        w.dates = {"2026-01-02", "2026-02-03", "2026-03-04"};
        reviewui::ShowAuditDrawings(h.list, reviewui::AuditDrawingRowsOf(w));
        ASSERT_EQ(h.list.GetItemCount(), 3);
        EXPECT_EQ(row(h.list, 0), (std::vector<std::string>{"1", "建施", "J-01", "总平面", "Ann", "2026-01-02"}));
        EXPECT_EQ(row(h.list, 1), (std::vector<std::string>{"2", "结施", "S-02", "基础", "Bob", "2026-02-03"}));
        EXPECT_EQ(row(h.list, 2), (std::vector<std::string>{"3", "水施", "W-03", "", "Cy", "2026-03-04"}));
        // The id travels as item data, apart from the shown number: row 0 reads "1" and carries
        // 41.
        EXPECT_EQ(h.list.GetItemData(0), 41);
        EXPECT_EQ(h.list.GetItemData(2), 300);
        EXPECT_EQ(h.list.GetNextSelectedItem(), 0);
        EXPECT_EQ(h.list.GetFocusItem(), 0);

        long fid = 0;
        // The selection moves off the preselected row, so 300 can only come from the selected row
        // and not from the first.
        h.list.SetItemSelected(0, false);
        h.list.SetItemSelected(2, true);
        EXPECT_TRUE(reviewui::ChosenAuditDrawing(&h, h.list, fid));
        EXPECT_EQ(fid, 300);
        EXPECT_TRUE(driver.Messages().empty());

        reviewui::ShowAuditDrawings(h.list, reviewui::AuditDrawingRowsOf(Waiting{}));
        EXPECT_EQ(h.list.GetItemCount(), 0);
        EXPECT_EQ(h.list.GetNextSelectedItem(), -1);
        // A value no drawing has, to show that a refused choice leaves fid as it was.
        fid = 5;
        // The answer is set before the call, because the message box waits for it inside
        // ChosenAuditDrawing.
        driver.Answer(ui::IDOK);
        EXPECT_FALSE(reviewui::ChosenAuditDrawing(&h, h.list, fid));
        EXPECT_EQ(fid, 5);
        ASSERT_EQ(driver.Messages().size(), 1u);
        EXPECT_EQ(driver.Messages()[0].text, "请选择待较审的设计图档！");
        EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
        EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONINFORMATION);
    });
}

TEST_F(ReviewUiTest, ReviewLevelsKeepTheirCodesAndTheFirstIsChosen) {
    inHost([](Host& h) {
        reviewui::ListReviewLevels(h.levels, {}, {});
        EXPECT_EQ(h.levels.GetCount(), 0);
        EXPECT_EQ(h.levels.GetCurSel(), -1);

        // A name without a code is no choice.
        reviewui::ListReviewLevels(h.levels, {"校对", "审核", "批准"}, {9, 11});
        // Three names against two codes give two entries; "批准" has no code and is dropped.
        ASSERT_EQ(h.levels.GetCount(), 2);
        EXPECT_EQ(h.levels.GetCurSel(), 0);
        EXPECT_EQ(h.levels.GetLBText(1), "审核");
        EXPECT_EQ(h.levels.GetItemData(0), 9);
        EXPECT_EQ(h.levels.GetItemData(1), 11);
    });
}

TEST_F(ReviewUiTest, RemarkTypesAndRemarksAreNumberedAndTheFirstTypeIsChosen) {
    inHost([](Host& h) {
        reviewui::AddRedlineColumns(h.list, h.remarks);
        EXPECT_EQ(headings(h.list), (std::vector<std::string>{"序号", "类型名称"}));
        EXPECT_EQ(headings(h.remarks), (std::vector<std::string>{"序号", "批注内容"}));
        EXPECT_EQ(h.list.GetColumnWidth(1), 125);
        EXPECT_EQ(h.remarks.GetColumnWidth(1), 190);

        // One name and no code at all leaves the list empty, and the call reports it with false.
        EXPECT_FALSE(reviewui::ListRemarkTypes(h.list, {"尺寸"}, {}));
        EXPECT_EQ(h.list.GetItemCount(), 0);

        // The third name has no code and is dropped, yet the call succeeds because two types were
        // listed.
        EXPECT_TRUE(reviewui::ListRemarkTypes(h.list, {"尺寸", "文字", "多余"}, {5, 8}));
        ASSERT_EQ(h.list.GetItemCount(), 2);
        EXPECT_EQ(row(h.list, 1), (std::vector<std::string>{"2", "文字"}));
        EXPECT_EQ(h.list.GetItemData(0), 5);
        EXPECT_EQ(h.list.GetItemData(1), 8);
        EXPECT_EQ(h.list.GetNextSelectedItem(), 0);
        EXPECT_EQ(h.list.GetFocusItem(), 0);

        // Remarks come without codes; their number is their position counted from 1.
        reviewui::ListRemarks(h.remarks, {"尺寸标注有误", "请核对"});
        ASSERT_EQ(h.remarks.GetItemCount(), 2);
        EXPECT_EQ(row(h.remarks, 0), (std::vector<std::string>{"1", "尺寸标注有误"}));
        EXPECT_EQ(row(h.remarks, 1), (std::vector<std::string>{"2", "请核对"}));
    });
}

}  // namespace
