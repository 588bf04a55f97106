// Moving finished projects out to a catalog of their own and importing them
// back: every row and BLOB as before, a failure after the copy leaving the
// working catalog whole, a move-out killed on its way, and the sources an
// import refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "admin/catalogs.h"
#include "admin/project_move.h"
#include "adodb/adodb.h"
#include "dataaccess/blob_transfer.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/freeze.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/org/assignments.h"
#include "dbops/org/fees.h"
#include "dbops/projects/deletion.h"
#include "dbops/projects/doc_catalogs.h"
#include "dbops/projects/moved_out.h"
#include "dbops/projects/status.h"
#include "dbops/sql/statements.h"
#include "exchange_message.h"
#include "helm_support.h"
#include "plans/project_plan.h"
#include "projects/project_deletion.h"
#include "projects/stamp_templates.h"
#include "testing/project_seed.h"
#include "testing/runtime_library.h"
#include "vaultdb_exports.h"

namespace ht {
namespace {

using Dump = CatalogDump;

class ProjectMove : public HelmTest {
protected:
    void SetUp() override {
        HelmTest::SetUp();
        if (IsSkipped()) return;
        helm::SetSchemaDir(zt::BinDir() + "schema");
        for (const std::string& sql : zt::ProjectSetSeed()) exec(sql);
        // Drawing contents of the project that moves (5) and of one that stays (20).
        for (int p : {5, 20}) {
            const auto blob = [p](const char* what) {
                const std::string s = std::string(what) + std::to_string(p);
                return adodb::Variant::Blob(adodb::Bytes(s.begin(), s.end()));
            };
            exec("UPDATE drfilehistory SET fblob = ? WHERE fid = ?", {blob("dxf"), p * 100});
            exec("UPDATE drsrcfiles SET srcfblob = ? WHERE id = ?", {blob("src"), p * 1000});
            exec("UPDATE drfilexref SET fblob = ? WHERE fid = ?", {blob("xref"), p * 100});
            exec("UPDATE docfiles SET fblob = ? WHERE fid = ?", {blob("doc"), p});
            exec("UPDATE intermsg_files SET fblob = ? WHERE id = ?", {blob("msg"), p});
            exec("UPDATE drtempfiles SET srcfblob = ? WHERE id = ?", {blob("tmp"), p});
        }
        exec("INSERT INTO zunro_log (id, operator_name, operate, type, projname) VALUES (1, 'a', 'x', 1, 'p5')");
        // A table that only this installation has goes along whole.
        sql("CREATE TABLE localnotes (id INTEGER, note VARCHAR(50))");
        sql("INSERT INTO localnotes (id, note) VALUES (1, 'kept')");
        ASSERT_TRUE(helm::ReadMainServer(server_));
    }
    void TearDown() override {
        for (const std::string& name : made_) helm::DropCatalog(server_, name);
        HelmTest::TearDown();
    }
    std::string moveOut(const std::vector<int>& ids, bool backupOnly) {
        std::string name;
        int last = -1, total = -1;
        EXPECT_EQ(helm::MoveOutProjects([&](int done, int n) { last = done, total = n; }, name, ids,
                                        backupOnly),
                  1);
        EXPECT_EQ(last, total);
        if (!name.empty()) made_.push_back(name);
        return name;
    }
    std::vector<std::string> unfinished() {
        std::vector<std::string> names, out;
        EXPECT_TRUE(helm::ListCatalogs(server_, names, true));
        for (const auto& n : names)
            if (n.rfind(server_.catalog + "_", 0) == 0 && helm::IsUnfinishedCatalog(n)) out.push_back(n);
        return out;
    }
    std::vector<std::string> movedCatalogs() {
        std::vector<std::string> names, out;
        EXPECT_TRUE(helm::ListCatalogs(server_, names));
        for (const auto& n : names)
            if (n.rfind(server_.catalog + "_", 0) == 0) out.push_back(n);
        return out;
    }

    // Drawings 1..n of project 5 (fid 5000 + i, named D<i>), each of many pages.
    static constexpr size_t kDrawingSize = 40000;
    void drawings(int n) {
        for (int i = 1; i <= n; ++i) {
            const auto bytes = DrawingBytes(i, kDrawingSize);
            exec("INSERT INTO drfiles (fid, name, pid, srcfid) VALUES (?, ?, 5, 0)", {5000 + i, "D" + std::to_string(i)});
            exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)",
                 {5000 + i, adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()))});
        }
    }
    // The contents of drawings changed in the moved-out catalog behind the
    // engine's back: bytes inside their pages of the embedded file, or on a
    // server (whose files a test does not write) the values themselves.
    void damage(const std::string& name, const std::vector<int>& which) {
        for (int i : which) {
            const auto bytes = DrawingBytes(i, kDrawingSize);
            if (server_.sqlite()) {
                ASSERT_TRUE(DamageInFile(server_.folder() + "/" + name + ".sqlite", bytes, kDrawingSize / 2)) << i;
                continue;
            }
            auto bad = bytes;
            bad[kDrawingSize / 2] ^= 0x5a;
            auto c = helm::OpenCatalog(server_, name);
            c->Execute("UPDATE drfilehistory SET fblob = ? WHERE fid = ?",
                       {adodb::Variant::Blob(adodb::Bytes(bad.begin(), bad.end())), 5000 + i});
            c->Close();
        }
        adodb::DrainPool();
    }

    helm::MainServer server_;
    std::vector<std::string> made_;
};

TEST_P(ProjectMove, MovedOutAndImportedBackEveryRowAndBlobAsBefore) {
    const Dump before = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    // <catalog>_Y_M_D_h_m_s without leading zeros.
    const std::string tail = name.substr(server_.catalog.size());
    int parts = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] != '_') continue;
        ++parts;
        ASSERT_LT(i + 1, tail.size());
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(tail[i + 1])));
        if (i + 2 < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i + 2]))) {
            EXPECT_NE(tail[i + 1], '0') << name;
        }
    }
    EXPECT_EQ(parts, 6) << name;

    // The working catalog keeps the rows, without project 5's contents.
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2), (std::vector<std::string>{"1", name}));
    for (const char* q : {"SELECT count(*) FROM drfilehistory WHERE fblob IS NOT NULL",
                          "SELECT count(*) FROM drsrcfiles WHERE srcfblob IS NOT NULL",
                          "SELECT count(*) FROM drfilexref WHERE fblob IS NOT NULL",
                          "SELECT count(*) FROM docfiles WHERE fblob IS NOT NULL",
                          "SELECT count(*) FROM intermsg_files WHERE fblob IS NOT NULL",
                          "SELECT count(*) FROM drtempfiles WHERE srcfblob IS NOT NULL"})
        EXPECT_EQ(column(q), (std::vector<std::string>{"1"})) << q;
    EXPECT_EQ(count("drfiles"), 4);

    // The new catalog holds project 5 whole, the shared tables whole, and no
    // notification server.
    const Dump moved = DumpCatalog(server_, name);
    EXPECT_EQ(moved.at("projects").size(), 1u);
    EXPECT_EQ(moved.at("drfilehistory").size(), 1u);
    EXPECT_NE(moved.at("drfilehistory").begin()->find("blob:dxf5"), std::string::npos);
    EXPECT_EQ(moved.at("zunro_log").size(), 1u);
    EXPECT_EQ(moved.at("rights"), before.at("rights"));
    EXPECT_EQ(moved.at("localnotes"), before.at("localnotes"));
    EXPECT_EQ(moved.at("stemplates").size(), 2u);
    bool quiet = false;
    for (const auto& r : moved.at("setupdesk"))
        if (r.find("=ServerIP|") != std::string::npos) quiet = r.find("zusys_value=|") != std::string::npos;
    EXPECT_TRUE(quiet);

    int last = 0;
    ASSERT_EQ(helm::ImportProjects([&](int done, int) { last = done; }, name), 1);
    EXPECT_GT(last, 0);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
    EXPECT_EQ(DumpCatalog(server_, name), moved);  // the source stays as it was
}

TEST_P(ProjectMove, BackupOnlyChangesNothingButTheMarks) {
    Dump before = DumpCatalog(server_, server_.catalog);
    // A second run started while the first lets window messages through is refused.
    std::string name, nested = "untouched";
    int refusals = 0;
    ASSERT_EQ(helm::MoveOutProjects(
                  [&](int done, int) {
                      if (done != 1) return;
                      EXPECT_TRUE(helm::ProjectMoveRunning());
                      refusals += helm::MoveOutProjects({}, nested, {7}, true) == 0;
                      refusals += helm::ImportProjects({}, "anything") == 0;
                  },
                  name, {5, 20}, true),
              1);
    made_.push_back(name);
    EXPECT_EQ(refusals, 2);
    EXPECT_EQ(nested, "untouched");
    EXPECT_FALSE(helm::ProjectMoveRunning());
    Dump after = DumpCatalog(server_, server_.catalog);
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 20", 2),
              (std::vector<std::string>{"2", name}));
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 7", 1), (std::vector<std::string>{"NULL"}));
    before.erase("projects");
    after.erase("projects");
    EXPECT_EQ(after, before);
    EXPECT_EQ(DumpCatalog(server_, name).at("drfiles").size(), 2u);
}

