// Prompts and selections answered from the input queue: values, Enter,
// cancel, invalid input and keywords told apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/editor.h"

namespace {

using cad::InputItem;

// Answers go into the editor's queue first and the prompt is called afterwards, so a prompt that
// took one item too many or too few would shift the answers of those that follow. The return code
// tells the outcome, and the point is filled in for RTNORM.
TEST(EditorPrompts, ResultsTellValuesEnterCancelInvalidAndKeywordsApart) {
    struct Case {
        const char* what;
        InputItem input;
        int bits;
        const char* keywords;
        int expected;
    };
    // The bits and keywords change what the same input means. "abc" without bits is RTERROR, while
    // "hello" under RSG_OTHER comes back as RTKWORD. Enter is RTNONE until RSG_NONULL refuses it.
    // The capitals of a keyword give its shortest accepted form: "e" is enough for "Extents", but
    // "a" is short of the "AL" in "ALl".
    const Case cases[] = {
        {"point", InputItem::text_("1,2"), 0, "", cad::RTNORM},
        {"point item", InputItem::point_({3, 4, 5}), 0, "", cad::RTNORM},
        {"enter", InputItem::enter(), 0, "", cad::RTNONE},
        {"blank is enter", InputItem::text_(" "), 0, "", cad::RTNONE},
        {"enter refused", InputItem::enter(), cad::RSG_NONULL, "", cad::RTERROR},
        {"cancel", InputItem::cancel(), 0, "", cad::RTCAN},
        {"invalid", InputItem::text_("abc"), 0, "", cad::RTERROR},
        {"keyword abbreviation", InputItem::text_("e"), 0, "All Extents", cad::RTKWORD},
        {"keyword too short", InputItem::text_("a"), 0, "ALl", cad::RTERROR},
        {"arbitrary text", InputItem::text_("hello"), cad::RSG_OTHER, "", cad::RTKWORD},
    };
    for (const Case& c : cases) {
        // A new editor for each case keeps unread input and earlier initGet settings from reaching
        // the next one.
        cad::Editor ed;
        ed.input().push(c.input);
        // The bits and keywords have to be set before the prompt that they govern.
        ed.initGet(c.bits, c.keywords);
        cad::Point3d p;
        EXPECT_EQ(ed.getPoint("Point:", nullptr, p), c.expected) << c.what;
    }
    cad::Editor ed;
    // "@" makes an entry relative to the point before it. From (1,2), "@10,0" gives (11,2); from
    // there "@5<90" goes 5 units at 90 degrees, to (11,7).
    ed.input().pushScript("1,2\n@10,0\n@5<90\n");
    cad::Point3d a, b, c;
    ASSERT_EQ(ed.getPoint("", nullptr, a), cad::RTNORM);
    ASSERT_EQ(ed.getPoint("", &a, b), cad::RTNORM);
    ASSERT_EQ(ed.getPoint("", &b, c), cad::RTNORM);
    EXPECT_TRUE(cad::isEqual(b, {11, 2, 0}));
    // The polar point needs a tolerance, since the cosine of 90 degrees does not come out as
    // exactly zero in floating point.
    EXPECT_TRUE(cad::isEqual(c, {11, 7, 0}, 1e-9));
    // Index 1 is the second prompt, the first one that was given a base point.
    EXPECT_TRUE(ed.prompts()[1].request.base.has_value()) << "rubber band from the base point";

    ed.initGet(0, "Extents");
    ed.input().pushText("EXT");
    EXPECT_EQ(ed.getPoint("", nullptr, a), cad::RTKWORD);
    // The keyword comes back as initGet spelled it, not as the "EXT" that was typed.
    EXPECT_EQ(ed.lastInput(), "Extents");
}

// A clicked point follows its prompt in the history in plain decimals, as
// the coordinates under the view show it, however large or small.
TEST(EditorPrompts, AClickedPointIsEchoedInPlainDecimals) {
    // Four decimals, rounded: -1.23456 shows as -1.2346 and 1e-7 as 0.0000, where a general number
    // format could switch to an exponent.
    const std::pair<cad::Point3d, const char*> cases[] = {
        {{200000, 30000, 0}, "Point: 200000.0000,30000.0000,0.0000\n"},
        {{-1.23456, 0.5, 2}, "Point: -1.2346,0.5000,2.0000\n"},
        {{1e-7, 12345678.5, 0}, "Point: 0.0000,12345678.5000,0.0000\n"},
    };
    for (const auto& [at, shown] : cases) {
        cad::Editor ed;
        ed.input().push(InputItem::point_(at));
        cad::Point3d got;
        ASSERT_EQ(ed.getPoint("Point:", nullptr, got), cad::RTNORM);
        // The expected text also fixes the blank between the prompt, passed as "Point:", and the
        // coordinates.
        EXPECT_NE(ed.history().find(shown), std::string::npos) << ed.history();
    }
}

TEST(EditorPrompts, NumbersStringsAndKeywords) {
    cad::Editor ed;
    // One line answers one call below, in order, and a refused line is used up as well: "0" fails
    // getInt, then "x" fails getReal, then the blank line gives RTNONE. Adding or removing a line
    // or a call means changing the other side too.
    ed.input().pushScript("12\n1.5e2\n0\nx\n\nmy text with spaces\nfirst second\nye\nmaybe\n");
    int i = 0;
    double d = 0;
    EXPECT_EQ(ed.getInt("", i), cad::RTNORM);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(ed.getReal("", d), cad::RTNORM);
    EXPECT_EQ(d, 150.0);
    // RSG_NOZERO turns the 0 that would otherwise be a valid integer into RTERROR.
    ed.initGet(cad::RSG_NOZERO);
    EXPECT_EQ(ed.getInt("", i), cad::RTERROR);
    EXPECT_EQ(ed.getReal("", d), cad::RTERROR);
    EXPECT_EQ(ed.getReal("", d), cad::RTNONE);
    std::string s;
    EXPECT_EQ(ed.getString("", true, s), cad::RTNORM);
    EXPECT_EQ(s, "my text with spaces");
    // Without spaces allowed the answer ends at the first blank. The rest, "second", is dropped
    // with its line, so the keyword prompt below reads "ye".
    EXPECT_EQ(ed.getString("", false, s), cad::RTNORM);
    EXPECT_EQ(s, "first");
    // The keyword list is given again before each getKeyword call. "ye" is accepted for "Yes"
    // whatever its case, while "maybe" fits neither word.
    ed.initGet(0, "Yes No");
    EXPECT_EQ(ed.getKeyword("", s), cad::RTNORM);
    EXPECT_EQ(s, "Yes");
    ed.initGet(0, "Yes No");
    EXPECT_EQ(ed.getKeyword("", s), cad::RTERROR);
    // An empty queue cancels.
    EXPECT_EQ(ed.getString("", true, s), cad::RTCAN);
}

// Gives the selection tests a drawing with three entities of different type, place and layer, so
// that a mode or filter can be checked by which ids it returns. The order of creation matters: the
// block reference is added last and is therefore what the "L" mode finds.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = ed.database();
        db->addLayer("WALLS");
        auto l = std::make_unique<cad::Line>();
        l->start = {0, 0, 0};
        l->end = {10, 0, 0};
        // The entity is moved into the editor, so the id is taken from what addEntity returns; the
        // local pointer is empty from here on.
        line = ed.addEntity(std::move(l))->id();
        auto c = std::make_unique<cad::Circle>();
        c->center = {50, 50, 0};
        c->radius = 5;
        // The circle alone is put on WALLS. The other two stay on the default layer, which the
        // "~0" filter relies on.
        c->layer = "WALLS";
        circle = ed.addEntity(std::move(c))->id();
        // The block has no entities of its own; the reference needs just its name. Placed at
        // (100,100), it lies outside the boxes used in the tests.
        db->addBlock("FRAME");
        auto r = std::make_unique<cad::BlockReference>();
        r->name = "FRAME";
        r->position = {100, 100, 0};
        ref = ed.addEntity(std::move(r))->id();
    }
    cad::Editor ed;
    cad::Database* db = nullptr;
    cad::ObjectId line, circle, ref;
};

