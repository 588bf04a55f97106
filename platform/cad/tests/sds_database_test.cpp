// The resbuf face over the current editor's drawing: entity lists, complex
// entities, tables, dictionaries, selection sets, prompts, commands, variables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/sds.h"
#include "test_util.h"

namespace sds = cad::sds;
using cad::Point3d;
using cad::RTERROR;
using cad::RTNORM;

namespace {

// Runs the sds calls against the drawing of the fixture's editor and checks the results both
// through the same calls and directly in ed.database(). Entities are mostly made from group-code
// lists with entmake, picked up by name through last(), read back with entget, then changed with
// entmod or entdel. The order of calls matters: a block definition or an entity with parts is
// built by successive entmake calls up to its ENDBLK or SEQEND, and prompts take input that was
// queued before them. Names are kept across deletion and restoring, so a test can go on using one
// it took earlier.
class SdsDb : public cadtest::NewDrawingTest {
protected:
    // A non-fatal check is needed here, because gtest's ASSERT macros work only in functions that
    // return void. If entlast fails, the caller goes on with whatever e holds.
    sds::EntityName last() {
        sds::EntityName e;
        EXPECT_EQ(sds::entlast(e), RTNORM);
        return e;
    }
};

TEST_F(SdsDb, EntmakeEntgetEntmodRoundTrip) {
    ASSERT_EQ(sds::entmake({{0, "CIRCLE"}, {8, "WALLS"}, {10, Point3d{1, 2, 0}}, {40, 3.0}, {62, 1}}), RTNORM);
    sds::EntityName c = last();
    sds::ResBuf l;
    ASSERT_EQ(sds::entget(c, l), RTNORM);
    // The entity's own name heads the list under code -1. That item is how entmod further down
    // knows which entity the edited list belongs to.
    EXPECT_EQ(l.items()[0], sds::Item(-1, c));
    EXPECT_EQ(l.find(0)->text(), "CIRCLE");
    EXPECT_EQ(l.find(8)->text(), "WALLS");
    EXPECT_EQ(l.find(10)->point(), (Point3d{1, 2, 0}));
    EXPECT_EQ(l.find(40)->real(), 3.0);
    EXPECT_EQ(l.find(62)->integer(), 1);
    // Group 330 names the owner, here model space, although the list given to entmake named none.
    EXPECT_EQ(l.find(330)->name(), ed.database()->modelSpace()->id());
    EXPECT_NE(ed.database()->layer("WALLS"), nullptr);  // made on the way

    // set changes the list alone; the circle in the drawing keeps radius 3.0 and layer WALLS until
    // entmod is called.
    l.set({40, 7.5});
    l.set({8, "0"});
    ASSERT_EQ(sds::entmod(l), RTNORM);
    auto* circle = ed.database()->get<cad::Circle>(c);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->radius, 7.5);
    EXPECT_EQ(circle->layer, "0");

    // Angles are radians in lists, degrees in the file.
    ASSERT_EQ(sds::entmake({{0, "ARC"}, {10, Point3d{}}, {40, 1.0}, {50, cad::kPi / 2}, {51, cad::kPi}}), RTNORM);
    sds::ResBuf arc;
    ASSERT_EQ(sds::entget(last(), arc), RTNORM);
    EXPECT_NEAR(arc.find(50)->real(), cad::kPi / 2, 1e-12);
    EXPECT_NEAR(ed.database()->get<cad::Arc>(last())->startAngle, cad::kPi / 2, 1e-12);

    // Lists that entmake must refuse, each with the reason that is printed when one is accepted.
    struct Bad {
        const char* why;
        sds::ResBuf list;
    } bad[] = {
        {"no type", {{8, "0"}}},
        {"unknown type", {{0, "NOSUCH"}}},
        {"insert of no block", {{0, "INSERT"}, {2, "NOBLK"}, {10, Point3d{}}}},
        {"unregistered app", {{0, "LINE"}, {-3}, {1001, "NOAPP"}, {1000, "x"}}},
        {"attribute without insert", {{0, "ATTRIB"}, {2, "T"}, {1, "v"}}},
        {"endblk without block", {{0, "ENDBLK"}}},
    };
    for (auto& b : bad) EXPECT_EQ(sds::entmake(b.list), RTERROR) << b.why;
    // A null name points at no entity, so there is nothing to modify.
    EXPECT_EQ(sds::entmod({{-1, sds::EntityName{}}, {0, "LINE"}}), RTERROR);
    EXPECT_EQ(sds::entmod({{-1, c}, {0, "LINE"}}), RTERROR);  // another type
}