// A failure in the short write (the emptying, or the marks after it) undoes
// all of it: the contents stay, no catalog and no list are left.
TEST_P(ProjectMove, AFailureAfterTheCopyLeavesTheProjectWholeAndNoCatalog) {
    const Dump before = DumpCatalog(server_, server_.catalog);
    for (const char* table : {"drfilehistory", "projects"}) {
        catalog().refuse("no_write", "UPDATE", table);
        std::string name, reason;
        EXPECT_EQ(helm::MoveOutProjects({}, name, {5}, false, &reason), 0) << table;
        EXPECT_TRUE(name.empty()) << table;
        EXPECT_EQ(reason.rfind("读写数据库时出错:", 0), 0u) << reason;
        catalog().dropTrigger("no_write", table);
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), before) << table;
        EXPECT_TRUE(movedCatalogs().empty()) << table;
        EXPECT_TRUE(unfinished().empty()) << table;
        if (server_.sqlite()) {
            for (const auto& e : std::filesystem::directory_iterator(server_.folder()))
                EXPECT_NE(e.path().extension(), ".list") << table << ": " << e.path();
        }
    }
}

// A failure while the contents are filled back, or in the last write,
// leaves the working catalog as it was; the next run imports whole.
TEST_P(ProjectMove, AFailingImportChangesNothing) {
    const Dump original = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const Dump before = DumpCatalog(server_, server_.catalog);
    const struct {
        const char* what;
        const char* table;
    } cases[] = {
        {"UPDATE", "drfilexref"},  // the fourth content filled: three are then filled
        {"UPDATE", "projects"},    // the last write's marks, every content filled
    };
    for (const auto& c : cases) {
        catalog().refuse("no_write", c.what, c.table);
        helm::ImportCheck check;
        EXPECT_EQ(helm::ImportProjects({}, name, &check), 0) << c.table;
        EXPECT_EQ(check.reason.rfind("读写数据库时出错:", 0), 0u) << check.reason;
        catalog().dropTrigger("no_write", c.table);
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), before) << c.table;
    }
    EXPECT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), original);
}

// An import killed while it fills the contents back leaves the projects
// moved out (their rows as the move-out left them, some contents filled)
// and its note; the next start of the dialogs finishes it, every drawing
// once, byte for byte.
TEST_P(ProjectMove, AKilledImportIsFinishedByTheNextStart) {
    drawings(20);
    const Dump original = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const Dump before = DumpCatalog(server_, server_.catalog);
    // Progress comes after each step of the contents (one a table here) and
    // after each table: the first after drtempfiles' step, the fifth after
    // drfilehistory's, the twelfth once every content is back.
    for (const int killAt : {1, 5, 12}) {
        ASSERT_TRUE(WIFSIGNALED(KilledImport(name, killAt))) << killAt;
        const Dump left = DumpCatalog(server_, server_.catalog);
        EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2),
                  (std::vector<std::string>{"1", name}))
            << killAt;
        EXPECT_EQ(count("setupdesk", "zusys_name = ?", {"zunro_import " + name}), 1) << killAt;
        const std::set<std::string> contents = {"drfilehistory", "drsrcfiles",     "drtempfiles", "drfilexref",
                                                "docfiles",      "intermsg_files", "setupdesk"};
        for (const auto& [table, rows] : before) {
            if (!contents.count(table)) {
                EXPECT_EQ(left.at(table), rows) << killAt << " " << table;
            }
        }
        EXPECT_EQ(count("drfilehistory"), static_cast<int>(before.at("drfilehistory").size())) << killAt;
    }
    EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NOT NULL"), 20);
    EXPECT_EQ(helm::SettleUnfinishedRuns(),
              std::vector<std::string>{"上次未完成的项目导入(数据库" + name + ")已完成。"});
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), original);
    EXPECT_TRUE(helm::SettleUnfinishedRuns().empty());
    EXPECT_EQ(helm::ImportProjects({}, name), 0);  // done: the project is no longer moved out
}

// A killed import whose projects were written to before the next start is
// finished, what was written kept; one whose refilled content was rewritten
// since cannot be: what it filled is taken back, the rewrite stays, and the
// user is told why.
TEST_P(ProjectMove, AKilledImportThatCanNoLongerFinishIsTakenBack) {
    drawings(4);
    const Dump original = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const Dump before = DumpCatalog(server_, server_.catalog);
    ASSERT_TRUE(WIFSIGNALED(KilledImport(name, 5)));
    EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NOT NULL"), 4);
    const adodb::Variant longer = adodb::Variant::Blob(adodb::Bytes(kDrawingSize + 3, 7));
    execUnfrozen("UPDATE drfilehistory SET fblob = ? WHERE fid = 5002", {longer});
    const std::vector<std::string> back = helm::SettleUnfinishedRuns();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].rfind("上次未完成的项目导入(数据库" + name + ")没能完成,已撤回:工作数据库中以下图档内容", 0), 0u)
        << back[0];
    EXPECT_NE(back[0].find("drfilehistory(fid=5002, version=1)"), std::string::npos) << back[0];
    EXPECT_EQ(count("drfilehistory", "fid = 5002 AND fblob = ?", {longer}), 1);
    execUnfrozen("UPDATE drfilehistory SET fblob = NULL WHERE fid = 5002");
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);

    // Killed again, a message written before the next start: finished, the message kept.
    ASSERT_TRUE(WIFSIGNALED(KilledImport(name, 5)));
    execUnfrozen("INSERT INTO intermsg (id, pid, remark) VALUES (77, 5, 'meanwhile')");
    EXPECT_EQ(helm::SettleUnfinishedRuns(),
              std::vector<std::string>{"上次未完成的项目导入(数据库" + name +
                                       ")已完成。\n这些项目移出后新写入或改动的记录已原样保留(intermsg 1行)。"});
    EXPECT_EQ(count("intermsg", "id = 77 AND pid = 5"), 1);
    exec("DELETE FROM intermsg WHERE id = 77");
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), original);
}

// Its source gone, a killed import can be neither finished nor taken back: it
// is named, with the reason, at every start until it can.
TEST_P(ProjectMove, AKilledImportWhoseSourceIsGoneIsNamedAtEveryStart) {
    drawings(4);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(WIFSIGNALED(KilledImport(name, 5)));
    ASSERT_TRUE(helm::DropCatalog(server_, name));
    const std::vector<std::string> again = {"上次未完成的项目导入(数据库" + name +
                                            ")没能完成,也没能撤回,下次打开时再试:服务器上没有数据库" + name + "。"};
    EXPECT_EQ(helm::SettleUnfinishedRuns(), again);
    EXPECT_EQ(helm::SettleUnfinishedRuns(), again);
    EXPECT_EQ(count("setupdesk", "zusys_name = ?", {"zunro_import " + name}), 1);
}

TEST_P(ProjectMove, ImportTakesOnlyExportsOfThisCatalog) {
    const std::string name = moveOut({5}, true);
    ASSERT_FALSE(name.empty());
    const Dump before = DumpCatalog(server_, server_.catalog);
    for (const std::string& source :
         {server_.catalog, std::string("no_such_catalog"), name + "; DROP TABLE users", std::string("../x")})
        EXPECT_EQ(helm::ImportProjects({}, source), 0) << source;

    // A catalog whose notification server is set is a working one, not an export.
    {
        auto c = helm::OpenCatalog(server_, name);
        c->Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {"10.0.0.1", "ServerIP"});
        c->Close();
    }
    EXPECT_EQ(helm::ImportProjects({}, name), 0);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
    // Nor is one that no project of this catalog names.
    {
        auto c = helm::OpenCatalog(server_, name);
        c->Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {"", "ServerIP"});
        c->Close();
    }
    exec("UPDATE projects SET md_sn = NULL");
    EXPECT_EQ(helm::ImportProjects({}, name), 0);
}