// Runs the modes that need no queued input. The order of the calls matters, because "P" returns
// what an earlier call selected and "I" depends on whether an implied selection has been set.
TEST_F(SelectionTest, ModesAndFilters) {
    cad::SelectionSet s;
    // a-b encloses the line and the circle whole. c-d spans x 5 to 52 and y -5 to 52, so it cuts
    // the line, which runs from x 0 to 10, and the circle, which reaches to 55. The same corners
    // thus select both as a crossing and nothing as a window.
    cad::Point3d a{-1, -1, 0}, b{60, 60, 0}, c{5, -5, 0}, d{52, 52, 0};
    ASSERT_EQ(ed.ssget("W", &a, &b, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{line, circle}));
    ASSERT_EQ(ed.ssget("C", &c, &d, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{line, circle}));
    ASSERT_EQ(ed.ssget("W", &c, &d, nullptr, s), cad::RTERROR) << "nothing wholly inside";

    // A comma separates alternatives, and the lower-case names still match the entity types.
    cad::SelectionFilter circles{cad::Group::str(0, "circle,line")};
    ASSERT_EQ(ed.ssget("X", nullptr, nullptr, &circles, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{line, circle}));
    // An entity has to pass all groups of a filter: here a block reference whose block name begins
    // with FR.
    cad::SelectionFilter frames{cad::Group::str(0, "INSERT"), cad::Group::str(2, "FR*")};
    ASSERT_EQ(ed.ssget("A", nullptr, nullptr, &frames, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{ref}));
    // "~" negates the pattern: any layer but 0, which leaves the circle.
    cad::SelectionFilter walls{cad::Group::str(8, "~0")};
    ASSERT_EQ(ed.ssget("X", nullptr, nullptr, &walls, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{circle}));
    // "P" repeats the selection made just before, the circle from the layer filter, so no other
    // ssget may come between the two.
    ASSERT_EQ(ed.ssget("P", nullptr, nullptr, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{circle}));
    // Without an implied selection "I" is an error, not an empty result.
    EXPECT_EQ(ed.ssget("I", nullptr, nullptr, nullptr, s), cad::RTERROR);
    ed.setImpliedSelection({line});
    ASSERT_EQ(ed.ssget("I", nullptr, nullptr, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{line}));
    ASSERT_EQ(ed.ssget("L", nullptr, nullptr, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{ref}));
}

