// zunro-initdb: creating catalogs on both engines, refusing to touch an
// existing one, and leaving nothing behind when it fails.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "adodb/sql.h"
#include "dataaccess/freeze.h"
#include "initdb.h"
#include "support.h"
#include "testing/python.h"

namespace fs = std::filesystem;
using st::AsText;
using st::Scalar;

namespace {

std::string GeneratedPassword(const std::string& output) {
    std::smatch m;
    std::regex re("Administrator password: (\\S+)");
    return std::regex_search(output, m, re) ? m[1].str() : "";
}

bool PasswordMatches(const adodb::ConnectionPtr& c, const std::string& password) {
    auto hash = Scalar(c, "SELECT pswd FROM users WHERE loginname = ?", {"ADMIN"});
    if (hash.vt() != adodb::VT_BSTR) return false;
    if (hash.AsStr().rfind("$argon2id$", 0) != 0) return false;
    return crypto_pwhash_str_verify(hash.AsStr().c_str(), password.data(), password.size()) == 0;
}

std::set<std::string> TableNames(const adodb::ConnectionPtr& c) {
    std::set<std::string> names;
    auto rs = adodb::Recordset::Create();
    rs->Open(adodb::sql::ListTables(c->GetEngine()), c);
    for (; !rs->adoEOF(); rs->MoveNext()) {
        std::string n = rs->Fields("name").Value().AsStr();
        for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        names.insert(n);
    }
    rs->Close();
    return names;
}

class InitdbTest : public st::EngineTest {
protected:
    static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }
};

TEST_P(InitdbTest, CreatesMainCatalogWithSeedAndHashedAdministrator) {
    auto r = place_->initdb();
    ASSERT_EQ(r.rc, 0) << r.output;
    const std::string password = GeneratedPassword(r.output);
    ASSERT_GE(password.size(), 12u) << r.output;
    ASSERT_TRUE(place_->exists(place_->catalog()));

    auto c = place_->open(place_->catalog());
    EXPECT_TRUE(PasswordMatches(c, password));
    EXPECT_FALSE(PasswordMatches(c, password + "x"));
    EXPECT_EQ(AsText(Scalar(c, "SELECT priority FROM users WHERE loginname = 'admin'")), "1");
    EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM role_user WHERE roleid = 1 AND userid = 1")), "1");
    EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM userrights WHERE userid = 1 AND actionid = 1")), "1");
    EXPECT_EQ(AsText(Scalar(c, "SELECT name FROM roles WHERE id = 1")), "系统管理员");

    // Every right number that a program checks is in the tree, and role 1 holds it.
    for (int right : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                      23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 39, 40, 41, 42, 43, 44, 45,
                      46, 47, 48, 49, 50, 51, 52, 53, 61, 62, 63, 64, 71, 72, 73, 74, 75, 76, 77,
                      78, 79, 80, 81, 82, 83, 84, 85, 86, 91, 92, 93, 112, 121, 129, 148, 170,
                      172, 200, 201, 211, 212, 216}) {
        EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM role_right WHERE roleid = 1 AND rightid = ?",
                                {right})), "1") << "right " << right;
    }
    // A parent of every right exists (0 at the top).
    EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM rights r WHERE r.pid <> 0 AND NOT EXISTS "
                               "(SELECT 1 FROM rights p WHERE p.id = r.pid)")), "0");
    for (int fun : {72, 73, 74, 78, 84, 85, 129, 180})
        EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM project_functions WHERE id = ?", {fun})), "1");

    for (const char* spec : {"建筑", "结构", "给排水", "电气", "暖通"})
        EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM specialities WHERE name = ?", {spec})), "1") << spec;

    // The design stage is found through the attribute of Required 5, and by name.
    EXPECT_EQ(AsText(Scalar(c, "SELECT w.name FROM wstage w, attributes a WHERE w.attrid = a.id "
                               "AND a.required = 5")), "设计");
    for (int code : {1, 2, 5, 6, 7, 8, 9, 10, 11, 14, 90, 99})
        EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM attributes WHERE required = ?", {code})), "1")
            << "Required " << code;
    // The attribute columns run A1..An without gaps beside the three fixed columns.
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT * FROM DrAttributes", c);
    EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM attributes")),
              std::to_string(rs->FieldCount() - 3));
    for (long i = 3; i < rs->FieldCount(); ++i)
        EXPECT_EQ(rs->Fields(i).Name(), "a" + std::to_string(i - 2));
    rs->Close();

    rs = adodb::Recordset::Create();
    rs->Open("SELECT papertype FROM papercost ORDER BY id", c);
    std::string sizes;
    for (; !rs->adoEOF(); rs->MoveNext()) sizes += rs->Fields(0L).Value().AsStr() + " ";
    rs->Close();
    EXPECT_EQ(sizes, "A0 A1 A2 A3 A4 ");
    EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM filestate WHERE flag = 0 AND filestateid <= 5")), "5");
    EXPECT_EQ(AsText(Scalar(c, "SELECT zusys_value FROM setupdesk WHERE zusys_name = ?",
                            {"logfile maxsize"})), "30");
    EXPECT_EQ(AsText(Scalar(c, "SELECT newvalue FROM code_rule WHERE id = 1")), "0");
    c->Close();
}

