// The template list of a user and the template and attribute queries, on a
// small project tree, on both engines.
#include <algorithm>
#include <string>
#include <vector>

#include "sigil_support.h"
#include "template_list.h"
#include "template_queries.h"

namespace {

// What one list entry should hold. ids and values run in parallel: values[i] belongs to the
// attribute ids[i], in the order the list gives them.
struct Expected {
    int templateId;
    const char* label;
    std::vector<int> ids;
    std::vector<std::string> values;
};

// Each test starts from the same rows, written anew in SetUp, and then changes only the settings
// or rows it is about. The expected lists below depend on these seeds, so a new row here can alter
// several tests.
class TemplateQueriesTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the statements below would run without a usable database.
        if (IsSkipped()) return;
        for (const char* t : {"projects", "project_levels", "assign", "stemplates", "stattribute", "stconfig",
                              "specialty_details", "drattributes"})
            sql(std::string("DELETE FROM ") + t);
        // 10 ── 11 ── 13     20     30
        struct P {
            int id, parent;
            const char* child;
        };
        // A parent of 0 marks a top-level project. The third value is the sub-project number,
        // empty for 13, 20 and 30, which decides the drawing numbers expected further down.
        for (const P& p : {P{10, 0, "Z01"}, P{11, 10, "Z11"}, P{13, 11, ""}, P{20, 0, ""}, P{30, 0, ""}}) {
            const std::string id = std::to_string(p.id);
            sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (" + id + ", 'n" + id +
                "', 'P-" + id + "', '" + p.child + "', 0)");
            sql("INSERT INTO project_levels (ccode, pcode) VALUES (" + id + ", " + std::to_string(p.parent) + ")");
        }
        // Master 1 is no project's template; 5 has no attributes.
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (1, 'M', 'master', 0, 40, 0)");
        // Templates 2 to 5 have sfid 40 in common with master 1. That link is how a project's
        // template finds the grab handles of its master.
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (2, 'T10', 'top', 1, 40, 10)");
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (3, 'T11', 'sub', 1, 40, 11)");
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (4, 'T13', 'leaf', 1, 40, 13)");
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (5, 'T30', 'bare', 1, 40, 30)");
        // Seed attributes: 1 project name, 5 designer, 7 drawing number, 8 drawing name.
        struct A {
            int sid, aid, handle;
            const char* value;
        };
        // The blanks around " 总院 " test trimming, and " " and "" test the fallback to the default.
        // The master's values read "master" so that one slipping into a project's list would be
        // noticed.
        for (const A& a : {A{2, 7, 3, "X-01"}, A{2, 1, 0, " 总院 "}, A{2, 5, 1, " "}, A{3, 1, 0, "分院"}, A{3, 7, 2, " "},
                           A{3, 8, 4, "平面图"}, A{4, 1, 0, ""}, A{4, 7, 2, ""}, A{1, 1, 0, "master"},
                           A{1, 5, 1, "master"}, A{1, 7, 3, "master"}})
            sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (" + std::to_string(a.sid) + ", " +
                std::to_string(a.aid) + ", " + std::to_string(a.handle) + ", '" + a.value + "')");
        // The optional behaviours start switched off; a test turns on the ones it needs through
        // setting().
        setting("ProjChildNumber", "0");
        setting("NoShowOnePrjName", "0");
        setting("ShowPaperSype", "0");
        setting("ShowPrjNumber", "00");
        sigiltest::SetSpecialty("3");  // symbol SS
    }
    // Deletes before inserting, so a repeated call replaces the value and leaves one row for the
    // name.
    void setting(const char* name, const char* value) {
        sql(std::string("DELETE FROM setupdesk WHERE zusys_name = '") + name + "'");
        sql(std::string("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('") + name + "', '" + value + "')");
    }
    static void expectList(const std::vector<sigil::StampTemplateEntry>& list, int count,
                           const std::vector<Expected>& expected) {
        ASSERT_EQ(count, static_cast<int>(expected.size()));
        // The assertions on both sizes stop this function before the loop could index past the end
        // of the list. They return from this function only, so a caller that indexes the list must
        // check its size again.
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].label);
            EXPECT_EQ(list[i].templateId, expected[i].templateId);
            EXPECT_EQ(list[i].label, expected[i].label);
            EXPECT_EQ(list[i].attributeIds, expected[i].ids);
            EXPECT_EQ(list[i].attributeValues, expected[i].values);
            EXPECT_EQ(list[i].attributeCount(), static_cast<int>(expected[i].ids.size()));
            EXPECT_EQ(list[i].defaultsApplied, 0);
        }
    }
    // The whole tree's list (set 2) for user 7, checked against expected.
    static std::vector<sigil::StampTemplateEntry> expectTreeList(const std::vector<Expected>& expected,
                                                                 int* countOut = nullptr) {
        // Starts at -1, which no loaded list can give, so a call that leaves the count unwritten
        // fails the comparison.
        int count = -1;
        auto list = sigil::LoadTemplateList(count, 2, 7);
        if (countOut) *countOut = count;
        expectList(list, count, expected);
        return list;
    }
};

