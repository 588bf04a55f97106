// Attribute definitions and the values drawings keep, through the loaded library.
#include <gtest/gtest.h>

#include "frame_support.h"

namespace {

// Drawing 1 is in project 5 and the others in project 6; user 10 is assigned to project 5 only,
// which the per-user query relies on.
class Attributes : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        if (IsSkipped()) return;
        // An attribute column past a gap in the ids.
        sql("ALTER TABLE drattributes ADD a25 VARCHAR(200)");
        // The spaces around x are deliberate: the reads are expected to return it trimmed.
        sql("INSERT INTO DrAttributes (fid, sid, pid, a1, a2, a8, a25) VALUES (1, 1, 5, ' x ', 'two', 'B', 'gap')");
        sql("INSERT INTO DrAttributes (fid, sid, pid, a1) VALUES (2, 1, 6, 'y')");
        sql("INSERT INTO DrAttributes (fid, sid, pid, a8) VALUES (3, 1, 6, 'A')");
        sql("INSERT INTO DrAttributes (fid, sid, pid, a8) VALUES (4, 1, 6, 'C')");
        // Only drawing 4 gets shelftype 1, so its value C stays out of the results for shelf 0.
        for (int fid = 1; fid <= 4; ++fid)
            sql("INSERT INTO DrFiles (fid, name, shelftype) VALUES (" + std::to_string(fid) + ", 'd', " +
                (fid == 4 ? "1" : "0") + ")");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 10, 1, 0)");
    }
};

TEST_P(Attributes, DefinitionsAndRoleCodes) {
    // The three blank entries must be gone afterwards, since ReadAttrs replaces the list;
    // getDefaultAttrs below appends and returns 0, not a count.
    std::vector<vaultdb::AttrDefItem> list(3);
    const int n = VT_BIND(lib(), ReadAttrs)(list);
    ASSERT_EQ(n, 18);
    ASSERT_EQ(list.size(), 18u);
    EXPECT_EQ(list[0].name, "项目名称");
    EXPECT_EQ(list[0].value, "");
    EXPECT_EQ(list[0].id, 1);
    EXPECT_EQ(list[0].extra, -1);
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(VT_BIND(lib(), getDefaultAttrs)(names), 0);
    EXPECT_EQ(names.size(), 19u);
    EXPECT_EQ(names[0], "kept");

    struct Case {
        int code, id;
    } byCode[] = {{90, 15}, {7, 7}, {12345, -1}};
    // Code 90 belongs to attribute 15, 7 maps to itself, and an unknown code gives -1.
    for (const auto& c : byCode) EXPECT_EQ(VT_BIND(lib(), GetAttIDbyRequired)(c.code), c.id) << c.code;
    EXPECT_EQ(VT_BIND(lib(), GetRequiredIDbyAttID)(15), 90);
    EXPECT_EQ(VT_BIND(lib(), GetRequiredIDbyAttID)(99), -1);
}

TEST_P(Attributes, AllValuesFollowTheRealColumns) {
    // The 77 is kept and four ids are added behind it, so fids has one entry more than there are
    // drawings in values.
    std::vector<unsigned> fids{77};
    std::vector<std::string> values;
    ASSERT_TRUE(VT_BIND(lib(), GetAttsFromDrAttributes)(fids, values));
    ASSERT_EQ(fids.size(), 5u);
    ASSERT_EQ(values.size(), 4u * 19u);  // a1..a18 and a25
    // The order of the drawings is not assumed: this finds drawing 1 among the added ids. Values
    // lie drawing after drawing, 19 each, so at index 2 its a2 would be values[2 * 19 + 1], or 39.
    const auto first = std::find(fids.begin() + 1, fids.end(), 1u) - (fids.begin() + 1);
    const auto at = [&](int column) { return values[first * 19 + column]; };
    EXPECT_EQ(at(0), "x");
    EXPECT_EQ(at(1), "two");
    EXPECT_EQ(at(2), "");  // NULL a3 keeps its place
    EXPECT_EQ(at(7), "B");
    EXPECT_EQ(at(18), "gap");
}

TEST_P(Attributes, OneValueOfADrawing) {
    // Looked up by column, a NULL, an unknown drawing or a name that is no attribute column leaves
    // the caller's string as it was. Letter case does not matter, as A2 shows.
    auto byColumn = VT_BIND(lib(), GetDrAttributesByFid);
    struct Case {
        int fid;
        const char* column;
        const char* value;
    } cases[] = {
        {1, "a25", "gap"},        {1, "A2", "two"},  {1, "a3", "kept"},  // NULL leaves it
        {1, "fid", "kept"},       {1, "a99", "kept"}, {1, "a1 or 1=1", "kept"},
        {9, "a1", "kept"},
    };
    for (const auto& c : cases) {
        std::string value = "kept";
        byColumn(c.fid, c.column, value);
        EXPECT_EQ(value, c.value) << c.fid << " " << c.column;
    }
    auto byId = VT_BIND(lib(), GetFidAttStr);
    std::string value = "kept";
    byId(1, 1, value);
    EXPECT_EQ(value, "x");
    value = "kept";
    byId(1, -1, value);
    EXPECT_EQ(value, "x") << "a title-block attribute's negative code";
    // By id a NULL clears the string, unlike the lookup by column; an unknown drawing still leaves
    // it alone.
    byId(1, 3, value);
    EXPECT_EQ(value, "");
    value = "kept";
    byId(9, 1, value);
    EXPECT_EQ(value, "kept");
}

TEST_P(Attributes, DistinctValuesOfAShelf) {
    auto read = VT_BIND(lib(), ReadAttrsValues);
    std::vector<std::string> values{"stale"};
    // A NULL counts as an empty value, so shelf 0 gives three distinct ones, and the old content
    // of the list is dropped.
    EXPECT_EQ(read(0, 8, values, false, 0), 3);
    EXPECT_EQ(values, (std::vector<std::string>{"", "A", "B"}));  // fid 2 has no a8
    // Limited to user 10 only project 5 counts, which leaves B; user 11 has no assignment and gets
    // an empty list.
    EXPECT_EQ(read(0, 8, values, true, 10), 1);
    EXPECT_EQ(values, std::vector<std::string>{"B"});
    EXPECT_EQ(read(0, 8, values, true, 11), 0);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(read(1, 8, values, false, 0), 1);
}

ZT_INSTANTIATE_ENGINES(Attributes);

}  // namespace