// A move-out killed while it copies (or before its short write commits)
// leaves the working catalog as it was and no catalog that passes for a
// moved-out copy; the next start removes what it left. One killed after
// its commit, before its copy took its name, is finished by the next start:
// the import then brings back the catalog as it was, byte for byte.
TEST_P(ProjectMove, AKilledMoveOutIsRemovedOrFinishedByTheNextStart) {
    const Dump before = DumpCatalog(server_, server_.catalog);
    auto c = helm::OpenCatalog(server_, server_.catalog);
    const int total = static_cast<int>(helm::ListTables(*c).size());
    c->Close();
    for (const int killAt : {1, total / 2, total}) {
        const int status = RunInChild([&] {
            std::string name;
            helm::MoveOutProjects(
                [&](int done, int) {
                    if (done == killAt) std::raise(SIGKILL);
                },
                name, {5}, false);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << killAt;
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"})) << killAt;
        // What it left is unfinished: never listed for an import, nor taken by one.
        EXPECT_TRUE(movedCatalogs().empty()) << killAt;
        for (const std::string& n : unfinished()) {
            EXPECT_EQ(n.substr(n.size() - 5), "_part") << n;
            EXPECT_EQ(helm::ImportProjects({}, n), 0) << n;
        }
    }
    EXPECT_FALSE(unfinished().empty());
    const auto settled = helm::SettleUnfinishedRuns();
    EXPECT_FALSE(settled.empty());
    for (const std::string& t : settled) EXPECT_NE(t.find(")已撤回。"), std::string::npos) << t;
    EXPECT_TRUE(unfinished().empty());
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
    if (server_.sqlite()) {
        for (const auto& e : std::filesystem::directory_iterator(server_.folder()))
            EXPECT_NE(e.path().extension(), ".list") << e.path();
    }

    // Killed after its commit, before its copy took its name.
    ASSERT_TRUE(WIFSIGNALED(KilledMoveOutAfterCommit({5})));
    const std::vector<std::string> mark = row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2);
    ASSERT_EQ(mark.at(0), "1");
    const std::string name = mark.at(1);
    made_.push_back(name);
    EXPECT_EQ(unfinished(), std::vector<std::string>{name + "_part"});
    EXPECT_EQ(helm::SettleUnfinishedRuns(),
              std::vector<std::string>{"上次未完成的项目移出(数据库" + name + ")已完成。"});
    EXPECT_EQ(movedCatalogs(), std::vector<std::string>{name});
    EXPECT_TRUE(unfinished().empty());
    helm::ImportCheck check;
    ASSERT_EQ(helm::ImportProjects({}, name, &check), 1);
    EXPECT_EQ(check.check, helm::ContentCheck::kIntact);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
}

// Two move-outs of two projects started in the same second, one after the
// other or the second while the first copies (another workstation's run,
// held at its first table): each takes a name of its own before anything is
// made, writes its own list, and both projects come back whole.
TEST_P(ProjectMove, TwoMoveOutsOfOneSecondEachHaveACopyOfTheirOwn) {
    const Dump before = DumpCatalog(server_, server_.catalog);
    const HeldRunClock clock;
    const std::string base =
        helm::MovedOutCatalogName(server_.catalog, win::DateTime::FromTimeT(
                                                       std::chrono::system_clock::to_time_t(clock.now())));
    for (const bool meanwhile : {false, true}) {
        SCOPED_TRACE(meanwhile ? "the second while the first copies" : "one after the other");
        std::string second;
        if (!meanwhile) {
            moveOut({5}, false);
            second = moveOut({20}, false);
        } else {
            int toParent[2], toChild[2];
            ASSERT_EQ(::pipe(toParent), 0);
            ASSERT_EQ(::pipe(toChild), 0);
            adodb::DrainPool();
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(toParent[0]);
                ::close(toChild[1]);
                std::string name;
                char go = 0;
                const int r = helm::MoveOutProjects(
                    [&](int done, int) {
                        if (done != 1) return;
                        if (::write(toParent[1], "c", 1) != 1 || ::read(toChild[0], &go, 1) != 1) _exit(3);
                    },
                    name, {5}, false);
                _exit(r == 1 ? 0 : 1);
            }
            ::close(toParent[1]);
            ::close(toChild[0]);
            char copying = 0;
            const bool held = ::read(toParent[0], &copying, 1) == 1;
            if (held) second = moveOut({20}, false);
            EXPECT_EQ(::write(toChild[1], "g", 1), 1);
            ::close(toChild[1]);
            ::close(toParent[0]);
            int status = -1;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(held);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const std::string first = row("SELECT md_sn FROM projects WHERE id = 5", 1).at(0);
        if (meanwhile) made_.push_back(first);
        EXPECT_EQ(first, base);
        EXPECT_EQ(second, base + "_2");
        EXPECT_EQ(row("SELECT md_sn FROM projects WHERE id = 20", 1), std::vector<std::string>{second});
        EXPECT_EQ(movedCatalogs(), (std::vector<std::string>{first, second}));
        EXPECT_TRUE(unfinished().empty());
        for (const std::string& name : {first, second}) {
            helm::ImportCheck check;
            EXPECT_EQ(helm::ImportProjects({}, name, &check), 1) << name << ": " << check.reason;
            EXPECT_EQ(check.check, helm::ContentCheck::kIntact) << name;
        }
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
        for (const std::string& name : {first, second}) EXPECT_TRUE(helm::DropCatalog(server_, name));
        made_.clear();
    }
}

// A run whose copy cannot take the name the working catalog gave it (a
// catalog of that name made after the run claimed it): no success, the run
// taken back and said why, the other catalog left alone.
TEST_P(ProjectMove, ACopyThatCannotTakeItsNameTakesTheRunBack) {
    const Dump before = DumpCatalog(server_, server_.catalog);
    for (const bool backupOnly : {false, true}) {
        SCOPED_TRACE(backupOnly ? "backup only" : "moved out");
        std::string name, reason, taken;
        int ends = 0;
        EXPECT_EQ(helm::MoveOutProjects(
                      [&](int done, int total) {
                          if (done != total || ++ends != 2) return;
                          // Committed: the working catalog names the copy.
                          taken = row("SELECT md_sn FROM projects WHERE id = 5", 1).at(0);
                          EXPECT_EQ(helm::CreateEmptyCatalog(server_, taken), "");
                      },
                      name, {5}, backupOnly, &reason),
                  0);
        ASSERT_FALSE(taken.empty());
        made_.push_back(taken);
        EXPECT_TRUE(name.empty());
        EXPECT_EQ(reason, "新数据库" + taken + "_part无法改名为" + taken +
                              "(同名的数据库已经存在,或有人正在使用它),已撤回,没有移出任何项目。");
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
        EXPECT_TRUE(unfinished().empty());
        EXPECT_EQ(movedCatalogs(), std::vector<std::string>{taken});
        EXPECT_EQ(DumpCatalog(server_, taken).at("projects").size(), 0u);  // the other catalog as it was made
        if (server_.sqlite()) {
            EXPECT_FALSE(std::filesystem::exists(helm::ContentListFile(server_, taken)));
        }
        EXPECT_TRUE(helm::DropCatalog(server_, taken));
        made_.clear();
    }
}

// The core refuses a project that is moved out already, or that another
// run marks while this one copies, whatever its caller saw; the copy that
// holds it stays the one its row names.
TEST_P(ProjectMove, AProjectMovedOutAlreadyIsRefusedByTheMoveOutItself) {
    const std::string first = moveOut({5}, false);
    ASSERT_FALSE(first.empty());
    const Dump moved = DumpCatalog(server_, server_.catalog);
    std::string name, reason;
    EXPECT_EQ(helm::MoveOutProjects({}, name, {5, 20}, false, &reason), 0);
    EXPECT_EQ(reason, "所选项目中有已经移出的项目。");
    EXPECT_EQ(helm::MoveOutProjects({}, name, {5}, true), 0);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), moved);
    EXPECT_EQ(movedCatalogs(), std::vector<std::string>{first});
    // Marked by another run while this one copies: refused under the lock.
    ASSERT_EQ(helm::ImportProjects({}, first), 1);
    bool marked = false;
    EXPECT_EQ(helm::MoveOutProjects(
                  [&](int done, int total) {
                      if (done != total / 2 || marked) return;
                      exec("UPDATE projects SET md_status = 1, md_sn = ? WHERE id = 5", {first});
                      marked = true;
                  },
                  name, {5}, false, &reason),
              0);
    ASSERT_TRUE(marked);
    EXPECT_EQ(reason, "复制期间所选项目中有项目已被移出(也许在另一台计算机上)。");
    EXPECT_EQ(row("SELECT md_sn FROM projects WHERE id = 5", 1), std::vector<std::string>{first});
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob IS NOT NULL"), 1);
    EXPECT_EQ(movedCatalogs(), std::vector<std::string>{first});
    EXPECT_TRUE(unfinished().empty());
}

