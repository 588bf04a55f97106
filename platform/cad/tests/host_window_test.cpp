// drafthost's window with the host behind it, offscreen: what is typed goes
// to the command line after every command, dialog and pick; each command is
// echoed once; a selection picks, windows and crosses as the user clicks,
// entities kept as read included; ZOOM Window zooms the view; SAVEAS names the title; F1 shows
// the help page; QUIT and the close button ask to save a changed drawing and
// end the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <deque>
#include <filesystem>
#include <set>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/modules.h"
#include "cad/view.h"
#include "host.h"
#include "host_window.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/test_driver.h"

namespace {

using cad::Point3d;

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ZUNRO_REGISTRY_DIR", dir.path().c_str(), 1);
        ::setenv("ZUNRO_TEMP_DIR", dir.path().c_str(), 1);
        ui::EnsureApplication();
        cad::HostOptions opt;
        opt.registered = false;
        host = std::make_unique<cad::Host>(opt);
        hw = std::make_unique<cad::HostWindow>(*host);
        hw->window().resize(900, 700);
    }
    void TearDown() override {
        hw.reset();
        host.reset();
    }
    cad::DraftWindow& win() { return hw->window(); }
    cad::Editor& ed() { return host->editor(); }

    // A step runs when a prompt waits for the user, one step a prompt; when
    // none is left the input ends, and with it the session.
    void step(std::function<void()> fn) { steps.push_back(std::move(fn)); }
    int run() {
        const int run = ++runs_;
        QTimer::singleShot(0, [this, run] { next(run); });
        const int status = hw->run();
        ++runs_;  // the steps of this run end with it
        return status;
    }
    // A window activates a few turns of the event loop after it asks to: a
    // step waits for that, a bounded number of turns, not for a time.
    void next(int run) {
        if (run != runs_) return;
        const bool activating = !QApplication::activeWindow() && settling_++ < 50;
        if (!hw->input().waiting() || QApplication::activeModalWidget() || activating) {
            QTimer::singleShot(0, [this, run] { next(run); });
            return;
        }
        settling_ = 0;
        if (steps.empty()) {
            hw->input().close();
            return;
        }
        auto fn = std::move(steps.front());
        steps.pop_front();
        fn();
        QTimer::singleShot(0, [this, run] { next(run); });
    }

    // Types the line where the keyboard is, then Enter; a keyboard away from
    // the command line fails the test and ends the session.
    void keys(const std::string& line) {
        QWidget* to = QApplication::focusWidget();
        EXPECT_EQ(to, win().commandLine()) << "typing \"" << line << "\" at " << win().prompt();
        if (to != win().commandLine()) {
            hw->input().close();
            return;
        }
        for (QChar c : QString::fromStdString(line)) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &press);
        }
        key(Qt::Key_Return);
    }
    void key(Qt::Key k) {
        QWidget* to = QApplication::focusWidget();
        EXPECT_EQ(to, win().commandLine()) << "a key at " << win().prompt();
        if (!to) return;
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
    }
    void click(const Point3d& at) {
        cad::DrawingView* v = win().view();
        const QPointF d = v->viewTransform().toDevice(at);
        QMouseEvent press(QEvent::MouseButtonPress, d, v->mapToGlobal(d), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, d, v->mapToGlobal(d), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v, &release);
    }
    // A click as the user makes it, the view taking the keyboard.
    void clickInView(const Point3d& at) {
        win().view()->setFocus(Qt::MouseFocusReason);
        click(at);
    }
    std::string history() const { return hw->window().textWindow()->toPlainText().toStdString(); }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    zt::TempDir dir{"zunro-hostwin"};
    ui::TestDriver driver;
    std::unique_ptr<cad::Host> host;
    std::unique_ptr<cad::HostWindow> hw;
    std::deque<std::function<void()>> steps;
    int settling_ = 0;
    int runs_ = 0;
};

