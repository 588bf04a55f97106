// The splitter bars: the limits of a drag, drags made with the mouse and
// ended by the release, Esc or the right button, the controls that follow,
// and the notification the parent hears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "controls/splitter_bar.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace ht {
namespace {

using helmapp::CHorzSplitterBar;
using helmapp::CSplitterBar;
using helmapp::CSplitterBarBase;

enum : int { kLow = 10, kBar = 11, kHigh = 12 };

// A parent with a control on each side of a bar: for the vertical bar the
// left control from x = 100, the bar at 200..204, the right control to 500;
// the horizontal bar the same along y.
class SplitHost : public ui::Dialog {
public:
    explicit SplitHost(bool vertical, int highStart = 205, int highEnd = 500)
        : Dialog("SplitHost"), m_vertical(vertical), m_highStart(highStart), m_highEnd(highEnd) {
        OnNotify(kBar, helmapp::WM_SPLITTER_MOVED, [this](ui::NotifyInfo& info) {
            moves.push_back({info.item, info.subItem});
        });
    }
    std::vector<std::pair<int, int>> moves;  // distance, bar id

    ui::Rect place(int id) const {
        ui::Rect r = GetDlgItem(id)->GetWindowRect();
        ScreenToClient(r);
        return r;
    }

protected:
    void CreateControls() override {
        widget()->resize(700, 700);
        auto at = [this](int lo, int hi) {
            return m_vertical ? ui::Rect{lo, 50, hi, 300} : ui::Rect{50, lo, 300, hi};
        };
        Add<ui::Static>(kLow).MoveWindow(at(100, 199));
        Add<ui::Static>(kBar).MoveWindow(at(200, 204));
        Add<ui::Static>(kHigh).MoveWindow(at(m_highStart, m_highEnd));
    }

private:
    bool m_vertical;
    int m_highStart, m_highEnd;
};

// Sends what the mouse and the keyboard do to the bar's window.
struct Mouse {
    QWidget* w;
    void send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) const {
        QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void press(int x, int y) const { send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
    void move(int x, int y) const { send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void release(int x, int y) const { send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }
    void rightPress(int x, int y) const { send(QEvent::MouseButtonPress, x, y, Qt::RightButton, Qt::RightButton); }
    void key(int k) const {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

void bindAll(CSplitterBarBase& bar, SplitHost& host, bool vertical) {
    ASSERT_TRUE(bar.BindToControl(&host, kBar));
    if (vertical) {
        auto& v = static_cast<CSplitterBar&>(bar);
        v.AddLeftControl(kLow);
        v.AddRightControl(kHigh);
    } else {
        auto& h = static_cast<CHorzSplitterBar&>(bar);
        h.AddTopControl(kLow);
        h.AddBottomControl(kHigh);
    }
}

// A host with a bar of the orientation bound to it and to its two controls.
struct Rig {
    explicit Rig(bool vertical, int highStart = 205, int highEnd = 500)
        : host(vertical, highStart, highEnd), bar(vertical ? static_cast<CSplitterBarBase&>(v) : h) {
        EXPECT_TRUE(host.Create());
        bindAll(bar, host, vertical);
    }
    ~Rig() { host.DestroyWindow(); }
    SplitHost host;
    CSplitterBar v;
    CHorzSplitterBar h;
    CSplitterBarBase& bar;
};

class SplitterBarTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ui::EnsureApplication(); }
};

TEST_P(SplitterBarTest, LimitsKeepTheMarginsOfBothSides) {
    const bool vertical = GetParam();
    Rig rig(vertical);
    SplitHost& host = rig.host;
    CSplitterBarBase& bar = rig.bar;
    ui::Rect origin{0, 0, 0, 0};
    host.ClientToScreen(origin);
    const int o = vertical ? origin.left : origin.top;
    ui::Rect clip;
    ASSERT_TRUE(bar.GetDragLimits(&clip, 2, 7));
    const int press = vertical ? 2 : 7;
    // The bar's near edge no lower than 110, its far edge no higher than 490.
    EXPECT_EQ(vertical ? clip.left : clip.top, press + o + 110);
    EXPECT_EQ(vertical ? clip.right : clip.bottom, press + o + 490 - 4 + 1);
    const ui::Rect own = bar.GetWindowRect();
    EXPECT_EQ(vertical ? clip.top : clip.left, vertical ? own.top : own.left);
    // Margins of the caller's choice.
    if (vertical) rig.v.SetMinMargins(30, 40);
    else rig.h.SetMinMargins(30, 40);
    ASSERT_TRUE(bar.GetDragLimits(&clip, 2, 7));
    EXPECT_EQ(vertical ? clip.left : clip.top, press + o + 130);
    EXPECT_EQ(vertical ? clip.right : clip.bottom, press + o + 460 - 4 + 1);
}

TEST_P(SplitterBarTest, ControlsWithoutRoomRefuseTheDrag) {
    const bool vertical = GetParam();
    Rig rig(vertical, 60, 120);  // a right control ending at 120: the limits meet at 110
    CSplitterBarBase& bar = rig.bar;
    EXPECT_FALSE(bar.GetDragLimits(nullptr, 1, 1));
    Mouse m{bar.widget()};
    m.press(1, 1);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_EQ(ui::GetCapture(), nullptr);
}

TEST_P(SplitterBarTest, DragsMoveTheBarAndItsControls) {
    const bool vertical = GetParam();
    struct Case {
        const char* what;
        int offset;  // where the mouse goes along the bar's axis
        int end;     // 0 release, 1 Esc, 2 right button
        int moved;   // the distance the bar moves
    } cases[] = {
        {"no movement", 0, 0, 0},    {"released", 30, 0, 30},     {"Esc", -20, 1, -20},
        {"right button", 15, 2, 15}, {"held at the low limit", -500, 0, -90}, {"held at the high limit", 900, 0, 286},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(vertical);
        SplitHost& host = rig.host;
        CSplitterBarBase& bar = rig.bar;
        const ui::Rect low = host.place(kLow), high = host.place(kHigh);
        Mouse m{bar.widget()};
        m.press(2, 2);
        ASSERT_TRUE(bar.IsDragging());
        EXPECT_EQ(ui::GetCapture(), bar.widget());
        const int x = vertical ? 2 + c.offset : 2, y = vertical ? 2 : 2 + c.offset;
        m.move(x, y);
        m.key(Qt::Key_A);  // swallowed: the drag goes on
        ASSERT_TRUE(bar.IsDragging());
        if (c.end == 0) m.release(x, y);
        else if (c.end == 1) m.key(Qt::Key_Escape);
        else m.rightPress(x, y);
        EXPECT_FALSE(bar.IsDragging());
        EXPECT_EQ(ui::GetCapture(), nullptr);
        const ui::Rect b = host.place(kBar);
        EXPECT_EQ(vertical ? b.left : b.top, 200 + c.moved);
        EXPECT_EQ(vertical ? b.right : b.bottom, 204 + c.moved);
        if (c.moved == 0) {
            EXPECT_TRUE(host.moves.empty());
            EXPECT_EQ(host.place(kLow), low);
            EXPECT_EQ(host.place(kHigh), high);
        } else {
            EXPECT_EQ(host.moves, (std::vector<std::pair<int, int>>{{c.moved, kBar}}));
            // The sides follow: widths or heights change, the other edges stay.
            const ui::Rect l = host.place(kLow), r = host.place(kHigh);
            if (vertical) {
                EXPECT_EQ(l, (ui::Rect{low.left, low.top, b.left - 1, low.bottom}));
                EXPECT_EQ(r, (ui::Rect{b.right + 1, high.top, high.right, high.bottom}));
            } else {
                EXPECT_EQ(l, (ui::Rect{low.left, low.top, low.right, b.top - 1}));
                EXPECT_EQ(r, (ui::Rect{high.left, b.bottom + 1, high.right, high.bottom}));
            }
        }
        }
}

TEST_P(SplitterBarTest, APressWhileAnotherWindowHoldsTheMouseDoesNothing) {
    const bool vertical = GetParam();
    Rig rig(vertical);
    SplitHost& host = rig.host;
    CSplitterBarBase& bar = rig.bar;
    {
        ui::MouseCapture held(host.GetDlgItem(kLow)->widget());
        Mouse{bar.widget()}.press(2, 2);
        EXPECT_FALSE(bar.IsDragging());
    }
    EXPECT_EQ(bar.widget()->cursor().shape(), vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    bar.Unbind();
    EXPECT_EQ(bar.widget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bars, SplitterBarTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "vertical" : "horizontal"; });

}  // namespace
}  // namespace ht