// Labels are indented by four spaces for each level below the top: T10 none, T11 four, T13 eight.
// Projects 20 and 30 give no entries, the first for lack of a template, the second because its
// template has no attributes.
TEST_P(TemplateQueriesTest, ListFollowsTheTreeWithChildNumbersAndHiddenNames) {
    // Blank template values fall back to the attribute's default.
    auto list = expectTreeList({{2, "T10", {1, 5, 7}, {"总院", "未定义", "X-01"}},
                                {3, "    T11", {1, 7, 8}, {"分院", "未定义", "平面图"}},
                                {4, "        T13", {1, 7}, {"未定义", "未定义"}}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].description, "top");
    EXPECT_EQ(list[0].attributeNames, (std::vector<std::string>{"项目名称", "设计人", "图号"}));
    EXPECT_EQ(list[0].handleTexts, (std::vector<std::string>{"0", "1", "3"}));
    // In the seeded attributes used here the required code equals the attribute id, hence 1, 5, 7.
    EXPECT_EQ(list[0].requiredTexts, (std::vector<std::string>{"1", "5", "7"}));
    EXPECT_TRUE(list[0].fileStates.empty());
    EXPECT_EQ(list[0].englishName, "");

    // Sub-project number and speciality symbol replace every drawing number;
    // where both are empty the default stands.
    setting("ProjChildNumber", "1");
    // T10 gets "Z01" + "SS" in place of its stored "X-01", and T11 gets "Z11SS" in place of a
    // blank. Project 13 has no number of its own and does not inherit one, so only "SS" is left.
    expectTreeList({{2, "T10", {1, 5, 7}, {"总院", "未定义", "Z01SS"}},
                    {3, "    T11", {1, 7, 8}, {"分院", "Z11SS", "平面图"}},
                    {4, "        T13", {1, 7}, {"未定义", "SS"}}});
    sigiltest::SetSpecialty("99");
    // With speciality 99 no symbol is added, so the numbers stand alone: "Z01" and "Z11". T13 now
    // has neither part and falls back to the default.
    expectTreeList({{2, "T10", {1, 5, 7}, {"总院", "未定义", "Z01"}},
                    {3, "    T11", {1, 7, 8}, {"分院", "Z11", "平面图"}},
                    {4, "        T13", {1, 7}, {"未定义", "未定义"}}});

    // The project name of a top-level project's template starts empty.
    setting("NoShowOnePrjName", "1");
    int count = -1;
    // Only T10 loses its project name, because project 10 has no parent; T11 keeps "分院" and T13
    // keeps the default.
    list = expectTreeList({{2, "T10", {1, 5, 7}, {"", "未定义", "Z01"}},
                           {3, "    T11", {1, 7, 8}, {"分院", "Z11", "平面图"}},
                           {4, "        T13", {1, 7}, {"未定义", "未定义"}}},
                          &count);

    EXPECT_EQ(sigil::FindTemplateIndex(list, count, 4), 2);
    EXPECT_EQ(sigil::FindTemplateIndex(list, count, 5), -1);
    // The count limits the search: with 0 nothing is looked at, although template 2 is the first
    // entry of the list.
    EXPECT_EQ(sigil::FindTemplateIndex(list, 0, 2), -1);
}

