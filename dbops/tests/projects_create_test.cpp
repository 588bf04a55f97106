// Creating projects, their states and rights, the record readers and the
// assignment lists.
#include <gtest/gtest.h>

#include "base_support.h"
#include "dbops/org/assignments.h"
#include "dbops/projects/creation.h"
#include "dbops/projects/records.h"
#include "dbops/projects/status.h"
#include "dbops/projects/tree.h"
#include "dbops/rights/project_rights.h"

namespace {

// A parent of 0 makes a top-level project, because isChild is derived from it. The storage server
// and sub-project number fields stay at their defaults, so tests that need them set them
// afterwards.
dbops::NewProject Project(const std::string& name, int parent = 0) {
    dbops::NewProject p;
    p.isChild = parent != 0;
    p.parentId = parent;
    p.name = name;
    p.prjNumber = "N-" + name;
    p.manager = 2;
    p.year = 2004;
    p.month = 3;
    p.day = 5;
    p.builderUnit = "owner";
    p.organizer = 3;
    p.type = 1;
    // Charges are given in hundredths of the stored unit: 1500000 is expected in the charge column
    // as 15000, and 250000 in nocharge as 2500.
    p.chargeFen = 1500000;
    p.noChargeFen = 250000;
    p.upLevels = 12;
    p.downLevels = 2;
    // Floors and areas are values that binary floats hold exactly, such as 40.5 and 1200.75, so
    // the tests can compare the stored columns with a plain equals sign.
    p.upFloor = 40.5f;
    p.downFloor = 6.25f;
    p.upArea = 1200.75f;
    p.downArea = 300.5f;
    p.marks = "remarks";
    p.baseType = 1;
    p.structType = 2;
    return p;
}

class ProjectCreate : public bt::CatalogTest {};

TEST_P(ProjectCreate, AddNewPrjBuildsAThreeLevelTree) {
    const int a = dbops::addNewPrj(conn(), Project("A"));
    ASSERT_GT(a, 0);
    auto top = Project("top-ignores-parent", 0);
    top.parentId = 77;  // not a child: pcode stays 0
    const int t = dbops::addNewPrj(conn(), top);
    const int b = dbops::addNewPrj(conn(), Project("B", a));
    const int c = dbops::addNewPrj(conn(), Project("C", b));
    ASSERT_GT(c, b);
    EXPECT_EQ(column("SELECT pcode FROM project_levels WHERE ccode = ?", {t}),
              std::vector<std::string>{"0"});
    EXPECT_EQ(column("SELECT pcode FROM project_levels WHERE ccode = ?", {c}),
              std::vector<std::string>{std::to_string(b)});
    std::string path;
    // The path starts at the project itself and climbs to its root, with ^ between the names.
    EXPECT_EQ(dbops::getProjNames(conn(), c, path), 1);
    EXPECT_EQ(path, "C^B^A");

    EXPECT_EQ(count("projects", "id = ? AND charge = 15000 AND nocharge = 2500 AND pstatus = 0 "
                                "AND db_status = 0 AND upfloor = 40.5 AND uparea = 1200.75",
                    {c}),
              1);
    EXPECT_EQ(column("SELECT prjchildnumber FROM projects WHERE id = ?", {c}),
              std::vector<std::string>{""});
    // The begin date is stored as a date.
    EXPECT_EQ(count("projects", "id = ? AND begintime = ?", {c, win::DateTime{2004, 3, 5}}), 1);

    dbops::ProjectInfo info;
    // Preset so that a field getProject leaves alone can be told from one it overwrites with empty
    // text.
    info.prjChildNumber = "caller's";
    ASSERT_EQ(dbops::getProject(conn(), c, info), 1);
    EXPECT_EQ(info.id, c);
    EXPECT_EQ(info.name, "C");
    EXPECT_EQ(info.PrjNumber, "N-C");
    // The date comes back as text without zero padding: month 3 is 3月, not 03月.
    EXPECT_EQ(info.BeginTime, "2004年3月5日");
    EXPECT_EQ(info.Manager, 2);
    EXPECT_EQ(info.organizer, 3);
    EXPECT_EQ(info.builderunit, "owner");
    EXPECT_EQ(info.marks, "remarks");
    EXPECT_EQ(info.basetype, 1);
    EXPECT_EQ(info.structtype, 2);
    EXPECT_EQ(info.prjChildNumber, "caller's");  // the setting is off
}

TEST_P(ProjectCreate, StorageServerAndSubProjectNumber) {
    // The blanks around the address are deliberate: db_sn is expected to hold it trimmed.
    exec("INSERT INTO dbconfig (id, serverip, servername) VALUES (4, '  10.0.0.9  ', 's')");
    auto p = Project("stored");
    p.storageServer = 4;
    p.childNumber = "07";
    p.writeChildNumber = true;
    const int id = dbops::addNewPrj(conn(), p);
    EXPECT_EQ(count("projects", "id = ? AND db_status = 1 AND db_sn = '10.0.0.9' AND "
                                "prjchildnumber = '07'",
                    {id}),
              1);
    // Server 5 has no dbconfig row. The project is still created, but with db_status 0 instead of
    // 1. Its number 08 is dropped because writeChildNumber was not set, and the column stays NULL.
    auto q = Project("unlisted");
    q.storageServer = 5;
    q.childNumber = "08";
    const int id2 = dbops::addNewPrj(conn(), q);
    EXPECT_EQ(count("projects", "id = ? AND db_status = 0 AND prjchildnumber IS NULL", {id2}), 1);

    // This is an UPDATE, so it relies on the setting's row being in the catalog already. With the
    // value 1, getProject fills prjChildNumber, which it left alone in the test above.
    exec("UPDATE setupdesk SET zusys_value = '1' WHERE zusys_name = 'ProjChildNumber'");
    dbops::ProjectInfo info;
    ASSERT_EQ(dbops::getProject(conn(), id, info), 1);
    EXPECT_EQ(info.prjChildNumber, "07");
}

// An optional column given no value is stored NULL, not 0; one given 0 keeps
// its 0.
TEST_P(ProjectCreate, AnOptionalColumnWithoutAValueIsStoredNull) {
    // Pairs each column with a lambda that empties the matching field. The lambdas capture
    // nothing, so they convert to plain function pointers. A new optional column needs an entry
    // here to be covered by both loops below.
    const struct {
        const char* column;
        void (*unset)(dbops::NewProject&);
    } cases[] = {
        {"type", [](dbops::NewProject& p) { p.type.reset(); }},
        {"structtype", [](dbops::NewProject& p) { p.structType.reset(); }},
        {"charge", [](dbops::NewProject& p) { p.chargeFen.reset(); }},
        {"nocharge", [](dbops::NewProject& p) { p.noChargeFen.reset(); }},
        {"uplevels", [](dbops::NewProject& p) { p.upLevels.reset(); }},
        {"downlevels", [](dbops::NewProject& p) { p.downLevels.reset(); }},
        {"upfloor", [](dbops::NewProject& p) { p.upFloor.reset(); }},
        {"downfloor", [](dbops::NewProject& p) { p.downFloor.reset(); }},
        {"uparea", [](dbops::NewProject& p) { p.upArea.reset(); }},
        {"downarea", [](dbops::NewProject& p) { p.downArea.reset(); }},
    };
    for (const auto& c : cases) {
        auto p = Project(std::string("unset ") + c.column);
        c.unset(p);
        const int id = dbops::addNewPrj(conn(), p);
        ASSERT_GT(id, 0) << c.column;
        // The column name is joined into the SQL text because a placeholder can stand only for a
        // value, not for a name.
        EXPECT_EQ(count("projects", std::string("id = ? AND ") + c.column + " IS NULL", {id}), 1) << c.column;
        // The others keep their values.
        EXPECT_EQ(count("projects", "id = ? AND baseType = 1 AND marks = 'remarks' AND organizer = 3", {id}), 1)
            << c.column;
    }
    // A caller that sets none of them (the check-in's new project) still stores 0.
    dbops::NewProject plain;
    plain.name = "plain";
    plain.year = 2004;
    plain.month = 3;
    plain.day = 5;
    const int id = dbops::addNewPrj(conn(), plain);
    ASSERT_GT(id, 0);
    // The same table is used for the opposite check: fields left as constructed hold a 0, unlike
    // the fields emptied by reset above.
    for (const auto& c : cases)
        EXPECT_EQ(count("projects", std::string("id = ? AND ") + c.column + " = 0", {id}), 1) << c.column;
}

TEST_P(ProjectCreate, AddNewPrjWritesNothingWhenAnyStepFails) {
    auto bad = Project("bad date");
    // There is no month 13, so the date cannot be built and the add must fail without leaving a
    // row.
    bad.month = 13;
    EXPECT_EQ(dbops::addNewPrj(conn(), bad), -1);
    // The tree row collides with a leftover row of the same code: the
    // project row goes too.
    exec("INSERT INTO projects (id, name) VALUES (1, 'one')");
    // The clash depends on the new project getting id 2, one past project 1, which is the code the
    // leftover row already holds. Without the unique index the second tree row would be accepted
    // and nothing would fail.
    exec("CREATE UNIQUE INDEX levels_once ON project_levels (ccode)");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (2, 0, 'leftover')");
    EXPECT_EQ(dbops::addNewPrj(conn(), Project("clash")), -1);
    // What remains is the project row and the tree row inserted by hand, so neither the bad date
    // nor the clash left anything behind.
    EXPECT_EQ(count("projects"), 1);
    EXPECT_EQ(count("project_levels"), 1);
}

TEST_P(ProjectCreate, StatesChangeTogetherOrNotAtAll) {
    for (int id : {1, 2, 3})
        exec("INSERT INTO projects (id, name, pstatus) VALUES (?, ?, 0)", {id, "p"});
    // An empty list counts as success and must not turn into an update of every project.
    EXPECT_EQ(dbops::changePrjStates(conn(), {}, 1), 1);
    EXPECT_EQ(count("projects", "pstatus = 1"), 0);
    EXPECT_EQ(dbops::changePrjStates(conn(), {1, 2, 3}, 1), 1);
    EXPECT_EQ(count("projects", "pstatus = 1"), 3);

    // The third update is refused by the database: none of them stays.
    exec(GetParam() == zt::EngineKind::Sqlite
             ? "CREATE TRIGGER no3 BEFORE UPDATE ON projects WHEN new.id = 3 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"
             : "ALTER TABLE projects ADD CONSTRAINT no3 CHECK (id <> 3 OR pstatus <> 0)");
    // The CHECK can be added to the filled table because project 3 has pstatus 1 by now; it
    // refuses only the step back to 0. Projects 1 and 2 come before 3 in the list, so a count of 3
    // afterwards proves their updates were rolled back. The list also repeats 1 and 2 after the
    // refused id.
    EXPECT_EQ(dbops::changePrjStates(conn(), {1, 2, 3, 1, 2}, 0), 0);
    EXPECT_EQ(count("projects", "pstatus = 1"), 3);
}

TEST_P(ProjectCreate, DefaultRightsRollbackAndSmallQuestions) {
    // Project 1 has different users as manager and organizer and md_status 2. Project 2 has user 4
    // in both posts and NULL in both md columns. The checks below depend on these differences.
    exec("INSERT INTO projects (id, name, manager, organizer, md_status, md_sn) VALUES "
         "(1, 'one', 2, 3, 2, 'backup-6'), (2, 'two', 4, 4, NULL, NULL)");
    exec("INSERT INTO project_rights (pid, userid, funid) VALUES (1, 9, 1), (2, 9, 1)");
    dbops::setDefaultPrjRight(conn(), 1);
    EXPECT_EQ(column("SELECT funid FROM project_rights WHERE pid = 1 AND userid = 2 ORDER BY funid"),
              (std::vector<std::string>{"72", "73", "74", "78", "84", "180"}));
    // The manager's six rights are all that is left: the old right of user 9 is gone and organizer
    // 3 gets none.
    EXPECT_EQ(count("project_rights", "pid = 1"), 6);
    dbops::setDefaultPrjRight(conn(), 2);
    EXPECT_EQ(count("project_rights", "pid = 2"), 0);
    // Nothing is checked here except that the call returns for a project that does not exist.
    dbops::setDefaultPrjRight(conn(), 404);

    // Users 2 and 3 are manager and organizer of project 1 and get 1. User 4 holds both posts, but
    // only on project 2, and gets 0.
    EXPECT_EQ(dbops::hasStatPrj(conn(), 2, 1), 1);
    EXPECT_EQ(dbops::hasStatPrj(conn(), 3, 1), 1);
    EXPECT_EQ(dbops::hasStatPrj(conn(), 4, 1), 0);
    EXPECT_EQ(dbops::isHaveSchedualeItem(conn()), 1);

    // Moved out, the project keeps its rights as they are.
    exec("DELETE FROM project_rights WHERE pid = 1 AND funid = 72");
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'one'), "
         "(5, 1, 'wing ')");
    // The change of md_status from 2 to 1 is what matters: setDefaultPrjRight now leaves the five
    // remaining rights alone instead of writing the deleted 72 back.
    exec("UPDATE projects SET md_status = 1, md_sn = 'moved-7' WHERE id = 1");
    dbops::setDefaultPrjRight(conn(), 1);
    EXPECT_EQ(count("project_rights", "pid = 1"), 5);

    // There are three outcomes: an unknown project returns 0 and leaves the text alone, md_status
    // 1 returns 1 with md_sn, and project 2 with its NULL columns returns 0 and empties the text.
    std::string serial = "untouched";
    EXPECT_EQ(dbops::CheckProjectBackup(conn(), 404, serial), 0);
    EXPECT_EQ(serial, "untouched");
    EXPECT_EQ(dbops::CheckProjectBackup(conn(), 1, serial), 1);
    EXPECT_EQ(serial, "moved-7");
    EXPECT_EQ(dbops::CheckProjectBackup(conn(), 2, serial), 0);
    EXPECT_EQ(serial, "");

    // Names are compared only among the direct children of the given parent, without regard to
    // case or trailing blanks. WING matches 'wing ' under 1, but Deep lies under 5 and is not
    // found there. Parent 0 searches the top level.
    exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (6, 5, 'Deep')");
    EXPECT_EQ(dbops::hasPrjExist(conn(), 1, "WING"), -1);
    EXPECT_EQ(dbops::hasPrjExist(conn(), 1, "deep"), 0);
    EXPECT_EQ(dbops::hasPrjExist(conn(), 0, "ONE"), -1);
}