TEST_P(InitdbTest, ExistingCatalogIsLeftAsItIs) {
    ASSERT_EQ(place_->initdb({}, "first-Pass").rc, 0);
    auto c = place_->open(place_->catalog());
    c->Execute("INSERT INTO zunro_log (id, operator_name, operate, state, type) VALUES (?, ?, ?, ?, ?)",
               {7, "marker", "kept", "ok", 0});
    c->Close();
    adodb::DrainPool();

    auto again = place_->initdb({}, "second-Pass");
    EXPECT_EQ(again.rc, 3);
    EXPECT_NE(again.output.find("exists already; nothing was changed"), std::string::npos) << again.output;

    c = place_->open(place_->catalog());
    EXPECT_EQ(AsText(Scalar(c, "SELECT operate FROM zunro_log WHERE id = 7")), "kept");
    EXPECT_TRUE(PasswordMatches(c, "first-Pass"));
    EXPECT_FALSE(PasswordMatches(c, "second-Pass"));
    c->Close();
}

TEST_P(InitdbTest, CreatesDistributedCatalogWithItsOwnSchema) {
    auto r = place_->initdbDistributed();
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_EQ(GeneratedPassword(r.output), "");  // no users there
    EXPECT_FALSE(place_->exists(place_->catalog()));

    auto c = place_->open(place_->distributedCatalog());
    EXPECT_EQ(TableNames(c), (std::set<std::string>{"drfilehistory", "drsrcfiles"}));
    // A document archive writes a row naming only fid; its version is 0.
    c->Execute("insert into DrFileHistory (fid) values (41)");
    c->Execute("UPDATE drfilehistory SET fblob = ? WHERE fid = ? AND version = ?",
               {adodb::Variant::Blob({1, 2, 3}), 41, 0});
    EXPECT_EQ(AsText(Scalar(c, "SELECT fblob FROM drfilehistory WHERE fid = 41 AND version = 0")),
              "<3 bytes>");
    c->Execute("INSERT INTO drsrcfiles (id, srcfblob) VALUES (?, ?)", {5, adodb::Variant::Blob({9})});
    EXPECT_THROW(c->Execute("INSERT INTO drsrcfiles (id) VALUES (5)"), adodb::ComError);
    c->Close();
    adodb::DrainPool();

    EXPECT_EQ(place_->initdbDistributed().rc, 3);
}

// The embedded catalogs are made with the chosen page size, which cannot be
// changed once a table exists.
// The administrator's first password comes from the environment or from a
// file only the user may read; both at once are refused.
TEST_P(InitdbTest, TheAdministratorsPasswordComesFromTheEnvironmentOrAFile) {
    zt::TempDir dir("zunro-initdb-pw");
    const std::string pwFile = dir.file("admin.pw");
    zt::WriteFile(pwFile, "file-Pass-1\n");
    ::chmod(pwFile.c_str(), 0600);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string environment;
        int rc;
        const char* password;  // the administrator's afterwards, "" when no catalog was made
    } cases[] = {
        {"environment", {}, "env-Pass-1", 0, "env-Pass-1"},
        {"file", {"--admin-password-file", pwFile}, "", 0, "file-Pass-1"},
        {"both", {"--admin-password-file", pwFile}, "env-Pass-1", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        st::Place place(GetParam());
        const auto r = place.initdb(c.args, c.environment);
        EXPECT_EQ(r.rc, c.rc) << r.output;
        EXPECT_EQ(r.output.find("Administrator password:"), std::string::npos) << r.output;
        EXPECT_EQ(place.exists(place.catalog()), *c.password != 0);
        if (*c.password == 0) continue;
        auto conn = place.open(place.catalog());
        EXPECT_TRUE(PasswordMatches(conn, c.password));
        conn->Close();
    }
}

// --admin-password-prompt asks on the terminal, twice and without echo; two
// passwords that differ make no catalog.
TEST(InitdbPrompt, AsksTheTerminalTwiceWithoutEcho) {
    ASSERT_GE(sodium_init(), 0);
    // A terminal of its own for zunro-initdb, typed into once each prompt shows.
    static const char* kTyper = R"(
import os, pty, select, sys
answers, argv = sys.argv[1].split(","), sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(argv[0], argv)
seen = b""
def more():
    global seen
    if not select.select([fd], [], [], 60)[0]:
        return False
    try:
        data = os.read(fd, 4096)
    except OSError:
        data = b""
    seen += data
    return bool(data)
for prompt, answer in zip([b"admin: ", b"again: "], answers):
    while prompt not in seen:
        if not more():
            break
    os.write(fd, answer.encode() + b"\n")
while more():
    pass
status = os.waitpid(pid, 0)[1]
sys.stdout.write(seen.decode(errors="replace"))
print("exit", os.waitstatus_to_exitcode(status))
)";
    struct Case {
        const char* what;
        const char* typed;
        const char* exit;
        bool made;
    } cases[] = {
        {"the same twice", "tty-Pass-1,tty-Pass-1", "exit 0", true},
        {"two that differ", "tty-Pass-1,tty-Pass-2", "exit 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        st::Place place(zt::EngineKind::Sqlite);
        std::string out;
        zt::RunPython({"-c", kTyper, c.typed, zt::BinDir() + "zunro-initdb", "--config", place.configIni(),
                       "--admin-password-prompt"},
                      &out);
        EXPECT_NE(out.find(c.exit), std::string::npos) << out;
        EXPECT_NE(out.find("Password for the system's administrator admin: "), std::string::npos) << out;
        EXPECT_EQ(out.find("tty-Pass"), std::string::npos) << out;
        EXPECT_EQ(place.exists(place.catalog()), c.made);
        if (!c.made) {
            EXPECT_NE(out.find("the two passwords differ"), std::string::npos) << out;
            continue;
        }
        auto conn = place.open(place.catalog());
        EXPECT_TRUE(PasswordMatches(conn, "tty-Pass-1"));
        conn->Close();
    }
}