TEST_F(SelectionTest, InteractiveSelectionFromTheQueue) {
    cad::SelectionSet s;
    // The window takes the line and the circle; "r" switches to removing and the click at (5,0)
    // takes the line out again; "a" switches back to adding, "L" adds the newest entity, the block
    // reference, and the blank line ends the selection.
    ed.input().pushScript("w\n-1,-1\n60,60\nr\n5,0\na\nL\n\n");
    ASSERT_EQ(ed.ssget("", nullptr, nullptr, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{circle, ref}));
    ed.input().push(InputItem::selection({line}));
    // A cancel gives RTCAN even though the line had already been selected.
    ed.input().pushCancel();
    EXPECT_EQ(ed.ssget("", nullptr, nullptr, nullptr, s), cad::RTCAN);
    ed.input().pushEnter();
    EXPECT_EQ(ed.ssget("", nullptr, nullptr, nullptr, s), cad::RTERROR) << "Enter with nothing selected";
    // A point off every entity starts a box: to the left it is a crossing.
    ed.input().pushScript("70,70\n5,-5\n\n");
    // The box runs from x 5 to 70, so the line, which starts at x 0, is merely cut. Its presence
    // in the result shows that the box was a crossing and not a window.
    ASSERT_EQ(ed.ssget("", nullptr, nullptr, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{line, circle}));
    ed.input().push(InputItem::pick(ref));
    ed.input().pushEnter();
    // The picked entity is a block reference, so the filter leaves nothing and Enter ends with the
    // same error as an empty selection.
    cad::SelectionFilter lines{cad::Group::str(0, "LINE")};
    EXPECT_EQ(ed.ssget("", nullptr, nullptr, &lines, s), cad::RTERROR) << "the filter applies to picks too";
}

