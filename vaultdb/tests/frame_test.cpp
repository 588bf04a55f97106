// The library frame through dlopen: generic statements, new ids, the routing test.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "frame_support.h"
#include "testing/fixtures.h"

namespace {

using Values = std::vector<std::string>;

// Adds a folder for SQL scripts to the engine fixture; the other tests here need just the catalog
// and the library.
class Frame : public vt::EngineTest {
protected:
    // The file name is fixed, so a second script replaces the first and each must be run before
    // the next is written.
    std::string writeScript(const std::string& text) {
        const std::string path = dir.file("script.sql");
        // Binary mode keeps the mix of \r\n and \n as given. The temporary stream closes at the
        // end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    zt::TempDir dir{"vt-frame"};
};

TEST_P(Frame, GetTableNewIdGivesNextIdOrMinusOne) {
    auto newId = VT_BIND(lib(), GetTableNewId);
    // Seeded rows would shift the ids, so the table is emptied first; an empty table starts at 1.
    catalog().execRaw("DELETE FROM dbconfig");
    EXPECT_EQ(newId("id", "dbconfig"), 1);
    catalog().execRaw("INSERT INTO dbconfig (id, serverip) VALUES (3, 'a')");
    catalog().execRaw("INSERT INTO dbconfig (id, serverip) VALUES (41, 'b')");
    // The new id is the highest plus one, 41 + 1 = 42. It is neither the row count plus one, 3,
    // nor the first gap.
    EXPECT_EQ(newId("id", "dbconfig"), 42);
    // Square brackets around either name are accepted on both engines.
    EXPECT_EQ(newId("[id]", "[dbconfig]"), 42);
    EXPECT_EQ(newId("id", "no_such_table"), -1);
    EXPECT_EQ(newId("no_such_column", "dbconfig"), -1);
    // Names that are not plain identifiers never reach the server.
    EXPECT_EQ(newId("id", "dbconfig; DELETE FROM dbconfig"), -1);
    EXPECT_EQ(newId("id) from users --", "dbconfig"), -1);
    // Both rows are still there, so the DELETE hidden in the table name did not run.
    EXPECT_EQ(column("select count(*) from dbconfig"), Values{"2"});
}

TEST_P(Frame, ExecuteSqlCommitsOrLeavesTheCatalogAsItWas) {
    auto exec = VT_BIND(lib(), ExecuteSQL);
    catalog().execRaw("DELETE FROM dbconfig");
    std::string error = "untouched";
    EXPECT_TRUE(exec("INSERT INTO dbconfig (id, serverip) VALUES (1, 'one')", &error));
    // The error string is written on failure only, so callers must not take old text in it for a
    // new error.
    EXPECT_EQ(error, "untouched");
    // Changing no rows counts as success, and a null error pointer is allowed.
    EXPECT_TRUE(exec("UPDATE dbconfig SET remark = 'x' WHERE id = 999", nullptr));  // no row changed

    // A batch whose second statement is refused: the first one does not stay.
    EXPECT_FALSE(exec("INSERT INTO dbconfig (id, serverip) VALUES (2, 'two');\n"
                      "INSERT INTO dbconfig (id, serverip) VALUES (1, 'dup')",
                      &error));
    EXPECT_NE(error, "untouched");
    EXPECT_FALSE(error.empty());
    // The message is limited to 255 bytes, which a change in how errors are gathered has to keep.
    EXPECT_LE(error.size(), 255u);
    // Row 2 was valid by itself, yet it is gone: the batch is undone as a whole when id 1
    // collides.
    EXPECT_EQ(column("select serverip from dbconfig order by id"), Values{"one"});
    EXPECT_FALSE(exec("this is not sql", nullptr));

    // Bound values go in as values, quotes and all.
    auto execP = VT_BIND(lib(), ExecuteSQLParams);
    // Pasted into the statement, this text would close the literal and empty the table. Bound, it
    // is stored as it stands.
    const std::string odd = "O'Brien'); DELETE FROM dbconfig; --";
    EXPECT_TRUE(execP("INSERT INTO dbconfig (id, serverip, remark) VALUES (?, ?, ?)",
                      {5, odd, vaultdb::SqlParam()}, &error));
    EXPECT_EQ(column("select serverip from dbconfig where id = 5"), Values{odd});
    // A default-made SqlParam reads back as an empty string, so text results do not show whether a
    // value was set.
    EXPECT_EQ(column("select remark from dbconfig where id = 5"), Values{""});
    // Rows 1 and 5 remain, which shows that the DELETE inside the bound text never ran.
    EXPECT_EQ(column("select count(*) from dbconfig"), Values{"2"});
}

TEST_P(Frame, ExecSqlFileRunsTheScriptWithoutCommentsInOneTransaction) {
    auto file = VT_BIND(lib(), ExecSqlFile);
    catalog().execRaw("DELETE FROM dbconfig");
    std::string error = "untouched";
    // Row 99 sits inside a block comment and must not appear. The -- in 'x--y' is part of a
    // literal and must survive, so comments cannot be cut at every double dash.
    const std::string good = writeScript(
        "/* one-line block comment */\r\n"
        "-- a line comment\n"
        "\n"
        "/* a block\n"
        "INSERT INTO dbconfig (id, serverip) VALUES (99, 'commented out')\n"
        "*/\n"
        "   INSERT INTO dbconfig (id, serverip) VALUES (1, 'a');   \n"
        "INSERT INTO dbconfig (id, serverip, remark) VALUES (2, 'b', 'x--y');\n");
    EXPECT_EQ(file(good, error), 1);
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(column("select serverip from dbconfig order by id"), (Values{"a", "b"}));
    EXPECT_EQ(column("select remark from dbconfig where id = 2"), Values{"x--y"});

    // Id 3 is inserted twice. The second insert fails and takes the first with it, so the count
    // below stays at 2.
    const std::string bad = writeScript(
        "-- the second insert collides with the first\n"
        "INSERT INTO dbconfig (id, serverip) VALUES (3, 'c');\n"
        "INSERT INTO dbconfig (id, serverip) VALUES (3, 'd');\n");
    EXPECT_EQ(file(bad, error), 0);
    EXPECT_NE(error, "untouched");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(column("select count(*) from dbconfig"), Values{"2"});

    error = "untouched";
    // A file that cannot be read gives 0 like a failed script, but without error text, so an
    // unchanged string is the caller's only hint.
    EXPECT_EQ(file(dir.file("missing.sql"), error), 0);
    EXPECT_EQ(error, "untouched");
}

TEST_P(Frame, GenericReadersGiveTextRowAfterRow) {
    catalog().execRaw("DELETE FROM dbconfig");
    // The trailing blanks and the NULL are deliberate: they read back as "a" and as an empty
    // string.
    catalog().execRaw("INSERT INTO dbconfig (id, serverip, servername) VALUES (1, 'a  ', NULL)");
    catalog().execRaw("INSERT INTO dbconfig (id, serverip, servername) VALUES (2, 'b', 'B')");
    auto one = VT_BIND(lib(), GetAFieldValue);
    auto rows = VT_BIND(lib(), GetRecordsetValue);
    auto rowsP = VT_BIND(lib(), GetRecordsetValueParams);
    auto oneP = VT_BIND(lib(), GetAFieldValueParams);

    // The old entry shows that the list is emptied even when the query finds no row, which still
    // counts as success.
    Values v{"stale"};
    EXPECT_TRUE(one("select serverip from dbconfig where id = 0", v));
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(one("select servername from dbconfig order by id", v));
    EXPECT_EQ(v, (Values{"", "B"}));
    EXPECT_TRUE(one("select serverip from dbconfig order by id", v));
    EXPECT_EQ(v, (Values{"a", "b"}));
    EXPECT_TRUE(one("select id from dbconfig order by id", v));
    EXPECT_EQ(v, (Values{"1", "2"}));
    EXPECT_FALSE(one("select nothing from nowhere", v));

    // Rows are laid end to end in one flat list, so column c of row r is at r * 2 + c; "b" is at 1
    // * 2 + 1 = 3.
    EXPECT_TRUE(rows(2, "select id, serverip from dbconfig order by id", v));
    EXPECT_EQ(v, (Values{"1", "a", "2", "b"}));
    v = {"stale"};
    // The query gives three columns but the caller announced two. That yields true with an empty
    // list, so the return value alone does not tell it from a query without rows. A count of 0
    // behaves the same.
    EXPECT_TRUE(rows(2, "select id, serverip, servername from dbconfig order by id", v));
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(rows(0, "select id from dbconfig", v));
    EXPECT_TRUE(v.empty());

    EXPECT_TRUE(oneP("select serverip from dbconfig where servername = ?", {"b"}, v));
    EXPECT_EQ(v, Values{"b"});  // text compares without case
    // The bound 1 is compared as a number and the comparison is strict, which leaves row 2.
    EXPECT_TRUE(rowsP(2, "select id, serverip from dbconfig where id > ? order by id", {1}, v));
    EXPECT_EQ(v, (Values{"2", "b"}));
}

TEST_P(Frame, IsdbLinkServerRoutesByDbLinkAndProjectServer) {
    auto link = VT_BIND(lib(), isdbLinkServer);
    const zt::SystemCatalog& c = catalog();
    // Rows from the seed could change the routing, so both tables start empty.
    c.execRaw("DELETE FROM dbconfig");
    c.execRaw("DELETE FROM drfiles");
    c.execRaw("INSERT INTO projects (id, name, db_status, db_sn) VALUES (5, 'p5', 1, 'srv2')");
    c.execRaw("INSERT INTO projects (id, name, db_status, db_sn) VALUES (6, 'p6', 0, 'srv3')");
    c.execRaw("INSERT INTO projects (id, name, db_status, db_sn) VALUES (8, 'p8', 1, ' MAINIP ')");
    c.execRaw("INSERT INTO drfiles (fid, name, pid) VALUES (7, 'd7', 5)");
    c.execRaw("INSERT INTO drfiles (fid, name, pid) VALUES (9, 'd9', 6)");
    // The main server of config.ini is listed in dbconfig by name, with its address.
    c.execRaw("INSERT INTO dbconfig (id, serverip, servername) VALUES (1, 'mainip', '" + c.server() +
              "')");

    std::string server = "untouched";
    // Drawing 7 belongs to a project stored elsewhere, yet without the dbLink setting the routing
    // is off and the server string is not written.
    EXPECT_EQ(link(7, server, false), 0);  // no dbLink in the seed: one server
    EXPECT_EQ(server, "untouched");
    // The blanks around the 1 check that the setting is trimmed before it is compared.
    c.execRaw("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('dbLink', ' 1 ')");

    struct Case {
        int id;
        bool byProject;
        int expected;
        const char* server;
    };
    // With byProject false the id is a drawing and its pid leads to the project: 7 goes to project
    // 5, whose db_status 1 and db_sn srv2 give 1, while 9 goes to project 6, whose db_status 0
    // gives 0. With byProject true the id is the project itself.
    const Case cases[] = {
        {7, false, 1, "srv2"},      // drawing of a project stored elsewhere
        {9, false, 0, "srv3"},      // db_status 0: db_sn is still copied
        {5, true, 1, "srv2"},       // project on another server
        {8, true, 0, " MAINIP "},   // db_sn is the main server's address, case and blanks aside
        {77, false, 0, "untouched"},  // no drawing: project 0, no row
        {-1, true, 0, "untouched"},
    };
    for (const Case& k : cases) {
        // Reset for each case, so a name left by the case before cannot pass for a copied one.
        server = "untouched";
        EXPECT_EQ(link(k.id, server, k.byProject), k.expected) << k.id;
        EXPECT_EQ(server, k.server) << k.id;
    }

    // Listed by address instead of by name.
    c.execRaw("UPDATE dbconfig SET serverip = 'srv2', servername = '" + c.server() + "'");
    server.clear();
    // Project 5 still names srv2, but dbconfig now pairs that address with the main server's name,
    // so the answer turns from 1 to 0.
    EXPECT_EQ(link(5, server, true), 0);
}

ZT_INSTANTIATE_ENGINES(Frame);

// Without config.ini nothing can be reached; once it is there the next call connects.
TEST(FrameConnect, MissingConfigFailsAndEveryCallTriesAgain) {
    zt::SystemCatalog catalog(zt::EngineKind::Sqlite);
    ASSERT_TRUE(catalog.available());
    catalog.isolate();
    zt::TempDir empty("vt-noconfig");
    // Set after isolate(), so the library looks into the empty folder and not the catalog's own.
    setenv("ZUNRO_CONFIG_DIR", empty.path().c_str(), 1);
    vt::Library lib;
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto connect = VT_BIND(lib, isDatabaseConnect);
    EXPECT_FALSE(connect());
    std::string error = "untouched";
    EXPECT_FALSE(VT_BIND(lib, ExecuteSQL)("DELETE FROM dbconfig", &error));
    // No connection means no error text, unlike a refused statement, which fills the string.
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(VT_BIND(lib, GetTableNewId)("id", "dbconfig"), -1);
    std::string server = "untouched";
    // Without a database the routing falls back to 0, the main server, and leaves the name alone.
    EXPECT_EQ(VT_BIND(lib, isdbLinkServer)(1, server, true), 0);
    EXPECT_EQ(server, "untouched");

    // The files are copied into the folder the library already looks in, so the environment stays
    // as it is. The existence check allows for an engine that needs only one of them.
    for (const char* f : {"config.ini", "dblogin.ini"})
        if (std::filesystem::exists(catalog.configDir() + "/" + f))
            std::filesystem::copy_file(catalog.configDir() + "/" + f, empty.file(f));
    // The same library object failed a moment ago, so a failed attempt must not be remembered as
    // final.
    EXPECT_TRUE(connect());
    // The seed's only user has id 1, so 2 shows that real rows were read and not just that a
    // connection opened.
    EXPECT_EQ(VT_BIND(lib, GetTableNewId)("userid", "users"), 2);
}

}  // namespace