TEST_F(HostWindowTest, EachCommandAndAnswerIsEchoedOnce) {
    for (const char* line : {"LINE", "0,0", "100,0", "@0,50", "", "ZOOM", "E"}) step([this, line] { keys(line); });
    step([this] { key(Qt::Key_Escape); });
    step([this] { keys("QUIT"); });
    driver.Answer(ui::IDNO);
    EXPECT_EQ(run(), 0);
    const std::string h = history();
    EXPECT_EQ(count(h, "LINE"), 1u) << h;
    EXPECT_EQ(count(h, "Command: LINE\n"), 1u) << h;
    EXPECT_EQ(count(h, "Specify first point: 0,0\n"), 1u) << h;
    EXPECT_EQ(count(h, "Specify next point or [Undo]: 100,0\n"), 1u) << h;
    EXPECT_EQ(count(h, "Specify next point or [Undo]: @0,50\n"), 1u) << h;
    EXPECT_EQ(count(h, "Command: ZOOM\n"), 1u) << h;
    EXPECT_EQ(count(h, "*Cancel*"), 1u) << h;
    EXPECT_EQ(count(h, "Command: QUIT"), 1u) << h;
    EXPECT_EQ(ed().database()->modelSpace()->entities.size(), 2u);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "是否将改动保存到 Drawing1.dxf？");
    EXPECT_FALSE(win().isVisible()) << "the session ended and the window closed";
}

TEST_F(HostWindowTest, TheKeyboardComesBackToTheCommandLineAfterACommandADialogAndAPick) {
    // A module's dialog: a window of its own that takes the keyboard while it is open.
    bool dialogHadTheKeyboard = false;
    ed().commands().addCommand("TEST", "TESTDLG", "TESTDLG", cad::ACRX_CMD_MODAL, [&] {
        QDialog dlg;
        auto* edit = new QLineEdit(&dlg);
        dlg.show();
        dlg.activateWindow();
        edit->setFocus();
        // Closed once it has the keyboard (a few turns of the event loop).
        int turns = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dlg, [&] {
            if (QApplication::focusWidget() != edit && ++turns < 50) return;
            dialogHadTheKeyboard = QApplication::focusWidget() == edit;
            dlg.accept();
        });
        tick.start(0);
        dlg.exec();
        return cad::RTNORM;
    });
    step([this] { keys("TESTDLG"); });
    step([this] { keys("LINE"); });
    // A pick in the view, which would take the keyboard for itself.
    step([this] {
        win().view()->setFocus(Qt::MouseFocusReason);
        click({20, 30, 0});
    });
    step([this] { keys("@10,0"); });
    step([this] { keys(""); });
    step([this] { keys("ERASE"); });
    step([this] {
        win().view()->setFocus(Qt::MouseFocusReason);
        click({25, 30, 0});
    });
    step([this] { keys(""); });
    step([this] { keys("U"); });
    step([this] { keys("QUIT"); });
    driver.Answer(ui::IDNO);
    win().view()->zoomWindow([] {
        cad::Extents3d e;
        e.add({0, 0, 0});
        e.add({100, 100, 0});
        return e;
    }());
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(dialogHadTheKeyboard);
    EXPECT_TRUE(steps.empty()) << history();
    // The line from the picked point, erased by a pick and brought back by U.
    auto* db = ed().database();
    ASSERT_EQ(db->modelSpace()->entities.size(), 1u) << history();
    auto* line = db->get<cad::Line>(db->modelSpace()->entities[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->start.x, 20, 0.5);
    EXPECT_NEAR(line->start.y, 30, 0.5);
    EXPECT_NEAR(line->end.x - line->start.x, 10, 1e-9);
}