TEST_P(TemplateQueriesTest, ProjectSetsOfTheUser) {
    // User 7 is assigned to the leaf project 13 only, and user 8 to project 30, whose template 5
    // has no attributes.
    sql("INSERT INTO assign (pid, userid, wid) VALUES (13, 7, 1)");
    sql("INSERT INTO assign (pid, userid, wid) VALUES (30, 8, 1)");
    int count = -1;
    // Set 0 takes the user's own projects, where the tests above use set 2 for the whole tree.
    auto list = sigil::LoadTemplateList(count, 0, 7);
    ASSERT_EQ(count, 3);  // 13 brings its ancestors 10 and 11
    EXPECT_EQ(list[0].templateId, 2);
    EXPECT_EQ(list[2].label, "        T13");
    // A template without attributes makes no entry, nor does a user without projects.
    list = sigil::LoadTemplateList(count, 0, 8);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(list.empty());
    list = sigil::LoadTemplateList(count, 1, 99);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(list.empty());
}

// The administration program stores a project's set with a handle for every
// attribute, 0 where its system template grabs nothing, and a composite grab
// by its first text only. The set grabs what its system template grabs;
// a set without one keeps what it holds, and an empty handle grabs nothing.
TEST_P(TemplateQueriesTest, ASetGrabsWhatItsSystemTemplateGrabs) {
    // The master's composite handle differs from the "3" and "2" stored in templates 2 and 3, so
    // the result shows which side was used.
    sql("UPDATE stattribute SET handle = '3,6' WHERE sid = 1 AND aid = 7");
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (2, 8, '0', '平面图')");
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (2, 4, NULL, '建设局')");
    // No master has set 41, so T13 is cut off from master 1 and must fall back on its own handles.
    sql("UPDATE stemplates SET sfid = 41 WHERE sid = 4");
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 8, NULL, '')");
    int count = -1;
    const auto list = sigil::LoadTemplateList(count, 2, 7);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].attributeIds, (std::vector<int>{1, 4, 5, 7, 8}));
    // Attribute 7 takes "3,6" from the master over its stored "3". The master has no rows for 4
    // and 8, so both come out empty, even though 8 is stored with "0".
    EXPECT_EQ(list[0].handleTexts, (std::vector<std::string>{"0", "", "1", "3,6", ""}));
    // T11 is made from the same template: its 8 grabs nothing.
    EXPECT_EQ(list[1].attributeIds, (std::vector<int>{1, 7, 8}));
    EXPECT_EQ(list[1].handleTexts, (std::vector<std::string>{"0", "3,6", ""}));
    EXPECT_EQ(list[2].attributeIds, (std::vector<int>{1, 7, 8}));
    // T13 keeps its stored "2" for attribute 7, where T11 with the same stored value got "3,6".
    // The NULL handle of 8 reads as an empty text.
    EXPECT_EQ(list[2].handleTexts, (std::vector<std::string>{"0", "2", ""}));
}

