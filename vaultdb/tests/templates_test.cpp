// Title-block template data through the loaded library: a frame's starting
// values and the placement record's box.
#include <gtest/gtest.h>

#include <fstream>

#include "frame_support.h"
#include "testing/fixtures.h"
#include "win/registry.h"

namespace {

// Sets up project 5 with two templates whose attributes follow different rules, and people for the
// names. Speciality 3 comes from the registry, not from an argument, so the assignments and
// default choices below must use the same number to be found.
class Templates : public vt::EngineTest {
protected:
    // The attribute numbers are picked so that one rule applies to each, and the handles are ten
    // times the attribute number, which makes a mix-up easy to see.
    void SetUp() override {
        vt::EngineTest::SetUp();
        if (IsSkipped()) return;
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SPECIALTY", "", "3");
        sql("INSERT INTO users (userid, firstname, priority) VALUES (10, 'Li', 0)");
        sql("INSERT INTO users (userid, firstname, priority) VALUES (11, 'Wang', 0)");
        sql("INSERT INTO users (userid, firstname, priority) VALUES (12, 'Zhao', 0)");
        sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (5, 'P', 'N-5', 'C7-', 0)");
        // Checkers (attribute 9, stage 2) of speciality 3; one of another speciality.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 11, 2, 3)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 12, 2, 3)");
        // Li is a checker of speciality 1, so his name must not turn up in the checkers' value.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 10, 2, 1)");
        // Two templates; the second has the higher id and is the one named.
        sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (3, 'Small', 5, 1)");
        sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (4, 'Large', 5, 1)");
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (3, 7, 70, 'old')");   // number
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (3, 5, 50, '')");      // designer
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 9, 90, '')");      // checker
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 14, 140, '[a],[b]')");
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 17, 170, '')");    // scale
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 6, 60, 'kept')");
        sql("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (1, 3, 6, 'Plan', 1)");
        // Flag 0 is not a default: attribute 17 must fall back to its built-in value and not to
        // this text.
        sql("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (2, 3, 17, 'not default', 0)");
        // Li becomes the current user, whose name the designer attribute takes.
        VT_BIND(lib(), WriteUID)(10);
    }
    // Only updates: a setting without a row in setupdesk would stay absent without an error. The
    // values are bound in the order of the placeholders, value before name.
    void setting(const char* name, const char* value) {
        exec("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {value, name});
    }
    // Keyed by attribute number, so the rule checks do not depend on the order of the attributes.
    std::map<int, std::string> valuesOf(const vaultdb::CheckinFrameRecord& f) {
        std::map<int, std::string> m;
        for (const auto& a : f.attrs) m[a.aid] = a.value;
        return m;
    }
};

TEST_P(Templates, AFrameStartsWithTheRuleValues) {
    setting("ProjChildNumber", "1");
    vaultdb::CheckinFrameRecord frame;
    // The two blank attributes must be replaced, while note1 has to survive the call.
    frame.attrs.resize(2);
    frame.note1 = "caller's";
    vaultdb::StampAttrItem work;
    ASSERT_EQ(VT_BIND(lib(), GetAttributes)(5, frame, work), 1);
    EXPECT_EQ(frame.pid, 5);
    // The frame carries the id and name of template 4 but the attributes of both templates: two
    // from 3 and four from 4 make the six below.
    EXPECT_EQ(frame.sid, 4);
    EXPECT_EQ(frame.note2, "Large");
    EXPECT_EQ(frame.note1, "caller's");
    ASSERT_EQ(frame.attrs.size(), 6u);
    // Attribute 7 was inserted before 5, so the order follows the attribute number and not the
    // insertion.
    EXPECT_EQ(frame.attrs[0].aid, 5);  // the first template's first
    EXPECT_EQ(frame.attrs[0].handle, 50);
    EXPECT_EQ(frame.attrs[0].required, 5);
    // The work item ends up as the last attribute handled.
    EXPECT_EQ(work.aid, frame.attrs.back().aid);
    struct Case {
        int aid;
        const char* value;
        const char* rule;
    } cases[] = {
        {7, "C7-SS", "child number and the speciality's symbol"},
        {5, "Li", "designer: the current user"},
        {9, "Wang Zhao ", "stage people of the speciality, each and a blank"},
        {14, "a b ", "bracket list flattened"},
        {6, "Plan", "the speciality's default choice"},
        {17, "1:100", "empty: the attribute's own default"},
    };
    const auto values = valuesOf(frame);
    for (const auto& c : cases) EXPECT_EQ(values.at(c.aid), c.value) << c.rule;

    // With the setting off, attribute 7 keeps its stored text. The same frame is used again, so
    // its attributes are rebuilt from the templates.
    setting("ProjChildNumber", "0");
    ASSERT_EQ(VT_BIND(lib(), GetAttributes)(5, frame, work), 1);
    EXPECT_EQ(valuesOf(frame).at(7), "old");
}