// A click on a text inside a frame erases the text, not the frame; U brings
// back what ERASE took under the very ids it had, so what a module keeps by
// id finds it again, after a save too.
TEST_F(HostWindowTest, AClickErasesTheTextInsideAFrameAndUndoKeepsEveryId) {
    cad::Database& db = *ed().database();
    cad::BlockTableRecord* block = db.addBlock("FRAME");
    auto border = std::make_unique<cad::LwPolyline>();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 80.0}, {0.0, 80.0}}) {
        cad::LwPolyline::Vertex v;
        v.x = x;
        v.y = y;
        border->points.push_back(v);
    }
    border->setClosed(true);
    db.appendEntity(block, std::move(border));
    auto t = std::make_unique<cad::Text>();
    t->position = {30, 40, 0};
    t->height = 5;
    t->text = "办公室";
    const cad::ObjectId text = ed().addEntity(std::move(t))->id();
    // The frame goes in last, over the drawing, as a frame is placed.
    auto r = std::make_unique<cad::BlockReference>();
    r->name = "FRAME";
    const cad::ObjectId frame = ed().addEntity(std::move(r))->id();
    const std::string path = dir.file("framed.dxf");
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);

    bool textGone = false, frameKept = false, frameGone = false;
    step([this] { keys("ERASE"); });
    step([this] { clickInView({37, 42, 0}); });
    step([this] { keys(""); });
    step([&] {
        textGone = !db.object(text);
        frameKept = db.object(frame) != nullptr;
        keys("U");
    });
    step([this] { keys("ERASE"); });
    step([this] { clickInView({100.3, 40, 0}); });
    step([this] { keys(""); });
    step([&] {
        frameGone = !db.object(frame);
        keys("U");
    });
    step([this] { keys("QSAVE"); });
    step([this] { keys("QUIT"); });
    win().view()->zoomWindow([] {
        cad::Extents3d e;
        e.add({-10, -10, 0});
        e.add({110, 90, 0});
        return e;
    }());
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(steps.empty()) << history();
    EXPECT_TRUE(textGone) << history();
    EXPECT_TRUE(frameKept) << history();
    EXPECT_TRUE(frameGone) << history();
    EXPECT_EQ(ed().database(), &db) << "the drawing's own database";
    auto* back = db.get<cad::BlockReference>(frame);
    ASSERT_NE(back, nullptr) << "the frame under its id";
    EXPECT_EQ(back->name, "FRAME");
    ASSERT_NE(db.get<cad::Text>(text), nullptr) << "the text under its id";
    EXPECT_EQ(db.get<cad::Text>(text)->text, "办公室");
    EXPECT_EQ(cad::readDxfFile(path)->modelSpace()->entities.size(), 2u) << "both saved";
}

