// drafthost's window as the editor's input: clicks in the view answer point,
// entity and selection prompts, the rubber band shows while a point prompt
// with a base waits, the cursor's moves and clicks feed a module's tracking,
// the right button ends tracking and is Enter at a prompt, the prompt line
// shows only what still waits, and the editor's screen follows the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/jig_overlay.h"
#include "cad/operations.h"
#include "cad/view.h"
#include "draft_window.h"
#include "ui/app.h"
#include "window_input.h"

namespace {

using cad::Point3d;

// Offscreen unless the run gives a display.
void ensureWindowApp() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ui::EnsureApplication();
}

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWindowApp();
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        auto l = std::make_unique<cad::Line>();
        l->start = {20, 100, 0};
        l->end = {180, 100, 0};
        line = ed.database()->appendEntity(std::move(l))->id();
        win.resize(900, 700);
        win.setDatabase(ed.database(), "t.dxf");
        win.show();
        QApplication::processEvents();
        cad::Extents3d window;
        window.add({0, 0, 0});
        window.add({200, 150, 0});
        win.view()->zoomWindow(window);
        ed.setInputSource(&input);
    }
    void TearDown() override { ed.setInputSource(nullptr); }
    void mouse(QEvent::Type type, const Point3d& at, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF d = win.view()->viewTransform().toDevice(at);
        QMouseEvent ev(type, d, win.view()->mapToGlobal(d), button, held, Qt::NoModifier);
        QApplication::sendEvent(win.view(), &ev);
    }
    void click(const Point3d& at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // Runs fn once the prompt that follows is waiting.
    static void whenWaiting(std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }

    bool app_ = (ensureWindowApp(), true);  // before the widgets
    cad::Editor ed;
    cad::DraftWindow win;
    cad::JigOverlay jig{win.view()};
    cad::WindowInput input{win, ed, jig};
    cad::ObjectId line;
};

TEST_F(WindowInputTest, AClickAnswersAPointPromptWhileTheRubberBandFollowsTheCursor) {
    std::optional<Point3d> band;
    bool rectangle = true;
    std::string prompt;
    whenWaiting([&] {
        band = jig.rubberBase();
        rectangle = jig.rubberRectangle();
        prompt = win.prompt();
        mouse(QEvent::MouseMove, {40, 60, 0}, Qt::NoButton, Qt::NoButton);
        click({50, 40, 0});
    });
    const Point3d base{10, 10, 0};
    Point3d got;
    ASSERT_EQ(ed.getPoint("Next point:", &base, got), cad::RTNORM);
    ASSERT_TRUE(band);
    EXPECT_TRUE(cad::isEqual(*band, base));
    EXPECT_FALSE(rectangle);
    EXPECT_NE(prompt.find("Next point:"), std::string::npos);
    EXPECT_NEAR(got.x, 50, 0.5);
    EXPECT_NEAR(got.y, 40, 0.5);
    EXPECT_FALSE(jig.rubberBase());  // gone with the answer
    EXPECT_NEAR(jig.cursorPoint().x, 40, 0.5);

    // A corner prompt draws a rectangle.
    whenWaiting([&] {
        rectangle = jig.rubberRectangle();
        click({120, 90, 0});
    });
    ASSERT_EQ(ed.getCorner("Other corner:", base, got), cad::RTNORM);
    EXPECT_TRUE(rectangle);
    EXPECT_NEAR(got.x, 120, 0.5);

    // The editor's pixels are those of the view.
    int x = 0, y = 0;
    ed.worldToPixel({50, 40, 0}, x, y);
    const QPointF d = win.view()->viewTransform().toDevice({50, 40, 0});
    EXPECT_NEAR(x, d.x(), 1);
    EXPECT_NEAR(y, d.y(), 1);
}

TEST_F(WindowInputTest, AClickPicksTheEntityUnderItForEntityAndSelectionPrompts) {
    // The line shows what waits: a pick asked without a text asks as the host's own.
    for (const auto& [asked, shown] : {std::pair{"Select object:", "Select object:"}, {"", "Select object:"},
                                       {"请选择图框:", "请选择图框:"}}) {
        std::string during;
        whenWaiting([&] {
            during = win.prompt();
            click({100, 100.5, 0});
        });
        cad::ObjectId picked;
        Point3d at;
        ASSERT_EQ(ed.entSel(asked, picked, at), cad::RTNORM) << asked;
        EXPECT_EQ(picked, line);
        EXPECT_EQ(during, shown) << asked;
    }

    whenWaiting([&] {
        click({60, 100, 0});
        whenWaiting([&] { input.submit(""); });
    });
    cad::SelectionSet set;
    ASSERT_EQ(ed.ssget("", nullptr, nullptr, nullptr, set), cad::RTNORM);
    EXPECT_EQ(set, cad::SelectionSet{line});
}