// The first digit puts the project's number in front and the second puts it behind; both or
// neither give the plain name.
TEST_P(Templates, TheShownNameFollowsShowPrjNumber) {
    struct Case {
        const char* mode;
        const char* name;
    } cases[] = {{"01", "Large  [N-5]"}, {"10", "[N-5]  Large"}, {"11", "Large"}, {"00", "Large"}};
    for (const auto& c : cases) {
        setting("ShowPrjNumber", c.mode);
        vaultdb::CheckinFrameRecord frame;
        vaultdb::StampAttrItem work;
        ASSERT_EQ(VT_BIND(lib(), GetAttributes)(5, frame, work), 1);
        EXPECT_EQ(frame.note2, c.name) << c.mode;
    }
    vaultdb::CheckinFrameRecord none;
    none.attrs.resize(1);
    none.sid = 77;
    vaultdb::StampAttrItem work;
    // A project without templates still answers 1: the attributes are emptied, but sid stays at
    // the caller's 77.
    EXPECT_EQ(VT_BIND(lib(), GetAttributes)(99, none, work), 1);
    EXPECT_TRUE(none.attrs.empty());
    EXPECT_EQ(none.sid, 77);
}

TEST_P(Templates, CellChoicesPlacementAndInstituteNames) {
    std::vector<std::string> names{"kept"};
    // The blanks around the cell's name are ignored, and the choice is appended after the entry
    // already there.
    EXPECT_EQ(VT_BIND(lib(), GetCellAttributeName)(" 比例 ", names), 1);  // flag 0 counts here
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "not default"}));
    EXPECT_EQ(VT_BIND(lib(), GetCellAttributeName)("项目名称", names), 0);

    // Template 4 reaches its placement row through sfid 8, not through its own number.
    sql("UPDATE stemplates SET sfid = 8 WHERE sid = 4");
    sql("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, stposition) "
        "VALUES (1, 8, 0, 25, 5, 5, 5, 1, 7, 2)");
    auto config = VT_BIND(lib(), GetStconfig);
    std::vector<unsigned> values{9};
    EXPECT_EQ(config(values, 4, 0), 1);
    // The seven numbers follow the caller's 9, in the order of the columns.
    EXPECT_EQ(values, (std::vector<unsigned>{9, 25, 5, 5, 5, 1, 7, 2}));
    values.clear();
    EXPECT_EQ(config(values, 4, 1), 1);
    // No row has dwgflag 1, so six built-in numbers come back, one fewer than from a row; the
    // result is 1 either way.
    EXPECT_EQ(values, (std::vector<unsigned>{2500, 1000, 1000, 1000, 100, 0}));

    auto institute = VT_BIND(lib(), GetRefCompanyName);
    std::string text = "kept";
    // The result tells the source: 1 for the CompanyName setting, 2 for rows of the companyname
    // table. The old text is overwritten even when the setting is empty.
    EXPECT_EQ(institute(text, 0), 1);  // no rows, an empty setting
    EXPECT_EQ(text, "");
    exec("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = 'CompanyName'", {" Institute "});
    text = "x";
    EXPECT_EQ(institute(text, 5), 1);
    EXPECT_EQ(text, "Institute");
    sql("INSERT INTO companyname (id, companyname, stampid) VALUES (2, 'North', 8), (1, 'South', 9)");
    text.clear();
    EXPECT_EQ(institute(text, 0), 2);
    // Ordered by id and joined with a semicolon, although North was inserted first.
    EXPECT_EQ(text, "South;North");
    text.clear();
    EXPECT_EQ(institute(text, 5), 2);
    // With 5 just North remains; its stampid 8 is the sfid given to template 4 of project 5.
    EXPECT_EQ(text, "North");
}

