// Deleting a project with its sub-projects in the administration program: the
// tables only it cleans, its two warnings asked before anything is locked, and
// the storage server that keeps the drawing contents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/system_settings.h"
#include "dbops/sql/conn.h"
#include "helm_support.h"
#include "projects/project_deletion.h"
#include "testing/project_seed.h"

namespace ht {
namespace {

using helm::kAllFilesWarning;
using helm::kArchivedWarning;
using Texts = std::vector<std::string>;

// The program's deletion empties every table of the seeded set for the
// projects it deletes.
constexpr auto& kTables = zt::kSeedTables;

class ProjectDeletion : public HelmTest {
protected:
    // The set of zt::ProjectSetSeed (5 > 7 > 9, and 20 that stays), archived
    // where asked (by default everywhere).
    void seed() { seed({std::begin(zt::kSeedProjects), std::end(zt::kSeedProjects)}); }
    void seed(const std::vector<int>& archived) {
        for (const std::string& sql : zt::ProjectSetSeed(archived)) exec(sql);
    }
    void clear() {
        for (const char* t : kTables) exec(std::string("DELETE FROM ") + t);
    }
    static int perProject(const std::string& t) {
        return t == "stemplates" || t == "stattribute" || t == "drfilexref" || t == "drxrefoptimize"
                   ? 2
                   : 1;
    }
    // Every table as seeded (projects times rows per project), or with only
    // project 20 left.
    void expectProjects(int projects, int archivedRows) {
        for (const char* t : kTables)
            EXPECT_EQ(count(t), std::string(t) == "drattributes" ? archivedRows
                                                                  : perProject(t) * projects)
                << t;
    }
    void expectUntouched(int archivedRows = 4) { expectProjects(4, archivedRows); }