TEST_F(SdsDb, BlocksAttributesAndPolylinesWalkWithEntnext) {
    // From here until ENDBLK, entmake puts entities into the definition of B1 instead of model
    // space.
    ASSERT_EQ(sds::entmake({{0, "BLOCK"}, {2, "B1"}, {10, Point3d{5, 5, 0}}, {70, 2}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "LINE"}, {10, Point3d{}}, {11, Point3d{1, 0, 0}}}), RTNORM);
    // B1 is still open, so a reference to it is refused. The refusal must leave the definition
    // open and unchanged: ENDBLK still succeeds, and the block ends up with one entity, the line.
    ASSERT_EQ(sds::entmake({{0, "INSERT"}, {2, "B1"}, {10, Point3d{}}}), RTERROR);  // not yet defined
    ASSERT_EQ(sds::entmake({{0, "ENDBLK"}}), RTNORM);
    cad::BlockTableRecord* b = ed.database()->block("B1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->basePoint, (Point3d{5, 5, 0}));
    EXPECT_EQ(b->entities.size(), 1u);

    // Group 66 set to 1 announces that attributes follow, so the ATTRIB lists up to SEQEND become
    // parts of this insert.
    ASSERT_EQ(sds::entmake({{0, "INSERT"}, {2, "B1"}, {10, Point3d{3, 4, 0}}, {66, 1}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "ATTRIB"}, {10, Point3d{}}, {40, 1.0}, {1, "v1"}, {2, "T1"}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "ATTRIB"}, {10, Point3d{}}, {40, 1.0}, {1, "v2"}, {2, "T2"}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "SEQEND"}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "POLYLINE"}, {66, 1}, {70, 1}}), RTNORM);
    // The vertices are (0,0), (10,5) and (10,5) again. The repeated one must stay a vertex of its
    // own, which is why the walk below expects three.
    for (double x : {0.0, 10.0, 10.0})
        ASSERT_EQ(sds::entmake({{0, "VERTEX"}, {10, Point3d{x, x / 2, 0}}, {42, 0.5}}), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "SEQEND"}}), RTNORM);

    std::vector<std::string> types;
    // A null name asks entnext for the drawing's first entity; after that, each name found is the
    // starting point for the next call.
    sds::EntityName e{}, next;
    while (sds::entnext(e, next) == RTNORM) {
        sds::ResBuf l;
        ASSERT_EQ(sds::entget(next, l), RTNORM);
        // Group 2 is present on an INSERT as well, where it is the block name, so the type is
        // tested too and the text is added for attributes alone.
        types.push_back(l.find(0)->text() + (l.find(2) && l.find(0)->text() == "ATTRIB" ? ":" + l.find(1)->text() : ""));
        e = next;
    }
    // The line inside B1 is missing from the walk, because a block definition's contents are not
    // part of the drawing's own sequence.
    EXPECT_EQ(types, (std::vector<std::string>{"INSERT", "ATTRIB:v1", "ATTRIB:v2", "SEQEND", "POLYLINE", "VERTEX", "VERTEX",
                                               "VERTEX", "SEQEND"}));
    sds::ResBuf pl;
    // entlast gives the polyline itself, not the SEQEND or vertex that entnext reaches last.
    ASSERT_EQ(sds::entget(last(), pl), RTNORM);
    EXPECT_EQ(pl.find(0)->text(), "POLYLINE");

    // Deleting and undeleting keeps the names and the parts.
    sds::EntityName ins, att;
    ASSERT_EQ(sds::entnext({}, ins), RTNORM);
    ASSERT_EQ(sds::entnext(ins, att), RTNORM);
    EXPECT_EQ(sds::entdel(att), RTERROR);  // a part goes with its entity
    ASSERT_EQ(sds::entdel(ins), RTNORM);
    sds::ResBuf gone;
    EXPECT_EQ(sds::entget(ins, gone), RTERROR);
    // entdel is a toggle: a second call on the same name brings the deleted insert back.
    ASSERT_EQ(sds::entdel(ins), RTNORM);
    ASSERT_EQ(sds::entget(ins, gone), RTNORM);
    EXPECT_EQ(gone.find(2)->text(), "B1");
    sds::EntityName first;
    ASSERT_EQ(sds::entnext({}, first), RTNORM);
    EXPECT_EQ(sds::entget(first, gone), RTNORM);
    EXPECT_EQ(gone.find(-1)->name(), first);
    // The attribute was never deleted by itself, yet its old name must work again once its insert
    // is restored.
    ASSERT_EQ(sds::entget(att, gone), RTNORM);
    EXPECT_EQ(gone.find(1)->text(), "v1");
}