TEST_P(Templates, TheFourTemplateFilesOfAPaper) {
    sql("UPDATE stemplates SET sfid = 8 WHERE sid = 4");
    const bool pg = GetParam() == zt::EngineKind::Postgres;
    // Postgres takes binary data through decode, the other engine as an X literal. 41 to 44 are
    // the letters A to D, so the four files can be told apart.
    auto bytes = [&](const char* hex) {
        return pg ? std::string("decode('") + hex + "', 'hex')" : std::string("X'") + hex + "'";
    };
    sql("INSERT INTO stfiles (id, sstp2, spt2, lstp2, lpt2) VALUES (8, " + bytes("41") + ", " + bytes("42") + ", " +
        bytes("43") + ", " + bytes("44") + ")");
    auto read = VT_BIND(lib(), readFileFromSTFiles);
    // Template 4, paper 2 and the number 7 return in the file names as 4_7_2; the paper also
    // selects the columns ending in 2.
    ASSERT_TRUE(read(4, 2, 7));
    std::string folder;
    ASSERT_NE(VT_BIND(lib(), GetZTempPath)(500, folder), 0);
    const std::pair<const char*, const char*> files[] = {{"_TSEAS_4_7_2.stp", "A"},
                                                         {"_TSEAS_4_7_2.pt", "B"},
                                                         {"_TSEAL_4_7_2.stp", "C"},
                                                         {"_TSEAL_4_7_2.pt", "D"}};
    for (const auto& [name, content] : files) {
        // Folder and name are joined directly, so the folder has to end with a separator.
        std::ifstream in(folder + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, content) << name;
    }
    EXPECT_FALSE(read(99, 2, 7));  // no template
    EXPECT_FALSE(read(4, 9, 7));   // no such paper
    EXPECT_FALSE(read(3, 2, 7));   // a set without a files row
}

// Needs no database, hence a plain TEST with its own library. The result reads the other way round
// from what one expects: false is a box that was read, true one that was not.
TEST(PlacementBox, FiveSixAndThreeNumbers) {
    zt::TempDir dir;
    vt::Library lib;
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto read = VT_BIND(lib, readDwgBox);
    struct Case {
        // The fifth number goes to extra[1] and the sixth to extra[0], so 7 9 gives 9 and 7.
        // Without a sixth, extra[0] becomes 1; with three numbers both stay untouched.
        const char* text;
        bool result;
        int extra0, extra1;
    } cases[] = {
        {"1.5 2 3 4 7 9\n", false, 9, 7},
        {"1.5 2 3 4 7\n", false, 1, 7},
        {"1.5 2 3\n", true, -5, -5},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string path = dir.path() + "/box" + std::to_string(k++) + ".pt";
        std::ofstream(path) << c.text;
        double box[4] = {0, 0, 0, 0};
        // -5 occurs in none of the texts, so finding it afterwards proves that nothing was
        // written.
        int extra[2] = {-5, -5};
        EXPECT_EQ(read(path.c_str(), box, extra), c.result) << c.text;
        // The first number is stored even for the text with three numbers, so a result of true
        // does not mean an unchanged box.
        EXPECT_EQ(box[0], 1.5) << c.text;
        EXPECT_EQ(extra[0], c.extra0) << c.text;
        EXPECT_EQ(extra[1], c.extra1) << c.text;
        // Without a place for the extra numbers the result is false for all three texts, also for
        // the short one that gave true above.
        EXPECT_FALSE(read(path.c_str(), box, nullptr)) << c.text;
    }
    double box[4];
    int extra[2];
    // A missing file gives true as well; box and extra hold no values here, so just the result is
    // looked at.
    EXPECT_TRUE(read((dir.path() + "/missing.pt").c_str(), box, extra));
}

ZT_INSTANTIATE_ENGINES(Templates);

}  // namespace
