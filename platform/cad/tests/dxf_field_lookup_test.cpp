// Where a group of a modelled type lands: under the subclass marker that lists
// its code, under no marker (R12) or an unknown one in the first field of that
// code, under a marker that does not list it among the groups kept and
// written back under that marker.
#include <gtest/gtest.h>

#include "cad/database.h"
#include "cad/dxf.h"

using namespace cad;

namespace {

struct LookupCase {
    const char* name;
    const char* groups;  // after "0 LINE 5 30"
    Point3d start, end;
    const char* extra;  // "subclass code=value", "" for none
};

const LookupCase kCases[] = {
    {"r12", "8\n0\n10\n1.0\n20\n2.0\n11\n3.0\n21\n4.0\n", {1, 2, 0}, {3, 4, 0}, ""},
    {"markers", "100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n1.0\n20\n2.0\n30\n0.5\n11\n3.0\n21\n4.0\n",
     {1, 2, 0.5}, {3, 4, 0}, ""},
    {"unknown_marker", "100\nAcDbEntity\n8\n0\n100\nAcDbSomething\n10\n5.0\n20\n6.0\n", {5, 6, 0}, {}, ""},
    {"marker_without_the_code", "100\nAcDbEntity\n8\n0\n10\n7.0\n100\nAcDbLine\n11\n3.0\n", {}, {3, 0, 0},
     "AcDbEntity 10=7.0"},
    {"code_of_no_field", "100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n1.0\n44\n2.5\n", {1, 0, 0}, {},
     "AcDbLine 44=2.5"},
};

class FieldLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FieldLookup, GroupsLandWhereTheTypeListsThem) {
    const LookupCase& c = GetParam();
    std::string text = std::string("0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n30\n") + c.groups + "0\nENDSEC\n0\nEOF\n";
    std::unique_ptr<Database> db = readDxf(text);
    auto* line = db->get<Line>(0x30);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->start, c.start);
    EXPECT_EQ(line->end, c.end);
    std::string extras;
    for (const ExtraGroup& e : line->extras) extras += e.subclass + " " + std::to_string(e.group.code) + "=" + e.group.value;
    EXPECT_EQ(extras, c.extra);
    // What was kept goes back under its marker, and reads the same again.
    std::unique_ptr<Database> again = readDxf(writeDxf(*db));
    auto* back = again->get<Line>(0x30);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->start, c.start);
    ASSERT_EQ(back->extras.size(), line->extras.size());
    for (size_t i = 0; i < back->extras.size(); ++i) {
        EXPECT_EQ(back->extras[i].subclass, line->extras[i].subclass);
        EXPECT_EQ(back->extras[i].group, line->extras[i].group);
    }
}

INSTANTIATE_TEST_SUITE_P(Line, FieldLookup, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