TEST_P(TemplateQueriesTest, FileStatesAndTwoTemplatesOfOneProject) {
    sql("DELETE FROM filestate");
    sql("INSERT INTO filestate (filestateid, fsname, flag) VALUES (1, '在编', 0)");
    sql("INSERT INTO filestate (filestateid, fsname, flag) VALUES (2, '归档', 1)");
    sql("INSERT INTO filestate (filestateid, fsname, flag) VALUES (3, '施工图', 1)");
    // With this setting on, the entries carry the file states and the English name; the first test
    // has it off and finds both empty.
    setting("ShowPaperSype", "1");
    // Project 20 holds two templates: the entry takes the later one's header
    // and the attributes of both.
    sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (6, 'T20a', 'a', 1, 40, 20)");
    sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (7, 'T20b', 'b', 1, 40, 20)");
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (6, 8, 0, '甲')");
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (7, 1, 0, '乙')");
    int count = -1;
    auto list = sigil::LoadTemplateList(count, 2, 7);
    ASSERT_EQ(count, 4);
    const auto& last = list[3];
    EXPECT_EQ(last.templateId, 7);
    EXPECT_EQ(last.label, "T20b");
    EXPECT_EQ(last.description, "b");
    // Attribute 8 of template 6 comes before attribute 1 of template 7: the attributes are
    // appended template by template, not sorted by id over the whole entry.
    EXPECT_EQ(last.attributeIds, (std::vector<int>{8, 1}));
    EXPECT_EQ(last.attributeValues, (std::vector<std::string>{"甲", "乙"}));
    for (const auto& e : list) {
        EXPECT_EQ(e.englishName, "英文名称");
        // Only states with flag 1 are offered, so state 1 is left out and the list holds 2 and 3.
        ASSERT_EQ(e.fileStateCount(), 2);
        EXPECT_EQ(e.fileStates[0].name, "归档");
        EXPECT_EQ(e.fileStates[1].id, 3);
    }
}

TEST_P(TemplateQueriesTest, AttributeLookups) {
    sigil::StampTemplateEntry names;
    // Here 0 means success. The call fills in the names but leaves ids at 0 and values empty, so a
    // position in this list must not be taken for an attribute id.
    ASSERT_EQ(sigil::LoadAttributeNameList(names), 0);
    ASSERT_EQ(names.attributeCount(), 18);
    EXPECT_EQ(names.attributeNames[6], "图号");
    EXPECT_EQ(names.attributeIds[6], 0);
    EXPECT_EQ(names.attributeValues[6], "");

    dataaccess::CAdoDatabase db;
    EXPECT_EQ(sigil::LookupAttributeId(db, "图号"), 7);
    EXPECT_TRUE(db.IsOpen());  // opened here and left open
    EXPECT_EQ(sigil::LookupAttributeId(db, "没有"), -1);

    std::string name = "kept";
    // This lookup returns true when it finds nothing, and then leaves the caller's text alone;
    // false means the name was written.
    EXPECT_TRUE(sigil::GetRequiredAttrName(2, name));
    EXPECT_EQ(name, "kept");
    EXPECT_FALSE(sigil::GetRequiredAttrName(1, name));
    EXPECT_EQ(name, "项目名称");

    EXPECT_EQ(sigil::GetAttributeRequired(7), 7);
    // An unknown attribute gives 0 and not -1, unlike the lookups that return an id.
    EXPECT_EQ(sigil::GetAttributeRequired(999), 0);
    int required = -5;
    // The attribute id is the return value and the required code goes out through the pointer; an
    // unknown name returns -1.
    EXPECT_EQ(sigil::GetAttributeIdAndRequired("图名", &required), 8);
    EXPECT_EQ(required, 8);
    EXPECT_EQ(sigil::GetAttributeIdAndRequired("没有", &required), -1);

    int id = -5;
    // The return value is the number of attributes with that code. With no match the id is not
    // written, so the caller must look at the count before using it.
    EXPECT_EQ(sigil::GetAttributeIdByRequired(77, &id), 0);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(sigil::GetAttributeIdByRequired(5, &id), 1);
    EXPECT_EQ(id, 5);
    // A second designer attribute: the caller learns the code is not unique.
    sql("INSERT INTO attributes (id, name, dvalue, required) VALUES (30, '设计人二', ' ', 5)");
    // Attributes 5 and 30 now share code 5: the count is 2 and the id handed out is still 5.
    EXPECT_EQ(sigil::GetAttributeIdByRequired(5, &id), 2);
    EXPECT_EQ(id, 5);
    int index = -5;
    sigil::GetDesignerAttrIndex(&index);
    // A zero-based position: the designer attribute with id 5 is fifth, so the index is 4, and the
    // added attribute 30 does not move it.
    EXPECT_EQ(index, 4);

    id = 0;
    std::string symbol;
    sigil::ReadDrawingNumberAttrAndSymbol(2, &id, symbol);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(symbol, "GS");
    // With the drawing number attribute gone and an unknown speciality 99, neither output may be
    // written: id keeps the 7 from the call before and symbol keeps "kept".
    sql("DELETE FROM attributes WHERE required = 7");
    symbol = "kept";
    sigil::ReadDrawingNumberAttrAndSymbol(99, &id, symbol);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(symbol, "kept");
}