TEST_P(ProjectCreate, AHalfAddedProjectIsUndone) {
    const int id = dbops::addNewPrj(conn(), Project("half"));
    ASSERT_GT(id, 0);
    const int other = dbops::addNewPrj(conn(), Project("other"));
    exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, 2, 1, 1), (?, 2, 1, 1)",
         {id, other});
    // Without a list of log ids the undo goes by name and type: row 1 is removed, row 2 stays for
    // its other name and row 3 for its type 0.
    exec("INSERT INTO zunro_log (id, type, projname, operate) VALUES (1, 1, 'half', 'x'), "
         "(2, 1, 'other', 'x'), (3, 0, 'half', 'x')");
    EXPECT_EQ(dbops::rollAddPrjData(conn(), id), 1);
    EXPECT_EQ(count("projects", "id = ?", {id}), 0);
    EXPECT_EQ(count("project_levels", "ccode = ?", {id}), 0);
    EXPECT_EQ(count("assign", "pid = ?", {id}), 0);
    EXPECT_EQ(column("SELECT id FROM zunro_log ORDER BY id"),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(count("projects", "id = ?", {other}), 1);
    EXPECT_EQ(count("assign", "pid = ?", {other}), 1);
}

// Undoing an add removes only the log rows it wrote: an earlier project of
// the same name keeps its history, and so does a project of that name under
// another parent that another workstation logged meanwhile.
TEST_P(ProjectCreate, UndoingAnAddRemovesOnlyTheLogRowsItWrote) {
    // Row 4 has the same type, name and operation text as row 6 below, so only the row ids passed
    // to the undo can tell the two histories apart.
    exec("INSERT INTO zunro_log (id, type, projname, operate) VALUES (4, 1, 'half', '创建项目'), "
         "(5, 0, 'x', 'x')");
    const int id = dbops::addNewPrj(conn(), Project("half"));
    ASSERT_GT(id, 0);
    // Row 7 matches by type and name but is not in the list of ids, and row 8 is in the list but
    // has type 0. Both have to stay.
    exec("INSERT INTO zunro_log (id, type, projname, operate) VALUES (6, 1, 'half', '创建项目'), "
         "(7, 1, 'half', '修改项目'), (8, 0, 'half', 'x'), (9, 1, 'half', '添加人员')");
    exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, 2, 1, 1)", {id});
    // Rows 6 and 9 were the add's; a row id of another kind is left alone.
    dbops::rollAddPrjData(conn(), id, {6, 9, 8});
    EXPECT_EQ(count("projects", "id = ?", {id}), 0);
    EXPECT_EQ(count("project_levels", "ccode = ?", {id}), 0);
    EXPECT_EQ(count("assign", "pid = ?", {id}), 0);
    EXPECT_EQ(column("SELECT id FROM zunro_log ORDER BY id"),
              (std::vector<std::string>{"4", "5", "7", "8"}));
}