// A click takes what is drawn under it, as the view draws it: a text in a
// frame is the text, the frame is taken on its border or a piece of its
// block (nested, turned and scaled), a circle on its curve, a solid fill
// and a wide polyline inside, a pattern fill only on its boundary.
TEST(EditorPicks, AClickTakesWhatIsDrawnUnderItNotWhatItsBoxHolds) {
    cad::Editor ed;
    cad::Database& db = *ed.database();
    ed.view().height = 100;  // a pick box of 1
    // Gives a closed rectangle as an outline without fill, so a click inside it is off its lines.
    auto square = [](double x0, double y0, double x1, double y1) {
        auto pl = std::make_unique<cad::LwPolyline>();
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
            cad::LwPolyline::Vertex v;
            v.x = x;
            v.y = y;
            pl->points.push_back(v);
        }
        pl->setClosed(true);
        return pl;
    };
    cad::BlockTableRecord* seat = db.addBlock("SEAT");
    // The start point is left at its default, the origin, so the line is 5 long along x.
    auto leg = std::make_unique<cad::Line>();
    leg->end = {5, 0, 0};
    db.appendEntity(seat, std::move(leg));
    cad::BlockTableRecord* frameBlock = db.addBlock("FRAME");
    db.appendEntity(frameBlock, square(0, 0, 100, 80));
    auto inner = std::make_unique<cad::BlockReference>();
    inner->name = "SEAT";
    inner->position = {80, 10, 0};
    // The scale makes the line of 5 units 10 long and the rotation turns it upwards. With the
    // frame inserted at x 200, it runs from (280,10) to (280,20) in the drawing.
    inner->scale = {2, 2, 2};
    inner->rotation = cad::kPi / 2;  // its line runs from (80,10) to (80,20) of the frame
    db.appendEntity(frameBlock, std::move(inner));
    auto t = std::make_unique<cad::Text>();
    // Three characters of two GBK bytes each at height 5 are 15 wide, so the text covers x 230 to
    // 245 and y 40 to 45.
    t->position = {230, 40, 0};
    t->height = 5;
    t->text = "办公室";  // 15 wide by the metrics rule
    const cad::ObjectId text = ed.addEntity(std::move(t))->id();
    // The frame goes in last, over the drawing, as a frame is placed.
    auto r = std::make_unique<cad::BlockReference>();
    r->name = "FRAME";
    // The frame covers x 200 to 300 and y 0 to 80, with the text inside. A pick that went by
    // bounding boxes and took the newest entity would return the frame for a click on the text.
    r->position = {200, 0, 0};
    const cad::ObjectId frame = ed.addEntity(std::move(r))->id();
    auto c = std::make_unique<cad::Circle>();
    c->center = {150, 40, 0};
    c->radius = 10;
    const cad::ObjectId circle = ed.addEntity(std::move(c))->id();
    // Adds a 20 by 20 hatch standing on y 0. Both kinds have the same boundary shape, so the
    // differing pick results come from the fill alone.
    auto hatch = [&](double x0, bool solid) {
        auto h = std::make_unique<cad::Hatch>();
        h->solid = solid ? 1 : 0;
        h->pattern = solid ? "SOLID" : "ANSI31";
        cad::Hatch::Loop loop;
        for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + 20, 0.0}, {x0 + 20, 20.0}, {x0, 20.0}}) {
            cad::LwPolyline::Vertex v;
            v.x = x;
            v.y = y;
            loop.points.push_back(v);
        }
        h->loops.push_back(loop);
        return ed.addEntity(std::move(h))->id();
    };
    const cad::ObjectId solid = hatch(400, true), pattern = hatch(450, false);
    auto wide = std::make_unique<cad::LwPolyline>();
    // The vertices keep their default y, so with a width of 10 the band covers y -5 to 5. A click
    // at y 4 is inside, and y 7 is 2 away from the edge, beyond the pick box.
    wide->points.resize(2);
    wide->points[0].x = 500;
    wide->points[1].x = 600;
    wide->constantWidth = 10;
    const cad::ObjectId band = ed.addEntity(std::move(wide))->id();

    struct Case {
        const char* what;
        cad::Point3d at;
        cad::ObjectId expected;
    };
    // An empty id means that nothing is picked. The near hits lie 0.2 to 0.5 from a drawn line,
    // within the pick box of 1, and the misses lie farther off than it reaches: (280,22) is 2 past
    // the end of the nested line.
    const Case cases[] = {
        {"the text inside the frame", {237, 42, 0}, text},
        {"inside the frame, off its lines", {250, 60, 0}, {}},
        {"near the frame's border", {200.5, 40, 0}, frame},
        {"on the nested, turned line of its block", {280.3, 15, 0}, frame},
        {"beside the nested line, past its end", {280, 22, 0}, {}},
        {"the circle's centre", {150, 40, 0}, {}},
        {"the circle's curve", {160.4, 40, 0}, circle},
        {"inside the solid fill", {410, 10, 0}, solid},
        {"inside the pattern fill", {460, 10, 0}, {}},
        {"on the pattern fill's boundary", {450.2, 10, 0}, pattern},
        {"inside the wide polyline", {550, 4, 0}, band},
        {"beside the wide polyline", {550, 7, 0}, {}},
    };
    for (const Case& k : cases) EXPECT_EQ(ed.entityAt(k.at), k.expected) << k.what;

    // The same through a selection's click; a window keeps its own rule.
    cad::SelectionSet s;
    // The click hits the text, so it selects at once instead of starting a box, and the blank line
    // ends the selection.
    ed.input().pushScript("237,42\n\n");
    ASSERT_EQ(ed.ssget("", nullptr, nullptr, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{text}));
    // The window goes by what it encloses: the whole frame and the text within it. The circle,
    // from x 140 to 160, is outside.
    const cad::Point3d a{190, -5, 0}, b{310, 90, 0};
    ASSERT_EQ(ed.ssget("W", &a, &b, nullptr, s), cad::RTNORM);
    EXPECT_EQ(s, (cad::SelectionSet{text, frame}));
}