TEST_P(TemplateQueriesTest, SpecialityValuesAndEarlierValues) {
    // Speciality 0 marks a value offered to every speciality, and flag 1 marks a default. So
    // speciality 3 sees rows 2 and 3 but not row 1, which belongs to 4.
    sql("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (1, 4, 6, '电施', 1)");
    sql("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (2, 0, 6, '总图', 1)");
    sql("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (3, 3, 6, '水施', 0)");
    std::vector<std::string> values{"kept"};
    EXPECT_TRUE(sigil::ReadSpecialtyAttrValues(3, "图别", values));
    // The values are appended to what the vector already holds, so a caller who wants only the new
    // ones has to clear it first.
    EXPECT_EQ(values, (std::vector<std::string>{"kept", "总图", "水施"}));
    EXPECT_FALSE(sigil::ReadSpecialtyAttrValues(3, "图名", values));
    std::string value;
    EXPECT_TRUE(sigil::ReadSpecialtyAttrDefault(3, "图别", value));
    // Speciality 3 has a row of its own, but with flag 0, so the general value with flag 1 is the
    // default.
    EXPECT_EQ(value, "总图");
    EXPECT_TRUE(sigil::ReadSpecialtyAttrDefault(4, "图别", value));
    // Rows 1 and 2 both have flag 1 and both apply to speciality 4; its own value is the one
    // expected.
    EXPECT_EQ(value, "电施");
    value = "kept";
    EXPECT_FALSE(sigil::ReadSpecialtyAttrDefault(3, "图名", value));
    EXPECT_EQ(value, "kept");

    int fid = 0;
    // Four drawings with one duplicate and one empty value in column a8, so that both kinds of
    // filtering can be seen.
    for (const char* v : {"平面图", "", "立面图", "平面图"})
        sql("INSERT INTO drattributes (fid, a8) VALUES (" + std::to_string(++fid) + ", '" + v + "')");
    int count = 0;
    const auto list = sigil::LoadTemplateList(count, 2, 7);
    ASSERT_EQ(count, 3);
    // T11's third attribute is 图名 (a8).
    values = {"stale"};
    // Attribute index 2 of list entry 1 is id 8, which selects column a8. This call replaces
    // "stale", drops the empty value and gives "平面图" once.
    EXPECT_TRUE(sigil::ReadAttributeValueList(2, 1, list, values, 0));
    // Sorted here so that the comparison does not depend on the order in which an engine returns
    // the rows.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"平面图", "立面图"}));
    // The project name offers the project names whatever the column holds.
    EXPECT_TRUE(sigil::ReadAttributeValueList(2, 1, list, values, 1));
    EXPECT_EQ(values, (std::vector<std::string>{"n10", "n11", "n13", "n20", "n30"}));
    values = {"kept"};
    // Index 9 is past the end of T11's three attributes: the call still returns true but leaves
    // the values as they were, so true alone does not mean a list was read.
    EXPECT_TRUE(sigil::ReadAttributeValueList(9, 1, list, values, 0));
    EXPECT_EQ(values, std::vector<std::string>{"kept"});
    // By index: the column of index + 1, empty values kept.
    EXPECT_TRUE(sigil::ReadAttributeValueListByIndex(7, 0, 0, values, 0));
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"", "平面图", "立面图"}));
}