// Others write to the projects while the import fills their contents back
// (or before it starts, as an older program or SQL does): a message of the
// exchange, a version checked in, a content rewritten after its refill. The
// import keeps every row as written and brings every moved-out content back
// into its row: no drawing names a version that is gone, no file loses its
// message, and it says which rows it kept.
TEST_P(ProjectMove, WritesToTheProjectsDuringTheImportAreKeptWhole) {
    drawings(3);
    const Dump original = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const auto other = DrawingBytes(91, kDrawingSize);
    const adodb::Variant otherBytes = adodb::Variant::Blob(adodb::Bytes(other.begin(), other.end()));
    // Before the import: a version of drawing 5003 checked in by SQL.
    execUnfrozen("INSERT INTO drfilehistory (fid, version, fblob) VALUES (5003, 2, ?)", {otherBytes});
    execUnfrozen("UPDATE drfiles SET lastversion = 2 WHERE fid = 5003");
    const std::map<int, std::vector<std::pair<std::string, adodb::Params>>> during = {
        {3,
         {{"INSERT INTO ztmsg (msgid, suid, subject) VALUES (900, 1, 'x')", {}},
          {"INSERT INTO intermsg (id, pid, srcuid, ztmsg) VALUES (900, 5, 1, 900)", {}},
          {"INSERT INTO intermsg_files (id, msgid, filename, fblob) VALUES (900, 900, 'a.dxf', ?)", {otherBytes}}}},
        {5,
         {{"INSERT INTO drfilehistory (fid, version, fblob) VALUES (5001, 2, ?)", {otherBytes}},
          {"UPDATE drfiles SET lastversion = 2 WHERE fid = 5001", {}},
          {"UPDATE drfilehistory SET fblob = ? WHERE fid = 5002", {otherBytes}}}},
    };
    int calls = 0;
    helm::ImportCheck check;
    ASSERT_EQ(helm::ImportProjects(
                  [&](int, int) {
                      if (auto it = during.find(++calls); it != during.end())
                          for (const auto& [q, params] : it->second) execUnfrozen(q, params);
                  },
                  name, &check),
              1)
        << check.reason;
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2), (std::vector<std::string>{"NULL", "NULL"}));
    // The message whole, with its file and its notice.
    EXPECT_EQ(count("intermsg m", "m.id = 900 AND EXISTS (SELECT 1 FROM intermsg_files f WHERE f.msgid = m.id AND "
                                  "f.fblob IS NOT NULL) AND EXISTS (SELECT 1 FROM ztmsg z WHERE z.msgid = m.ztmsg)"),
              1);
    // Every version, old and new, with its content; each drawing names one that is there.
    EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NOT NULL"), 5);
    EXPECT_EQ(count("drfiles f", "f.pid = 5 AND f.lastversion IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                                 "drfilehistory h WHERE h.fid = f.fid AND h.version = f.lastversion)"),
              0);
    const auto moved = DrawingBytes(1, kDrawingSize);
    EXPECT_EQ(count("drfilehistory", "fid = 5001 AND version = 1 AND fblob = ?",
                    {adodb::Variant::Blob(adodb::Bytes(moved.begin(), moved.end()))}),
              1);
    // The content rewritten to the same length after its refill is the writer's.
    EXPECT_EQ(count("drfilehistory", "fid = 5002 AND fblob = ?", {otherBytes}), 1);
    EXPECT_EQ(check.kept, (std::vector<std::string>{"drfilehistory 2", "drfiles 2", "intermsg 1", "intermsg_files 1"}));
    EXPECT_TRUE(check.removed.empty());
    EXPECT_NE(helm::ImportKeptText(check).find("drfilehistory 2"), std::string::npos);
    EXPECT_EQ(count("setupdesk", "zusys_name = ?", {"zunro_import " + name}), 0);

    // Without what was written since, the catalog is as before the move-out.
    for (const char* q : {"DELETE FROM ztmsg WHERE msgid = 900", "DELETE FROM intermsg WHERE id = 900",
                          "DELETE FROM intermsg_files WHERE id = 900", "DELETE FROM drfilehistory WHERE version = 2",
                          "UPDATE drfiles SET lastversion = NULL WHERE fid IN (5001, 5003)"})
        exec(q);
    exec("UPDATE drfilehistory SET fblob = ? WHERE fid = 5002",
         {adodb::Variant::Blob([] {
             const auto b = DrawingBytes(2, kDrawingSize);
             return adodb::Bytes(b.begin(), b.end());
         }())});
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), original);
}

// A content the working catalog's row holds, written since the move-out over
// the moved-out one, is the user's to settle: the import names the row, says
// how, takes nothing and changes nothing; once the row is emptied the import
// brings the moved-out content back into it.
TEST_P(ProjectMove, AContentRewrittenSinceTheMoveOutIsNamedAndSettledByTheUser) {
    drawings(3);
    const Dump original = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const adodb::Variant longer = adodb::Variant::Blob(adodb::Bytes(kDrawingSize + 3, 7));
    for (const int at : {0, 5}) {  // before the import, and after its refill of the row
        SCOPED_TRACE(at);
        if (at == 0) execUnfrozen("UPDATE drfilehistory SET fblob = ? WHERE fid = 5002", {longer});
        const Dump moved = DumpCatalog(server_, server_.catalog);
        int calls = 0;
        helm::ImportCheck check;
        EXPECT_EQ(helm::ImportProjects(
                      [&](int, int) {
                          if (++calls == at) execUnfrozen("UPDATE drfilehistory SET fblob = ? WHERE fid = 5002", {longer});
                      },
                      name, &check),
                  0);
        EXPECT_EQ(check.conflicts, std::vector<std::string>{"drfilehistory(fid=5002, version=1)"});
        EXPECT_NE(check.reason.find("drfilehistory(fid=5002, version=1)"), std::string::npos) << check.reason;
        EXPECT_NE(check.reason.find("置空"), std::string::npos) << check.reason;
        EXPECT_EQ(count("setupdesk", "zusys_name = ?", {"zunro_import " + name}), 0);
        if (at == 0) {
            EXPECT_EQ(DumpCatalog(server_, server_.catalog), moved);
        } else {
            EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NOT NULL"), 1);
            EXPECT_EQ(count("drfilehistory", "fid = 5002 AND fblob = ?", {longer}), 1);
        }
        execUnfrozen("UPDATE drfilehistory SET fblob = NULL WHERE fid = 5002");
    }
    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), original);
}

