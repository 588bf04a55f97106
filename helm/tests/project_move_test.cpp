// Moving finished projects out to a catalog of their own and importing them
// back: every row and BLOB as before, a failure after the copy leaving the
// working catalog whole, and the sources an import refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "helm/catalogs.h"
#include "helm/project_move.h"
#include "helm_support.h"
#include "testing/project_seed.h"

namespace ht {
namespace {

using Dump = std::map<std::string, std::multiset<std::string>>;

std::string cellText(const adodb::Variant& v) {
    if (v.IsNull()) return "NULL";
    if (v.vt() == adodb::VT_ARRAY_UI1) return "blob:" + std::string(v.AsBytes().begin(), v.AsBytes().end());
    return dbops::stmt::Text(v);
}

// Every row of every table of a catalog, as texts.
Dump dumpCatalog(const helm::MainServer& server, const std::string& catalog) {
    Dump d;
    auto c = helm::OpenCatalog(server, catalog);
    for (const std::string& t : helm::ListTables(*c)) {
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT * FROM " + t, c);
        auto& rows = d[t];
        for (; !rs->adoEOF(); rs->MoveNext()) {
            std::string line;
            for (long i = 0; i < rs->FieldCount(); ++i)
                line += rs->Fields(i).Name() + "=" + cellText(rs->Fields(i).Value()) + "|";
            rows.insert(line);
        }
        rs->Close();
    }
    c->Close();
    return d;
}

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
    std::vector<std::string> movedCatalogs() {
        std::vector<std::string> names, out;
        EXPECT_TRUE(helm::ListCatalogs(server_, names));
        for (const auto& n : names)
            if (n.rfind(server_.catalog + "_", 0) == 0) out.push_back(n);
        return out;
    }

    helm::MainServer server_;
    std::vector<std::string> made_;
};

TEST_P(ProjectMove, MovedOutAndImportedBackEveryRowAndBlobAsBefore) {
    const Dump before = dumpCatalog(server_, server_.catalog);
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
    const Dump moved = dumpCatalog(server_, name);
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
    EXPECT_EQ(dumpCatalog(server_, server_.catalog), before);
    EXPECT_EQ(dumpCatalog(server_, name), moved);  // the source stays as it was
}

TEST_P(ProjectMove, BackupOnlyChangesNothingButTheMarks) {
    Dump before = dumpCatalog(server_, server_.catalog);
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
    Dump after = dumpCatalog(server_, server_.catalog);
    EXPECT_EQ(row("SELECT md_status, md_sn FROM projects WHERE id = 20", 2),
              (std::vector<std::string>{"2", name}));
    EXPECT_EQ(row("SELECT md_status FROM projects WHERE id = 7", 1), (std::vector<std::string>{"NULL"}));
    before.erase("projects");
    after.erase("projects");
    EXPECT_EQ(after, before);
    EXPECT_EQ(dumpCatalog(server_, name).at("drfiles").size(), 2u);
}

TEST_P(ProjectMove, AFailureAfterTheCopyLeavesTheProjectWholeAndNoCatalog) {
    const Dump before = dumpCatalog(server_, server_.catalog);
    catalog().refuse("no_emptying", "UPDATE", "drfilehistory");
    std::string name;
    EXPECT_EQ(helm::MoveOutProjects({}, name, {5}, false), 0);
    EXPECT_TRUE(name.empty());
    catalog().dropTrigger("no_emptying", "drfilehistory");
    EXPECT_EQ(dumpCatalog(server_, server_.catalog), before);
    EXPECT_TRUE(movedCatalogs().empty());
}

TEST_P(ProjectMove, AFailingImportChangesNothing) {
    const std::string name = moveOut({5}, false);
    ASSERT_FALSE(name.empty());
    const Dump before = dumpCatalog(server_, server_.catalog);
    // The contents come back last but one; their insert fails.
    catalog().refuse("no_insert", "INSERT", "intermsg_files");
    EXPECT_EQ(helm::ImportProjects({}, name), 0);
    catalog().dropTrigger("no_insert", "intermsg_files");
    EXPECT_EQ(dumpCatalog(server_, server_.catalog), before);
    EXPECT_EQ(helm::ImportProjects({}, name), 1);
}

TEST_P(ProjectMove, ImportTakesOnlyExportsOfThisCatalog) {
    const std::string name = moveOut({5}, true);
    ASSERT_FALSE(name.empty());
    const Dump before = dumpCatalog(server_, server_.catalog);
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
    EXPECT_EQ(dumpCatalog(server_, server_.catalog), before);
    // Nor is one that no project of this catalog names.
    {
        auto c = helm::OpenCatalog(server_, name);
        c->Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {"", "ServerIP"});
        c->Close();
    }
    exec("UPDATE projects SET md_sn = NULL");
    EXPECT_EQ(helm::ImportProjects({}, name), 0);
}

ZT_INSTANTIATE_ENGINES(ProjectMove);

}  // namespace
}  // namespace ht