TEST_F(WindowInputTest, TheCursorFeedsATrackingLoopAndAClickAtTheCommandPromptIsNoAnswer) {
    whenWaiting([&] { mouse(QEvent::MouseMove, {30, 30, 0}, Qt::NoButton, Qt::NoButton); });
    auto ev = ed.trackInput();
    EXPECT_EQ(ev.kind, cad::Editor::TrackEvent::Move);
    EXPECT_NEAR(ev.point.x, 30, 0.5);
    whenWaiting([&] { click({35, 45, 0}); });
    ev = ed.trackInput();
    EXPECT_EQ(ev.kind, cad::Editor::TrackEvent::Click);
    EXPECT_NEAR(ev.point.y, 45, 0.5);

    whenWaiting([&] {
        click({70, 70, 0});
        whenWaiting([&] { input.submit("typed"); });
    });
    std::string text;
    ASSERT_EQ(ed.getString("Name:", false, text), cad::RTNORM);
    EXPECT_EQ(text, "typed");
}

// The right button ends a module's tracking where it is pressed, as the left
// one does, and is Enter to a point or selection prompt; a prompt answered
// (or cancelled) leaves no question on the prompt line.
TEST_F(WindowInputTest, TheRightButtonEndsTrackingAndIsEnterAtAPrompt) {
    auto right = [&](const Point3d& at) {
        mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    };
    whenWaiting([&] { right({35, 45, 0}); });
    auto ev = ed.trackInput();
    EXPECT_EQ(ev.kind, cad::Editor::TrackEvent::Click);
    EXPECT_NEAR(ev.point.x, 35, 0.5);
    EXPECT_NEAR(ev.point.y, 45, 0.5);

    whenWaiting([&] { right({50, 40, 0}); });
    Point3d got;
    EXPECT_EQ(ed.getPoint("Next point:", nullptr, got), cad::RTNONE);
    EXPECT_EQ(win.prompt(), "");

    // A click picks the line, the right button ends the selection.
    whenWaiting([&] {
        click({60, 100, 0});
        whenWaiting([&] { right({60, 40, 0}); });
    });
    cad::SelectionSet set;
    ASSERT_EQ(ed.ssget("", nullptr, nullptr, nullptr, set), cad::RTNORM);
    EXPECT_EQ(set, cad::SelectionSet{line});

    std::string during;
    whenWaiting([&] {
        during = win.prompt();
        input.submit("^C");
    });
    EXPECT_EQ(ed.ssget("", nullptr, nullptr, nullptr, set), cad::RTCAN);
    EXPECT_NE(during, "");
    EXPECT_EQ(win.prompt(), "") << "no selection waits any more";
}