// A new project that another workstation gave a title-block set while the
// add was still open is no half-added project: both ways of undoing it keep
// it whole, and the set with it.
TEST_P(ProjectCreate, AnAddIsNotUndoneOnceTheProjectHasATitleBlock) {
    // Runs once with the undo that finds log rows by name and once with the one that is given
    // their ids.
    for (bool byLogIds : {false, true}) {
        const std::string name = byLogIds ? "kept2" : "kept1";
        const int id = dbops::addNewPrj(conn(), Project(name));
        ASSERT_GT(id, 0);
        // The log and template ids are derived from the project id so that the second pass does
        // not collide with the first, whose rows are all still there.
        exec("INSERT INTO zunro_log (id, type, projname, operate) VALUES (?, 1, ?, '创建项目')", {id * 10, name});
        exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (?, 2, 1, 1)", {id});
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (?, ?, ' ', 1, 13, ?)",
             {id + 50, name, id});
        // A refused undo returns 0, where a completed one returns 1, so a caller can tell that the
        // project is still there.
        EXPECT_EQ(byLogIds ? dbops::rollAddPrjData(conn(), id, {id * 10}) : dbops::rollAddPrjData(conn(), id), 0)
            << name;
        EXPECT_EQ(count("projects", "id = ?", {id}), 1) << name;
        EXPECT_EQ(count("project_levels", "ccode = ?", {id}), 1) << name;
        EXPECT_EQ(count("assign", "pid = ?", {id}), 1) << name;
        EXPECT_EQ(count("zunro_log", "id = ?", {id * 10}), 1) << name;
        EXPECT_EQ(count("stemplates", "pid = ? AND tag = 1", {id}), 1) << name;
    }
}