TEST(EditorPrompts, WildcardsAndUcs) {
    EXPECT_TRUE(cad::wildcardMatch("图框*", "图框A3"));
    // "?" stands for one whole character, although that character takes several bytes in UTF-8.
    EXPECT_TRUE(cad::wildcardMatch("?框", "图框"));
    // "#" is a digit, "@" a letter and the comma separates alternatives. "B x" has one character
    // too many for either pattern.
    EXPECT_TRUE(cad::wildcardMatch("a#,b@", "B x") == false);
    EXPECT_TRUE(cad::wildcardMatch("a#,b@", "bx"));
    // The leading "~" turns the result round: MTEXT does match "*TEXT", so the whole pattern
    // fails.
    EXPECT_FALSE(cad::wildcardMatch("~*TEXT", "MTEXT"));
    cad::Editor ed;
    cad::Ucs u;
    // A system moved to (100,0) and turned a quarter to the left. Its x axis points along world y,
    // so local (1,0,0) is world (100,1,0), and fromWorld has to lead back.
    u.origin = {100, 0, 0};
    u.xAxis = {0, 1, 0};
    u.yAxis = {-1, 0, 0};
    ed.setUcs(u);
    EXPECT_TRUE(cad::isEqual(ed.ucs().toWorld({1, 0, 0}), {100, 1, 0}));
    // WORLDUCS drops to 0 once the current system is no longer the world system.
    EXPECT_EQ(*ed.sysvars().getInt("WORLDUCS"), 0);
    EXPECT_TRUE(cad::isEqual(ed.ucs().fromWorld({100, 1, 0}), {1, 0, 0}));
}

}  // namespace