// On a server the catalog is its own role's: another role of the cluster
// (with the same password) cannot open a session in it, nor make temporary
// tables, while it still reaches the server's own database.
TEST_P(InitdbTest, OnAServerOnlyTheCatalogsOwnRoleConnects) {
    if (place_->kind() != zt::EngineKind::Postgres) GTEST_SKIP() << "server catalogs only";
    ASSERT_EQ(place_->initdb({}, "rights-Pw-1").rc, 0);
    ASSERT_EQ(place_->initdbDistributed().rc, 0);
    const auto pg = zt::TestPg();
    ASSERT_TRUE(pg);
    const std::string other = "zunro_test_other";
    auto as = [&](const std::string& login, const std::string& catalog) {
        auto c = adodb::Connection::Create();
        c->Open(zt::ConnectionString(pg->serverValue(), login, pg->password, catalog));
        return c;
    };
    try {
        as(other, "postgres")->Close();
    } catch (const adodb::ComError& e) {
        FAIL() << "the cluster needs the role " << other << " (scripts/pg-cluster makes it): " << e.Description();
    }
    for (const auto& catalog : {place_->catalog(), place_->distributedCatalog()}) {
        SCOPED_TRACE(catalog);
        try {
            as(other, catalog)->Close();
            ADD_FAILURE() << other << " opened the catalog";
        } catch (const adodb::ComError& e) {
            EXPECT_NE(e.Description().find("Cannot open database"), std::string::npos) << e.Description();
        }
        auto admin = place_->open("postgres");
        auto holds = [&](const std::string& role, const char* right) {
            return AsText(Scalar(admin,
                                 "SELECT CASE WHEN has_database_privilege(CAST(? AS name), CAST(? AS text), "
                                 "CAST(? AS text)) THEN 1 ELSE 0 END",
                                 {role, catalog, right}));
        };
        for (const char* right : {"CONNECT", "TEMPORARY"}) {
            EXPECT_EQ(holds(other, right), "0") << right;
            EXPECT_EQ(holds(pg->user, right), "1") << right;
        }
        admin->Close();
        // The catalog's own role works there as before, temporary tables included.
        auto own = place_->open(catalog);
        own->Execute("CREATE TEMPORARY TABLE zt_scratch (x integer)");
        own->Close();
    }
    adodb::DrainPool();
}

TEST_P(InitdbTest, EmbeddedCatalogsHaveTheDrawingPageSize) {
    if (place_->kind() != zt::EngineKind::Sqlite) GTEST_SKIP() << "embedded engine only";
    ASSERT_EQ(place_->initdb({}, "page-Size-1").rc, 0);
    ASSERT_EQ(place_->initdbDistributed().rc, 0);
    for (const auto& catalog : {place_->catalog(), place_->distributedCatalog()}) {
        auto c = place_->open(catalog);
        EXPECT_EQ(AsText(Scalar(c, "PRAGMA page_size")), std::to_string(initdb::kSqlitePageSize)) << catalog;
        EXPECT_EQ(AsText(Scalar(c, "PRAGMA journal_mode")), "wal") << catalog;
        c->Close();
    }
}

// A catalog of the old page size, as a catalog made before the change is:
// what zunro-initdb makes, given 4 KB pages afterwards.
void GiveOldPages(const std::string& file) { zt::SetSqlitePageSize(file, 4096); }

// Every table's rows, as the engine's own client reads them; a BLOB by its length and hex.
std::map<std::string, std::string> Contents(const adodb::ConnectionPtr& c) {
    std::map<std::string, std::string> out;
    for (const auto& table : TableNames(c)) {
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT * FROM " + table, c);
        std::vector<std::string> rows;
        for (; !rs->adoEOF(); rs->MoveNext()) {
            std::string row;
            for (long i = 0; i < rs->FieldCount(); ++i) row += AsText(rs->Fields(i).Value()) + "|";
            rows.push_back(row);
        }
        rs->Close();
        std::sort(rows.begin(), rows.end());
        for (const auto& row : rows) out[table] += row + "\n";
    }
    return out;
}

