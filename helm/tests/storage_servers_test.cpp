/*
 * Drives the functions that keep the list of storage servers and decide where a project's drawings
 * live, and checks return codes, output buffers and stored rows on each engine the suite runs
 * with. Two tables are tied together by an address: a project's db_sn repeats the serverip of a
 * dbconfig row, so changing a listed address has to carry its projects along. The dbLink setting
 * switches the lookups. The later tests hand over the row as the user saw it, then hold a second
 * transaction open against the same list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "admin/storage_servers.h"
#include "dbops/projects/creation.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/statements.h"
#include "dataaccess/profile.h"
#include "helm_support.h"
#include "win/profile.h"

namespace {

using namespace helm;
using Texts = std::vector<std::string>;

class StorageServersTest : public ht::HelmTest {
protected:
    std::string upper(std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    }
};

TEST_P(StorageServersTest, WhereAProjectsContentsLive) {
    // The main server is registered under the address "MAIN-IP".
    exec("INSERT INTO dbconfig (id, serverip, servername, remark) VALUES "
         "(1, 'MAIN-IP', ?, ''), (2, 'dist-1', 'd1', '')",
         {catalog_->server()});
    // Project 2 names the main server with blanks and in another letter case, so its db_status of
    // 1 still answers 0. Project 4 carries a distributed address, but its status of 2 answers 0 as
    // well. In both cases the address is still copied to the buffer exactly as stored.
    exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES "
         "(1, 'on dist', 1, 'dist-1'), (2, 'names main', 1, ' main-ip '), (3, 'main', 0, ''), "
         "(4, 'status 2', 2, 'dist-1'), (5, 'null sn', 1, NULL)");
    struct Case {
        const char* dbLink;  // nullptr: no row
        int project;
        int expected;
        const char* server;  // what the buffer holds afterwards
    } cases[] = {
        {" 1 ", 1, 1, "dist-1"},
        {"1", 2, 0, " main-ip "},  // its own main server, letter case aside
        {"1", 3, 0, ""},
        {"1", 4, 0, "dist-1"},
        {"1", 5, 1, "kept"},       // a NULL address leaves the buffer; not the main address
        {"1", 99, 0, "kept"},
        {"1", -1, 0, "kept"},
        {"2", 1, 0, "kept"},
        {"0", 1, 0, "kept"},
        {"abc", 1, 0, "kept"},
        {nullptr, 1, 0, "kept"},
    };
    for (const auto& c : cases) {
        if (c.dbLink) setSetting("dbLink", c.dbLink);
        else removeSetting("dbLink");
        // A marker rather than an empty string, because project 3 writes an empty address into the
        // buffer. Only the marker tells "written as empty" from "not touched".
        std::string server = "kept";
        EXPECT_EQ(isPrjdbLinkServer(c.project, server), c.expected)
            << (c.dbLink ? c.dbLink : "(none)") << " project " << c.project;
        EXPECT_EQ(server, c.server) << "project " << c.project;
    }

    setSetting("dbLink", "1");
    // A main server that dbconfig does not list: every distributed project counts.
    exec("DELETE FROM dbconfig WHERE id = 1");
    std::string server;
    // Project 2 answered 0 above while the main server's row was there to compare with. Without
    // that row its address matches no main server, so the same project now answers 1.
    EXPECT_EQ(isPrjdbLinkServer(2, server), 1);
    EXPECT_EQ(server, " main-ip ");
}

TEST_P(StorageServersTest, WithoutServerInConfigNothingIsDistributed) {
    setSetting("dbLink", "1");
    exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES (1, 'on dist', 1, 'dist-1')");
    std::string server;
    // Shows that this project counts as distributed first, so the 0 further down can only come
    // from the changed configuration.
    ASSERT_EQ(isPrjdbLinkServer(1, server), 1);
    const std::string ini = catalog_->configDir() + "/config.ini";
    win::WritePrivateProfileString("DATABASE", "server", "", ini);
    // Has to follow the write: the next call must start from the edited config.ini, not from what
    // the module took up during the first call.
    dataaccess::test_hooks::ResetModuleState();
    server = "kept";
    EXPECT_EQ(isPrjdbLinkServer(1, server), 0);
}

// The value is read as a number with blanks ignored: nonzero is on, while text, an empty value and
// a missing setting are off. "2" is on here, although isPrjdbLinkServer answers 0 under the same
// value in the test above.
TEST_P(StorageServersTest, FeatureSwitch) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"1", 1}, {" 1 ", 1}, {"2", 1}, {"0", 0}, {"abc", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        if (c.value) setSetting("dbLink", c.value);
        else removeSetting("dbLink");
        EXPECT_EQ(hasLinkDataBase(), c.expected) << (c.value ? c.value : "(none)");
    }
}

TEST_P(StorageServersTest, ServerListUpkeep) {
    Texts rows{"kept"};
    ASSERT_EQ(getDbconfig(rows, true), 1);
    EXPECT_EQ(rows, Texts{"kept"});  // appended to, nothing on an empty list

    // Server 3 goes in before server 1, so the lists read back below also prove the ordering by
    // id.
    ASSERT_EQ(updatedbconfigTable(true, 3, "10.0.0.3", "srv3", ""), 1);
    ASSERT_EQ(updatedbconfigTable(true, 1, " 10.0.0.1 ", "srv1", "机房"), 1);
    EXPECT_EQ(updatedbconfigTable(true, 1, "dup", "dup", ""), 0);  // the key is taken
    rows.clear();
    ASSERT_EQ(getDbconfig(rows, true), 1);
    EXPECT_EQ(rows, (Texts{"1^10.0.0.1^srv1^机房", "3^10.0.0.3^srv3^"}));
    rows.clear();
    ASSERT_EQ(getDbconfig(rows, false), 1);
    EXPECT_EQ(rows, (Texts{"1^10.0.0.1(srv1)", "3^10.0.0.3(srv3)"}));

    exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES "
         "(1, 'a', 1, '10.0.0.3'), (2, 'b', 1, '10.0.0.3'), (3, 'c', 0, '')");
    EXPECT_EQ(checkRecordExist("10.0.0.3"), 1);
    EXPECT_EQ(checkRecordExist("10.9.9.9"), 0);
    // The sense is the reverse of checkRecordExist: 0 for the address two projects name, 1 for one
    // that no project names.
    EXPECT_EQ(hasUseInPrj("10.0.0.3"), 0);
    EXPECT_EQ(hasUseInPrj("10.9.9.9"), 1);

    ASSERT_EQ(updatedbconfigTable(false, 3, "10.0.0.33", "srv3b", "新"), 1);
    EXPECT_EQ(column("SELECT db_sn FROM projects ORDER BY id"), (Texts{"10.0.0.33", "10.0.0.33", ""}));
    // An update of an id that is not listed answers 0 and does not insert the row.
    EXPECT_EQ(updatedbconfigTable(false, 77, "x", "y", "z"), 0);
    EXPECT_EQ(count("dbconfig"), 2);

    std::string name;
    // The argument is a project id, not a server id. An unknown project answers 1 too, with the
    // main server's name, so the return value does not tell whether the project exists.
    EXPECT_EQ(getDbLinkName(1, name), 1);
    EXPECT_EQ(name, "10.0.0.33(srv3b)");
    EXPECT_EQ(getDbLinkName(3, name), 1);
    EXPECT_EQ(name, "主服务器");
    EXPECT_EQ(getDbLinkName(99, name), 1);
    EXPECT_EQ(name, "主服务器");
    exec("UPDATE projects SET db_sn = ' 10.5.5.5 ' WHERE id = 2");
    EXPECT_EQ(getDbLinkName(2, name), 1);
    EXPECT_EQ(name, "10.5.5.5");  // an unlisted address stands for itself

    EXPECT_EQ(deletedbconfigTable(3), 1);
    EXPECT_EQ(deletedbconfigTable(3), 1);
    EXPECT_EQ(count("dbconfig"), 1);
}

// A change of the list as the list showed the row: refused when the row is
// no longer so, when another row lists the address, or (a deletion) when a
// project names it; each refusal leaves every row and project as it was.
TEST_P(StorageServersTest, ListChangesHoldToTheRowAsShownAndToOneRowPerAddress) {
    using dbops::ShownServer;
    // Equal to server 3 as seeded, so a case is refused as changed only if it alters or removes
    // that row first.
    const ShownServer shown3{"10.0.0.3", "存储甲", "旧"};
    const Texts stored{"3^10.0.0.3^存储甲^旧", "4^10.0.0.4^存储乙^"};
    struct Case {
        const char* what;
        std::function<int()> change;
        int expected;
        Texts rows;  // getDbconfig's long form afterwards
        Texts dbSn;  // of project 1 and 2 afterwards
    } cases[] = {
        {"remark as shown, the address stored with blanks the list trims",
         [&] {
             // The stored address differs from the shown one by its blanks alone. Comparing them
             // untrimmed would refuse this as a changed row.
             exec("UPDATE dbconfig SET serverip = ' 10.0.0.3 ' WHERE id = 3");
             return updatedbconfigTable(false, 3, "10.0.0.3", "存储甲", "新", nullptr, &shown3);
         },
         1, {"3^10.0.0.3^存储甲^新", "4^10.0.0.4^存储乙^"}, {"10.0.0.3", "10.0.0.4"}},
        {"new address as shown: its projects move",
         [&] { return updatedbconfigTable(false, 3, "10.0.0.9", "存储甲", "旧", nullptr, &shown3); },
         1, {"3^10.0.0.9^存储甲^旧", "4^10.0.0.4^存储乙^"}, {"10.0.0.9", "10.0.0.4"}},
        {"renamed meanwhile",
         [&] {
             exec("UPDATE dbconfig SET servername = '存储丙' WHERE id = 3");
             return updatedbconfigTable(false, 3, "10.0.0.9", "存储甲", "新", nullptr, &shown3);
         },
         dbops::kServerRowChanged, {"3^10.0.0.3^存储丙^旧", "4^10.0.0.4^存储乙^"}, {"10.0.0.3", "10.0.0.4"}},
        {"deleted meanwhile",
         [&] {
             exec("DELETE FROM dbconfig WHERE id = 3");
             return updatedbconfigTable(false, 3, "10.0.0.3", "存储甲", "新", nullptr, &shown3);
         },
         dbops::kServerRowChanged, {"4^10.0.0.4^存储乙^"}, {"10.0.0.3", "10.0.0.4"}},
        {"another row's address",
         [&] { return updatedbconfigTable(false, 3, "10.0.0.4", "存储甲", "旧", nullptr, &shown3); },
         dbops::kServerAddressListed, stored, {"10.0.0.3", "10.0.0.4"}},
        {"another row's address, blanks aside",
         [&] { return updatedbconfigTable(false, 3, " 10.0.0.4", "存储甲", "旧", nullptr, &shown3); },
         dbops::kServerAddressListed, stored, {"10.0.0.3", "10.0.0.4"}},
        {"remark of a row whose address another row had already",
         [&] {
             // Rows 3 and 4 now share an address. The update is still accepted because it keeps
             // row 4's own address; the one-row-per-address rule stops a change to a listed
             // address, not an edit of the remark.
             exec("UPDATE dbconfig SET serverip = '10.0.0.3' WHERE id = 4");
             const ShownServer shown4{"10.0.0.3", "存储乙", ""};
             return updatedbconfigTable(false, 4, "10.0.0.3", "存储乙", "新", nullptr, &shown4);
         },
         1, {"3^10.0.0.3^存储甲^旧", "4^10.0.0.3^存储乙^新"}, {"10.0.0.3", "10.0.0.4"}},
        {"a new row of a listed address",
         [&] { return updatedbconfigTable(true, 0, "10.0.0.4 ", "新站", ""); },
         dbops::kServerAddressListed, stored, {"10.0.0.3", "10.0.0.4"}},
        {"deleted as shown while a project names it",
         [&] { return deletedbconfigTable(3, &shown3); },
         dbops::kServerInUse, stored, {"10.0.0.3", "10.0.0.4"}},
        {"deleted after another workstation's remark",
         [&] {
             // Frees the server first, so the refusal can only come from the changed remark and
             // not from a project using it.
             exec("UPDATE projects SET db_sn = '' WHERE id = 1");
             exec("UPDATE dbconfig SET remark = '新' WHERE id = 3");
             return deletedbconfigTable(3, &shown3);
         },
         dbops::kServerRowChanged, {"3^10.0.0.3^存储甲^新", "4^10.0.0.4^存储乙^"}, {"", "10.0.0.4"}},
        {"deleted as shown, unused",
         [&] {
             exec("UPDATE projects SET db_sn = '' WHERE id = 1");
             return deletedbconfigTable(3, &shown3);
         },
         1, {"4^10.0.0.4^存储乙^"}, {"", "10.0.0.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits the tables, so each starts from fresh rows. The seeding must clear the
        // projects too, since the check below expects exactly the two inserted next.
        seedStorageServers();
        exec("INSERT INTO projects (id, name, db_status, db_sn) VALUES (1, 'a', 1, '10.0.0.3'), (2, 'b', 1, '10.0.0.4')");
        EXPECT_EQ(c.change(), c.expected);
        Texts rows;
        ASSERT_EQ(getDbconfig(rows, true), 1);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(column("SELECT db_sn FROM projects ORDER BY id"), c.dbSn);
    }
}

// Another workstation's new project under server 3, stored and not yet
// committed (as the project's own save holds the server list), meets a change
// or a deletion of the server here: that waits for the project and is refused
// busy; once the project is committed it is seen. Likewise a project added
// here while another workstation's address change is open waits for it and
// then names the new address.
TEST_P(StorageServersTest, AServerChangeAndAProjectUnderItAreServedInTurn) {
    using dbops::ShownServer;
    const ShownServer shown3{"10.0.0.3", "存储甲", "旧"};
    // Plays the other workstation. The connection is declared before the transaction that uses it,
    // so it is built first and destroyed last. held() leaves its write uncommitted until the test
    // calls commit.
    struct Pending {
        dbops::Conn conn = dbops::Conn::PerCall();
        dbops::stmt::Transaction tr{conn};
        bool held(const std::string& write) {
            return tr.begun() && dbops::HoldServerList(conn) && dbops::stmt::Run(conn, write, {});
        }
    };
    const char* kOtherProject = "INSERT INTO projects (id, name, db_status, db_sn) VALUES (9, 'other', 1, '10.0.0.3')";
    struct Case {
        const char* what;
        std::function<int()> change;
        int busy;     // the answer while the project is open
        int settled;  // once it is committed
        Texts dbSn;   // of project 9 afterwards
    } cases[] = {
        {"deletion", [&] { return deletedbconfigTable(3, &shown3); }, 0, dbops::kServerInUse, {"10.0.0.3"}},
        {"new address",
         [&] { return updatedbconfigTable(false, 3, "10.0.0.9", "存储甲", "旧", nullptr, &shown3); }, 0, 1,
         {"10.0.0.9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seedStorageServers();
        {
            // The open transaction is committed by this same thread, after the change returns. The
            // change therefore has to give up waiting by itself, and the short wait keeps that
            // quick.
            ht::ShortLockWait shortWait;
            Pending other;
            ASSERT_TRUE(other.held(kOtherProject));
            EXPECT_EQ(c.change(), c.busy);
            EXPECT_EQ(column("SELECT serverip FROM dbconfig WHERE id = 3"), Texts{"10.0.0.3"});
            ASSERT_TRUE(other.tr.commit());
        }
        // The same call again, now that project 9 is visible: the deletion is refused as in use,
        // while the address change succeeds and moves project 9 to 10.0.0.9.
        EXPECT_EQ(c.change(), c.settled);
        EXPECT_EQ(column("SELECT db_sn FROM projects WHERE id = 9"), c.dbSn);
    }

    seedStorageServers();
    dbops::NewProject p;
    p.name = "here";
    p.prjNumber = "N-1";
    p.year = 2004;
    p.month = 3;
    p.day = 5;
    // The id of the dbconfig row. The project stores that row's address, which is why the open
    // address change matters to it.
    p.storageServer = 3;
    {
        ht::ShortLockWait shortWait;
        Pending other;
        ASSERT_TRUE(other.held("UPDATE dbconfig SET serverip = '10.0.0.9' WHERE id = 3"));
        dbops::Conn c = dbops::Conn::PerCall();
        // A negative result stands for the refusal, and no partly stored project may remain.
        EXPECT_LT(dbops::addNewPrj(c, p), 0);
        EXPECT_EQ(count("projects", "name = 'here'"), 0);
        ASSERT_TRUE(other.tr.commit());
    }
    dbops::Conn c = dbops::Conn::PerCall();
    EXPECT_GT(dbops::addNewPrj(c, p), 0);
    EXPECT_EQ(column("SELECT db_sn FROM projects WHERE name = 'here'"), Texts{"10.0.0.9"});
}

TEST_P(StorageServersTest, DistributedCatalogCheck) {
    ASSERT_TRUE(catalog_->addDistributedServer("store1"));
    // With SQLite the added store is checked by its own name; otherwise the check goes to the
    // server that holds the test catalog.
    const std::string server =
        GetParam() == zt::EngineKind::Sqlite ? std::string("store1") : catalog_->server();
    EXPECT_EQ(checkDBExist(server), 1);
    EXPECT_EQ(checkDBExist("no-such-store"), 0);
}

ZT_INSTANTIATE_ENGINES(StorageServersTest);

}  // namespace