TEST_P(ProjectCreate, RecordsAndNames) {
    exec("INSERT INTO projects (id, name, pstatus, md_status) VALUES (1, 'done', 1, 1), "
         "(2, 'finished', 1, 0), (3, 'odd', 0, 1), (4, 'null md', 0, NULL)");
    // The status combines two columns: pstatus 1 gives 1, or 2 if md_status is 1 as well. Project
    // 3 shows that md_status counts for nothing while pstatus is 0.
    struct Case {
        int id, status;
    } cases[] = {{1, 2}, {2, 1}, {3, 0}};
    for (auto& k : cases) {
        dbops::ProjectInfo info;
        ASSERT_EQ(dbops::getProject(conn(), k.id, info), 1);
        EXPECT_EQ(info.PStatus, k.status) << k.id;
        // These rows have no begintime, which reads back as empty text.
        EXPECT_EQ(info.BeginTime, "");
    }
    dbops::ProjectInfo none;
    none.name = "kept";
    EXPECT_EQ(dbops::getProject(conn(), 404, none), 0);
    EXPECT_EQ(none.name, "kept");
    // A NULL md_status is read like 0. An unknown project needs -1, because 0 is a valid state.
    EXPECT_EQ(dbops::getProjectStatus(conn(), 4), 0);
    EXPECT_EQ(dbops::getProjectStatus(conn(), 404), -1);

    std::string name = "kept";
    EXPECT_EQ(dbops::getProjectName(conn(), 404, name), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(dbops::getProjectName(conn(), 2, name), 1);
    EXPECT_EQ(name, "finished");
    exec("INSERT INTO projecttype (id, name) VALUES (901, 'bridge')");
    // Unlike getProjectName, which empties the text for an unknown id, getProjectTypename leaves
    // it as it was. Only the return value shows whether the type was found.
    name = "kept";
    EXPECT_EQ(dbops::getProjectTypename(conn(), 999, name), 0);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(dbops::getProjectTypename(conn(), 901, name), 1);
    EXPECT_EQ(name, "bridge");
    EXPECT_EQ(dbops::getBasetypeName(conn(), 999, name), 0);
    EXPECT_EQ(dbops::getStructtypeName(conn(), 999, name), 0);
}

TEST_P(ProjectCreate, AssignmentsAndWorkStages) {
    exec("INSERT INTO assign (pid, userid, wid, specialty, remark) VALUES "
         "(1, 5, 3, 2, 'c'), (1, 6, 2, 1, 'b'), (1, 7, 1, 2, 'a'), (2, 8, 1, 1, '')");
    // The stale entry must be gone afterwards: this reader replaces the list, unlike those that
    // append to it.
    std::vector<dbops::AssignInfo> list{{9, 9, 9, 9, "stale"}};
    ASSERT_EQ(dbops::getAssignProject(conn(), 1, list), 3);
    // The order is by speciality, then by work stage. User 6 has speciality 1; users 7 and 5 share
    // speciality 2 and follow with stages 1 and 3. The rows were inserted in another order so that
    // this shows.
    EXPECT_EQ(list[0].userid, 6);
    EXPECT_EQ(list[1].userid, 7);
    EXPECT_EQ(list[2].userid, 5);
    EXPECT_EQ(list[2].remark, "c");
    EXPECT_EQ(list[2].pid, 1);
    EXPECT_EQ(dbops::getAssignProject(conn(), 404, list), 0);

    // Work stages: as seeded; the default list pairs every user with each.
    const int stages = count("wstage");
    exec("DELETE FROM user_specialities");
    // Two users have speciality 1 and one has 2, so the call with -100 gives two rows for each
    // stage, all of speciality 1, and the one with -200 gives three. Speciality 99 has no user and
    // adds no row.
    exec("INSERT INTO user_specialities (userid, specialty) VALUES (5, 1), (6, 1), (7, 2)");
    exec("INSERT INTO specialities (id, name) VALUES (99, 'nobody')");
    EXPECT_EQ(dbops::getAssignByStampPrj(conn(), -100, list), 2 * stages);
    for (auto& a : list) {
        EXPECT_EQ(a.pid, -100);
        EXPECT_EQ(a.specialty, 1);
        EXPECT_EQ(a.remark, "");
    }
    EXPECT_EQ(dbops::getAssignByStampPrj(conn(), -200, list), 3 * stages);
    EXPECT_EQ(list.back().specialty, 2);
    // Project 1 has assignments, yet this call answers -1 for it, and it empties the list rather
    // than leaving the rows of the previous call in it.
    EXPECT_EQ(dbops::getAssignByStampPrj(conn(), 1, list), -1);
    EXPECT_TRUE(list.empty());

    std::string name = "kept";
    EXPECT_EQ(dbops::getWStageName(conn(), 404, name), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(dbops::getWStageName(conn(), 1, name), 1);
    // This name comes from the catalog's seeded stages, not from a row inserted here.
    EXPECT_EQ(name, "设计");
}

ZT_INSTANTIATE_ENGINES(ProjectCreate);

}  // namespace
