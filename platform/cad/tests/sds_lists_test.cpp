// Group-code lists: the kind each code carries and the C chains built from them.
#include <gtest/gtest.h>

#include "cad/sds.h"
#include "cad/sds_resbuf.h"

namespace sds = cad::sds;

// Checks the list layer by itself, with no drawing behind it. The group code decides how a value
// is held, and the C++ lists, the C chains and the angle functions are each tried on small fixed
// inputs. Extended data after -3 is kept apart from the ordinary groups, so the same code can
// stand in both without being confused.
TEST(SdsLists, CodesCarryTheirKinds) {
    struct Case {
        int code;
        sds::ValueKind kind;
    } cases[] = {
        {-1, sds::ValueKind::Name},    {-3, sds::ValueKind::None},   {0, sds::ValueKind::Text},
        {8, sds::ValueKind::Text},     {10, sds::ValueKind::Point3}, {11, sds::ValueKind::Point3},
        {40, sds::ValueKind::Real},    {50, sds::ValueKind::Real},   {62, sds::ValueKind::Short},
        {66, sds::ValueKind::Short},   {90, sds::ValueKind::Long},   {210, sds::ValueKind::Point3},
        {330, sds::ValueKind::Name},   {360, sds::ValueKind::Name},  {1001, sds::ValueKind::Text},
        {1010, sds::ValueKind::Point3}, {1040, sds::ValueKind::Real}, {1070, sds::ValueKind::Short},
        {1071, sds::ValueKind::Long},  {sds::RTPOINT, sds::ValueKind::Point2}, {sds::RT3DPOINT, sds::ValueKind::Point3},
        {sds::RTSTR, sds::ValueKind::Text}, {sds::RTPICKS, sds::ValueKind::Picks}, {sds::RTENAME, sds::ValueKind::Name},
        {cad::RTNONE, sds::ValueKind::None}, {sds::RTSHORT, sds::ValueKind::Short}, {sds::RTLONG, sds::ValueKind::Long},
    };
    for (auto& c : cases) EXPECT_EQ(sds::kindOf(c.code), c.kind) << c.code;
    // Numbers land in the kind of their code.
    EXPECT_EQ(sds::Item(62, 3.0).kind(), sds::ValueKind::Short);
    EXPECT_EQ(sds::Item(40, 3).kind(), sds::ValueKind::Real);
    // 70000 does not fit in 16 bits, so this fails if a Long is cut down to a Short.
    EXPECT_EQ(sds::Item(90, 70000).integer(), 70000);
}

// The second group 8 lies behind -3 and belongs to app2, so find must return "A". Data for app1
// ends at the next 1001, while app2's runs to the end of the list.
TEST(SdsLists, FindStopsAtExtendedDataAndXdataPicksTheApplication) {
    sds::ResBuf l{{0, "LINE"}, {8, "A"}, {-3}, {1001, "APP1"}, {1000, "one"}, {1001, "app2"}, {8, "x"}, {1040, 2.0}};
    EXPECT_EQ(l.find(8)->text(), "A");
    EXPECT_EQ(l.find(1000), nullptr);
    EXPECT_EQ(l.xdata("APP2"), (sds::ResBuf{{8, "x"}, {1040, 2.0}}));
    EXPECT_EQ(l.xdata("app1"), (sds::ResBuf{{1000, "one"}}));
    l.set({8, "B"});
    EXPECT_EQ(l.find(8)->text(), "B");
}

TEST(SdsLists, BuildlistMakesAChainOfEveryKindAndRelrbFreesIt) {
    sds_point p = {1, 2, 3};
    sds_name n = {42, 0};
    // Variadic arguments are not converted to what a code expects, so the types must match by
    // hand, as with the L on 100000 for code 90. RTNONE closes the list and gets no node of its
    // own.
    sds_resbuf* rb = sds_buildlist(RTDXF0, "LINE", 10, p, 40, 2.5, 62, 5, 90, 100000L, RTPOINT, p, -1, n, RTNONE);
    ASSERT_NE(rb, nullptr);
    // A second pointer does the walking, so rb still holds the head that sds_relrb needs.
    const sds_resbuf* r = rb;
    EXPECT_EQ(r->restype, 0);
    EXPECT_STREQ(r->resval.rstring, "LINE");
    r = r->rbnext;
    EXPECT_EQ(r->restype, 10);
    EXPECT_EQ(r->resval.rpoint[2], 3);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rreal, 2.5);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rint, 5);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rlong, 100000);
    r = r->rbnext;
    EXPECT_EQ(r->restype, RTPOINT);
    EXPECT_EQ(r->resval.rpoint[1], 2);
    r = r->rbnext;
    EXPECT_EQ(r->resval.rlname[0], 42);
    EXPECT_EQ(r->rbnext, nullptr);
    EXPECT_EQ(sds_relrb(rb), RTNORM);
}

// The host's angle function: radians in [0, 2pi) from one point to another,
// the same on the C++ face, the list face and the C face.
TEST(HostAngle, FromOnePointToAnotherOnBothFaces) {
    // The last case is the edge of the range: its raw angle is about -1e-300, and adding 2pi to
    // that rounds to exactly 2pi, which is excluded, so 0 is expected. Coincident points also give
    // 0.
    struct Case {
        cad::Point3d from, to;
        double angle;
    } cases[] = {
        {{0, 0}, {1, 0}, 0},           {{0, 0}, {0, 1}, cad::kPi / 2}, {{1, 1}, {0, 1}, cad::kPi},
        {{0, 0}, {0, -2}, 3 * cad::kPi / 2}, {{2, 2}, {2, 2}, 0},      {{0, 0}, {1, -1e-300}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(cad::angleOf(c.from, c.to), c.angle);
        EXPECT_DOUBLE_EQ(sds::angle(c.from, c.to), c.angle);
        const sds_point a{c.from.x, c.from.y, 0}, b{c.to.x, c.to.y, 0};
        EXPECT_DOUBLE_EQ(sds_angle(a, b), c.angle);
        EXPECT_GE(cad::angleOf(c.from, c.to), 0);
        EXPECT_LT(cad::angleOf(c.from, c.to), 2 * cad::kPi);
    }
}
