// The progress window: its bars before and after it exists, the second pair,
// Esc while the owner pumps, the remembered place and its layout.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>

#include "controls/progress_wnd.h"
#include "testing/fixtures.h"
#include "ui/app.h"

namespace ht {
namespace {

using helmapp::CProgressWnd;

// Gives each test an empty settings directory of its own, so a window place saved by one test
// cannot move the windows of another.
class ProgressWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a platform already set in the environment, while the 1 on the
        // next line replaces any settings directory. Both must be set before the application is
        // created, since Qt picks its platform then.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("ZUNRO_REGISTRY_DIR", dir_.path().c_str(), 1);
        ui::EnsureApplication();
    }
    static std::string text(ui::Wnd& w) { return qobject_cast<QLabel*>(w.widget())->text().toStdString(); }
    static int value(ui::ProgressCtrl& bar) { return bar.GetPos(); }
    static QPoint screenCentre() { return QGuiApplication::primaryScreen()->geometry().center(); }

    zt::TempDir dir_{"zunro-progress"};
};

TEST_F(ProgressWndTest, BarsWithoutAWindowKeepTheirStoredValues) {
    CProgressWnd w;
    // This has no effect without a window: SetStep below still returns the old step 1 and not 5,
    // and after Create the range is 0 to 100, not 500.
    w.SetRange(0, 500, 5);
    EXPECT_EQ(w.SetPos(7), 0);
    EXPECT_EQ(w.StepIt(), 0);
    EXPECT_EQ(w.SetStep(3), 1);
    ASSERT_TRUE(w.Create(nullptr, "备份进度", true));
    int lower = -1, upper = -1;
    w.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 100);
    EXPECT_EQ(w.m_upper1, 100);
    // With the window the range and steps take.
    w.SetRange(0, 40, 4);
    w.GetRange(lower, upper);
    EXPECT_EQ(upper, 40);
    w.StepIt();
    w.StepIt();
    // Two steps of 4 from 0. The 7 set before the window existed has left no trace.
    EXPECT_EQ(value(w.m_bar1), 8);
    // Returns the position before the move, 8, while the stored one becomes 10.
    EXPECT_EQ(w.OffsetPos(2), 8);
    EXPECT_EQ(w.m_pos1, 10);
}

TEST_F(ProgressWndTest, TheSecondPairAnswersOnlyWhenAskedFor) {
    CProgressWnd one(nullptr, "一", false, false);
    // Without the second pair the calls that return a value give -1, and the others leave its
    // range, position and text as they were.
    EXPECT_EQ(one.SetPos2(5), -1);
    EXPECT_EQ(one.StepIt2(), -1);
    EXPECT_EQ(one.SetStep2(2), -1);
    one.SetRange2(0, 10);
    one.SetText2("%d", 3);
    EXPECT_EQ(one.m_pos2, 0);
    EXPECT_EQ(one.m_upper2, 100);
    EXPECT_EQ(value(one.m_bar2), 0);
    EXPECT_EQ(text(one.m_text2), "");
    // The controls exist with empty rectangles.
    ASSERT_TRUE(one.m_bar2.widget());
    EXPECT_EQ(one.m_bar2.widget()->geometry().size(), QSize(0, 0));
    EXPECT_EQ(one.m_text2.widget()->geometry().size(), QSize(0, 0));

    CProgressWnd two(nullptr, "二", false, true);
    two.SetRange2(0, 10, 2);
    EXPECT_EQ(two.SetPos2(4), 0);
    // The setters return the previous position: 0 for the first call, 4 here, after which the bar
    // stands at 4 + 2 = 6.
    EXPECT_EQ(two.StepIt2(), 4);
    EXPECT_EQ(value(two.m_bar2), 6);

    // One bar: t + 70 high; two: 2t + 90; both 410 wide.
    const int t = QFontMetrics(one.m_text1.widget()->font()).height();
    EXPECT_EQ(one.widget()->size(), QSize(410, t + 70));
    EXPECT_EQ(two.widget()->size(), QSize(410, 2 * t + 90));
}

TEST_F(ProgressWndTest, TextsAreShownAsTheyAreOrFormatted) {
    CProgressWnd w(nullptr, "t", false, true);
    // Passed without arguments, so the percent signs must come through as they are; the next call
    // has arguments, and there %% becomes a single sign.
    w.SetText("100% 完成 %d");
    EXPECT_EQ(text(w.m_text1), "100% 完成 %d");
    w.SetText2("%d%% 第%s步", 50, "二");
    EXPECT_EQ(text(w.m_text2), "50% 第二步");
}

