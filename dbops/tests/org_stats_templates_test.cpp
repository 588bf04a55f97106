// Staff statistic rows and title-block template lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "base_support.h"
#include "dbops/org/statistics.h"
#include "dbops/templates/stamp_templates.h"

namespace {

using bt::CatalogTest;
using dbops::StaffRowFields;
using Rows = std::vector<std::string>;

// Tests compare sorted, comma-joined rows, so they fix which rows come and the order of the fields
// inside a row, but not the order in which the rows are returned.
class StaffRows : public CatalogTest {
protected:
    // Projects 5 and 8; Li (10) on 5 as designer and checker and on 8; Wu (11)
    // only on 8; user 12 has no users row.
    void SetUp() override {
        CatalogTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so the seeding has
        // to stop here on its own.
        if (IsSkipped() || HasFatalFailure()) return;
        // The blanks around ' Li ' are deliberate: the expected rows hold plain Li.
        for (const char* values : {"(10, ' Li ', 'li', 0)", "(11, 'Wu', 'wu', 0)"})
            exec(std::string("INSERT INTO users (userid, firstname, loginname, specialty) "
                             "VALUES ") +
                 values);
        exec("INSERT INTO projects (id, name) VALUES (5, 'Tower')");
        exec("INSERT INTO projects (id, name) VALUES (8, 'Hall')");
        exec("INSERT INTO projects (id, name) VALUES (9, 'Empty')");
        exec("DELETE FROM wstage");
        exec("INSERT INTO wstage (id, name) VALUES (1, 'Design')");
        exec("INSERT INTO wstage (id, name) VALUES (2, 'Check')");
        // Li has two assignments on project 5. The last entry points at user 12, who has no users
        // row but must still show up in the statistic.
        struct A {
            int pid, user, stage, spec;
        } rows[] = {{5, 10, 1, 2}, {5, 10, 2, 2}, {8, 10, 1, 1}, {8, 11, 1, 1}, {5, 12, 1, 1}};
        for (const auto& a : rows)
            exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, ?, ?, ?)",
                 {a.pid, a.user, a.stage, a.spec});
        int fid = 100;
        // Five drawings by Li on project 5, but the expected drawing count is 3, the number of dxf
        // rows when case is ignored.
        for (const char* ext : {"dxf", "DXF", "dxf", "stp", "pdf"})
            exec("INSERT INTO drfiles (fid, name, fileext, pid, create_by) "
                 "VALUES (?, 'd', ?, 5, 10)",
                 {fid++, ext});
    }
    Rows run(int project, const StaffRowFields& f) {
        Rows rows;
        EXPECT_EQ(dbops::statUsersRcd(conn(), rows, project, f), 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_P(StaffRows, FieldsFollowTheFlagsInTheirFixedOrder) {
    StaffRowFields all;
    // With these five flags a row reads name, login name, speciality, project count, stage,
    // drawing count. In Li,li,结构,2,Design,3 the 2 stands for projects 5 and 8, although only
    // project 5 is asked for.
    all.loginName = all.speciality = all.projectCount = all.workStage = all.drawingCount = true;
    StaffRowFields stage;
    stage.workStage = true;
    // Each assignment on project 5 gives a row of its own and equal rows are not merged: with no
    // flag set Li comes twice, and user 12 gives an empty name.
    struct Case {
        const char* what;
        StaffRowFields fields;
        Rows expected;
    } cases[] = {
        {"none", {}, {"", "Li", "Li"}},
        {"stage", stage, {",Design", "Li,Check", "Li,Design"}},
        {"every field but all projects", all,
         {",,建筑,1,Design,0", "Li,li,结构,2,Check,3", "Li,li,结构,2,Design,3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(5, c.fields), c.expected) << c.what;
}

// The project only selects the users; their assignments on other projects are then listed too. The
// drawing count is per project here: Li has 3 on Tower and 0 on Hall.
TEST_P(StaffRows, AllProjectsCoversEveryProjectOfTheUsersOfTheProject) {
    StaffRowFields f;
    f.allProjects = true;
    f.drawingCount = true;
    // Wu works only on 8 and is not a user of 5.
    EXPECT_EQ(run(5, f), (Rows{",0,Tower", "Li,0,Hall", "Li,3,Tower", "Li,3,Tower"}));
    // Project 9 has no assignments. That still counts as success, and the caller's list is neither
    // cleared nor added to.
    Rows rows{"kept"};
    EXPECT_EQ(dbops::statUsersRcd(conn(), rows, 9, f), 1);
    EXPECT_EQ(rows, Rows{"kept"});
}

class Templates : public CatalogTest {};

TEST_P(Templates, ListsLibraryTemplatesNewestFirstThenCopiesByProject) {
    exec("DELETE FROM stemplates");
    struct T {
        int sid;
        const char* name;
        int tag, sfid, pid;
    } rows[] = {{3, "A3 frame", 0, 30, 0}, {7, " A1 frame", 0, 70, 0}, {9, "copy", 1, 70, 12},
                {8, "copy", 1, 30, 4},      {10, "twin", 0, 70, 0}};
    for (const auto& t : rows)
        exec("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (?, ?, ?, ?, ?)",
             {t.sid, t.name, t.tag, t.sfid, t.pid});
    // Results are appended, so the entry already present stays first and shifts the indexes:
    // list[2] is sid 7 and list[5] is the copy of project 12.
    std::vector<dbops::StampTemplateItem> list{{1, "kept", 0, 0, 0}};
    EXPECT_EQ(dbops::getStamplateAtt(conn(), list), 1);
    std::vector<int> sids;
    for (const auto& t : list) sids.push_back(t.sid);
    EXPECT_EQ(sids, (std::vector<int>{1, 10, 7, 3, 8, 9}));
    // The list keeps the leading blank of the stored name, while getStampName below returns the
    // same name without it.
    EXPECT_EQ(list[2].sname, " A1 frame");
    EXPECT_EQ(list[5].pid, 12);
    EXPECT_EQ(list[5].sfid, 70);
    EXPECT_EQ(list[5].tag, 1);

    std::string name = "stale";
    // Project 4 has a copy with sfid 30. The name returned is that of the library template with
    // sfid 30, not the copy's own name.
    EXPECT_TRUE(dbops::getStampName(conn(), 4, name));
    EXPECT_EQ(name, "A3 frame");
    EXPECT_TRUE(dbops::getStampName(conn(), 12, name));  // sfid 70 is shared by 7 and 10
    EXPECT_TRUE(name == "A1 frame" || name == "twin") << name;
    // A project with no copy still gives true, but the name is emptied, so callers have to test
    // the text as well.
    EXPECT_TRUE(dbops::getStampName(conn(), 99, name));
    EXPECT_EQ(name, "");
}

TEST_P(Templates, ASubProjectInheritsItsParentsCopy) {
    exec("DELETE FROM stemplates");
    exec("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (1, 'c', 1, 44, 1)");
    exec("INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (2, 'c', 1, 55, 2)");
    // Builds the chain 4 under 3 under 2 under 1. Only the first element spells out std::pair; the
    // list type is deduced from it and the bare braces convert to it.
    for (auto [child, parent] : {std::pair{1, 0}, {2, 1}, {3, 2}, {4, 3}})
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, 'p')",
             {child, parent});
    // Only the direct parent's copy counts. Project 2 gets 44 from project 1 despite its own 55,
    // and 1 gets -1 despite its own 44. Project 4 gets -1 because its parent 3 has no copy, and
    // the search does not go on up to 2. Project 99 has no tree row.
    struct Case {
        int project, expected;
    } cases[] = {{1, -1}, {2, 44}, {3, 55}, {4, -1}, {99, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(dbops::GetPrjSfid(conn(), c.project), c.expected) << c.project;
}

ZT_INSTANTIATE_ENGINES(StaffRows);
ZT_INSTANTIATE_ENGINES(Templates);

}  // namespace