// The entities the host keeps as read are deleted as the others are, and
// come back under their names at their places.
TEST_F(SdsDb, EntitiesKeptAsReadAreDeletedAndComeBack) {
    // These groups are in file form, with x, y and z as separate reals under 10, 20 and 30,
    // whereas an sds list holds one point under 10. The LEADER repeats the triple for its two
    // points, (0,0,0) and (3,4,0), so the order of the groups matters.
    const struct {
        const char* type;
        std::vector<cad::Group> groups;
    } cases[] = {
        {"ELLIPSE", {cad::Group::str(8, "0"), cad::Group::real(10, 5), cad::Group::real(20, 5), cad::Group::real(30, 0),
                     cad::Group::real(11, 2), cad::Group::real(21, 0), cad::Group::real(31, 0),
                     cad::Group::real(40, 0.5)}},
        {"LEADER", {cad::Group::str(8, "0"), cad::Group::real(10, 0), cad::Group::real(20, 0), cad::Group::real(30, 0),
                    cad::Group::real(10, 3), cad::Group::real(20, 4), cad::Group::real(30, 0)}},
    };
    cad::Database& db = *ed.database();
    // The names a selection of every entity of that type gives.
    auto selected = [](const char* type) {
        std::vector<sds::EntityName> out;
        const sds::ResBuf filter{{0, type}};
        sds::PickSet set;
        long n = 0;
        // A failed call gives an empty result, the same as a selection that finds nothing. The
        // size check of 1 before and after the deletion keeps a failing ssget from passing
        // unnoticed.
        if (sds::ssget("X", nullptr, nullptr, &filter, set) != RTNORM || sds::sslength(set, n) != RTNORM) return out;
        for (long i = 0; i < n; ++i) {
            sds::EntityName e;
            if (sds::ssname(set, i, e) == RTNORM) out.push_back(e);
        }
        sds::ssfree(set);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        cad::BlockTableRecord* ms = db.modelSpace();
        auto raw = std::make_unique<cad::RawObject>(c.type, true);
        raw->groups = c.groups;
        const cad::Handle handle = db.add(std::move(raw), ms->handle)->handle;
        // The handle is put in model space's list by hand, since the object is added straight to
        // the database and not through entmake.
        ms->entities.push_back(handle);
        // The line comes after the kept entity, so an entity restored at the end of the list would
        // differ from one restored at its place.
        ASSERT_EQ(sds::entmake({{0, "LINE"}, {10, Point3d{0, 1, 0}}, {11, Point3d{1, 1, 0}}}), RTNORM);
        // This is a copy, not a reference, so later changes to model space leave it as it was.
        const std::vector<cad::Handle> drawn = ms->entities;
        const std::vector<sds::EntityName> found = selected(c.type);
        ASSERT_EQ(found.size(), 1u);
        const sds::EntityName kept = found[0];

        ASSERT_EQ(sds::entdel(kept), RTNORM);
        sds::ResBuf l;
        EXPECT_EQ(sds::entget(kept, l), RTERROR);
        EXPECT_TRUE(selected(c.type).empty());
        // The line breaks on both sides make the search match a whole line of the file, not the
        // type name inside a longer word.
        EXPECT_EQ(cad::writeDxf(db).find("\n" + std::string(c.type) + "\n"), std::string::npos);

        ASSERT_EQ(sds::entdel(kept), RTNORM);
        ASSERT_EQ(sds::entget(kept, l), RTNORM);
        EXPECT_EQ(l.find(0)->text(), c.type);
        EXPECT_EQ(selected(c.type).size(), 1u);
        EXPECT_EQ(db.modelSpace()->entities, drawn) << "back at its place";
    }
}