TEST_F(ProgressWndTest, ResetClearsBothPairsAndShowsTheWindowAgain) {
    CProgressWnd w(nullptr, "t", false, true);
    w.SetText("a");
    w.SetText2("b");
    w.SetPos(30);
    w.SetPos2(40);
    // Set by hand to stand for an earlier cancel, which Reset must clear along with the texts and
    // positions.
    w.m_cancelled = true;
    w.Hide();
    EXPECT_FALSE(w.widget()->isVisible());
    w.Reset();
    EXPECT_EQ(text(w.m_text1), "");
    EXPECT_EQ(text(w.m_text2), "");
    EXPECT_EQ(value(w.m_bar1), 0);
    EXPECT_EQ(value(w.m_bar2), 0);
    EXPECT_FALSE(w.m_cancelled);
    EXPECT_TRUE(w.widget()->isVisible());
}

TEST_F(ProgressWndTest, EscWhileTheOwnerPumpsCancelsAModalWindow) {
    QMainWindow main;
    main.resize(600, 400);
    main.show();
    {
        CProgressWnd w;
        ASSERT_TRUE(w.BeginModal("备份进度"));
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(w.widget()->isEnabled());

        // Without cancelOnEscape the key does nothing.
        QCoreApplication::postEvent(w.widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w.PumpMessages(false);
        EXPECT_FALSE(w.m_cancelled);
        // The next key is posted to this widget, so the test cannot go on without it.
        ASSERT_TRUE(w.IsWindow());

        QCoreApplication::postEvent(w.widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        w.PumpMessages(true);
        EXPECT_TRUE(w.m_cancelled);
        EXPECT_FALSE(w.IsWindow());
        // The modal state lasts until the owner ends it.
        EXPECT_TRUE(w.m_modal);
        EXPECT_FALSE(main.isEnabled());
        // A second cancel finds no window; later calls give the stored values.
        w.OnCancel();
        EXPECT_EQ(w.SetPos(9), w.m_pos1);
        w.PumpMessages(true);
        // The window is already gone, yet this call is still needed: it ends the modal state and
        // enables the main window again.
        w.DestroyWindow();
        EXPECT_FALSE(w.m_modal);
        EXPECT_TRUE(main.isEnabled());
        // Left open on purpose, so that only the destructor can end this second modal state.
        w.BeginModal("again");
        EXPECT_FALSE(main.isEnabled());
    }
    // The destructor ends the modal state as well.
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(ProgressWndTest, TheSavedPlaceIsUsedOnlyOnTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        int x, y;
        bool kept;
    };
    // The edges of the screen: 0 is the first place accepted, while -1 and the width or height
    // itself, one past the last pixel, send the window to the centre.
    const Case cases[] = {{20, 30, true}, {-1, 30, false}, {screen.width(), 30, false}, {20, screen.height(), false},
                          {0, 0, true}};
    for (const Case& c : cases) {
        ui::WriteProfileInt("Settings", "X", c.x);
        ui::WriteProfileInt("Settings", "Y", c.y);
        CProgressWnd w;
        // Set before Create, which is where the saved place is applied.
        w.m_savePosition = true;
        ASSERT_TRUE(w.Create(nullptr, "t"));
        const QRect g = w.widget()->frameGeometry();
        if (c.kept) {
            EXPECT_EQ(g.topLeft(), QPoint(c.x, c.y)) << c.x << "," << c.y;
        } else {
            // Two pixels are allowed for the rounding when odd sizes are halved.
            EXPECT_LE((g.center() - screenCentre()).manhattanLength(), 2) << c.x << "," << c.y;
        }
    }
    // Destroying the window saves where it stands.
    CProgressWnd w;
    w.m_savePosition = true;
    ASSERT_TRUE(w.Create(nullptr, "t"));
    w.widget()->move(40, 50);
    w.DestroyWindow();
    // The default -9 differs from every place used here, so a value that was never written cannot
    // pass for a saved one.
    EXPECT_EQ(ui::GetProfileInt("Settings", "X", -9), 40);
    EXPECT_EQ(ui::GetProfileInt("Settings", "Y", -9), 50);
}

}  // namespace
}  // namespace ht
