/*
 * Checks the small lookup helpers: money text, folder creation, the temp path, settings, ids,
 * rights, departments, projects and the server date. The money and folder tests stand alone. The
 * LookupsTest cases run once per parameter supplied by the instantiation at the end; those that
 * read tables seed them first through exec or setSetting, then compare return values and output
 * arguments. Many expectations pin how a helper answers for a missing row, a NULL or a bad name,
 * since callers can tell these apart only by the returned number.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "admin/lookups.h"
#include "helm_support.h"
#include "people/rights.h"
#include "testing/fixtures.h"

namespace {

using namespace helm;

class LookupsTest : public ht::HelmTest {};

TEST(MoneyText, RegionalCurrencyText) {
    // Amounts round to four decimals and lose trailing zeros: 1234.56789 gives 1234.5679, while
    // 0.00004 and -1e-7 both become a plain 0, without a minus sign.
    struct Case {
        double amount;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},           {3, "3"},         {-0.25, "-0.25"},     {0.00004, "0"},
        {1234.56789, "1234.5679"}, {0.5, "0.5"},     {-1e-7, "0"},
        {1e16, "10000000000000000.0000"},  // beyond the currency range: the four-decimal text
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMoneyText(c.amount), c.text) << c.amount;
}

TEST(Folders, MakeDirAndTempPath) {
    zt::TempDir root("helm-dirs");
    setenv("ZUNRO_TEMP_DIR", root.file("tmp").c_str(), 1);
    EXPECT_EQ(MakeDir(root.file("a")), 0);
    EXPECT_EQ(MakeDir(root.file("a")), 0);  // already there
    // Only the last path level is created, so a missing parent is a failure.
    EXPECT_EQ(MakeDir(root.file("missing/b")), -1);
    zt::WriteFile(root.file("f"), "x");
    EXPECT_EQ(MakeDir(root.file("f")), -1);  // a file of that name is no folder

    std::string first, second;
    const int n = GetZTempPath(260, first);
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), first.size());
    EXPECT_EQ(GetZTempPath(260, second), n);
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("tolvar/"), std::string::npos);
    struct stat st {};
    // The returned path must already exist on disk, not merely be well formed.
    EXPECT_EQ(::stat(first.c_str(), &st), 0);
    std::string small = "unchanged";
    // With room for only 4 characters the call returns 0 and must leave the caller's string alone.
    EXPECT_EQ(GetZTempPath(4, small), 0);
    EXPECT_EQ(small, "unchanged");
}

TEST_P(LookupsTest, SettingsAccessors) {
    struct Case {
        const char* stored;  // nullptr: no row
        int intValue, childNumber;
    } cases[] = {
        {"12abc", 12, 0}, {"abc", 0, 0}, {nullptr, -1, 0}, {"1", 1, 1},   {"01", 1, 1},
        {"1.5", 1, 1},    {" 1", 1, 1},  {"2", 2, 0},      {"", 0, 0},    {"-4", -4, 0},
    };
    // The integer is read from the leading digits: "12abc" gives 12 and "abc" gives 0, while a
    // missing row gives -1. Both flags are 1 only when that integer is exactly 1, so "01" and
    // "1.5" count as set but "2" does not.
    for (const auto& c : cases) {
        const std::string what = c.stored ? c.stored : "(none)";
        if (c.stored) {
            setSetting("ProjChildNumber", c.stored);
            setSetting("ShowPaperSype", c.stored);
        } else {
            // The rows of the previous case are still stored, so the no-row case has to remove
            // them.
            removeSetting("ProjChildNumber");
            removeSetting("ShowPaperSype");
        }
        EXPECT_EQ(ReadSetupdeskIntValue("ProjChildNumber"), c.intValue) << what;
        EXPECT_EQ(hasPrjChildNumber(), c.childNumber) << what;
        EXPECT_EQ(IsDisPlayPaperSty(), c.childNumber) << what;
        std::string value = "kept";
        EXPECT_EQ(ReadSetupdeskValue("ProjChildNumber", value), c.stored != nullptr) << what;
        EXPECT_EQ(value, c.stored ? c.stored : "kept") << what;
    }
    // A row holding NULL reads as 0, unlike a missing row, which reads as -1.
    exec("UPDATE Setupdesk SET zusys_value = NULL WHERE zusys_name = 'ShowPaperSype'");
    EXPECT_EQ(ReadSetupdeskIntValue("ShowPaperSype"), 0);
}

TEST_P(LookupsTest, IdsNamesAndRights) {
    EXPECT_EQ(GetTableNewId("id", "dbconfig"), 1);
    exec("INSERT INTO dbconfig (id, serverip) VALUES (1, 'a'), (2, 'b'), (7, 'c')");
    // The new id is the highest plus one, 7 + 1 = 8; the gap after 2 is not filled.
    EXPECT_EQ(GetTableNewId("id", "dbconfig"), 8);
    EXPECT_EQ(GetTableNewId("nosuch", "dbconfig"), -1);
    EXPECT_EQ(GetTableNewId("id", "nosuchtable"), -1);
    EXPECT_EQ(GetTableNewId("id; drop table users", "dbconfig"), -1);
    exec("INSERT INTO users (userid, firstname, loginname) VALUES (40, '李四', 'ls'), (41, NULL, 'n')");
    exec("INSERT INTO userrights (userid, actionid) VALUES (40, 3), (40, 3)");

    std::string name = "before";
    // The result is 1 even for an unknown user or a NULL name. Only the untouched string shows
    // that nothing was found.
    EXPECT_EQ(getUserName(4242, name), 1);
    EXPECT_EQ(name, "before");
    EXPECT_EQ(getUserName(41, name), 1);
    EXPECT_EQ(name, "before");
    EXPECT_EQ(getUserName(40, name), 1);
    EXPECT_EQ(name, "李四");
    EXPECT_EQ(hasUserRight(40, 3), 1);  // held twice
    EXPECT_EQ(hasUserRight(40, 4), 0);
    EXPECT_EQ(hasUserRight(41, 3), 0);
}

TEST_P(LookupsTest, RecordsDepartmentsAndProjects) {
    exec("DELETE FROM filestate");
    exec("INSERT INTO filestate (filestateid, fsname, flag) VALUES (1, '在编', 0), (2, '归档', 1)");
    struct Case {
        const char* value;
        int intValue;
        const char* intColumn;
        int expected;
    } cases[] = {
        {"在编", 0, "flag", 1}, {"归档", 0, "flag", 0}, {"归档", 1, "", 1},
        {"归档", 1, "nosuch", 1},  // the value 1 ignores the integer column
        {"无此", 1, "", 0},       {"归档", 5, "bad name", 0},
    };
    // With value 0 the named column must match too: 在编 has flag 0 and is found, 归档 has flag 1 and
    // is not.
    for (const auto& c : cases)
        EXPECT_EQ(isExistRecord("fsname", c.value, "filestate", c.intValue, c.intColumn), c.expected)
            << c.value << " " << c.intValue;

    exec("DELETE FROM department");
    exec("INSERT INTO department (id, name, pid) VALUES (1, 'top', 0), (2, 'child', 1), (3, 'n', NULL)");
    EXPECT_EQ(getParentDepartment(2), 1);
    EXPECT_EQ(getParentDepartment(1), 0);
    // A NULL parent, a top department and an unknown id all answer 0.
    EXPECT_EQ(getParentDepartment(3), 0);
    EXPECT_EQ(getParentDepartment(99), 0);

    EXPECT_EQ(GetMax1(), 0);
    EXPECT_EQ(GetMax2(), 0.0);
    EXPECT_EQ(GetMax3(), 0.0);
    exec("INSERT INTO projects (id, name, uplevels, downlevels, upfloor, downfloor, uparea, "
         "downarea, md_status) VALUES (1, 'A', 30, 2, 99.5, 6.25, 1000.5, 200, 1), "
         "(2, 'B', 12, 3, 40, 9, 50, 300.25, NULL)");
    // Each maximum is taken separately and then added, even across projects: 30 from A plus 3 from
    // B is 33, likewise 99.5 + 9 and 1000.5 + 300.25.
    EXPECT_EQ(GetMax1(), 33);
    EXPECT_DOUBLE_EQ(GetMax2(), 108.5);
    EXPECT_DOUBLE_EQ(GetMax3(), 1300.75);
    EXPECT_EQ(getProjectStatus(1), 1);
    // A NULL status reads as 0; only a missing project gives -1.
    EXPECT_EQ(getProjectStatus(2), 0);
    EXPECT_EQ(getProjectStatus(3), -1);
}

TEST_P(LookupsTest, ServerDateAtMidnight) {
    // Every field starts nonzero, so the zeros below prove the time part was overwritten.
    win::DateTime t{2001, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(GetServerTime(t), 1);
    const win::DateTime now = win::DateTime::Now();
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.millisecond, 0);
    EXPECT_EQ(t.year, now.year);
    EXPECT_LE(std::abs(t.day - now.day), 1);  // allows for a run across midnight
}

TEST_P(LookupsTest, UndoingAHalfAddedProject) {
    // Project 6 is the bystander that must survive. Of the log rows, only row 1 has both the name
    // of project 5 and type 1; row 2 differs in type and row 3 in name.
    auto seed = [this] {
        exec("INSERT INTO projects (id, name) VALUES (5, '新项目'), (6, '其他')");
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 0, '新项目'), (6, 0, '其他')");
        exec("INSERT INTO assign (pid, userid, wid) VALUES (5, 1, 1), (6, 1, 1)");
        exec("INSERT INTO zunro_log (id, operator_name, operate, state, type, projname) VALUES "
             "(1, 'a', '新建', '成功', 1, '新项目'), (2, 'a', '新建', '成功', 0, '新项目'), "
             "(3, 'a', '新建', '成功', 1, '其他')");
    };
    seed();
    rollAddPrjData(5);
    EXPECT_EQ(count("projects"), 1);
    EXPECT_EQ(count("project_levels"), 1);
    EXPECT_EQ(count("assign"), 1);
    EXPECT_EQ(column("SELECT id FROM zunro_log ORDER BY id"), (std::vector<std::string>{"2", "3"}));

    // A failing last step leaves all four tables as they were.
    exec("DELETE FROM projects");
    exec("DELETE FROM project_levels");
    exec("DELETE FROM assign");
    exec("DELETE FROM zunro_log");
    seed();
    // With the table renamed, the step on assign fails, and the full counts below show that the
    // earlier deletions were undone.
    catalog_->execRaw("ALTER TABLE assign RENAME TO assign_moved");
    rollAddPrjData(5);
    EXPECT_EQ(count("projects"), 2);
    EXPECT_EQ(count("project_levels"), 2);
    EXPECT_EQ(count("zunro_log"), 3);
    // The old name must be back before the rows of assign can be counted.
    catalog_->execRaw("ALTER TABLE assign_moved RENAME TO assign");
    EXPECT_EQ(count("assign"), 2);
}

ZT_INSTANTIATE_ENGINES(LookupsTest);

}  // namespace