// At "Select objects:" a click on empty space is the first corner of a box:
// a second click to its right makes a window (what lies wholly inside), one
// to its left a crossing (what the box meets of the entities' own geometry,
// not of their boxes), even when that second click lands on an entity.
TEST_F(HostWindowTest, AClickOnEmptySpaceOpensAWindowOrACrossingByItsDirection) {
    cad::Database& db = *ed().database();
    auto lw = [](std::initializer_list<std::pair<double, double>> pts, bool closed) {
        auto pl = std::make_unique<cad::LwPolyline>();
        for (auto [x, y] : pts) {
            cad::LwPolyline::Vertex v;
            v.x = x;
            v.y = y;
            pl->points.push_back(v);
        }
        pl->setClosed(closed);
        return pl;
    };
    auto c = std::make_unique<cad::Circle>();
    c->center = {20, 20, 0};
    c->radius = 8;
    const cad::ObjectId circle = ed().addEntity(std::move(c))->id();
    auto l = std::make_unique<cad::Line>();
    l->start = {40, 5, 0};
    l->end = {70, 35, 0};
    const cad::ObjectId line = ed().addEntity(std::move(l))->id();
    const cad::ObjectId rect = ed().addEntity(lw({{90, 0}, {130, 0}, {130, 40}, {90, 40}}, true))->id();
    const cad::ObjectId caret = ed().addEntity(lw({{140, 0}, {155, 30}, {170, 0}}, false))->id();
    db.appendEntity(db.addBlock("FRAME"), lw({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true));
    auto r = std::make_unique<cad::BlockReference>();
    r->name = "FRAME";
    r->position = {0, 50, 0};
    const cad::ObjectId frame = ed().addEntity(std::move(r))->id();
    const std::pair<const char*, cad::ObjectId> all[] = {
        {"circle", circle}, {"line", line}, {"rectangle", rect}, {"caret", caret}, {"frame", frame}};

    struct Case {
        const char* what;
        Point3d first, second;
        std::set<std::string> erased;
    } cases[] = {
        {"a window over the circle, its corner on the line", {10, 8, 0}, {65, 30, 0}, {"circle"}},
        {"a crossing over part of the line", {62, 22, 0}, {48, 10, 0}, {"line"}},
        {"a window inside the rectangle", {100, 10, 0}, {120, 30, 0}, {}},
        {"a crossing inside the rectangle", {120, 30, 0}, {100, 10, 0}, {}},
        {"a crossing under the caret's apex", {157, 16, 0}, {152, 10, 0}, {}},
        {"a crossing inside the frame", {20, 62, 0}, {10, 58, 0}, {}},
        {"a crossing across the frame's border", {45, 70, 0}, {35, 60, 0}, {"frame"}},
    };
    std::vector<std::set<std::string>> got(std::size(cases));
    std::vector<std::string> cornerPrompt(std::size(cases));
    std::vector<bool> litWhileSelecting(std::size(cases)), litAfter(std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& cs = cases[k];
        step([this] { keys("ERASE"); });
        step([this, &cs] { clickInView(cs.first); });
        step([&, k] {
            cornerPrompt[k] = win().prompt();
            clickInView(cs.second);
        });
        step([&, k] {
            for (const auto& [name, id] : all)
                if (cs.erased.count(name)) litWhileSelecting[k] = ed().isHighlighted(id);
            keys("");
        });
        step([&, k] {
            for (const auto& [name, id] : all) {
                if (!db.object(id)) got[k].insert(name);
                if (ed().isHighlighted(id)) litAfter[k] = true;
            }
            keys(got[k].empty() ? "REDRAW" : "U");
        });
    }
    // Escape at the corner ends the selection, and ERASE with it.
    bool leftAfterEscape = true;
    std::string promptAfterEscape;
    step([this] { keys("ERASE"); });
    step([this] { clickInView({10, 8, 0}); });
    step([this] { key(Qt::Key_Escape); });
    step([&] {
        promptAfterEscape = win().prompt();
        for (const auto& [name, id] : all) leftAfterEscape = leftAfterEscape && db.object(id);
        keys("QUIT");
    });
    driver.Answer(ui::IDNO);
    win().view()->zoomWindow([] {
        cad::Extents3d e;
        e.add({-10, -10, 0});
        e.add({180, 90, 0});
        return e;
    }());
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(steps.empty()) << history();
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(got[k], cases[k].erased) << cases[k].what << "\n" << history();
        EXPECT_EQ(cornerPrompt[k], "Specify opposite corner:") << cases[k].what;
        if (!cases[k].erased.empty()) {
            EXPECT_TRUE(litWhileSelecting[k]) << cases[k].what << ": shown selected";
        }
        EXPECT_FALSE(litAfter[k]) << cases[k].what << ": no highlight left";
    }
    EXPECT_TRUE(leftAfterEscape);
    EXPECT_EQ(promptAfterEscape, "Command:");
}