namespace {

// Cursor moves share the queue with real answers. getPoint skips them but still records the
// position, whereas trackInput reports each one as an event of its own.
TEST(EditorScreen, TrackingReadsCursorMovesThatOtherPromptsPassOver) {
    cad::Editor ed;
    ed.input().push(InputItem::motion({1, 1, 0}));
    ed.input().push(InputItem::point_({2, 3, 0}));
    cad::Point3d p;
    ASSERT_EQ(ed.getPoint("Point:", nullptr, p), cad::RTNORM);  // the move is no answer
    EXPECT_TRUE(cad::isEqual(p, {2, 3, 0}));
    // The cursor stays where the last motion put it; the answered point (2,3) does not move it.
    EXPECT_TRUE(cad::isEqual(*ed.cursor(), {1, 1, 0}));

    struct Case {
        InputItem input;
        cad::Editor::TrackEvent::Kind kind;
    } cases[] = {
        {InputItem::motion({5, 6, 0}), cad::Editor::TrackEvent::Move},
        {InputItem::point_({7, 8, 0}), cad::Editor::TrackEvent::Click},
        {InputItem::enter(), cad::Editor::TrackEvent::Click},  // where the cursor is
        {InputItem::cancel(), cad::Editor::TrackEvent::Cancel},
    };
    for (const Case& c : cases) {
        ed.input().push(c.input);
        const auto ev = ed.trackInput();
        EXPECT_EQ(ev.kind, c.kind) << c.input.describe();
    }
    // For tracking, an empty queue is End, distinct from the Cancel of an explicit cancel item.
    EXPECT_EQ(ed.trackInput().kind, cad::Editor::TrackEvent::End);
}

TEST(EditorScreen, InvertedVectorsAndRectanglesGoAwayWhenDrawnAgainAndARedrawClearsThem) {
    cad::Editor ed;
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    // Color -1 inverts instead of painting, so drawing the same segment a second time takes it
    // back, whichever end comes first. The vector in color 3 is painted and stays.
    ed.grDraw({0, 0, 0}, {10, 0, 0}, -1, true);
    ed.grDraw({0, 0, 0}, {0, 10, 0}, 3, false);
    ed.grDraw({10, 0, 0}, {0, 0, 0}, -1, true);  // the same vector the other way round
    ASSERT_EQ(ed.screenVectors().size(), 1u);
    EXPECT_EQ(ed.screenVectors()[0].color, 3);
    ed.invertRect({1, 2, 3, 4});
    ed.invertRect({5, 6, 7, 8});
    ed.invertRect({1, 2, 3, 4});
    EXPECT_EQ(ed.invertedRects(), (std::vector<cad::Editor::PixelRect>{{5, 6, 7, 8}}));
    // The count goes up with each call, including the one that took a rectangle away, so it
    // differs from the number of rectangles still shown.
    EXPECT_EQ(ed.inversionCount(), 3);
    ASSERT_EQ(ed.runCommand("REDRAW"), cad::RTNORM);
    EXPECT_TRUE(ed.screenVectors().empty());
    EXPECT_TRUE(ed.invertedRects().empty());

    // Pixels and world points of the view: rows grow downwards.
    ed.setScreenSize(200, 100);
    ed.view().center = {50, 25, 0};
    // 100 pixels for a height of 50 make 2 pixels a unit, so the view spans x 0 to 100 and y 0 to
    // 50. World (0,0) falls on the bottom left pixel (0,100) and (100,50) on the top right
    // (200,0).
    ed.view().height = 50;
    int x = 0, y = 0;
    ed.worldToPixel({0, 0, 0}, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 100));
    ed.worldToPixel({100, 50, 0}, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(200, 0));
    EXPECT_TRUE(cad::isEqual(ed.pixelToWorld(100, 50), {50, 25, 0}));
}

}  // namespace