TEST_P(TemplateQueriesTest, TemplateProjectsDesignersAndMargins) {
    EXPECT_EQ(sigil::GetTemplateIdByName("T11"), 3);
    EXPECT_EQ(sigil::GetTemplateIdByName("none"), -1);
    EXPECT_EQ(sigil::GetTemplateProjectId(3), 11);
    // 0 and -1 must stay apart: master 1 exists but belongs to no project, while template 99 does
    // not exist.
    EXPECT_EQ(sigil::GetTemplateProjectId(1), 0);
    EXPECT_EQ(sigil::GetTemplateProjectId(99), -1);

    // Stage 1 (设计) is bound to attribute 5; stage 7 is only named so.
    sql("INSERT INTO wstage (id, name, attrid) VALUES (7, '设计人', 99)");
    // Three users work on project 11 in different stages: 7 in the stage bound to the designer
    // attribute, 8 in another one, and 9 in the stage that matches by its name only.
    sql("INSERT INTO assign (pid, userid, wid) VALUES (11, 7, 1)");
    sql("INSERT INTO assign (pid, userid, wid) VALUES (11, 8, 2)");
    sql("INSERT INTO assign (pid, userid, wid) VALUES (11, 9, 7)");
    EXPECT_TRUE(sigil::IsTemplateProjectDesigner(7, 3));
    EXPECT_FALSE(sigil::IsTemplateProjectDesigner(8, 3));
    EXPECT_TRUE(sigil::IsTemplateProjectDesigner(9, 3));
    // Template 2 belongs to project 10. User 7 is assigned to its child 11, and that does not
    // count for the parent.
    EXPECT_FALSE(sigil::IsTemplateProjectDesigner(7, 2));
    sql("INSERT INTO attributes (id, name, dvalue, required) VALUES (30, '设计人二', ' ', 5)");
    // A second attribute with the designer code must not break the match through the first.
    EXPECT_TRUE(sigil::IsTemplateProjectDesigner(7, 3));

    sql("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, stposition, "
        "sttexttype) VALUES (1, 40, 1, 2000, 900, 800, 700, 60, 10, 2, 0)");
    sigil::TemplateMargins m;
    ASSERT_TRUE(sigil::ReadTemplateMargins(m, 3, 12));  // A1 lengthened twice: paper 1
    EXPECT_EQ((std::vector<int>{m.left, m.right, m.top, m.bottom, m.inside, m.outside}),
              (std::vector<int>{2000, 900, 800, 700, 60, 10}));
    EXPECT_EQ(sigil::ReadTemplatePosition(3, 12), 2);
    // m still holds the margins of the read above. No stored row fits this paper, yet the call
    // succeeds and overwrites all six with the defaults, so true does not mean that a row was
    // found.
    ASSERT_TRUE(sigil::ReadTemplateMargins(m, 3, 30));
    EXPECT_EQ((std::vector<int>{m.left, m.right, m.top, m.bottom, m.inside, m.outside}),
              (std::vector<int>{2500, 1000, 1000, 1000, 100, 0}));
    // Unlike the margins, the position has no default: -1 tells the caller that nothing is
    // configured for this paper.
    EXPECT_EQ(sigil::ReadTemplatePosition(3, 30), -1);
}

// The tests above are parameterised by engine and run only through this instantiation.
ZT_INSTANTIATE_ENGINES(TemplateQueriesTest);

}  // namespace