    // A listed storage server with the drawing contents of the four projects.
    std::string serverWithContents() {
        EXPECT_TRUE(catalog_->addDistributedServer("store1"));
        const std::string server = catalog_->distributedServerName("store1", true);
        storeProjectOn(5, server);
        for (int id : zt::kSeedProjects) {
            execOnServer(server, "INSERT INTO drfilehistory (fid, version) VALUES (?, 1)", {id * 100});
            execOnServer(server, "INSERT INTO drsrcfiles (id) VALUES (?)", {id * 1000});
        }
        return server;
    }
};

TEST_P(ProjectDeletion, AParentGoesWithItsSubProjectsFromEveryTable) {
    seed();
    driver_->Answers({ui::IDYES, ui::IDYES});
    EXPECT_EQ(helm::DeleteProject(5, nullptr), helm::kProjectDeleted);
    expectProjects(1, 1);
    EXPECT_EQ(count("projects", "id = 20"), 1);
    EXPECT_EQ(count("drfiles", "pid = 20"), 1);
    EXPECT_EQ(count("auditrecord", "id = 20"), 1);

    ASSERT_EQ(driver_->Messages().size(), 2u);
    EXPECT_EQ(driver_->MessageTexts(), (Texts{kAllFilesWarning, kArchivedWarning}));
    for (const auto& m : driver_->Messages()) {
        EXPECT_EQ(m.caption, "警告");
        EXPECT_EQ(m.buttons(), ui::MB_YESNO);
        EXPECT_EQ(m.icon(), ui::MB_ICONEXCLAMATION);
    }
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_P(ProjectDeletion, DeclinedWarningsChangeNothing) {
    // Archived drawings anywhere in the set bring the second warning.
    struct Case {
        std::vector<int> archived;
        std::vector<int> answers;
        int result;
        Texts asked;
    } cases[] = {
        {{}, {ui::IDNO}, helm::kProjectDeleteDeclined, {kAllFilesWarning}},
        {{5}, {ui::IDNO}, helm::kProjectDeleteDeclined, {kAllFilesWarning}},
        {{5, 20}, {ui::IDYES, ui::IDNO}, helm::kProjectArchiveKept,
         {kAllFilesWarning, kArchivedWarning}},
        {{9}, {ui::IDYES, ui::IDNO}, helm::kProjectArchiveKept,
         {kAllFilesWarning, kArchivedWarning}},
        // Nothing archived in the set: one warning is enough.
        {{20}, {ui::IDYES}, helm::kProjectDeleted, {kAllFilesWarning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.archived));
        clear();
        seed(c.archived);
        driver_->ClearMessages();
        for (int a : c.answers) driver_->Answer(a);
        EXPECT_EQ(helm::DeleteProject(5, nullptr), c.result);
        EXPECT_EQ(driver_->MessageTexts(), c.asked);
        if (c.result == helm::kProjectDeleted)
            expectProjects(1, 1);
        else
            expectUntouched(static_cast<int>(c.archived.size()));
    }
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_P(ProjectDeletion, AFailingStepLeavesEverything) {
    // A review table the deletion reaches first, and one only this program cleans.
    for (const char* table : {"auditrecord", "batchprnstat"}) {
        SCOPED_TRACE(table);
        clear();
        seed();
        catalog_->refuse("keep", "DELETE", table);
        driver_->Answers({ui::IDYES, ui::IDYES});
        EXPECT_EQ(helm::DeleteProject(5, nullptr), helm::kProjectDeleteFailed);
        expectUntouched();
        catalog_->dropTrigger("keep", table);
    }
}

TEST_P(ProjectDeletion, AStorageServerThatIsDownChangesNothing) {
    seed();
    const std::string down = catalog_->downServerName();
    storeProjectOn(5, down);
    driver_->Answers({ui::IDYES, ui::IDYES});
    EXPECT_EQ(helm::DeleteProject(5, nullptr), helm::kProjectDeleteFailed);
    expectUntouched();
    ASSERT_EQ(driver_->Messages().size(), 3u);
    const ui::MessageRecord& told = driver_->Messages()[2];
    EXPECT_EQ(told.text, "无法连接分布式服务器！请检查服务器是否启动！");
    EXPECT_EQ(told.caption, "提示信息");
}

TEST_P(ProjectDeletion, ContentsOnTheStorageServerGoAfterTheMainCommit) {
    seed();
    const std::string server = serverWithContents();
    driver_->Answers({ui::IDYES, ui::IDYES});
    EXPECT_EQ(helm::DeleteProject(5, nullptr), helm::kProjectDeleted);
    expectProjects(1, 1);
    EXPECT_EQ(countOnServer(server, "drfilehistory"), 1);
    EXPECT_EQ(countOnServer(server, "drsrcfiles"), 1);
    EXPECT_EQ(count("zunro_log", "state = ?", {"警告"}), 0);
}

TEST_P(ProjectDeletion, ContentsTheServerKeepsAreLoggedAndTheDeletionStands) {
    seed();
    const std::string server = serverWithContents();
    // The server refuses the second of its statements: its first is undone too.
    execOnServer(server, "ALTER TABLE drsrcfiles RENAME TO drsrcfiles_gone");
    helm::g_sysSettings.m_strUserName = "管理员";
    driver_->Answers({ui::IDYES, ui::IDYES});
    EXPECT_EQ(helm::DeleteProject(5, nullptr), helm::kProjectDeleted);
    expectProjects(1, 1);
    EXPECT_EQ(countOnServer(server, "drfilehistory"), 4);
    EXPECT_EQ(column("SELECT operate FROM zunro_log WHERE type = 0 AND state = ?", {"警告"}),
              Texts{"删除项目: 分布式服务器 " + server + " 上的图档内容未能删除 (500,700,900)"});
}

TEST_P(ProjectDeletion, DrawingsArchivedWhileTheUserIsAskedKeepEverything) {
    seed({});
    dbops::Conn conn = dbops::Conn::PerCall();
    ASSERT_TRUE(conn.ok());
    helm::ProjectDeletionHooks hooks;
    Texts asked;
    hooks.warn = [&](const std::string& text) {
        asked.push_back(text);
        // Nothing is locked while the user thinks: another workstation writes.
        exec("INSERT INTO drattributes (fid, pid) VALUES (900, 9)");
        return true;
    };
    EXPECT_EQ(helm::DeleteProject(conn, 5, hooks), helm::kProjectArchiveKept);
    EXPECT_EQ(asked, Texts{kAllFilesWarning});
    expectUntouched(1);
}

ZT_INSTANTIATE_ENGINES(ProjectDeletion);

}  // namespace
}  // namespace ht