// The same through Vaultdb.so's own writers, each in a process of its own,
// while the import fills the contents back: an exchange message about the
// project and a version checked in. The project is moved out until the
// import commits, so both are refused and write nothing, and the import
// brings the catalog back as it was before the move-out.
TEST_P(ProjectMove, VaultdbWritersDuringTheImportAreRefused) {
    drawings(3);
    exec("INSERT INTO drattributes (fid, pid) VALUES (5001, 5)");
    const Dump before = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    zt::TempDir dir;
    const std::string drawing = dir.path() + "/D1.dxf";
    {
        const auto bytes = DrawingBytes(93, kDrawingSize);
        std::FILE* f = std::fopen(drawing.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    int calls = 0, sent = -1, checkedIn = -1;
    helm::ImportCheck check;
    const int r = helm::ImportProjects(
        [&](int, int) {
            if (++calls != 3) return;
            // Each as another workstation runs it.
            sent = VaultdbInChild(
                [&](zt::RuntimeLibrary& lib) { return SendExchangeMessage(lib, drawing, 5) == 1; });
            checkedIn = VaultdbInChild([&](zt::RuntimeLibrary& lib) {
                std::vector<std::string> values{"v2"};
                std::vector<unsigned> ids{10};
                return lib.bind<writeNoFormDwgToDB_t>("writeNoFormDwgToDB")(5001, 2, 5, 0, drawing.c_str(), false,
                                                                            values, ids);
            });
        },
        name, &check);
    // Each write answered as Vaultdb answers a failed one.
    EXPECT_EQ(sent, 1 << 8);
    EXPECT_EQ(checkedIn, 1 << 8);
    EXPECT_EQ(r, 1) << check.reason;
    EXPECT_TRUE(check.conflicts.empty());
    EXPECT_TRUE(check.kept.empty()) << "nothing was written since the move-out";
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
}

// After a move-out every writer of the project's rows is refused with the
// moved-out text and changes nothing, whether it checks the project itself
// or not (the catalog refuses it), and every fetch of an emptied content
// gives no file; the import then brings the catalog back row for row and
// content for content.
TEST_P(ProjectMove, EveryWriterOfAMovedOutProjectIsRefusedUntilItIsImported) {
    exec("UPDATE stemplates SET tag = 1, sfid = sid WHERE pid = 5");
    exec("INSERT INTO stfiles (id) VALUES (50)");
    const Dump before = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const Dump moved = DumpCatalog(server_, server_.catalog);
    zt::TempDir dir;
    const std::string file = dir.file("new.dxf");
    zt::WriteFile(file, "0\nEOF\n");
    auto conn = dbops::Conn::PerCall();
    ASSERT_TRUE(conn.ok());
    struct Writer {
        const char* what;
        std::function<bool()> write;  // true when it reports success
    };
    const std::vector<Writer> writers = {
        {"deleteProject, keeping the drawings", [&] {
             // As another workstation runs it: 0 when it deleted.
             return VaultdbInChild([](zt::RuntimeLibrary& lib) {
                        return lib.bind<deleteProject_t>("deleteProject")(5, 0) == 1;
                    }) == 0;
         }},
        {"the cascade of a project's deletion",
         [&] { return dbops::DeleteProjectCascade(conn, 5, dbops::LibraryProjectCascade(-1)) != -1; }},
        {"Helmdesk's deletion", [&] {
             helm::ProjectDeletionHooks hooks;
             hooks.warn = [](const std::string&) { return true; };
             return helm::DeleteProject(conn, 5, hooks) != helm::kProjectMovedOut;
         }},
        {"changePrjStates", [&] { return dbops::changePrjStates(conn, {5}, 2) != 0; }},
        {"delDocCls", [&] { return dbops::delDocCls(conn, 5); }},
        {"a fee payment", [&] {
             int id = 0;
             return dbops::updateAccountTable(conn, true, id, 5, win::DateTime::Now(), "10", 1, 0, 0) != 0;
         }},
        {"a fee payment's deletion", [&] { return dbops::deleteAccountTable(conn, 5, 1, 0, 0) != 0; }},
        {"the project plan", [&] { return helm::DeletePhasePlan(5, 1); }},
        {"the project's templates", [&] {
             std::vector<std::string> inUse;
             return helm::DeleteProjectTemplateSets(5, inUse) != -1;
         }},
        {"a source drawing's content",
         [&] { return dataaccess::WriteFileToBlob(conn.db(), "drsrcfiles", {{"id", 5000}}, "srcfblob", file); }},
        {"a drawing's reference files",
         [&] { return dbops::StoreOwnerReferenceFiles(conn, 500, 0, std::vector<std::string>{file}); }},
        {"a plain statement", [&] {
             std::string error;
             const bool ok = conn.db().Execute("UPDATE drfiles SET msgid = 7, modified_date = NULL WHERE fid = 500",
                                               &error);
             dbops::NoteMovedOutRefusal(error);
             return ok;
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        dbops::ClearMovedOutRefusal();
        EXPECT_FALSE(w.write());
        // Vaultdb's own refusal is its process's; there it is shown as a message.
        if (std::string(w.what) != "deleteProject, keeping the drawings") {
            EXPECT_TRUE(dbops::RefusedAsMovedOut());
        }
        adodb::DrainPool();
        Dump now = DumpCatalog(server_, server_.catalog);
        now.erase("zunro_log");
        Dump then = moved;
        then.erase("zunro_log");
        EXPECT_EQ(now, then);
    }

    // Readers of the emptied contents: no file, and the reason told.
    for (const bool fromSource : {false, true}) {
        SCOPED_TRACE(fromSource ? "source" : "version");
        dbops::ClearMovedOutRefusal();
        std::string path;
        EXPECT_EQ(dbops::ComposeVersionFile(conn, 500, 1, fromSource, path), -1);
        EXPECT_TRUE(dbops::RefusedAsMovedOut());
    }
    // Vaultdb's ComposeFile as a module calls it: false, and no file (its
    // message is the moved-out text).
    EXPECT_EQ(VaultdbInChild([](zt::RuntimeLibrary& lib) {
                  std::string path;
                  return lib.bind<ComposeFile_t>("ComposeFile")(500, 1, path, false) || !path.empty();
              }),
              1 << 8);
    const std::string out = dir.file("doc.bin");
    EXPECT_FALSE(dataaccess::ReadBlobToFile(conn.db(), "docfiles", "fid", "fblob", 5, out));
    EXPECT_TRUE(dataaccess::ContentRefusedAsMovedOut());
    EXPECT_FALSE(std::filesystem::exists(out));
    // Another project's content is fetched as before.
    EXPECT_TRUE(dataaccess::ReadBlobToFile(conn.db(), "docfiles", "fid", "fblob", 20, out));
    EXPECT_FALSE(dataaccess::ContentRefusedAsMovedOut());
    EXPECT_EQ(zt::ReadFile(out), "doc20");

    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    Dump after = DumpCatalog(server_, server_.catalog);
    Dump original = before;
    after.erase("zunro_log");
    original.erase("zunro_log");
    EXPECT_EQ(after, original);
}

// Plain statements of other sessions, on the engine itself, against every
// row of a moved-out project by any of its keys (a sub-catalogue kept with
// pid 0 and its document, a document's link, a title-block row of pid 0, the
// layers and gists of its reference drawing), by each form that can change
// a row (a replace, an upsert, an update that takes a frozen row's key, a
// whole table at once) and after a pass committed by another session: each
// is refused and changes nothing, and the import then brings every content
// back, the sub-catalogue's document too.
TEST_P(ProjectMove, PlainStatementsOfAnySessionNeverReachAMovedOutProjectsRows) {
    const bool sqlite = server_.sqlite();
    auto conn = dbops::Conn::PerCall();
    ASSERT_TRUE(conn.ok());
    const int sub = dbops::addDocCls(conn, 5, 5, "sub", 0);
    ASSERT_GT(sub, 0);
    ASSERT_EQ(row("SELECT pid FROM doccatalogs WHERE cid = ?", 1, {sub}), std::vector<std::string>{"0"});
    exec("INSERT INTO docfiles (fid, cid, fblob) VALUES (55, ?, ?)", {sub, adodb::Variant::Blob({'s', 'u', 'b'})});
    exec("INSERT INTO doc4dwg (id, doc_fid, dwg_fid, doc_type) VALUES (1, 55, 0, 1)");
    exec("DELETE FROM drattributes WHERE fid = 500");
    exec("INSERT INTO drattributes (fid, sid, pid) VALUES (500, 1, 0)");
    exec("INSERT INTO xr_cadxref (id, version, pid) VALUES (900, 1, 5)");
    exec("INSERT INTO xr_xreflayermanager (id, xrefid, xrefversion, layername) VALUES (1, 900, 1, 'L')");
    exec("INSERT INTO xr_xrefdelgistid (id, xrefid, xrefversion, gistid) VALUES (1, 900, 1, 3)");
    const Dump before = DumpCatalog(server_, server_.catalog);
    std::string name, reason;
    ASSERT_EQ(helm::MoveOutProjects({}, name, {5}, false, &reason), 1) << reason;
    made_.push_back(name);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(count("docfiles", "fid = 55 AND fblob IS NULL"), 1);
    const Dump moved = DumpCatalog(server_, server_.catalog);

    const std::string subText = std::to_string(sub);
    const std::string upsertProject =
        "INSERT INTO projects (id, name) VALUES (5, 'thawed') ON CONFLICT (id) DO UPDATE SET md_status = 0";
    struct Case {
        const char* what;
        std::string sqlite, pg;                     // "" where the engine has no such form
        std::vector<std::string> before, after;  // run (and committed) by a session of their own
    };
    const std::string passOn = "SELECT set_config('zunro.freeze_pass', 'on', true)";
    const Case cases[] = {
        {"the project thawed by a replace", "INSERT OR REPLACE INTO projects (id, name) VALUES (5, 'thawed')", "", {}, {}},
        {"the project thawed by an upsert", upsertProject, upsertProject, {}, {}},
        {"a drawing taken out by a replace", "INSERT OR REPLACE INTO drfiles (fid, name, pid) VALUES (500, 'x', 20)", "",
         {}, {}},
        {"a drawing taken out by an upsert",
         "INSERT INTO drfiles (fid, name, pid) VALUES (500, 'x', 20) ON CONFLICT (fid) DO UPDATE SET pid = 20",
         "INSERT INTO drfiles (fid, name, pid) VALUES (500, 'x', 20) ON CONFLICT (fid) DO UPDATE SET pid = 20", {}, {}},
        {"another drawing taking a frozen one's key", "UPDATE OR REPLACE drfiles SET fid = 500 WHERE fid = 2000", "", {},
         {}},
        {"a content replaced", "REPLACE INTO drfilehistory (fid, version, fblob) VALUES (500, 1, X'00')", "", {}, {}},
        {"every content at once", "DELETE FROM drfilehistory", "TRUNCATE drfilehistory", {}, {}},
        {"a title-block row of pid 0", "UPDATE drattributes SET sid = 9 WHERE fid = 500",
         "UPDATE drattributes SET sid = 9 WHERE fid = 500", {}, {}},
        {"a reference drawing's layer", "UPDATE xr_xreflayermanager SET layername = 'x' WHERE xrefid = 900",
         "UPDATE xr_xreflayermanager SET layername = 'x' WHERE xrefid = 900", {}, {}},
        {"a reference drawing's gist", "DELETE FROM xr_xrefdelgistid WHERE xrefid = 900",
         "DELETE FROM xr_xrefdelgistid WHERE xrefid = 900", {}, {}},
        {"the sub-catalogue", "UPDATE doccatalogs SET name = 'x' WHERE cid = " + subText,
         "UPDATE doccatalogs SET name = 'x' WHERE cid = " + subText, {}, {}},
        {"a catalogue below the sub-catalogue",
         "INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (9001, 0, " + subText + ", 'y')",
         "INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (9001, 0, " + subText + ", 'y')", {}, {}},
        {"the sub-catalogue's document", "DELETE FROM docfiles WHERE fid = 55", "DELETE FROM docfiles WHERE fid = 55",
         {}, {}},
        {"a document's link", "UPDATE doc4dwg SET doc_type = 9 WHERE id = 1", "UPDATE doc4dwg SET doc_type = 9 WHERE id = 1",
         {}, {}},
        {"after a pass committed by another session", "UPDATE drfiles SET name = 'y' WHERE fid = 500",
         "UPDATE drfiles SET name = 'y' WHERE fid = 500", {passOn}, {}},
        {"after an older release's pass row", "UPDATE drfiles SET name = 'y' WHERE fid = 500", "",
         {"CREATE TABLE zunro_freeze_pass (id INT NOT NULL PRIMARY KEY)", "INSERT INTO zunro_freeze_pass (id) VALUES (1)"},
         {"DROP TABLE zunro_freeze_pass"}},
    };
    auto committed = [&](const std::vector<std::string>& statements) {
        if (statements.empty()) return;
        auto other = helm::OpenCatalog(server_, server_.catalog);
        other->BeginTrans();
        for (const std::string& statement : statements) other->Execute(statement);
        other->CommitTrans();
        other->Close();
    };
    for (const Case& c : cases) {
        const std::string& write = sqlite ? c.sqlite : c.pg;
        if (write.empty()) continue;
        SCOPED_TRACE(c.what);
        committed(c.before);
        auto other = helm::OpenCatalog(server_, server_.catalog);
        try {
            other->Execute(write);
            ADD_FAILURE() << "not refused: " << write;
        } catch (const adodb::ComError& e) {
            EXPECT_TRUE(dataaccess::IsMovedOutRefusal(e.Description())) << e.Description();
        }
        other->Close();
        committed(c.after);
        adodb::DrainPool();
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), moved);
    }

    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
}

// A project whose contents a storage server keeps (all of them, or a source
// drawing's) is refused before anything is copied, the server named: the
// copy would hold none of them, and they would stay writable there.
TEST_P(ProjectMove, AProjectWithContentsOnAStorageServerIsRefusedWithTheServer) {
    struct Case {
        const char* what;
        const char* mark;
        const char* unmark;
    };
    for (const Case& c : {Case{"the project's", "UPDATE projects SET db_status = 1, db_sn = '10.0.0.3' WHERE id = 5",
                               "UPDATE projects SET db_status = 0, db_sn = NULL WHERE id = 5"},
                          Case{"a source drawing's", "UPDATE drsrcfiles SET dbsvr_ip = '10.0.0.3' WHERE id = 5000",
                               "UPDATE drsrcfiles SET dbsvr_ip = NULL WHERE id = 5000"}}) {
        SCOPED_TRACE(c.what);
        exec(c.mark);
        const Dump before = DumpCatalog(server_, server_.catalog);
        for (const bool backupOnly : {false, true}) {
            std::string name, reason;
            EXPECT_EQ(helm::MoveOutProjects({}, name, {20, 5}, backupOnly, &reason), 0);
            EXPECT_TRUE(name.empty());
            EXPECT_NE(reason.find("项目'p5'的图档存放在分布式服务器10.0.0.3上"), std::string::npos) << reason;
            EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
            EXPECT_TRUE(movedCatalogs().empty());
        }
        exec(c.unmark);
    }
}

// On a server a member save holds the project before the table it writes,
// and the move-out takes the project first too, so the two never wait for
// each other in a circle. Round after round a save either holds the project
// when the move-out comes for its locks (the save is written, and the
// move-out, finding the project changed, says so and takes itself back), or
// comes while the move-out holds them (the save waits, then is refused as
// moved out, and the import brings the project back). Nothing is lost and
// nothing fails for a deadlock.
TEST_P(ProjectMove, AMoveOutRacingAMemberSaveNeverDeadlocksAndLosesNothing) {
    if (server_.sqlite()) GTEST_SKIP() << "the embedded engine has one write lock";
    auto seen = [](const std::string& query) {
        auto c = dbops::Conn::PerCall();
        return c.ok() && dbops::stmt::AnyRow(c, query, {}) == 1;
    };
    const std::string moverWaits =
        "SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()";
    const std::string moverHolds =
        "SELECT 1 FROM pg_locks l JOIN pg_class k ON k.oid = l.relation WHERE k.relname = 'projects' AND "
        "l.mode = 'ExclusiveLock' AND l.granted AND "
        // pg_locks is the whole cluster's: other tests' catalogs have a projects table too.
        "l.database = (SELECT oid FROM pg_database WHERE datname = current_database())";
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        const bool saveFirst = round % 2 == 0;
        SCOPED_TRACE(saveFirst ? "the save holds the project first" : "the move-out holds it first");
        const int user = 100 + round;
        std::atomic<bool> go{false}, over{false};
        std::atomic<int> written{-1}, named{-1};
        std::thread saver([&] {
            auto c = dbops::Conn::PerCall();
            while (!go) std::this_thread::yield();
            bool ok = false;
            if (saveFirst) {
                // The save's check holds the project until the move-out waits for it.
                ok = c.ok() && dbops::WriteIntoProject(c, 5, [&] {
                    while (!seen(moverWaits) && !over) std::this_thread::yield();
                    return dbops::stmt::Run(c, "INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, ?, 1, 1)",
                                            {user});
                });
            } else {
                while (!seen(moverHolds) && !over) std::this_thread::yield();
                ok = c.ok() && dbops::InsertAssign(c, 5, {5, user, 1, 1, ""});
            }
            written = ok ? 1 : 0;
            named = dbops::RefusedAsMovedOut() ? 1 : 0;
        });
        std::string name, reason;
        // The save begins once the copy is done, before the last write.
        const int r = helm::MoveOutProjects([&](int done, int total) { go = go || done == total; }, name, {5},
                                            false, &reason);
        over = go = true;
        saver.join();
        if (!name.empty()) made_.push_back(name);
        EXPECT_EQ(reason.find("deadlock"), std::string::npos) << reason;
        EXPECT_TRUE(written == 1 || named == 1) << "the save failed without being refused as moved out";
        EXPECT_EQ(count("assign", "pid = 5 AND userid = ?", {user}), written.load());
        if (saveFirst) {
            EXPECT_EQ(written, 1);
            EXPECT_EQ(r, 0);
            EXPECT_NE(reason.find("复制期间有人改动了所选项目的记录"), std::string::npos) << reason;
            EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
            continue;
        }
        ASSERT_EQ(r, 1) << reason;
        EXPECT_EQ(written, 0);
        helm::ImportCheck check;
        ASSERT_EQ(helm::ImportProjects({}, name, &check), 1) << check.reason;
        EXPECT_EQ(count("assign", "pid = 5 AND userid = ?", {user}), 0);
    }
    EXPECT_EQ(count("assign", "pid = 5 AND userid >= 100"), kRounds / 2);
}

// The moved-out list says where every drawing is: only its owner reads it.
// An embedded catalog set to keep its free pages for that gives the pages of
// the emptied contents back after the move-out.
TEST_P(ProjectMove, TheListIsTheOwnersAndTheFreedPagesGoBack) {
    if (!server_.sqlite()) GTEST_SKIP() << "a server's copy holds its list itself, and the server reuses its space";
    AddPagedDrawings([&](const std::string& q, const adodb::Params& v) { exec(q, v); }, 5000);
    sql("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;");
    const std::string file = server_.folder() + "/" + server_.catalog + ".sqlite";
    auto pages = [&] {
        const EmbeddedPages p = ReadEmbeddedPages(server_);
        return std::make_pair(p.bytes, p.freePages);
    };
    const auto [before, freeBefore] = pages();
    EXPECT_EQ(column("PRAGMA auto_vacuum"), std::vector<std::string>{"2"});
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    struct stat st {};
    ASSERT_EQ(::stat(helm::ContentListFile(server_, name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto [after, freeAfter] = pages();
    // 8 drawings of 1 MB: the file some 8 MB smaller, no page kept free.
    EXPECT_LT(after, before - 7 * (1 << 20)) << before << " " << after;
    EXPECT_EQ(freeAfter, 0) << freeBefore;
    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NOT NULL"), 8);
}

// Another workstation that holds the embedded catalog's write lock while the
// move-out gives the pages back: the run still succeeds and its action is
// not taken for busy; once the lock goes, this process writes on in the same
// action, and the pages left free are given back at the next settling.
TEST_P(ProjectMove, PagesThatAnotherWorkstationsLockKeptAreGivenBackAtTheNextSettling) {
    if (!server_.sqlite()) GTEST_SKIP() << "a server reuses its space itself";
    AddPagedDrawings([&](const std::string& q, const adodb::Params& v) { exec(q, v); }, 5000);
    sql("PRAGMA auto_vacuum = INCREMENTAL; VACUUM;");
    // Read beside the other workstation's lock: nothing that would wait for it.
    auto freeBytes = [&] { return ReadEmbeddedPages(server_, false).freeBytes(); };
    adodb::SetLockWaitMs(200);
    adodb::BeginUserAction();  // as the program marks its user's actions
    const uint64_t mark = adodb::FailureMark();
    std::unique_ptr<OtherWorkstationLock> lock;
    int ends = 0;
    std::string name;
    const int r = helm::MoveOutProjects(
        [&](int done, int total) {
            // The copy took its name: what is left is the pages.
            if (done == total && ++ends == 3)
                lock = std::make_unique<OtherWorkstationLock>(GetParam(), std::vector<std::string>{});
        },
        name, {5}, false);
    if (!name.empty()) made_.push_back(name);
    ASSERT_TRUE(lock);
    EXPECT_EQ(r, 1);
    EXPECT_FALSE(adodb::BusySince(mark));
    lock->letGo();
    adodb::SetLockWaitMs(10000);
    exec("INSERT INTO zunro_log (id, operator_name, operate, type, projname) VALUES (2, 'a', 'y', 1, 'p20')");
    EXPECT_EQ(count("zunro_log", "id = 2"), 1);
    EXPECT_EQ(count("setupdesk", "zusys_name = 'zunro_pages_to_free'"), 1);
    EXPECT_GT(freeBytes(), 7L << 20);  // the 8 MB of contents emptied
    EXPECT_EQ(helm::SettleUnfinishedRuns(), std::vector<std::string>{});
    EXPECT_EQ(freeBytes(), 0L);
    EXPECT_EQ(count("setupdesk", "zusys_name = 'zunro_pages_to_free'"), 0);
    adodb::EndUserActions();
    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NOT NULL"), 8);
}

// A move-out killed as it copied leaves its watch of the contents; settled
// while another workstation holds the embedded catalog's write lock, the
// watch stays and the settling's action writes on once the lock goes; the
// next settling drops it.
TEST_P(ProjectMove, AWatchAnotherWorkstationsLockKeptIsDroppedAtTheNextSettling) {
    if (!server_.sqlite()) GTEST_SKIP() << "a server's run watches no contents";
    const int status = RunInChild([&] {
        std::string name;
        helm::MoveOutProjects(
            [&](int done, int) {
                if (done == 1) std::raise(SIGKILL);
            },
            name, {5}, false);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string watches = "type = 'table' AND name LIKE 'zunro_moving_%'";
    ASSERT_EQ(count("sqlite_master", watches), 1);
    adodb::SetLockWaitMs(200);
    adodb::BeginUserAction();  // as the program marks its user's actions
    const uint64_t mark = adodb::FailureMark();
    auto lock = std::make_unique<OtherWorkstationLock>(GetParam(), std::vector<std::string>{});
    const auto settled = helm::SettleUnfinishedRuns();
    EXPECT_EQ(settled.size(), 1u);
    EXPECT_FALSE(adodb::BusySince(mark));
    lock->letGo();
    adodb::SetLockWaitMs(10000);
    exec("INSERT INTO zunro_log (id, operator_name, operate, type, projname) VALUES (2, 'a', 'y', 1, 'p20')");
    EXPECT_EQ(count("zunro_log", "id = 2"), 1);
    EXPECT_EQ(count("sqlite_master", watches), 1);
    EXPECT_EQ(helm::SettleUnfinishedRuns(), std::vector<std::string>{});
    EXPECT_EQ(count("sqlite_master", watches), 0);
    EXPECT_EQ(count("sqlite_master", "type = 'trigger' AND name LIKE 'zunro_moving_%'"), 0);
    adodb::EndUserActions();
}

// Another workstation's move-out writes its list before it renames its copy
// from "_part": a move-out starting meanwhile keeps that list (else the
// import could not check the copy), and still removes one left alone.
TEST_P(ProjectMove, AMoveOutKeepsTheListOfACopyStillBeingNamed) {
    if (!server_.sqlite()) GTEST_SKIP() << "a server's copy holds its list itself";
    struct Case {
        const char* what;
        const char* time;
        const char* beside;  // the catalog the folder holds, as a suffix of name; nullptr: none
        bool kept;
    } cases[] = {
        {"a copy still being named", "_2020_1_2_3_4_5", "_part", true},
        {"a finished copy", "_2020_1_2_3_4_6", "", true},
        {"no copy", "_2020_1_2_3_4_7", nullptr, false},
    };
    std::vector<adodb::ConnectionPtr> filling;  // the other run has its copy open
    for (const Case& c : cases) {
        const std::string name = server_.catalog + c.time;
        made_.push_back(name);
        zt::WriteFile(helm::ContentListFile(server_, name), "list");
        if (!c.beside) continue;
        const std::string catalog = name + c.beside;
        if (catalog != name) made_.push_back(catalog);
        ASSERT_TRUE(helm::CreateEmptyCatalog(server_, catalog).empty()) << c.what;
        filling.push_back(helm::OpenCatalog(server_, catalog));
    }
    moveOut({5}, false);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(helm::ContentListFile(server_, server_.catalog + c.time)), c.kept)
            << c.what;
    for (auto& f : filling) f->Close();
}

// Bytes changed inside the drawings' pages of a moved-out catalog (which the
// engine's own checks do not see) are found against the move-out's list: the
// import refuses, names the drawings and changes nothing; the intact copy
// imports, and one moved out without a list imports unchecked.
TEST_P(ProjectMove, ADamagedMovedOutCatalogIsRefusedNamingTheAlteredDrawings) {
    drawings(20);
    const Dump before = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const std::string file = server_.folder() + "/" + name + ".sqlite";
    const std::string intact = server_.sqlite() ? zt::ReadFile(file) : "";
    const Dump moved = DumpCatalog(server_, name);
    damage(name, {3, 7, 12});
    if (server_.sqlite()) {
        EXPECT_EQ(helm::BackupCatalogProblem(file).find("完整性"), std::string::npos);
    }

    const Dump working = DumpCatalog(server_, server_.catalog);
    helm::ImportCheck check;
    EXPECT_EQ(helm::ImportProjects({}, name, &check), 0);
    EXPECT_EQ(check.check, helm::ContentCheck::kAltered);
    EXPECT_EQ(check.altered, (std::vector<std::string>{"D3 (1)", "D7 (1)", "D12 (1)"}));
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), working);

    // The copy as it was written imports, checked.
    adodb::DrainPool();
    if (server_.sqlite()) {
        zt::WriteFile(file, intact);
    } else {
        for (int i : {3, 7, 12}) {
            const auto bytes = DrawingBytes(i, kDrawingSize);
            auto c = helm::OpenCatalog(server_, name);
            c->Execute("UPDATE drfilehistory SET fblob = ? WHERE fid = ?",
                       {adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end())), 5000 + i});
            c->Close();
        }
    }
    EXPECT_EQ(DumpCatalog(server_, name), moved);
    ASSERT_EQ(helm::ImportProjects({}, name, &check), 1);
    EXPECT_EQ(check.check, helm::ContentCheck::kIntact);
    EXPECT_TRUE(check.altered.empty());
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
}

TEST_P(ProjectMove, ACatalogMovedOutWithoutAListImportsUnchecked) {
    drawings(2);
    const Dump before = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    // As a move-out made before the list was kept leaves it.
    if (server_.sqlite()) {
        ASSERT_TRUE(std::filesystem::exists(helm::ContentListFile(server_, name)));
        std::filesystem::remove(helm::ContentListFile(server_, name));
    } else {
        auto c = helm::OpenCatalog(server_, name);
        c->Execute(std::string("DROP TABLE ") + helm::kContentListTable);
        c->Close();
    }
    // Not confirmed (or nobody to ask): nothing is taken.
    const Dump movedOut = DumpCatalog(server_, server_.catalog);
    helm::ImportCheck check;
    int asked = 0;
    EXPECT_EQ(helm::ImportProjects({}, name, &check, [&] { return ++asked, false; }), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(check.declined);
    EXPECT_EQ(helm::ImportProjects({}, name, &check), 0);
    EXPECT_TRUE(check.declined);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), movedOut);
    ASSERT_EQ(helm::ImportProjects({}, name, &check, [&] { return ++asked, true; }), 1);
    EXPECT_EQ(check.check, helm::ContentCheck::kUnchecked);
    EXPECT_FALSE(check.declined);
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), before);
}