TEST(EditorScreen, TheWindowIsToldOfEveryInversionAsOfEveryVector) {
    cad::Editor ed;
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    int told = 0;
    ed.onScreenChanged = [&] { ++told; };
    ed.invertRect({1, 2, 3, 4});
    // This call undoes the first and leaves no rectangle, yet the window has to be told, since its
    // pixels change again.
    ed.invertRect({1, 2, 3, 4});
    ed.grDraw({0, 0, 0}, {1, 1, 0}, -1, true);
    EXPECT_EQ(told, 3);
}

// What a pick drew over the drawing (a blinked box, an outline) goes when the
// pick ends with its Escape, and never shows over another drawing: there the
// same box inverted again is drawn, not taken back.
TEST(EditorScreen, PickGraphicsGoWithThePickAndStayWithTheirDrawing) {
    cad::Editor ed;
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    int told = 0;
    ed.onScreenChanged = [&] { ++told; };
    // An odd number of inversions leaves the rectangle shown; an even number would leave nothing
    // for the Escape to clear.
    for (int i = 0; i < 15; ++i) ed.invertRect({1, 2, 3, 4});
    ed.grDraw({0, 0, 0}, {1, 1, 0}, -1, true);
    ASSERT_EQ(ed.invertedRects().size(), 1u);
    // Reset so that the check below counts the notification from the Escape alone. Rectangles and
    // vectors go together in one call.
    told = 0;
    ed.sendEscape();
    EXPECT_TRUE(ed.invertedRects().empty());
    EXPECT_TRUE(ed.screenVectors().empty());
    EXPECT_EQ(told, 1) << "the window draws the view again";

    ed.invertRect({1, 2, 3, 4});
    ed.grDraw({0, 0, 0}, {1, 1, 0}, -1, true);
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    EXPECT_TRUE(ed.invertedRects().empty());
    EXPECT_TRUE(ed.screenVectors().empty());
    // Had the old rectangle outlived the change of document, this call would have removed it and
    // left the list empty.
    ed.invertRect({1, 2, 3, 4});
    EXPECT_EQ(ed.invertedRects(), (std::vector<cad::Editor::PixelRect>{{1, 2, 3, 4}}));
    ed.grDraw({0, 0, 0}, {1, 1, 0}, -1, true);
    EXPECT_EQ(ed.screenVectors().size(), 1u);
}

// A viewport configuration is saved only under a name a user may give a
// record: not empty, not a record the host keeps ("*Active"), no characters
// that break name lists or wildcards.
TEST(EditorCommands, ViewportConfigurationsAreSavedOnlyUnderValidNames) {
    struct Case {
        std::string script;
        std::string name;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"Save\nPlan1\n", "Plan1", true},   {"Save\n\n", "", false},  {"Save\n*Active\n", "*Active", false},
        {"Save\nA<B\n", "A<B", false},      {"Save\nA|B\n", "A|B", false}, {"Save\nA?\n", "A?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        cad::Editor ed;
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        // The first line chooses the Save option of the command and the second answers its prompt
        // for a name.
        ed.input().pushScript(c.script);
        EXPECT_EQ(ed.runCommand("-VPORTS") == cad::RTNORM, c.saved);
        const cad::SymbolTableRecord* rec = ed.database()->findRecord(cad::TableKind::VPort, c.name);
        // Finding a record is not enough, since one such as "*Active" may exist without having
        // been saved here. A saved configuration is recognised by its ACAD extended data.
        EXPECT_EQ(rec && !rec->xdataFor("ACAD").empty(), c.saved);
    }
}