// ERASE walked with the mouse as in a drafting program: a box dragged to the
// right is a window (it takes the lines wholly inside it), one dragged to
// the left a crossing (it takes what it meets), a Shift-click takes a line
// off the selection again; what Enter erases is what the drawing lost.
TEST_F(WindowInputTest, DraggedBoxesSelectAndAShiftClickRemovesFromTheSelection) {
    std::vector<cad::ObjectId> lines;
    for (double x : {30.0, 60.0, 120.0, 150.0}) {
        auto l = std::make_unique<cad::Line>();
        l->start = {x, 40, 0};
        l->end = {x, 60, 0};
        lines.push_back(ed.database()->appendEntity(std::move(l))->id());
    }
    win.regen();
    auto device = [&](const Point3d& p) { return win.view()->viewTransform().toDevice(p).toPoint(); };
    struct Look {
        bool shown = false, selecting = false;
    };
    // Press, drag (the box shows while it lasts) and release.
    auto drag = [&](const Point3d& from, const Point3d& to, Look& look) {
        QTest::mousePress(win.view(), Qt::LeftButton, Qt::NoModifier, device(from));
        QTest::mouseMove(win.view(), device((from + to) * 0.5));
        QTest::mouseMove(win.view(), device(to));
        look = {jig.rubberBase().has_value(), jig.rubberSelecting()};
        QTest::mouseRelease(win.view(), Qt::LeftButton, Qt::NoModifier, device(to));
    };
    auto erased = [&] {
        std::vector<bool> out;
        for (cad::ObjectId id : lines) out.push_back(cad::drawnEntity(*ed.database(), id) == nullptr);
        return out;
    };

    Look look;
    whenWaiting([&] {
        drag({20, 30, 0}, {80, 70, 0}, look);
        whenWaiting([&] { input.submit(""); });
    });
    ASSERT_EQ(ed.runCommand("ERASE"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(look.shown && look.selecting);
    EXPECT_EQ(erased(), (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(cad::drawnEntity(*ed.database(), line));
    EXPECT_FALSE(jig.rubberBase()) << "the box is gone with the release";

    whenWaiting([&] {
        drag({170, 55, 0}, {110, 45, 0}, look);
        whenWaiting([&] {
            QTest::mouseClick(win.view(), Qt::LeftButton, Qt::ShiftModifier, device({150, 50, 0}));
            whenWaiting([&] { input.submit(""); });
        });
    });
    ASSERT_EQ(ed.runCommand("ERASE"), cad::RTNORM) << ed.history();
    EXPECT_EQ(erased(), (std::vector<bool>{true, true, true, false}));
    EXPECT_NE(ed.history().find("1 removed, 1 total"), std::string::npos) << ed.history();

    // At the command prompt a drag answers nothing and pans nothing; the
    // middle button pans.
    const Point3d centre = win.view()->viewTransform().centre();
    whenWaiting([&] {
        drag({20, 30, 0}, {80, 70, 0}, look);
        whenWaiting([&] { input.submit("REGEN"); });
    });
    const auto item = input.next({cad::PromptKind::Command, "Command:", {}, {}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "REGEN");
    EXPECT_TRUE(cad::isEqual(win.view()->viewTransform().centre(), centre));
    QTest::mousePress(win.view(), Qt::MiddleButton, Qt::NoModifier, device({100, 50, 0}));
    QTest::mouseMove(win.view(), device({110, 50, 0}));
    QTest::mouseRelease(win.view(), Qt::MiddleButton, Qt::NoModifier, device({110, 50, 0}));
    EXPECT_NEAR(win.view()->viewTransform().centre().x, centre.x - 10, 0.5);
}

// While a selection's box is dragged a window and a crossing look
// different: each has its own tint inside, the window a solid edge, the
// crossing a dashed one.
TEST_F(WindowInputTest, AWindowAndACrossingLookDifferent) {
    struct Seen {
        QRgb inside;
        int edgeGaps;
    };
    auto seen = [&](const Point3d& from, const Point3d& to) {
        const QPoint a = win.view()->viewTransform().toDevice(from).toPoint();
        const QPoint b = win.view()->viewTransform().toDevice(to).toPoint();
        jig.setRubberBand(from, true, true);
        jig.setCursorPoint(to);
        const QImage img = win.view()->grab().toImage();
        const QRect box(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                        QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
        const QRgb edge = win.view()->options().highlightColor.rgb();
        // The edge's row (the rounding of its place aside): the one of most edge pixels.
        int gaps = box.width();
        for (int y = box.top() - 1; y <= box.top() + 1; ++y) {
            int off = 0;
            for (int x = box.left() + 2; x < box.right() - 1; ++x)
                if (img.pixel(x, y) != edge) ++off;
            gaps = std::min(gaps, off);

        }
        return Seen{img.pixel(box.center()), gaps};
    };
    const Seen window = seen({40, 20, 0}, {90, 60, 0}), crossing = seen({90, 20, 0}, {40, 60, 0});
    EXPECT_NE(window.inside, crossing.inside);
    EXPECT_EQ(window.edgeGaps, 0);
    EXPECT_GT(crossing.edgeGaps, 10);
}

}  // namespace

// A modeless dialog asks for a point while the command line waits: the
// click answers the dialog, and the line typed afterwards the command line.
TEST_F(WindowInputTest, APromptAskedWhileTheCommandLineWaitsLeavesThatWaitGoingOn) {
    int picked = -1;
    Point3d at;
    std::string afterPick;
    whenWaiting([&] {
        whenWaiting([&] { click({50, 40, 0}); });
        picked = ed.getPoint("请选择一个顶点:", nullptr, at);
        afterPick = win.prompt();
        whenWaiting([&] { input.submit("ZOOM"); });
    });
    const auto item = input.next({cad::PromptKind::Command, "Command:", {}, {}});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, cad::InputItem::Text);
    EXPECT_EQ(item->text, "ZOOM");
    EXPECT_EQ(picked, cad::RTNORM);
    EXPECT_NEAR(at.x, 50, 1);
    EXPECT_EQ(afterPick, "Command:") << "the line shows the wait that goes on";
}