// The entities the host keeps as read, an ellipse drawn with ELLIPSE and a
// dimension and a leader from a file, are picked by a click on their lines,
// taken by a window and by ALL, and erased, moved and copied as any other.
TEST_F(HostWindowTest, EntitiesKeptAsReadArePickedSelectedErasedMovedAndCopied) {
    {
        cad::Database file;
        cad::BlockTableRecord* picture = file.addBlock("*D1");
        picture->flags = 1;
        for (auto [a, b] : {std::pair<Point3d, Point3d>{{100, 0, 0}, {100, 12, 0}}, {{140, 0, 0}, {140, 12, 0}},
                            {{100, 10, 0}, {140, 10, 0}}}) {
            auto l = std::make_unique<cad::Line>();
            l->start = a;
            l->end = b;
            file.appendEntity(picture, std::move(l));
        }
        cad::BlockTableRecord* ms = file.modelSpace();
        auto raw = [&](const char* type, std::vector<cad::Group> groups) {
            auto o = std::make_unique<cad::RawObject>(type, true);
            o->groups = std::move(groups);
            ms->entities.push_back(file.add(std::move(o), ms->handle)->handle);
        };
        using G = cad::Group;
        raw("DIMENSION", {G::str(100, "AcDbEntity"), G::str(8, "0"), G::str(100, "AcDbDimension"), G::str(2, "*D1"),
                          G::real(10, 140), G::real(20, 10), G::real(30, 0), G::integer(70, 0),
                          G::str(100, "AcDbAlignedDimension"), G::real(13, 100), G::real(23, 0), G::real(33, 0),
                          G::real(14, 140), G::real(24, 0), G::real(34, 0)});
        raw("LEADER", {G::str(100, "AcDbEntity"), G::str(8, "0"), G::str(100, "AcDbLeader"), G::integer(76, 3),
                       G::real(10, 160), G::real(20, 0), G::real(30, 0), G::real(10, 180), G::real(20, 20),
                       G::real(30, 0), G::real(10, 200), G::real(20, 20), G::real(30, 0)});
        cad::writeDxfFile(file, dir.file("kept.dxf"));
    }
    ASSERT_EQ(ed().openDocument(dir.file("kept.dxf")), cad::RTNORM);
    auto count = [this](const std::string& type) {
        size_t n = 0;
        for (cad::Handle h : ed().database()->modelSpace()->entities)
            if (auto* o = ed().database()->object(h); o && !o->erased && o->dxfName() == type) ++n;
        return n;
    };
    auto raws = [this](const std::string& type) {
        std::vector<cad::RawObject*> out;
        for (cad::Handle h : ed().database()->modelSpace()->entities)
            if (auto* o = ed().database()->get<cad::RawObject>(h); o && o->dxfName() == type) out.push_back(o);
        return out;
    };
    for (const char* line : {"ELLIPSE", "20,20", "60,20", "10"}) step([this, line] { keys(line); });

    struct Road {
        const char* type;
        const char* how;
        std::vector<std::function<void()>> acts;
    };
    auto clickAt = [this](Point3d p) { return [this, p] { clickInView(p); }; };
    auto typed = [this](const char* t) { return [this, t] { keys(t); }; };
    const Road roads[] = {
        {"ELLIPSE", "a click on its curve", {clickAt({40, 30, 0})}},
        {"ELLIPSE", "a window", {clickAt({15, 5, 0}), clickAt({65, 35, 0})}},
        {"ELLIPSE", "ALL", {typed("ALL")}},
        {"DIMENSION", "a click on its line", {clickAt({120, 10, 0})}},
        {"DIMENSION", "a window", {clickAt({95, -5, 0}), clickAt({145, 15, 0})}},
        {"DIMENSION", "ALL", {typed("ALL")}},
        {"LEADER", "a click on its line", {clickAt({190, 20, 0})}},
        {"LEADER", "a crossing", {clickAt({195, 25, 0}), clickAt({185, 15, 0})}},
        {"LEADER", "ALL", {typed("ALL")}},
    };
    std::vector<size_t> left(std::size(roads)), back(std::size(roads));
    for (size_t k = 0; k < std::size(roads); ++k) {
        step([this] { keys("ERASE"); });
        for (const auto& act : roads[k].acts) step(act);
        step([this] { keys(""); });
        step([&, k] {
            left[k] = count(roads[k].type);
            keys("U");
        });
        step([&, k] { back[k] = count(roads[k].type); });
    }
    // MOVE takes the ellipse by a click and moves it; COPY takes the
    // dimension by a window and copies it with a picture of its own.
    for (const char* line : {"MOVE"}) step([this, line] { keys(line); });
    step(clickAt({40, 10, 0}));
    for (const char* line : {"", "0,0", "5,50"}) step([this, line] { keys(line); });
    step([this] { keys("COPY"); });
    step(clickAt({95, -5, 0}));
    step(clickAt({145, 15, 0}));
    for (const char* line : {"", "0,0", "0,40"}) step([this, line] { keys(line); });
    step([this] { keys("QUIT"); });
    driver.Answer(ui::IDNO);
    win().view()->zoomWindow([] {
        cad::Extents3d e;
        e.add({-10, -20, 0});
        e.add({210, 110, 0});
        return e;
    }());
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(steps.empty()) << history();
    for (size_t k = 0; k < std::size(roads); ++k) {
        EXPECT_EQ(left[k], 0u) << roads[k].type << " erased by " << roads[k].how << "\n" << history();
        EXPECT_EQ(back[k], 1u) << roads[k].type << " back after U";
    }
    auto ellipses = raws("ELLIPSE");
    ASSERT_EQ(ellipses.size(), 1u) << history();
    auto real = [](const cad::RawObject& o, int code) {
        for (const cad::Group& g : o.groups)
            if (g.code == code) return g.asReal();
        return -1e9;
    };
    EXPECT_NEAR(real(*ellipses[0], 10), 45, 1e-9) << "moved centre";
    EXPECT_NEAR(real(*ellipses[0], 20), 70, 1e-9);
    EXPECT_NEAR(real(*ellipses[0], 11), 20, 1e-9) << "the axis turns, it does not move";
    auto dims = raws("DIMENSION");
    ASSERT_EQ(dims.size(), 2u) << history();
    EXPECT_NEAR(real(*dims[1], 13), 100, 1e-9);
    EXPECT_NEAR(real(*dims[1], 23), 40, 1e-9) << "the copy's points moved";
    std::string picture;
    for (const cad::Group& g : dims[1]->groups)
        if (g.code == 2) picture = g.value;
    ASSERT_NE(picture, "*D1") << "the copy has a picture of its own";
    cad::BlockTableRecord* blk = ed().database()->block(picture);
    ASSERT_NE(blk, nullptr);
    ASSERT_EQ(blk->entities.size(), 3u);
    auto* first = ed().database()->get<cad::Line>(blk->entities[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->start.y, 40, 1e-9) << "its picture moved with it";
    auto* kept = ed().database()->get<cad::Line>(ed().database()->block("*D1")->entities[0]);
    EXPECT_NEAR(kept->start.y, 0, 1e-9) << "the original's picture stays";
}

TEST_F(HostWindowTest, ZoomWindowShowsTheWindowAndSaveAsNamesTheTitle) {
    const std::string path = dir.file("title.dxf");
    cad::ViewTransform extents, zoomed, previous;
    QSize size;
    for (const char* line : {"RECTANG", "0,0", "400,300", "ZOOM", "E"}) step([this, line] { keys(line); });
    step([&] {
        extents = win().view()->viewTransform();
        keys("ZOOM");
    });
    for (const char* line : {"W", "0,0"}) step([this, line] { keys(line); });
    step([&] { keys("100,50"); });
    step([&] {
        zoomed = win().view()->viewTransform();
        size = win().view()->size();
        keys("ZOOM");
    });
    step([&] { keys("P"); });
    step([&] {
        previous = win().view()->viewTransform();
        keys("SAVEAS");
    });
    step([&] { keys(""); });
    step([&] { keys(path); });
    step([&] { keys("QUIT"); });
    EXPECT_EQ(run(), 0) << history();

    // The window (0,0)-(100,50) fills the view, centred.
    const QPointF centre = zoomed.toDevice({50, 25, 0});
    EXPECT_NEAR(centre.x(), size.width() / 2.0, 1.5);
    EXPECT_NEAR(centre.y(), size.height() / 2.0, 1.5);
    EXPECT_NEAR(zoomed.scale(), std::min(size.width() / 100.0, size.height() / 50.0), 0.01 * zoomed.scale());
    // The extents: the rectangle fills the view.
    EXPECT_NEAR(extents.scale(), std::min(size.width() / 400.0, size.height() / 300.0), 0.01 * extents.scale());
    EXPECT_NEAR(previous.scale(), extents.scale(), 1e-9) << "ZOOM Previous goes back to the extents";
    EXPECT_TRUE(cad::isEqual(previous.centre(), extents.centre(), 1e-9));
    EXPECT_EQ(win().windowTitle().toStdString(), "drafthost - title.dxf");
    EXPECT_TRUE(driver.Messages().empty()) << "a saved drawing quits without a question";
    EXPECT_EQ(cad::readDxfFile(path)->modelSpace()->entities.size(), 1u);
}

// The close button asks as QUIT does; Cancel keeps the session, the other
// answers end it, and the drawing is saved or not as answered.
TEST_F(HostWindowTest, TheCloseButtonAsksToSaveAChangedDrawingAndEndsTheSession) {
    struct Case {
        int answer;
        bool saved;
    };
    for (Case c : {Case{ui::IDYES, true}, Case{ui::IDNO, false}, Case{ui::IDCANCEL, false}}) {
        SCOPED_TRACE(c.answer);
        if (!hw) {
            host = std::make_unique<cad::Host>(cad::HostOptions{});
            hw = std::make_unique<cad::HostWindow>(*host);
        }
        const std::string path = dir.file("close" + std::to_string(c.answer) + ".dxf");
        ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
        const auto size = std::filesystem::file_size(path);
        driver.ClearMessages();
        driver.Answer(c.answer);
        bool stillOpen = false;
        for (const char* line : {"CIRCLE", "0,0", "5", "LINE"}) step([this, line] { keys(line); });
        // The close button in the middle of a command.
        step([this] { win().close(); });
        step([&] {
            stillOpen = win().isVisible();
            keys("QUIT");
            driver.Answer(ui::IDNO);
        });
        EXPECT_EQ(run(), 0);
        ASSERT_EQ(driver.Messages().size(), c.answer == ui::IDCANCEL ? 2u : 1u) << history();
        EXPECT_NE(history().find("Specify first point: *Cancel*"), std::string::npos) << history();
        EXPECT_EQ(driver.Messages()[0].text, "是否将改动保存到 " + std::filesystem::path(path).filename().string() + "？");
        EXPECT_EQ(stillOpen, c.answer == ui::IDCANCEL);
        EXPECT_FALSE(win().isVisible());
        EXPECT_EQ(std::filesystem::file_size(path) != size, c.saved);
        steps.clear();
        hw.reset();
        host.reset();
    }
}

// NEW, OPEN and CLOSE in the window ask as QUIT does before the changed
// drawing goes: 是 saves it, 否 gives it up, 取消 keeps it in the window.
TEST_F(HostWindowTest, NewOpenAndCloseAskBeforeAChangedDrawingGoes) {
    const std::string other = dir.file("other.dxf");
    {
        cad::Database db;
        cad::writeDxfFile(db, other);
    }
    struct Case {
        std::vector<std::string> lines;  // typed after the question
        int answer;
        bool replaced, saved;
    };
    const Case cases[] = {
        {{"NEW", ""}, ui::IDYES, true, true},      {{"NEW", ""}, ui::IDNO, true, false},
        {{"NEW"}, ui::IDCANCEL, false, false},     {{"OPEN", other}, ui::IDYES, true, true},
        {{"OPEN", other}, ui::IDNO, true, false},  {{"OPEN"}, ui::IDCANCEL, false, false},
        {{"CLOSE"}, ui::IDYES, true, true},        {{"CLOSE"}, ui::IDNO, true, false},
        {{"CLOSE"}, ui::IDCANCEL, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0] + " " + std::to_string(c.answer));
        // A session a case: the window's run ends with its input.
        if (!hw) {
            cad::HostOptions opt;
            opt.registered = false;
            host = std::make_unique<cad::Host>(opt);
            hw = std::make_unique<cad::HostWindow>(*host);
        }
        const std::string path = dir.file("changed" + std::to_string(++n) + ".dxf");
        ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
        driver.ClearMessages();
        for (const char* line : {"CIRCLE", "0,0", "5"}) step([this, line] { keys(line); });
        step([&] {
            driver.Answer(c.answer);
            keys(c.lines[0]);
        });
        for (size_t i = 1; i < c.lines.size(); ++i) step([this, line = c.lines[i]] { keys(line); });
        EXPECT_EQ(run(), 0);
        ASSERT_EQ(driver.Messages().size(), 1u) << history();
        EXPECT_EQ(driver.Messages()[0].text, "是否将改动保存到 " + std::filesystem::path(path).filename().string() + "？");
        EXPECT_EQ(driver.Messages()[0].buttons(), unsigned(ui::MB_YESNOCANCEL));
        EXPECT_EQ(ed().document()->path() != path, c.replaced) << history();
        if (!c.replaced) {
            EXPECT_EQ(ed().database()->modelSpace()->entities.size(), 1u);
        }
        EXPECT_EQ(cad::readDxfFile(path)->modelSpace()->entities.size(), c.saved ? 1u : 0u);
        EXPECT_TRUE(steps.empty());
        steps.clear();
        hw.reset();
        host.reset();
    }
}

