// What IntelliCAD-style modules need of the resbuf face beyond entities and
// tables: grouped selection filters, layer flags in use, table entries made
// by entmake, block definitions walked with entnext, highlighting, the jig
// overlay's vectors and texts, tracked input, block purge and SCALE.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/sds.h"
#include "test_util.h"

namespace sds = cad::sds;
using cad::Point3d;
using cad::RTERROR;
using cad::RTNORM;

namespace {

// The tests drive the resbuf functions on a new drawing and check the results through the same
// functions or through the editor. Entities and table records are made from group lists, then
// found again by filter, table search or entity walk. The two helpers shorten the commonest steps,
// making an entity and counting a selection.
class SdsAdditions : public cadtest::NewDrawingTest {
protected:
    // A gtest ASSERT can only be used in a function returning void, so a failure is recorded with
    // EXPECT and the name is returned as entmakex left it.
    sds::EntityName make(sds::ResBuf l) {
        sds::EntityName e;
        EXPECT_EQ(sds::entmakex(l, e), RTNORM);
        return e;
    }
    // Zero stands both for no match and for a filter that ssget refuses, so the malformed cases
    // below expect 0. The filter is taken by value because ssget wants its address, and the set is
    // freed once counted.
    long selected(sds::ResBuf filter) {
        sds::PickSet ss;
        if (sds::ssget("X", nullptr, nullptr, &filter, ss) != RTNORM) return 0;
        long n = 0;
        sds::sslength(ss, n);
        sds::ssfree(ss);
        return n;
    }
};

TEST_F(SdsAdditions, GroupedFilters) {
    make({{0, "LINE"}, {8, "A"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}});
    make({{0, "CIRCLE"}, {8, "B"}, {10, Point3d{}}, {40, 1.0}});
    make({{0, "CIRCLE"}, {8, "A"}, {10, Point3d{}}, {40, 2.0}, {62, 1}});
    // The drawing holds a line on A, a circle on B and a circle on A with colour 1. For "and after
    // a group", A or B matches all three and the circle test leaves 2. For "not of an and", only
    // the circle on A is excluded, which also leaves 2. The last four filters are malformed: an
    // unclosed group, a mismatched closer, a NOT with two operands and an unknown operator.
    struct Case {
        const char* name;
        sds::ResBuf filter;
        long count;
    } cases[] = {
        {"plain and", {{0, "CIRCLE"}, {8, "A"}}, 1},
        {"or", {{-4, "<OR"}, {0, "LINE"}, {8, "B"}, {-4, "OR>"}}, 2},
        {"not", {{-4, "<NOT"}, {0, "LINE"}, {-4, "NOT>"}}, 2},
        {"and inside or", {{-4, "<OR"}, {-4, "<AND"}, {0, "CIRCLE"}, {62, 1}, {-4, "AND>"}, {0, "LINE"}, {-4, "OR>"}}, 2},
        {"not of an and", {{-4, "<NOT"}, {-4, "<AND"}, {0, "CIRCLE"}, {8, "A"}, {-4, "AND>"}, {-4, "NOT>"}}, 2},
        {"and after a group", {{-4, "<OR"}, {8, "A"}, {8, "B"}, {-4, "OR>"}, {0, "CIRCLE"}}, 2},
        {"group left open", {{-4, "<OR"}, {0, "LINE"}}, 0},
        {"wrong closer", {{-4, "<OR"}, {0, "LINE"}, {-4, "AND>"}}, 0},
        {"not of two", {{-4, "<NOT"}, {0, "LINE"}, {8, "B"}, {-4, "NOT>"}}, 0},
        {"unknown operator", {{-4, "<XOR"}, {0, "LINE"}, {-4, "XOR>"}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(selected(c.filter), c.count) << c.name;
}

TEST_F(SdsAdditions, LayerInUseAndTableEntriesMade) {
    ASSERT_EQ(sds::entmake({{0, "LAYER"}, {2, "LOCKED"}, {70, 4}, {62, 3}, {6, "Continuous"}}), RTNORM);
    // The list asks for 64, the in-use bit, along with 4. It is not stored, and the search further
    // down returns 4 while nothing is on the layer.
    ASSERT_EQ(sds::entmake({{0, "LAYER"}, {2, "USED"}, {70, 4 | 64}}), RTNORM);
    sds::ResBuf l;
    ASSERT_EQ(sds::tblsearch("LAYER", "LOCKED", false, l), RTNORM);
    EXPECT_EQ(l.find(70)->integer(), 4) << "64 is not the list's to set";
    EXPECT_EQ(l.find(62)->integer(), 3);
    // The line goes onto a locked layer on purpose: the lock does not stop entmakex, and the
    // layer's flags become 4 + 64 = 68.
    make({{0, "LINE"}, {8, "LOCKED"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}});
    ASSERT_EQ(sds::tblsearch("LAYER", "LOCKED", false, l), RTNORM);
    EXPECT_EQ(l.find(70)->integer(), 68) << "a locked layer in use";
    ASSERT_EQ(sds::tblsearch("LAYER", "USED", false, l), RTNORM);
    EXPECT_EQ(l.find(70)->integer(), 4);
    // An entity inside a block definition uses its layer too.
    ASSERT_EQ(sds::entmake({{0, "BLOCK"}, {2, "B1"}, {10, Point3d{}}}), RTNORM);
    // Between BLOCK and ENDBLK, entmake adds to the definition instead of the drawing. B1 is never
    // inserted here, so the definition alone has to make the layer count as used.
    ASSERT_EQ(sds::entmake({{0, "LINE"}, {8, "USED"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "ENDBLK"}}), RTNORM);
    ASSERT_EQ(sds::tblsearch("LAYER", "USED", false, l), RTNORM);
    EXPECT_EQ(l.find(70)->integer(), 68);

    ASSERT_EQ(sds::entmake({{0, "STYLE"}, {2, "Strakvel"}, {3, "SimSun.ttf"}, {41, 0.8}, {70, 0}}), RTNORM);
    ASSERT_EQ(sds::tblsearch("STYLE", "Strakvel", false, l), RTNORM);
    EXPECT_EQ(l.find(3)->text(), "SimSun.ttf");
    EXPECT_DOUBLE_EQ(l.find(41)->real(), 0.8);
    EXPECT_EQ(sds::entmake({{0, "LAYER"}}), RTERROR) << "no name";
}

TEST_F(SdsAdditions, BlockDefinitionsWalkedAndPurged) {
    ASSERT_EQ(sds::entmake({{0, "BLOCK"}, {2, "B1"}, {10, Point3d{}}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "LINE"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "TEXT"}, {10, Point3d{}}, {40, 2.5}, {1, "t"}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "ENDBLK"}}), RTNORM);
    sds::ResBuf b;
    ASSERT_EQ(sds::tblsearch("BLOCK", "B1", false, b), RTNORM);
    // Group -2 of a block's table entry names the first entity of its definition, from where
    // entnext walks on in the order of creation.
    sds::EntityName first = b.find(-2)->name(), second, none;
    ASSERT_EQ(sds::entnext(first, second), RTNORM);
    sds::ResBuf l;
    ASSERT_EQ(sds::entget(second, l), RTNORM);
    EXPECT_EQ(l.find(0)->text(), "TEXT");
    EXPECT_EQ(sds::entnext(second, none), RTERROR) << "the block ends there";

    sds::EntityName ref = make({{0, "INSERT"}, {2, "B1"}, {10, Point3d{}}});
    EXPECT_EQ(sds::purgeblock("B1"), RTERROR) << "still inserted";
    // Erasing the only reference is enough to let the purge that was just refused succeed.
    ASSERT_EQ(sds::entdel(ref), RTNORM);
    EXPECT_EQ(sds::purgeblock("B1"), RTNORM);
    EXPECT_EQ(sds::tblsearch("BLOCK", "B1", false, b), RTERROR);
    EXPECT_EQ(sds::purgeblock("*Model_Space"), RTERROR);
}

TEST_F(SdsAdditions, HighlightOverlayAndTrackedInput) {
    sds::EntityName a = make({{0, "LINE"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}});
    sds::EntityName b = make({{0, "LINE"}, {10, Point3d{}}, {11, Point3d{0, 1, 0}}});
    // Mode 3 highlights an entity and mode 4 ends it. Both lines are highlighted and only one is
    // released, which shows that the mode acts on the named entity alone.
    EXPECT_EQ(sds::redraw(a, 3), RTNORM);
    EXPECT_EQ(sds::redraw(b, 3), RTNORM);
    EXPECT_EQ(sds::redraw(a, 4), RTNORM);
    EXPECT_FALSE(ed.isHighlighted(a));
    EXPECT_TRUE(ed.isHighlighted(b));
    // With an empty name mode 4 applies to the whole drawing, so b loses its highlight too.
    EXPECT_EQ(sds::redraw({}, 4), RTNORM);
    EXPECT_TRUE(ed.highlighted().empty());

    EXPECT_EQ(sds::grdraw(Point3d{}, Point3d{5, 5, 0}, 1, false), RTNORM);
    // A short in the list sets the colour for the point pairs after it. This vector follows the
    // one from grdraw, so it is at index 1 and has colour 2.
    EXPECT_EQ(sds::grvecs({{cad::sds::RTSHORT, 2}, {10, Point3d{1, 1, 0}}, {10, Point3d{2, 2, 0}}}), RTNORM);
    ASSERT_EQ(ed.screenVectors().size(), 2u);
    EXPECT_EQ(ed.screenVectors()[1].color, 2);
    EXPECT_EQ(sds::grvecs({{10, Point3d{1, 1, 0}}}), RTERROR) << "a vector without its end";
    EXPECT_EQ(sds::grtext(-2, "100.00,20.00", false), RTNORM);
    EXPECT_EQ(ed.statusText(), "100.00,20.00");
    EXPECT_EQ(sds::grtext(3, "menu", false), RTERROR);
    // Mode 0 without an entity redraws the screen, which drops the vectors drawn by grdraw and
    // grvecs.
    EXPECT_EQ(sds::redraw({}, 0), RTNORM);
    EXPECT_TRUE(ed.screenVectors().empty());

    // The queue is read in order, one item per grread call: the motion gives type 5, the picked
    // point type 3, and the cancel a return code of RTCAN. The fourth call finds nothing left and
    // fails.
    ed.input().push(cad::InputItem::motion({3, 4, 0}));
    ed.input().pushPoint({7, 8, 0});
    ed.input().pushCancel();
    int type = 0;
    sds::Item where;
    ASSERT_EQ(sds::grread(true, type, where), RTNORM);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(where.point(), (Point3d{3, 4, 0}));
    ASSERT_EQ(sds::grread(true, type, where), RTNORM);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(sds::grread(true, type, where), cad::RTCAN);
    EXPECT_EQ(sds::grread(true, type, where), RTERROR) << "the input is used up";

    int x = 0, y = 0;
    Point3d back;
    ASSERT_EQ(sds::worldToPixel({10, 20, 0}, x, y), RTNORM);
    ASSERT_EQ(sds::pixelToWorld(x, y, back), RTNORM);
    // Pixels are whole numbers, so the way there and back loses a fraction, and the point is
    // compared within one unit.
    EXPECT_NEAR(back.x, 10, 1);
    EXPECT_NEAR(back.y, 20, 1);
}

TEST_F(SdsAdditions, ScaleCommand) {
    // The centre lies away from the base point at the origin, so the test sees the position scaled
    // as well as the radius.
    sds::EntityName c = make({{0, "CIRCLE"}, {10, Point3d{10, 0, 0}}, {40, 2.0}});
    sds::PickSet ss;
    ASSERT_EQ(sds::ssadd(c, {}, ss), RTNORM);
    // The list answers the command's prompts in order: the objects, an empty string to end the
    // selection, the base point and the factor. With factor 3 the radius goes from 2 to 6 and the
    // centre from x = 10 to 30.
    ASSERT_EQ(sds::command({{cad::sds::RTSTR, "_SCALE"}, {cad::sds::RTPICKS, ss}, {cad::sds::RTSTR, ""},
                            {cad::sds::RT3DPOINT, Point3d{}}, {cad::sds::RTREAL, 3.0}}),
              RTNORM);
    sds::ResBuf l;
    ASSERT_EQ(sds::entget(c, l), RTNORM);
    EXPECT_DOUBLE_EQ(l.find(40)->real(), 6.0);
    EXPECT_DOUBLE_EQ(l.find(10)->point().x, 30.0);
}

}  // namespace