TEST_F(SdsDb, ExtendedDataByApplication) {
    EXPECT_EQ(sds::regapp("APP_A"), RTNORM);
    // Application names ignore case, so this one is already registered.
    EXPECT_EQ(sds::regapp("app_a"), RTERROR);
    ASSERT_EQ(sds::regapp("APP_B"), RTNORM);
    ASSERT_EQ(sds::entmake({{0, "POINT"}, {10, Point3d{1, 1, 0}}, {-3}, {1001, "APP_A"}, {1000, "a"}, {1010, Point3d{1, 2, 3}},
                            {1001, "APP_B"}, {1070, 4}}),
              RTNORM);
    sds::EntityName p = last();
    sds::ResBuf plain, a, all;
    ASSERT_EQ(sds::entget(p, plain), RTNORM);
    // Plain entget leaves extended data out; it has to be asked for by application with entgetx.
    EXPECT_EQ(plain.xdata("APP_A").size(), 0u);
    ASSERT_EQ(sds::entgetx(p, {"APP_A"}, a), RTNORM);
    // xdata returns the items that follow the application's 1001 group, without the 1001 itself.
    EXPECT_EQ(a.xdata("APP_A"), (sds::ResBuf{{1000, "a"}, {1010, Point3d{1, 2, 3}}}));
    EXPECT_EQ(a.xdata("APP_B").size(), 0u);
    ASSERT_EQ(sds::entgetx(p, {"*"}, all), RTNORM);
    EXPECT_EQ(all.xdata("APP_B"), (sds::ResBuf{{1070, 4}}));

    // entmod replaces the data of the applications it names and keeps the others.
    sds::ResBuf mod{{-1, p}, {0, "POINT"}, {10, Point3d{1, 1, 0}}, {-3}, {1001, "APP_A"}, {1000, "changed"}};
    ASSERT_EQ(sds::entmod(mod), RTNORM);
    ASSERT_EQ(sds::entgetx(p, {"*"}, all), RTNORM);
    EXPECT_EQ(all.xdata("APP_A"), (sds::ResBuf{{1000, "changed"}}));
    EXPECT_EQ(all.xdata("APP_B"), (sds::ResBuf{{1070, 4}}));
}

TEST_F(SdsDb, TablesAndDictionaries) {
    ed.database()->addLayer("L1")->color = 3;
    ed.database()->addTextStyle("HZ")->bigFont = "gbcbig.shx";
    std::vector<std::string> layers;
    sds::ResBuf r;
    // The flag is true for the first call alone, which starts the walk at the table's beginning;
    // later calls carry on from there.
    for (bool first = true; sds::tblnext("layer", first, r) == RTNORM; first = false) layers.push_back(r.find(2)->text());
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "L1"}));
    // The true argument moves the table walk to the record found, so the next tblnext continues
    // behind it. The name matches in spite of its case.
    ASSERT_EQ(sds::tblsearch("LAYER", "l1", true, r), RTNORM);
    EXPECT_EQ(r.find(62)->integer(), 3);
    EXPECT_EQ(sds::tblnext("LAYER", false, r), RTERROR);  // the walk goes on after L1
    ASSERT_EQ(sds::tblsearch("STYLE", "HZ", false, r), RTNORM);
    EXPECT_EQ(r.find(4)->text(), "gbcbig.shx");
    EXPECT_EQ(sds::tblsearch("BLOCK", "*Model_Space", false, r), RTERROR);
    EXPECT_EQ(sds::tblsearch("NOTABLE", "X", false, r), RTERROR);
    EXPECT_EQ(sds::tblsearch("APPID", "ACAD", false, r), RTNORM);

    sds::EntityName nod, xr, sub;
    ASSERT_EQ(sds::namedobjdict(nod), RTNORM);
    ASSERT_EQ(sds::entmakex({{0, "DICTIONARY"}, {100, "AcDbDictionary"}}, sub), RTNORM);
    ASSERT_EQ(sds::dictadd(nod, "MY_DICT", sub), RTNORM);
    ASSERT_EQ(sds::entmakex({{0, "XRECORD"}, {1, "text"}, {70, 5}, {10, Point3d{1, 2, 3}}}, xr), RTNORM);
    ASSERT_EQ(sds::dictadd(sub, "ENTRY", xr), RTNORM);
    // A key already in the dictionary is refused rather than replaced.
    EXPECT_EQ(sds::dictadd(sub, "ENTRY", xr), RTERROR);
    ASSERT_EQ(sds::dictsearch(nod, "my_dict", false, r), RTNORM);
    // A dictionary's list gives each entry as its key under 3 and its object's name under 350.
    EXPECT_EQ(r.find(3)->text(), "ENTRY");
    EXPECT_EQ(r.find(350)->name(), xr);
    ASSERT_EQ(sds::dictsearch(sub, "ENTRY", false, r), RTNORM);
    EXPECT_EQ(r.find(1)->text(), "text");
    EXPECT_EQ(r.find(70)->integer(), 5);
    EXPECT_EQ(r.find(10)->point(), (Point3d{1, 2, 3}));
    // entmakex names no owner; dictadd is what makes the dictionary the owner of the record.
    EXPECT_EQ(ed.database()->object(xr)->owner, ed.database()->object(sub)->handle);
    ASSERT_EQ(sds::dictremove(sub, "ENTRY"), RTNORM);
    EXPECT_EQ(sds::dictsearch(sub, "ENTRY", false, r), RTERROR);
    EXPECT_EQ(sds::dictremove(sub, "ENTRY"), RTERROR);
    EXPECT_EQ(ed.database()->object(xr)->owner, 0u);  // the object stays, unowned
}

