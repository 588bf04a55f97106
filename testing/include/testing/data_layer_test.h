#pragma once
// A system catalog fixture whose helpers run statements through the system's
// own data layer (dbops over dataaccess), as the operations under test do.
// Header only: the layer is compiled into each deliverable with hidden
// symbols, so a test program links the copy it tests and zunro_testing has
// none of its own.
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "dataaccess/ado_wrapper.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/freeze.h"
#include "dataaccess/profile.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "testing/engine_test.h"
#include "testing/loopback_listener.h"

namespace zt {

class DataLayerTest : public SystemCatalogTest {
protected:
    void SetUp() override {
        SystemCatalogTest::SetUp();
        if (IsSkipped()) return;
        // Several cases may run in one process: forget the previous catalog's
        // cached connection string and pooled sessions.
        dataaccess::test_hooks::ResetModuleState();
        adodb::DrainPool();
    }
    // Pooled sessions must not outlive the catalog they point at.
    void TearDown() override { adodb::DrainPool(); }

    // Runs a statement with bound values; fails the test when it fails.
    void exec(const std::string& sql, const adodb::Params& params = {}) {
        onConn([&](dbops::Conn& c) {
            ASSERT_TRUE(c.ok());
            std::string error;
            ASSERT_TRUE(c.db().Execute(sql, &error, params)) << sql << ": " << error;
        });
    }
    // A write into a moved-out project as a catalog of before the freeze let
    // any writer make one: what an import still finds and settles.
    void execUnfrozen(const std::string& sql, const adodb::Params& params = {}) {
        onConn([&](dbops::Conn& c) {
            ASSERT_TRUE(c.ok());
            adodb::Connection& conn = *c.connection();
            try {
                conn.BeginTrans();
                {
                    dataaccess::FreezePass pass(conn);
                    conn.Execute(sql, params);
                }
                conn.CommitTrans();
            } catch (const adodb::ComError& e) {
                if (conn.InTransaction()) conn.RollbackTrans();
                FAIL() << sql << ": " << e.Description();
            }
        });
    }
    // The first column of every row, as the generic readers give it.
    std::vector<std::string> column(const std::string& sql, const adodb::Params& params = {}) {
        std::vector<std::string> values;
        onConn([&](dbops::Conn& c) { EXPECT_TRUE(dbops::GetAFieldValue(c, sql, values, params)) << sql; });
        return values;
    }
    // The rows of table for which where holds; -1 when the query fails.
    int count(const std::string& table, const std::string& where = "1=1", const adodb::Params& params = {}) {
        const auto v = column("SELECT count(*) FROM " + table + " WHERE " + where, params);
        return v.size() == 1 ? std::stoi(v[0]) : -1;
    }
    // The one row of the query as texts ("NULL" for a null); empty unless
    // exactly one row comes back.
    std::vector<std::string> row(const std::string& query, int columns, const adodb::Params& params = {}) {
        std::vector<std::string> out;
        onConn([&](dbops::Conn& c) {
            const auto rows = dbops::stmt::Rows(c, query, params, columns);
            if (!rows || rows->size() != 1) return;
            for (const auto& v : (*rows)[0]) out.push_back(v.IsNull() ? "NULL" : dbops::stmt::Text(v));
        });
        return out;
    }

    // A value of the Setupdesk settings table, replacing the one it had.
    void setSetting(const std::string& name, const std::string& value) {
        removeSetting(name);
        exec("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {name, value});
    }
    void removeSetting(const std::string& name) { exec("DELETE FROM Setupdesk WHERE zusys_name = ?", {name}); }
    // Distributed storage on, server listed, and the project's drawing
    // contents kept there.
    void storeProjectOn(int project, const std::string& server) {
        setSetting("dbLink", "1");
        exec("INSERT INTO dbconfig (id, serverip, servername) VALUES (3, ?, 'store')", {server});
        exec("UPDATE projects SET db_status = 1, db_sn = ? WHERE id = ?", {server, project});
    }

    // A statement and a count on the distributed catalog of a storage server,
    // each on a connection of its own.
    void execOnServer(const std::string& server, const std::string& sql, const adodb::Params& params = {}) {
        dataaccess::CAdoDatabase dist;
        ASSERT_TRUE(dist.OpenDistributedServer(server)) << server;
        std::string error;
        EXPECT_TRUE(dist.Execute(sql, &error, params)) << sql << ": " << error;
        dist.Close();
    }
    int countOnServer(const std::string& server, const std::string& table) {
        dataaccess::CAdoDatabase dist;
        EXPECT_TRUE(dist.OpenDistributedServer(server)) << server;
        dbops::Conn c = dbops::Conn::Use(dist);
        std::vector<std::string> v;
        EXPECT_TRUE(dbops::GetAFieldValue(c, "SELECT count(*) FROM " + table, v));
        dist.Close();
        return v.size() == 1 ? std::stoi(v[0]) : -1;
    }

    // The catalog's server gone down: config.ini names server instead, and
    // the cached connection string and pooled sessions are forgotten. The
    // connections that one connect of the test's own makes before it fails,
    // for a test that counts how often a command asks; 0 when it did not fail.
    int takeServerDown(const CountingRefuser& server) {
        WriteDatabaseConfig(catalog().configDir(), server.server(), "", dataaccess::kDefaultLoginName, "x");
        dataaccess::test_hooks::ResetModuleState();
        adodb::DrainPool();
        const int before = server.accepted();
        if (dbops::Conn::PerCall().ok()) return 0;
        return server.accepted() - before;
    }

    // The connection the helpers run on: one of their own per call, unless
    // the fixture keeps one.
    virtual dbops::Conn* keptConn() { return nullptr; }

private:
    template <class F>
    void onConn(F&& f) {
        if (dbops::Conn* kept = keptConn()) return f(*kept);
        dbops::Conn c = dbops::Conn::PerCall();
        f(c);
    }
};

}  // namespace zt