TEST_F(HostWindowTest, F1AndHelpShowTheCommandsOfTheHostAndTheModules) {
    ASSERT_EQ(host->modules().load(zt::BuildDir() + "test-modules/cadtest_setting_a.so"), cad::RTNORM);
    std::string page;
    bool keyboard = false;
    step([&] { key(Qt::Key_F1); });
    step([&] {
        ASSERT_NE(win().helpPane(), nullptr);
        EXPECT_TRUE(win().helpPane()->isVisible());
        page = win().helpPane()->findChild<QPlainTextEdit*>()->toPlainText().toStdString();
        win().helpPane()->close();
        keys("LINE");
    });
    // F1 in the middle of a command leaves the command waiting.
    step([&] { key(Qt::Key_F1); });
    step([&] {
        keyboard = QApplication::focusWidget() == win().commandLine() && win().helpPane()->isVisible();
        key(Qt::Key_Escape);
    });
    step([&] { keys("QUIT"); });
    EXPECT_EQ(run(), 0);
    EXPECT_NE(page.find(" RECTANG"), std::string::npos) << page;
    EXPECT_NE(page.find("Commands of the module SETTING_A:\n  SHOWA"), std::string::npos) << page;
    EXPECT_TRUE(keyboard) << "the help page leaves the keyboard with the command line";
    EXPECT_TRUE(steps.empty());
}

// A prompt that ends in a line break ("选择图框插入点：\n") still shows
// what it asks on the prompt line.
TEST_F(HostWindowTest, ThePromptLineShowsTheLastLineThatHasText) {
    struct Case {
        const char* prompt;
        const char* shown;
    } cases[] = {
        {"选择图框插入点：\n", "选择图框插入点："},
        {"\n请选择基点:", "请选择基点:"},
        {"first\nsecond\r\n\n", "second"},
        {"\n", ""},
    };
    for (const Case& c : cases) {
        win().setPrompt(c.prompt);
        EXPECT_EQ(win().prompt(), c.shown) << c.prompt;
    }
}

// The history pane scrolls back with the mouse wheel.
TEST_F(HostWindowTest, TheHistoryScrollsWithTheWheel) {
    win().show();
    for (int k = 0; k < 60; ++k) win().appendOutput("line " + std::to_string(k) + "\n");
    QApplication::processEvents();
    QScrollBar* bar = win().textWindow()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), bar->maximum());
    QWidget* viewport = win().textWindow()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_LT(bar->value(), bar->maximum());
}

}  // namespace