// The copy reads the working catalog without its write lock: other
// workstations write all the while (here at every table copied), and
// nothing is lost, neither their rows nor any drawing of the project.
TEST_P(ProjectMove, OthersWriteWhileTheCopyRunsAndNothingIsLost) {
    drawings(20);
    const Dump other = [&] {
        Dump d = DumpCatalog(server_, server_.catalog);
        return Dump{{"drfilehistory", d.at("drfilehistory")}};
    }();
    int written = 0, lockFree = 0, calls = 0;
    std::string name;
    ASSERT_EQ(helm::MoveOutProjects(
                  [&](int, int) {
                      ++calls;
                      lockFree += catalog().writeLockFree({"zunro_log", "drfilehistory", "projects"});
                      exec("INSERT INTO zunro_log (id, operator_name, operate, type, projname) VALUES (?, 'b', "
                           "'written meanwhile', 1, 'p20')",
                           {1000 + written});
                      ++written;
                  },
                  name, {5}, false),
              1);
    made_.push_back(name);
    EXPECT_EQ(lockFree, calls);
    EXPECT_EQ(count("zunro_log", "operate = 'written meanwhile'"), written);
    EXPECT_GT(written, 10);

    // Every drawing's content is in the moved-out catalog, byte for byte...
    auto c = helm::OpenCatalog(server_, name);
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT fid, fblob FROM drfilehistory WHERE fid > 5000 ORDER BY fid", c);
    int seen = 0;
    for (; !rs->adoEOF(); rs->MoveNext(), ++seen) {
        const int i = rs->Fields(0L).Value().AsI4() - 5000;
        const auto bytes = DrawingBytes(i, kDrawingSize);
        EXPECT_EQ(rs->Fields(1L).Value().AsBytes(), adodb::Bytes(bytes.begin(), bytes.end())) << i;
    }
    rs->Close();
    c->Close();
    EXPECT_EQ(seen, 20);
    // ...and the working catalog gave up exactly those, keeping the others'.
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 5", 2), (std::vector<std::string>{"1", name}));
    EXPECT_EQ(count("drfilehistory", "fid > 5000 AND fblob IS NULL"), 20);
    EXPECT_EQ(count("drfilehistory", "fid = 2000 AND fblob IS NOT NULL"), 1);
    // The import brings every content back.
    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(Dump({{"drfilehistory", DumpCatalog(server_, server_.catalog).at("drfilehistory")}}), other);
}

