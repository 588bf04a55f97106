// Single project records of the administration program: manager or organizer,
// client and fee figures, the payment list, the status of a set of projects and
// whether a project's identifying values changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helm_support.h"
#include "projects/project_records.h"
#include "win/profile.h"

namespace ht {
namespace {

using namespace helm;
using Texts = std::vector<std::string>;

class ProjectRecords : public HelmTest {
protected:
    void SetUp() override {
        HelmTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO users (userid, firstname, loginname) VALUES (40, '张三', 'zs'), "
             "(41, '李四', 'ls')");
        // 1: managed by 40 and organised by 41; 2: both by 40; 3: no figures at all.
        exec("INSERT INTO projects (id, name, prjnumber, builderunit, manager, organizer, "
             "charge, nocharge, pstatus) VALUES "
             "(1, '办公楼', 'P-01', '建设单位', 40, 41, 15000, 30000, 0), "
             "(2, '住宅', 'P-02', '开发公司', 40, 40, 0, 0, 0)");
        exec("INSERT INTO projects (id, pstatus) VALUES (3, 0)");
    }
};

TEST_P(ProjectRecords, ManagerOrOrganizer) {
    struct Case {
        int user, project, result;
    } cases[] = {{40, 1, 1}, {41, 1, 1}, {40, 2, 1}, {41, 2, 0}, {40, 3, 0}, {40, 99, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(isPrjManagerOrOrganizer(c.user, c.project), c.result)
            << c.user << " on " << c.project;
}

TEST_P(ProjectRecords, AttributesOfAProject) {
    std::string client = "x", name = "y", number = "z";
    double charge = -1, nocharge = -1;
    ASSERT_EQ(getPrjAtt(1, client, name, number, charge, nocharge), 1);
    EXPECT_EQ(Texts({client, name, number}), Texts({"建设单位", "办公楼", "P-01"}));
    EXPECT_DOUBLE_EQ(charge, 15000);
    EXPECT_DOUBLE_EQ(nocharge, 30000);

    // NULL texts and figures read as empty and 0.
    ASSERT_EQ(getPrjAtt(3, client, name, number, charge, nocharge), 1);
    EXPECT_EQ(Texts({client, name, number}), Texts({"", "", ""}));
    EXPECT_DOUBLE_EQ(charge, 0);
    EXPECT_DOUBLE_EQ(nocharge, 0);

    // An unknown project leaves all five as they were.
    client = "x", name = "y", number = "z", charge = 7, nocharge = 8;
    ASSERT_EQ(getPrjAtt(99, client, name, number, charge, nocharge), 1);
    EXPECT_EQ(Texts({client, name, number}), Texts({"x", "y", "z"}));
    EXPECT_DOUBLE_EQ(charge, 7);
    EXPECT_DOUBLE_EQ(nocharge, 8);

    // A client longer than 127 bytes comes whole, so the dialog saves it back whole.
    const std::string longClient(100, 'a');
    const std::string wide = longClient + std::string("设计研究院有限公司第一分公司第二设计所第三工作室第四组");
    exec("UPDATE projects SET builderunit = ? WHERE id = 2", {wide});
    ASSERT_EQ(getPrjAtt(2, client, name, number, charge, nocharge), 1);
    EXPECT_EQ(client, wide);
}

TEST_P(ProjectRecords, PaymentRows) {
    exec("INSERT INTO project_account (id, pid, dtime, money, userid) VALUES (?, 1, ?, ?, ?)",
         {2, adodb::Variant::Date(*win::DateTime::Parse("2004-05-01")), 123456.7, 40});
    exec("INSERT INTO project_account (id, pid, dtime, money, userid) VALUES (?, 1, ?, ?, ?)",
         {1, adodb::Variant::Date(*win::DateTime::Parse("2004-03-02")), 15000.0, 41});
    // Recorded by a user who has since gone: listed without a name.
    exec("INSERT INTO project_account (id, pid, dtime, money, userid) VALUES (?, 1, ?, ?, ?)",
         {3, adodb::Variant::Date(*win::DateTime::Parse("2005-01-10")), 2500.0, 77});

    Texts rows{"kept"};
    ASSERT_EQ(getAccounts(1, rows), 1);
    EXPECT_EQ(rows, (Texts{"kept", "1^1.500000^李四^2004年3月2日", "2^12.345670^张三^2004年5月1日",
                           "3^0.250000^^2005年1月10日"}));

    rows.clear();
    EXPECT_EQ(getAccounts(2, rows), 1);
    EXPECT_TRUE(rows.empty());
}

TEST_P(ProjectRecords, StatusOfASetOfProjectsChangesTogether) {
    using dbops::RowCheck;
    EXPECT_EQ(changePrjStates(1, 0, {}, 1), RowCheck::Unchanged);
    EXPECT_EQ(count("projects", "pstatus = 1"), 0);

    ASSERT_EQ(changePrjStates(1, 0, {1, 3}, 1), RowCheck::Unchanged);
    EXPECT_EQ(column("SELECT id FROM projects WHERE pstatus = 1 ORDER BY id"), (Texts{"1", "3"}));

    // Confirmed over a status another workstation has changed since: nothing changes.
    EXPECT_EQ(changePrjStates(1, 0, {1, 2}, 0), RowCheck::Changed);
    EXPECT_EQ(column("SELECT id FROM projects WHERE pstatus = 1 ORDER BY id"), (Texts{"1", "3"}));

    // The update of project 3 fails: project 2 before it keeps its status too.
    catalog_->refuse("keep", "UPDATE", "projects", "old.id = 3");
    EXPECT_EQ(changePrjStates(1, 1, {2, 3, 1}, 0), RowCheck::Failed);
    EXPECT_EQ(column("SELECT id FROM projects WHERE pstatus = 1 ORDER BY id"), (Texts{"1", "3"}));
}

TEST_P(ProjectRecords, SameRecordOnlyWhenAllFourValuesMatch) {
    struct Case {
        const char* what;
        std::string number, name, client, organizer;
        int result;
    } cases[] = {
        {"unchanged", "P-01", "办公楼", "建设单位", "李四", 0},
        {"client", "P-01", "办公楼", "另一单位", "李四", 1},
        {"number", "P-02", "办公楼", "建设单位", "李四", 1},
        {"name", "P-01", "住宅", "建设单位", "李四", 1},
        {"organizer", "P-01", "办公楼", "建设单位", "张三", 1},
        {"organizer nobody is called", "P-01", "办公楼", "建设单位", "王五", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSamePrjRecord(1, c.number, c.name, c.client, c.organizer), c.result) << c.what;
    EXPECT_EQ(isSamePrjRecord(2, "P-01", "办公楼", "建设单位", "李四"), 1) << "another project";
}

TEST_P(ProjectRecords, AnUnreachableDatabaseGivesTheFailureResults) {
    win::WritePrivateProfileString("DATABASE", "dbname", "NoSuchCatalog",
                                   catalog_->configDir() + "/config.ini");
    std::string client = "x", name = "y", number = "z";
    double charge = 7, nocharge = 8;
    Texts rows{"kept"};
    EXPECT_EQ(isPrjManagerOrOrganizer(40, 1), 0);
    EXPECT_EQ(getPrjAtt(1, client, name, number, charge, nocharge), 0);
    EXPECT_EQ(Texts({client, name, number}), Texts({"x", "y", "z"}));
    EXPECT_EQ(getAccounts(1, rows), 0);
    EXPECT_EQ(rows, Texts{"kept"});
    EXPECT_EQ(changePrjStates(1, 0, {1}, 1), dbops::RowCheck::Failed);
    // Reported like an unchanged project.
    EXPECT_EQ(isSamePrjRecord(1, "P-02", "办公楼", "建设单位", "李四"), 0);
}

ZT_INSTANTIATE_ENGINES(ProjectRecords);

}  // namespace
}  // namespace ht