// An embedded catalog of 4 KB pages converts in place: every row kept, the
// drawing BLOBs byte for byte, its mode and WAL mode too; the system opens it
// afterwards and a second run has nothing to do.
TEST_P(InitdbTest, AnEmbeddedCatalogConvertsToTheDrawingPageSizeKeepingEveryRow) {
    if (place_->kind() != zt::EngineKind::Sqlite) GTEST_SKIP() << "embedded engine only";
    ASSERT_EQ(place_->initdb({}, "convert-Pw-1").rc, 0);
    const std::string file = place_->sqliteFolder() + "/" + place_->catalog() + ".sqlite";
    adodb::Bytes drawing(300 * 1024);
    for (size_t i = 0; i < drawing.size(); ++i) drawing[i] = static_cast<uint8_t>((i * 7919) >> 3);
    {
        auto c = place_->open(place_->catalog());
        c->Execute("INSERT INTO projects (id, name, pstatus) VALUES (41, '转换', 0)");
        c->Execute("INSERT INTO zunro_log (id, operate) VALUES (7, 'kept')");
        c->Execute("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, ?, ?)",
                   {9, 1, adodb::Variant::Blob(drawing)});
        c->Close();
        adodb::DrainPool();
    }
    GiveOldPages(file);
    auto c = place_->open(place_->catalog());
    ASSERT_EQ(AsText(Scalar(c, "PRAGMA page_size")), "4096");
    const auto before = Contents(c);
    c->Close();
    adodb::DrainPool();

    auto r = place_->initdb({"--convert"});
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_NE(r.output.find("pages of 4096 bytes now " + std::to_string(initdb::kSqlitePageSize)),
              std::string::npos) << r.output;
    EXPECT_NE(r.output.find("integrity check passed"), std::string::npos) << r.output;

    c = place_->open(place_->catalog());
    EXPECT_EQ(AsText(Scalar(c, "PRAGMA integrity_check")), "ok");
    EXPECT_EQ(AsText(Scalar(c, "PRAGMA page_size")), std::to_string(initdb::kSqlitePageSize));
    EXPECT_EQ(AsText(Scalar(c, "PRAGMA journal_mode")), "wal");
    EXPECT_EQ(Contents(c), before);
    auto blob = Scalar(c, "SELECT fblob FROM drfilehistory WHERE fid = 9");
    EXPECT_EQ(blob.AsBytes(), drawing);
    EXPECT_TRUE(PasswordMatches(c, "convert-Pw-1"));
    // Still a catalog the system writes to.
    c->Execute("INSERT INTO zunro_log (id, operate) VALUES (8, 'after')");
    c->Close();
    adodb::DrainPool();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& e : fs::directory_iterator(place_->sqliteFolder()))
        EXPECT_EQ(e.path().filename().string().rfind(place_->catalog() + ".sqlite", 0), 0u)
            << "left behind: " << e.path();

    auto again = place_->initdb({"--convert"});
    EXPECT_EQ(again.rc, 0) << again.output;
    EXPECT_NE(again.output.find("already; nothing was changed"), std::string::npos) << again.output;
    struct stat st2 {};
    ASSERT_EQ(stat(file.c_str(), &st2), 0);
    EXPECT_EQ(st2.st_ino, st.st_ino);
}

// A catalog that a program holds open is not converted: the program's writes
// after the refusal are in the catalog, which keeps its pages.
TEST_P(InitdbTest, ACatalogInUseIsNotConverted) {
    if (place_->kind() != zt::EngineKind::Sqlite) GTEST_SKIP() << "embedded engine only";
    auto missing = place_->initdb({"--convert"});
    EXPECT_EQ(missing.rc, 2) << missing.output;
    EXPECT_NE(missing.output.find("there is no catalog"), std::string::npos) << missing.output;
    EXPECT_FALSE(place_->exists(place_->catalog()));

    ASSERT_EQ(place_->initdb({}, "convert-Pw-2").rc, 0);
    const std::string file = place_->sqliteFolder() + "/" + place_->catalog() + ".sqlite";
    GiveOldPages(file);
    auto held = place_->open(place_->catalog());
    held->Execute("INSERT INTO zunro_log (id, operate) VALUES (1, 'before')");
    auto r = place_->initdb({"--convert"});
    EXPECT_EQ(r.rc, initdb::kBusy) << r.output;
    EXPECT_NE(r.output.find("is in use"), std::string::npos) << r.output;
    held->Execute("INSERT INTO zunro_log (id, operate) VALUES (2, 'after')");
    EXPECT_EQ(AsText(Scalar(held, "SELECT count(*) FROM zunro_log WHERE id IN (1, 2)")), "2");
    EXPECT_EQ(AsText(Scalar(held, "PRAGMA page_size")), "4096");
    EXPECT_EQ(AsText(Scalar(held, "PRAGMA journal_mode")), "wal");
    held->Close();
    adodb::DrainPool();
    for (const auto& e : fs::directory_iterator(place_->sqliteFolder()))
        EXPECT_EQ(e.path().filename().string().find(".convert"), std::string::npos) << "left behind: " << e.path();
    // Once the program is gone, the conversion goes through.
    EXPECT_EQ(place_->initdb({"--convert"}).rc, 0);
}

// Whether a server catalog has the index, whole and valid.
bool ValidServerIndex(const adodb::ConnectionPtr& c, const std::string& name) {
    return AsText(Scalar(c,
                         "SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                         "WHERE c.relname = ? AND i.indisvalid",
                         {name})) == "1";
}