// The import fills the contents back without the write lock between its
// steps: other workstations write meanwhile, and nothing is lost.
TEST_P(ProjectMove, OthersWriteWhileTheImportFillsAndNothingIsLost) {
    drawings(20);
    const Dump original = DumpCatalog(server_, server_.catalog);
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    // The six content tables come first, each after its steps; then the
    // last write, which holds the lock.
    constexpr int kContentTables = 6;
    int written = 0, lockFree = 0, calls = 0;
    ASSERT_EQ(helm::ImportProjects(
                  [&](int done, int) {
                      if (done > kContentTables) return;
                      ++calls;
                      lockFree += catalog().writeLockFree({"zunro_log", "drfilehistory", "projects"});
                      exec("INSERT INTO zunro_log (id, operator_name, operate, type, projname) VALUES (?, 'b', "
                           "'written meanwhile', 1, 'p20')",
                           {2000 + written});
                      ++written;
                  },
                  name),
              1);
    EXPECT_EQ(lockFree, calls);
    EXPECT_GE(written, 2 * kContentTables);
    EXPECT_EQ(count("zunro_log", "operate = 'written meanwhile'"), written);
    exec("DELETE FROM zunro_log WHERE operate = 'written meanwhile'");
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), original);
}

// On a server, a row that another session adds to the moving project while
// the move-out checks and writes (its transaction still open then) is not
// left out of the check: the last write holds the projects' tables against
// writers, as the embedded engine's one write lock does, so it waits for the
// other and, failing that, gives up whole; the row stays with its content.
TEST_P(ProjectMove, ARowAddedWhileTheMoveOutWritesIsNotLeftOut) {
    if (server_.sqlite()) GTEST_SKIP() << "the embedded engine's write lock holds every table";
    std::string cs;
    ASSERT_EQ(dataaccess::BuildConnectString(cs), 1);
    auto other = adodb::Connection::Create();
    other->Open(cs + ";Workstation ID=other");
    const adodb::Variant blob = adodb::Variant::Blob(adodb::Bytes{9, 9, 9});
    ShortLockWait wait(300);
    std::string name, reason;
    bool added = false;
    const int r = helm::MoveOutProjects(
        [&](int done, int total) {
            if (done != total || added) return;
            other->BeginTrans();
            other->Execute("INSERT INTO drfilehistory (fid, version, fblob) VALUES (500, 9, ?)", {blob});
            added = true;
        },
        name, {5}, false, &reason);
    ASSERT_TRUE(added);
    other->CommitTrans();
    other->Close();
    if (!name.empty()) made_.push_back(name);
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob IS NOT NULL"), 2);
    EXPECT_TRUE(movedCatalogs().empty());
}