TEST_F(SdsDb, SelectionSetsWithFilters) {
    ed.database()->addLayer("A");
    ASSERT_EQ(sds::entmake({{0, "LINE"}, {8, "A"}, {10, Point3d{0, 0, 0}}, {11, Point3d{5, 5, 0}}}), RTNORM);
    sds::EntityName line = last();
    ASSERT_EQ(sds::entmake({{0, "CIRCLE"}, {8, "B"}, {10, Point3d{20, 20, 0}}, {40, 2.0}}), RTNORM);
    sds::EntityName circle = last();

    // The line runs from (0,0) to (5,5) and the circle of radius 2 is centred on (20,20). A
    // crossing box from (4,4) to (19,19) takes both: the line ends inside it, and the circle comes
    // as near as about (18.6,18.6). A window with the same corners takes neither, as neither lies
    // wholly within.
    struct Case {
        const char* mode;
        Point3d p1, p2;
        sds::ResBuf filter;
        std::vector<sds::EntityName> want;
    } cases[] = {
        {"X", {}, {}, {}, {line, circle}},
        {"X", {}, {}, {{0, "CIRCLE"}}, {circle}},
        {"X", {}, {}, {{8, "a"}}, {line}},
        {"X", {}, {}, {{0, "LINE,CIRCLE"}, {8, "B"}}, {circle}},
        {"W", {-1, -1, 0}, {10, 10, 0}, {}, {line}},
        {"C", {4, 4, 0}, {19, 19, 0}, {}, {line, circle}},
        {"W", {4, 4, 0}, {19, 19, 0}, {}, {}},
    };
    for (auto& c : cases) {
        sds::PickSet ss;
        int r = sds::ssget(c.mode, &c.p1, &c.p2, c.filter.empty() ? nullptr : &c.filter, ss);
        std::vector<sds::EntityName> got;
        long n = 0;
        // The result code itself is not checked, so where nothing is wanted, a refused selection
        // and an empty set both pass.
        if (r == RTNORM) {
            ASSERT_EQ(sds::sslength(ss, n), RTNORM);
            for (long i = 0; i < n; ++i) {
                sds::EntityName e;
                ASSERT_EQ(sds::ssname(ss, i, e), RTNORM);
                got.push_back(e);
            }
            sds::EntityName beyond;
            // Indexes run from 0 to n - 1, so n is the first one out of range.
            EXPECT_EQ(sds::ssname(ss, n, beyond), RTERROR);
            EXPECT_EQ(sds::ssfree(ss), RTNORM);
            EXPECT_EQ(sds::sslength(ss, n), RTERROR);
        }
        // Sorting both sides keeps the order of selection out of the comparison.
        std::sort(got.begin(), got.end());
        auto want = c.want;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.mode << " " << c.filter.size();
    }

    sds::PickSet prev, made;
    ASSERT_EQ(sds::ssget("P", nullptr, nullptr, nullptr, prev), RTNORM);  // the last set that selected
    ed.setImpliedSelection({circle});
    sds::PickSet implied;
    ASSERT_EQ(sds::ssget("I", nullptr, nullptr, nullptr, implied), RTNORM);
    EXPECT_TRUE(sds::ssmemb(circle, implied));
    EXPECT_FALSE(sds::ssmemb(line, implied));

    // Null names for both entity and set make a new, empty set.
    ASSERT_EQ(sds::ssadd({}, {}, made), RTNORM);
    long n = -1;
    ASSERT_EQ(sds::sslength(made, n), RTNORM);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(sds::ssadd(line, made, made), RTNORM);
    // Adding a member again succeeds but does not count it twice.
    ASSERT_EQ(sds::ssadd(line, made, made), RTNORM);
    ASSERT_EQ(sds::sslength(made, n), RTNORM);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(sds::ssdel(circle, made), RTERROR);
    EXPECT_EQ(sds::ssdel(line, made), RTNORM);

    // A selection set answers a command's selection prompt.
    ASSERT_EQ(sds::ssadd(line, {}, made), RTNORM);
    // The empty string acts as Enter and ends the selection prompt; without it erase would still
    // be asking for objects.
    ASSERT_EQ(sds::command({{sds::RTSTR, "erase"}, {sds::RTPICKS, made}, {sds::RTSTR, ""}}), RTNORM) << ed.history();
    sds::ResBuf l;
    EXPECT_EQ(sds::entget(line, l), RTERROR);
}