// How the engine means to run a query, all its words in one text; on
// PostgreSQL with table scans priced out, so that an index that serves the
// query shows even in a small table.
std::string Plan(const adodb::ConnectionPtr& c, zt::EngineKind kind, const std::string& sql) {
    const bool sqlite = kind == zt::EngineKind::Sqlite;
    if (!sqlite) c->Execute("SET enable_seqscan = off");
    auto rs = adodb::Recordset::Create();
    rs->Open((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql, c);
    std::string plan;
    for (; !rs->adoEOF(); rs->MoveNext())
        for (long i = 0; i < rs->FieldCount(); ++i) plan += AsText(rs->Fields(i).Value()) + " ";
    rs->Close();
    if (!sqlite) c->Execute("SET enable_seqscan = on");
    return plan;
}

// A catalog made before the lookups by project, drawing and message had
// their indexes gets them from --convert on either engine, every row kept;
// the engine then finds a project's drawings through them, and a second run
// has nothing to add.
TEST_P(InitdbTest, AnExistingCatalogGetsTheLookupIndexesKeepingEveryRow) {
    ASSERT_EQ(place_->initdb({}, "index-Pw-1").rc, 0);
    const auto indexes =
        initdb::IndexStatements(initdb::SplitStatements(zt::ReadFile(st::InstalledSchemaDir() + "/main.sql")));
    ASSERT_GE(indexes.size(), 30u);
    for (const char* lookup : {" drfiles (pid)", " drattributes (pid)", " stemplates (pid)", " assign (pid)",
                               " groupmsgtab (msgid)", " drfilexref (fid)"})
        EXPECT_TRUE(std::any_of(indexes.begin(), indexes.end(),
                                [&](const std::string& s) { return s.find(lookup) != std::string::npos; }))
            << lookup;
    const auto nameOf = [](const std::string& statement) {
        const std::string lead = "CREATE INDEX IF NOT EXISTS ";
        EXPECT_EQ(statement.rfind(lead, 0), 0u) << statement;
        return statement.substr(lead.size(), statement.find(' ', lead.size()) - lead.size());
    };
    const std::string drawingsOfProject = "SELECT count(*) FROM drfiles WHERE pid = 3";
    std::map<std::string, std::string> before;
    {
        auto c = place_->open(place_->catalog());
        for (int p = 1; p <= 4; ++p) {
            c->Execute("INSERT INTO projects (id, name, pstatus) VALUES (?, ?, 0)", {p, "项目" + std::to_string(p)});
            for (int d = 0; d < 5; ++d) {
                const int fid = p * 10 + d;
                c->Execute("INSERT INTO drfiles (fid, name, pid) VALUES (?, ?, ?)", {fid, "图" + std::to_string(fid), p});
                c->Execute("INSERT INTO drattributes (fid, sid, pid) VALUES (?, 1, ?)", {fid, p});
                c->Execute("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)",
                           {fid, adodb::Variant::Blob({1, 2, static_cast<uint8_t>(fid)})});
            }
        }
        // As the catalog was before: none of the indexes.
        for (const auto& s : indexes) c->Execute("DROP INDEX " + nameOf(s));
        EXPECT_EQ(Plan(c, place_->kind(), drawingsOfProject).find("drfiles_pid"), std::string::npos);
        before = Contents(c);
        c->Close();
        adodb::DrainPool();
    }

    auto r = place_->initdb({"--convert"});
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_NE(r.output.find(std::to_string(indexes.size()) + " indexes added"), std::string::npos) << r.output;

    auto c = place_->open(place_->catalog());
    EXPECT_EQ(Contents(c), before);
    const std::string listed = place_->kind() == zt::EngineKind::Sqlite
                                   ? "SELECT name FROM sqlite_schema WHERE type = 'index' AND name = ?"
                                   : "SELECT indexname FROM pg_indexes WHERE indexname = ?";
    for (const auto& s : indexes) EXPECT_EQ(AsText(Scalar(c, listed, {nameOf(s)})), nameOf(s));
    EXPECT_NE(Plan(c, place_->kind(), drawingsOfProject).find("drfiles_pid"), std::string::npos);
    EXPECT_NE(Plan(c, place_->kind(), "SELECT fid FROM drattributes WHERE pid = 3").find("drattributes_pid"),
              std::string::npos);
    EXPECT_TRUE(PasswordMatches(c, "index-Pw-1"));
    c->Close();
    adodb::DrainPool();

    auto again = place_->initdb({"--convert"});
    EXPECT_EQ(again.rc, 0) << again.output;
    EXPECT_NE(again.output.find("every index already; nothing was changed"), std::string::npos) << again.output;
}

// A catalog made before the freeze of moved-out projects gets it from
// --convert on either engine, every row kept: a write into a moved-out
// project goes in before and is refused after, with the one text, while
// other projects are written; a second run adds nothing.
TEST_P(InitdbTest, AnExistingCatalogGetsTheFreezeOfMovedOutProjects) {
    ASSERT_EQ(place_->initdb({}, "freeze-Pw-1").rc, 0);
    const bool sqlite = place_->kind() == zt::EngineKind::Sqlite;
    const std::string triggers =
        sqlite ? "SELECT name FROM sqlite_schema WHERE type = 'trigger'"
               : "SELECT tgname || ' ON ' || tgrelid::regclass::text FROM pg_trigger WHERE tgname LIKE 'zunro_frozen%'";
    std::map<std::string, std::string> before;
    {
        auto c = place_->open(place_->catalog());
        c->Execute("INSERT INTO projects (id, name, md_status) VALUES (1, 'out', 0)");
        c->Execute("INSERT INTO projects (id, name, md_status) VALUES (2, 'in', 0)");
        c->Execute("UPDATE projects SET md_status = 1 WHERE id = 1");
        EXPECT_THROW(c->Execute("INSERT INTO drfiles (fid, name, pid) VALUES (10, 'a', 1)"), adodb::ComError);
        // As the catalog was before: no freeze.
        std::vector<std::string> frozen;
        auto rs = adodb::Recordset::Create();
        rs->Open(triggers, c);
        for (; !rs->adoEOF(); rs->MoveNext()) frozen.push_back(rs->Fields(0L).Value().AsStr());
        rs->Close();
        ASSERT_GE(frozen.size(), 31u);
        for (const std::string& t : frozen) c->Execute("DROP TRIGGER " + t);
        // An older release's: a freeze of drawings that lets every row by,
        // and on the embedded engine a pass row that another session committed.
        if (sqlite) {
            c->Execute("CREATE TRIGGER zunro_frozen_drfiles_insert BEFORE INSERT ON drfiles WHEN 0 BEGIN "
                       "SELECT RAISE(ABORT, 'old'); END");
            c->Execute(std::string("CREATE TABLE ") + dataaccess::kFreezePassTable + " (id INT NOT NULL PRIMARY KEY)");
            c->Execute(std::string("INSERT INTO ") + dataaccess::kFreezePassTable + " (id) VALUES (1)");
        } else {
            c->Execute("CREATE OR REPLACE FUNCTION zunro_frozen_drfiles() RETURNS trigger LANGUAGE plpgsql AS $zf$ "
                       "BEGIN IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $zf$");
            c->Execute("CREATE TRIGGER zunro_frozen BEFORE INSERT OR UPDATE OR DELETE ON drfiles FOR EACH ROW "
                       "EXECUTE FUNCTION zunro_frozen_drfiles()");
        }
        c->Execute("INSERT INTO drfiles (fid, name, pid) VALUES (10, 'a', 1)");
        before = Contents(c);
        c->Close();
        adodb::DrainPool();
    }

    auto r = place_->initdb({"--convert"});
    ASSERT_EQ(r.rc, 0) << r.output;
    // One count on either engine: every table of the freeze, the one brought up to date too.
    EXPECT_NE(r.output.find(": " + std::to_string(dataaccess::ProjectTables().size() + 1) +
                            " tables now refuse every write into a moved-out project"),
              std::string::npos)
        << r.output;

    auto c = place_->open(place_->catalog());
    if (sqlite) before.erase(dataaccess::kFreezePassTable);
    EXPECT_EQ(Contents(c), before);
    for (const char* write : {"INSERT INTO drfiles (fid, name, pid) VALUES (11, 'b', 1)",
                              "UPDATE drfiles SET name = 'c' WHERE fid = 10", "DELETE FROM drfiles WHERE fid = 10",
                              "UPDATE projects SET name = 'x' WHERE id = 1"}) {
        SCOPED_TRACE(write);
        try {
            c->Execute(write);
            ADD_FAILURE() << "not refused";
        } catch (const adodb::ComError& e) {
            EXPECT_TRUE(dataaccess::IsMovedOutRefusal(e.Description())) << e.Description();
        }
    }
    c->Execute("INSERT INTO drfiles (fid, name, pid) VALUES (20, 'd', 2)");
    EXPECT_EQ(AsText(Scalar(c, "SELECT count(*) FROM drfiles WHERE pid = 1")), "1");
    EXPECT_TRUE(PasswordMatches(c, "freeze-Pw-1"));
    c->Close();
    adodb::DrainPool();

    auto again = place_->initdb({"--convert"});
    EXPECT_EQ(again.rc, 0) << again.output;
    EXPECT_EQ(again.output.find("tables now refuse"), std::string::npos) << again.output;
}

// On a server that programs are connected to, --convert says so first and
// builds the missing indexes concurrently (no writer waits for the whole
// run); each index is whole and valid afterwards.
TEST_P(InitdbTest, ConvertOnAServerWithProgramsConnectedWarnsAndBuildsConcurrently) {
    if (place_->kind() == zt::EngineKind::Sqlite) GTEST_SKIP() << "an embedded catalog in use is refused";
    ASSERT_EQ(place_->initdb({}, "index-Pw-3").rc, 0);
    const auto indexes =
        initdb::IndexStatements(initdb::SplitStatements(zt::ReadFile(st::InstalledSchemaDir() + "/main.sql")));
    auto program = place_->open(place_->catalog());
    program->Execute("DROP INDEX IF EXISTS drfiles_pid");
    auto r = place_->initdb({"--convert"});
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_NE(r.output.find("Warning: 1 other session is connected"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1 indexes added"), std::string::npos) << r.output;
    EXPECT_TRUE(ValidServerIndex(program, "drfiles_pid"));
    program->Close();
    adodb::DrainPool();
}

// A session of another login that keeps a transaction open while --convert
// builds the missing indexes: the warning names it with the others, and the
// build waits until it ends its transaction, however long that takes,
// instead of failing on a lock wait.
TEST_P(InitdbTest, ConvertOnAServerWaitsForAndNamesTheSessionsOfEveryLogin) {
    if (place_->kind() == zt::EngineKind::Sqlite) GTEST_SKIP() << "an embedded catalog in use is refused";
    ASSERT_EQ(place_->initdb({}, "index-Pw-4").rc, 0);
    const auto pg = zt::TestPg();
    ASSERT_TRUE(pg);
    auto program = place_->open(place_->catalog());
    program->Execute("DROP INDEX IF EXISTS drfiles_pid");
    program->Execute("GRANT CONNECT ON DATABASE \"" + place_->catalog() + "\" TO zunro_test_other");
    auto other = adodb::Connection::Create();
    other->Open(zt::ConnectionString(pg->serverValue(), "zunro_test_other", pg->password, place_->catalog()));
    // Its snapshot lasts as long as its transaction: a build waits for it.
    other->Execute("SET default_transaction_isolation = 'repeatable read'");
    other->BeginTrans();
    other->Execute("SELECT 1");
    const long otherPid = std::stol(AsText(Scalar(other, "SELECT pg_backend_pid()")));

    std::atomic<bool> ended{false};
    st::ToolResult r;
    std::thread convert([&] {
        r = place_->initdb({"--convert"});
        ended = true;
    });
    // The build is seen waiting for that transaction before it is ended.
    bool waited = false;
    while (!ended && !waited)
        waited = AsText(Scalar(program, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                        "AND query LIKE 'CREATE INDEX CONCURRENTLY%'")) != "0";
    other->RollbackTrans();
    convert.join();
    other->Close();
    EXPECT_TRUE(waited) << r.output;
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_NE(r.output.find("Warning: 2 other sessions are connected"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("pid " + std::to_string(otherPid) + " of zunro_test_other"), std::string::npos)
        << r.output;
    EXPECT_TRUE(ValidServerIndex(program, "drfiles_pid"));
    program->Close();
    adodb::DrainPool();
}

// A new catalog has every index already.
TEST_P(InitdbTest, NewCatalogsHaveTheLookupIndexes) {
    ASSERT_EQ(place_->initdb({}, "index-Pw-2").rc, 0);
    auto r = place_->initdb({"--convert"});
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_NE(r.output.find("every index already"), std::string::npos) << r.output;
}

TEST_P(InitdbTest, SeedFailingHalfWayLeavesNoCatalog) {
    zt::TempDir schema("zunro-broken-schema");
    fs::copy(st::InstalledSchemaDir(), schema.path(), fs::copy_options::recursive);
    zt::WriteFile(schema.path() + "/seed/99_broken.sql",
                  "INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('late', '1');\n"
                  "INSERT INTO no_such_table (x) VALUES (1);\n");

    auto r = place_->initdb({"--schema-dir", schema.path()}, "pw-123456");
    EXPECT_EQ(r.rc, 4);
    EXPECT_NE(r.output.find("99_broken.sql, statement 2"), std::string::npos) << r.output;
    EXPECT_FALSE(place_->exists(place_->catalog()));
    if (GetParam() == zt::EngineKind::Sqlite) {
        for (const auto& e : fs::directory_iterator(place_->sqliteFolder()))
            ADD_FAILURE() << "left behind: " << e.path();
    }
    // Once mended, the same place takes the catalog.
    fs::remove(schema.path() + "/seed/99_broken.sql");
    EXPECT_EQ(place_->initdb({"--schema-dir", schema.path()}, "pw-123456").rc, 0);
}

// A server that will not have the login says why, as far as it tells, and
// never shows a password; nothing is created.
TEST_P(InitdbTest, ALoginTheServerRefusesSaysWhy) {
    if (place_->kind() != zt::EngineKind::Postgres) GTEST_SKIP() << "the embedded server has no logins";
    const auto at = zt::TestServer(place_->kind(), "");
    ASSERT_TRUE(at);
    const std::string folder = place_->dir().path();
    const std::string wrong = "Wr0ng-" + zt::UniqueName("pw");
    struct Case {
        const char* what;
        std::string login, password;
        int mode;
        std::vector<std::string> said;
        int rc;  // 1 a bad file, 2 the server refused
    } cases[] = {
        {"a wrong password", at->login, wrong, 0600,
         {"refused the password of login \"" + at->login + "\"", "or has no such role"}, 2},
        {"no such role", "zunro_no_such_role", at->password, 0600,
         {"login \"zunro_no_such_role\""}, 2},
        {"a credentials file others may read", at->login, at->password, 0644,
         {"no password was given for login \"dalvecer\"", folder + "/dblogin.ini was not read",
          "readable by you only (mode 0600)"}, 1},
        {"no password at all", at->login, "", 0600, {"no password was given for login \"" + at->login + "\""}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zt::WriteLoginFile(folder, c.login, c.password, c.mode);
        const auto r = place_->initdb({}, "pw-123456");
        EXPECT_EQ(r.rc, c.rc) << r.output;
        for (const std::string& s : c.said) EXPECT_NE(r.output.find(s), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Login failed"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(at->password), std::string::npos);
        EXPECT_EQ(r.output.find(wrong), std::string::npos);
    }
    zt::WriteLoginFile(folder, at->login, at->password, 0600);
    EXPECT_FALSE(place_->exists(place_->catalog()));
}

ZT_INSTANTIATE_ENGINES(InitdbTest);

// Failures that need no database at all.
TEST(InitdbFailures, RefusesBadInputWithClearMessages) {
    zt::TempDir dir("zunro-initdb-bad");
    const std::string wide = dir.file("pw-wide");
    zt::WriteFile(wide, "secret\n");
    chmod(wide.c_str(), 0644);
    zt::WriteFile(dir.file("plainfile"), "x");

    struct Case {
        std::vector<std::string> args;
        int rc;
        const char* message;
    } cases[] = {
        {{}, 1, "give --config or --server"},
        {{"--server", "sqlite:" + dir.path()}, 1, "no catalog"},
        {{"--bogus"}, 1, "unknown option --bogus"},
        {{"--server", "sqlite:" + dir.path(), "--catalog", "../escape"}, 1, "bad catalog name"},
        {{"--config", dir.file("missing.ini")}, 1, "cannot read"},
        {{"--server", "sqlite:" + dir.path(), "--catalog", "c", "--password-file", wide}, 1, "mode 0600"},
        {{"--server", "sqlite:" + dir.path(), "--catalog", "c", "--schema-dir", dir.file("none")}, 1,
         "cannot read"},
        {{"--server", "sqlite:" + dir.path(), "--distributed", "--server-name", ".."}, 1,
         "bad server name"},
        // A server that does not answer, and an embedded folder that cannot be made.
        {{"--server", "127.0.0.1:1", "--catalog", "c"}, 2, "cannot reach server"},
        {{"--server", "sqlite:" + dir.path(), "--catalog", "c", "--convert", "--admin-password-prompt"}, 1,
         "--convert changes a catalog that exists"},
        {{"--server", "sqlite:" + dir.file("plainfile") + "/sub", "--catalog", "c"}, 2, "cannot make the folder"},
        // No password on the command line, where ps shows it to every user.
        {{"--server", "sqlite:" + dir.path(), "--catalog", "c", "--admin-password", "x"}, 1,
         "--admin-password is not taken"},
        {{"--server", "sqlite:" + dir.path(), "--catalog", "c", "--admin-password-file", wide,
          "--admin-password-prompt"},
         1, "give one of --admin-password-file and --admin-password-prompt"},
    };
    for (const auto& c : cases) {
        auto r = st::RunInitdb(c.args);
        EXPECT_EQ(r.rc, c.rc) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::exists(dir.file("c.sqlite")));
}

TEST(InitdbFailures, DistributedServerOfAnEmbeddedMainServerIsAFolderBelowIt) {
    zt::TempDir dir("zunro-initdb-dist");
    zt::WriteFile(dir.file("config.ini"), "[DATABASE]\nserver=sqlite:db\ndbname=main\n");
    auto r = st::RunInitdb({"--config", dir.file("config.ini"), "--distributed", "--server-name", "srv2"});
    ASSERT_EQ(r.rc, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir.path() + "/db/servers/srv2/Zunro_distributed.sqlite"));
    EXPECT_FALSE(fs::exists(dir.path() + "/db/main.sqlite"));
}

// The demo catalog of `make run`: what zunro-initdb makes, plus a base type
// and the administrator's specialty, which a catalog of zunro-initdb alone
// does not hold.
TEST(DemoCatalog, HoldsABaseTypeAndTheAdministratorsSpecialty) {
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo" : "zunro-initdb alone");
        st::Place place(zt::EngineKind::Sqlite);
        ASSERT_TRUE(place.available());
        const std::string file = place.sqliteFolder() + "/" + place.catalog() + ".sqlite";
        st::ToolResult r;
        if (demo)
            r.rc = zt::RunProgram({"/bin/bash", zt::SourcePath("scripts/demo-catalog"), zt::BinDir(),
                                   place.configIni(), file},
                                  &r.output, {std::string(initdb::kAdminPasswordVariable) + "=pw-123456"});
        else
            r = place.initdb({}, "pw-123456");
        ASSERT_EQ(r.rc, 0) << r.output;
        auto c = place.open(place.catalog());
        EXPECT_EQ(AsText(Scalar(c, "SELECT COUNT(*) FROM basetype")), demo ? "1" : "0");
        EXPECT_EQ(AsText(Scalar(c, "SELECT COUNT(*) FROM user_specialities")), demo ? "1" : "0");
        if (!demo) continue;
        EXPECT_EQ(AsText(Scalar(c, "SELECT s.name FROM user_specialities u JOIN specialities s ON "
                                   "s.id = u.specialty JOIN users v ON v.userid = u.userid "
                                   "WHERE v.loginname = 'admin'")),
                  "建筑");
        EXPECT_FALSE(AsText(Scalar(c, "SELECT name FROM basetype")).empty());
        c->Close();
    }
}

}  // namespace