namespace {

// The user at the window: while a command waits, a click in a modeless
// dialog sends Escape and picks two points of its own; then the user clicks
// once more in the drawing.
class DialogWhileWaiting : public cad::InputSource {
public:
    // Keeps a reference, so the editor has to outlive this source.
    explicit DialogWhileWaiting(cad::Editor& ed) : ed_(ed) {}
    std::optional<InputItem> next(const cad::PromptRequest& req) override {
        // The command prompt gets no answer from here; the dialog acts while a command waits for
        // its own input.
        if (req.kind == cad::PromptKind::Command) return std::nullopt;
        if (!done_) {
            // Set before the nested prompts run, because they may ask this same source for input,
            // and the dialog must not start a second time.
            done_ = true;
            ed_.sendEscape();
            // Both points are queued before the picks, so getPoint and getCorner take them from
            // the queue.
            ed_.input().pushPoint({1, 1, 0});
            ed_.input().pushPoint({4, 5, 0});
            cad::Point3d a, b;
            firstPick = ed_.getPoint("first:", nullptr, a);
            secondPick = ed_.getCorner("second:", a, b);
            picked = b;
            ed_.sendEscape();
        }
        // Handed to the prompt that was waiting all along. The Escape has already ended its
        // command, so this click must not become the first point of the line.
        return InputItem::point_({9, 9, 0});
    }
    int firstPick = -1, secondPick = -1;
    cad::Point3d picked;

private:
    cad::Editor& ed_;
    bool done_ = false;
};

}  // namespace

// LINE waits for its first point and asks the source, which sends an Escape, makes two picks and
// sends another. The Escape must reach the waiting command without spoiling the nested picks, so
// runCommand gives RTCAN while both picks give RTNORM.
TEST(EditorPrompts, AnEscapeEndsTheCommandInProgressButNotTheDialogsPicks) {
    cad::Editor ed;
    ed.newDocument();
    DialogWhileWaiting user(ed);
    ed.setInputSource(&user);
    int heard = 0;
    ed.onEscape = [&] { ++heard; };
    EXPECT_EQ(ed.runCommand("LINE"), cad::RTCAN);
    EXPECT_EQ(user.firstPick, cad::RTNORM);
    EXPECT_EQ(user.secondPick, cad::RTNORM);
    EXPECT_EQ(user.picked.x, 4);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(ed.escapesSent(), 2);
    EXPECT_EQ(ed.lastEntity(), nullptr) << "the line never got its first point";

    // At the command prompt an Escape ends nothing: the next command and a
    // dialog's picks run as usual.
    ed.setInputSource(nullptr);
    // With no command running the Escape must not be kept for later, or the pick below would be
    // cancelled by it.
    ed.sendEscape();
    ed.input().pushPoint({0, 0, 0});
    cad::Point3d p;
    EXPECT_EQ(ed.getPoint("pick:", nullptr, p), cad::RTNORM);
    // The blank line at the end finishes LINE after its one segment.
    ed.input().pushScript("LINE\n0,0\n1,1\n\n");
    EXPECT_EQ(ed.runQueued(), cad::RTNORM);
    EXPECT_NE(ed.lastEntity(), nullptr);
}

TEST(EditorDocuments, AWriteLockIsHeldForItsScopeAndCounted) {
    cad::Editor ed;
    ed.newDocument();
    cad::Document* doc = ed.document();
    {
        // The inner lock ends first when the block closes, and the document becomes free once both
        // are gone. locksTaken counts locks ever taken, not those held, so it remains 2
        // afterwards.
        cad::DocumentLock lock(doc);
        EXPECT_TRUE(doc->writeLocked());
        cad::DocumentLock inner(doc);
        EXPECT_TRUE(doc->writeLocked());
    }
    EXPECT_FALSE(doc->writeLocked());
    EXPECT_EQ(doc->locksTaken(), 2);
    cad::DocumentLock none(nullptr);  // nothing open: nothing to lock
}
