// The sortable header: which columns it draws itself, the triangle of each
// direction and where the title goes, and stored column widths applied only
// to a header of the same shape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "controls/sort_header_ctrl.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace {

using helmapp::HeaderColor;
using helmapp::HeaderItem;

// Takes the place of a drawing surface and keeps the calls, so that the geometry can be compared
// exactly without looking at pixels. Entry i of flags belongs to entry i of texts. Fills, texts
// and lines lie in separate lists, so the order between the kinds is not recorded.
struct Recorder : helmapp::HeaderPainter {
    struct Segment {
        ui::Point from, to;
        HeaderColor pen;
        // Comparing vectors of segments needs this; end points, their order and the pen all have
        // to match.
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    std::vector<ui::Rect> fills;
    std::vector<std::pair<std::string, ui::Rect>> texts;
    std::vector<unsigned> flags;
    std::vector<Segment> lines;
    void Fill(const ui::Rect& r, HeaderColor) override { fills.push_back(r); }
    void Text(const std::string& t, const ui::Rect& r, unsigned f) override {
        texts.push_back({t, r});
        flags.push_back(f);
    }
    void Line(ui::Point a, ui::Point b, HeaderColor pen) override { lines.push_back({a, b, pen}); }
};

TEST(SortHeader, DrawsTheTriangleOfItsDirectionAndNarrowsTheTitle) {
    helmapp::CSortHeaderCtrl header;
    // Until a sort column is set, no section is drawn by the control, and -1 stands for no column.
    EXPECT_FALSE(header.IsOwnerDrawn(0));
    EXPECT_EQ(header.SortColumn(), -1);
    const HeaderItem item{1, {100, 0, 200, 20}, "图层名称", ui::LVCFMT_CENTER, false};
    using L = Recorder::Segment;
    const auto H = HeaderColor::Highlight, S = HeaderColor::Shadow;
    struct Case {
        bool ascending;
        std::vector<L> lines;
    };
    // h = 20 / 4 = 5, R = 200, bottom = 20.
    for (const Case& c : std::vector<Case>{
             {true, {{{190, 5}, {195, 14}, H}, {{195, 14}, {183, 14}, H}, {{184, 14}, {190, 4}, S}}},
             {false, {{{194, 5}, {189, 15}, H}, {{188, 15}, {184, 5}, S}, {{184, 5}, {194, 5}, S}}}}) {
        header.SetSortImage(1, c.ascending);
        Recorder r;
        header.DrawItem(item, r);
        EXPECT_EQ(r.lines, c.lines) << c.ascending;
        ASSERT_EQ(r.texts.size(), 1u);
        // The title starts h = 5 inside the left edge, 100 + 5 = 105, and ends at 200 - 20 = 180
        // to leave room for the triangle.
        EXPECT_EQ(r.texts[0].second, (ui::Rect{105, 0, 180, 20}));
        EXPECT_TRUE(r.flags[0] & helmapp::kDtCenter);
        EXPECT_EQ(r.fills, (std::vector<ui::Rect>{item.rect}));
    }

    // Sorting by another column: the old one stays owner-drawn, without a triangle.
    header.SetSortImage(2, true);
    EXPECT_TRUE(header.IsOwnerDrawn(1));
    Recorder plain;
    header.DrawItem(HeaderItem{1, {0, 0, 100, 20}, "名称", 0, true}, plain);
    EXPECT_TRUE(plain.lines.empty());
    ASSERT_EQ(plain.texts.size(), 1u);
    // Without a triangle the margin is 5 on both sides: 0 + 5 + 1 = 6 and 100 - 5 + 1 = 96. The
    // bottom stays at 20.
    EXPECT_EQ(plain.texts[0].second, (ui::Rect{6, 2, 96, 20}));  // pressed: 1 right, 2 down

    // Too narrow for the title: the triangle alone.
    Recorder narrow;
    // In a section 20 wide the title would run from 5 to 20 - 20 = 0, which leaves no width, so no
    // text is drawn.
    header.DrawItem(HeaderItem{2, {0, 0, 20, 20}, "很长的标题", 0, false}, narrow);
    EXPECT_TRUE(narrow.texts.empty());
    EXPECT_EQ(narrow.lines.size(), 3u);
}

// Gives the header a real list with an owner, and notes which column each click notification
// names.
class ListHost : public ui::Dialog {
public:
    ListHost() : Dialog("ListHost", "list") {}
    ui::ListCtrl* list = nullptr;
    std::vector<int> clicked;

protected:
    void CreateControls() override {
        list = &Add<ui::ListCtrl>(1001);
        // The widths 50, 51 and 52 differ, so columns stored or restored in the wrong order would
        // show.
        for (int c = 0; c < 3; ++c) list->InsertColumn(c, "c" + std::to_string(c), ui::LVCFMT_LEFT, 50 + c);
        OnNotify(1001, ui::LVN_COLUMNCLICK, [this](ui::NotifyInfo& info) { clicked.push_back(info.subItem); });
    }
    void OnCancel() override { DestroyWindow(); }
};

TEST(SortHeader, StoredWidthsApplyOnlyToTheSameNumberOfColumns) {
    ListHost host;
    ASSERT_TRUE(host.Create());
    helmapp::CSortHeaderCtrl header;
    header.SubclassList(*host.list);
    // Makes column 0 owner-drawn, so the grab further down has a section that the control paints
    // itself.
    header.SetSortImage(0, false);
    std::vector<std::uint8_t> stored;
    header.Serialize(stored, true);
    // The column count comes first, then one width per column, each in four bytes with the lowest
    // first: 3, 50, 51, 52. Passing true writes the buffer and false applies it.
    EXPECT_EQ(stored, (std::vector<std::uint8_t>{3, 0, 0, 0, 50, 0, 0, 0, 51, 0, 0, 0, 52, 0, 0, 0}));
    host.list->SetColumnWidth(0, 99);
    header.Serialize(stored, false);
    EXPECT_EQ(host.list->GetColumnWidth(0), 50);

    // Two columns are stored but the list has three, so the whole buffer is ignored; not even the
    // first two columns take the width 10.
    std::vector<std::uint8_t> other{2, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0};
    header.Serialize(other, false);
    EXPECT_EQ(host.list->GetColumnWidth(0), 50);
    EXPECT_EQ(host.list->GetColumnWidth(1), 51);
    // The header paints its own section through Qt as well, and a click on a
    // title still reaches the list's owner.
    QHeaderView* qt = host.list->tree()->header();
    EXPECT_FALSE(qt->grab().isNull());
    // The signal is emitted directly in place of a mouse click; the owner must hear of it exactly
    // once, with column 2.
    Q_EMIT qt->sectionClicked(2);
    EXPECT_EQ(host.clicked, (std::vector<int>{2}));
    host.DestroyWindow();
}

}  // namespace