// A row of the moving project changed while the copy ran would be lost with
// the emptying (or the import): such a run fails whole and keeps the change;
// a change to another project goes through.
TEST_P(ProjectMove, AChangeToTheMovingProjectDuringTheCopyFailsTheRunAndIsKept) {
    drawings(2);
    const auto same = DrawingBytes(77, kDrawingSize);  // another content of the same length
    const adodb::Variant sameLength = adodb::Variant::Blob(adodb::Bytes(same.begin(), same.end()));
    struct Case {
        const char* what;
        std::string sql;
        adodb::Params params;
        std::string kept;  // a condition on drfilehistory that holds once the change is kept
        bool fails;
    };
    const std::vector<Case> cases = {
        {"a version checked in", "INSERT INTO drfilehistory (fid, version, fblob) VALUES (5001, 2, ?)", {sameLength},
         "fid = 5001 AND version = 2 AND fblob IS NOT NULL", true},
        {"a content rewritten with its date",
         "UPDATE drfilehistory SET fblob = ?, comment = 'again' WHERE fid = 5002", {sameLength},
         "fid = 5002 AND comment = 'again' AND fblob IS NOT NULL", true},
        {"a content rewritten alone, to the same length", "UPDATE drfilehistory SET fblob = ? WHERE fid = 5002",
         {sameLength}, "fid = 5002 AND fblob IS NOT NULL", true},
        {"a content rewritten longer", "UPDATE drfilehistory SET fblob = ? WHERE fid = 5001",
         {adodb::Variant::Blob(adodb::Bytes(kDrawingSize + 1, 7))},
         "fid = 5001 AND version = 1 AND length(fblob) = " + std::to_string(kDrawingSize + 1), true},
        {"another project's drawing", "UPDATE drfilehistory SET comment = 'other' WHERE fid = 2000", {},
         "fid = 2000 AND comment = 'other'", false},
    };
    for (const Case& c : cases) {
        const Dump before = DumpCatalog(server_, server_.catalog);
        std::string name;
        bool changed = false;
        const int r = helm::MoveOutProjects(
            [&](int done, int total) {
                if (done != total / 2) return;
                exec(c.sql, c.params);
                changed = true;
            },
            name, {5}, false);
        ASSERT_TRUE(changed) << c.what;
        EXPECT_EQ(count("drfilehistory", c.kept), 1) << c.what;
        // The written content is kept byte for byte.
        if (!c.params.empty()) {
            EXPECT_EQ(count("drfilehistory", c.kept + " AND fblob = ?", c.params), 1) << c.what;
        }
        if (!c.fails) {
            EXPECT_EQ(r, 1) << c.what;
            made_.push_back(name);
            EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"1"}));
            continue;
        }
        EXPECT_EQ(r, 0) << c.what;
        EXPECT_TRUE(name.empty()) << c.what;
        EXPECT_TRUE(movedCatalogs().empty()) << c.what;
        EXPECT_TRUE(unfinished().empty()) << c.what;
        Dump after = DumpCatalog(server_, server_.catalog);
        EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 5", 1), (std::vector<std::string>{"NULL"}));
        after.erase("drfilehistory");
        Dump expected = before;
        expected.erase("drfilehistory");
        EXPECT_EQ(after, expected) << c.what;
    }
}

// A moved-out file altered to name projects or rows that are live elsewhere
// is refused whole; the live projects stay as they are.
TEST_P(ProjectMove, AnAlteredMovedOutFileNamingLiveProjectsIsRefused) {
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    struct Case {
        const char* what;
        std::vector<std::string> alter;  // run in the moved-out catalog
        std::vector<std::string> undo;
    };
    const std::vector<Case> cases = {
        {"a live project added",
         {"INSERT INTO projects (id, name) VALUES (20, 'renamed')"},
         {"DELETE FROM projects WHERE id = 20"}},
        {"the project's id changed to a live one",
         {"UPDATE projects SET id = 20, name = 'renamed' WHERE id = 5"},
         {"UPDATE projects SET id = 5, name = 'p5' WHERE id = 20"}},
        {"another project's drawing given to it",
         {"INSERT INTO drfiles (fid, pid, srcfid) VALUES (2000, 5, 0)",
          "INSERT INTO drfilehistory (fid, version) VALUES (2000, 9)"},
         {"DELETE FROM drfiles WHERE fid = 2000", "DELETE FROM drfilehistory WHERE fid = 2000"}},
        {"another project's catalogue given to it",
         {"INSERT INTO doccatalogs (cid, pid, pcid) VALUES (20, 5, 0)"},
         {"DELETE FROM doccatalogs WHERE cid = 20"}},
    };
    auto run = [&](const std::vector<std::string>& sqls) {
        auto c = helm::OpenCatalog(server_, name);
        for (const std::string& q : sqls) c->Execute(q);
        c->Close();
    };
    const Dump before = DumpCatalog(server_, server_.catalog);
    for (const Case& c : cases) {
        run(c.alter);
        EXPECT_EQ(helm::ImportProjects({}, name), 0) << c.what;
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), before) << c.what;
        run(c.undo);
    }
    // A project that is not live is left out; the moved-out one comes back.
    run({"INSERT INTO projects (id, name) VALUES (999, 'stranger')",
         "INSERT INTO drfiles (fid, pid, srcfid) VALUES (99900, 999, 0)",
         "INSERT INTO drfilehistory (fid, version) VALUES (99900, 1)"});
    ASSERT_EQ(helm::ImportProjects({}, name), 1);
    EXPECT_EQ(count("projects", "id = 999"), 0);
    EXPECT_EQ(count("drfilehistory", "fid = 99900"), 0);
    EXPECT_EQ(row("SELECT name, md_status FROM projects WHERE id = 20", 2), (std::vector<std::string>{"p20", "NULL"}));
    EXPECT_EQ(count("drfilehistory", "fid = 500 AND fblob IS NOT NULL"), 1);
    // Imported once, the file names projects that are no longer moved out.
    EXPECT_EQ(helm::ImportProjects({}, name), 0);
}

ZT_INSTANTIATE_ENGINES(ProjectMove);

}  // namespace
}  // namespace ht