TEST_F(SdsDb, PromptsCommandsOutputAndVariables) {
    // The calls below take these answers in the order they are queued, so adding or moving a
    // prompt shifts all that follow.
    ed.input().pushPoint({1, 2, 0});
    ed.input().pushPoint({5, 6, 0});
    ed.input().pushText("两个 words");
    ed.input().pushText("12");
    ed.input().pushText("2.5");
    ed.input().pushText("Yes");
    ed.input().pushEnter();
    ed.input().pushCancel();
    Point3d p, q;
    ASSERT_EQ(sds::getpoint(nullptr, "Point:", p), RTNORM);
    EXPECT_EQ(p, (Point3d{1, 2, 0}));
    ASSERT_EQ(sds::getcorner(p, "Corner:", q), RTNORM);
    EXPECT_EQ(q, (Point3d{5, 6, 0}));
    std::string s;
    ASSERT_EQ(sds::getstring(true, "Text:", s), RTNORM);
    EXPECT_EQ(s, "两个 words");
    int i = 0;
    ASSERT_EQ(sds::getint("Int:", i), RTNORM);
    EXPECT_EQ(i, 12);
    double d = 0;
    ASSERT_EQ(sds::getreal("Real:", d), RTNORM);
    EXPECT_EQ(d, 2.5);
    // The keywords must be set before getkword, which checks the answer against them.
    sds::initget(0, "Yes No");
    ASSERT_EQ(sds::getkword("Sure? [Yes/No]:", s), RTNORM);
    EXPECT_EQ(s, "Yes");
    // The queued Enter gives RTNONE and the queued cancel after it RTCAN, so a caller can tell no
    // answer from a cancelled prompt.
    EXPECT_EQ(sds::getint("Int:", i), cad::RTNONE);
    EXPECT_EQ(sds::getreal("Real:", d), cad::RTCAN);

    // Emptying the history first lets the next check compare it whole.
    ed.clearHistory();
    EXPECT_EQ(sds::printf("n=%d %s\n", 3, "中"), RTNORM);
    EXPECT_EQ(ed.history(), "n=3 中\n");

    sds::ResBuf v;
    ASSERT_EQ(sds::getvar("cmdecho", v), RTNORM);
    EXPECT_EQ(v.items()[0].code, sds::RTSHORT);
    ASSERT_EQ(sds::setvar("CMDECHO", {sds::RTSHORT, 0}), RTNORM);
    EXPECT_EQ(*ed.sysvars().getInt("CMDECHO"), 0);
    ASSERT_EQ(sds::getvar("DWGNAME", v), RTNORM);
    EXPECT_EQ(v.items()[0].code, sds::RTSTR);
    EXPECT_EQ(sds::getvar("NOSUCHVAR", v), RTERROR);
    // DWGNAME can be read but not set.
    EXPECT_EQ(sds::setvar("DWGNAME", {sds::RTSTR, "x"}), RTERROR);

    // Points and numbers answer a host command's prompts.
    ASSERT_EQ(sds::entmake({{0, "LINE"}, {10, Point3d{0, 0, 0}}, {11, Point3d{1, 0, 0}}}), RTNORM);
    sds::EntityName line = last();
    // The two points give a displacement of (0,10), so the copy's start moves from (0,0,0) to
    // (0,10,0). The second point is given in 2D and takes z as 0.
    ASSERT_EQ(sds::command({{sds::RTSTR, "copy"}, {sds::RTENAME, line}, {sds::RTSTR, ""},
                            {sds::RT3DPOINT, Point3d{0, 0, 0}}, {sds::RTPOINT, sds::Point2{0, 10}}}),
              RTNORM)
        << ed.history();
    sds::ResBuf copy;
    ASSERT_EQ(sds::entget(last(), copy), RTNORM);
    EXPECT_NE(copy.find(-1)->name(), line);
    EXPECT_EQ(copy.find(10)->point(), (Point3d{0, 10, 0}));
    EXPECT_EQ(sds::command({{sds::RTSTR, "nosuchcommand"}}), RTERROR);
}

}  // namespace
