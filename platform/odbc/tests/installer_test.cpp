/*
 * Runs the ODBC installer functions against real unixODBC files in a temporary folder, so that the
 * machine's own data sources stay out of play. The fixture points ODBCSYSINI and ODBCINI there
 * before a test body runs, and writes one driver and an empty system file. Results are checked
 * through the library's own readers and, for refused entries, through the raw text of odbc.ini and
 * the listing of the odbcinst tool.
 */
#include "odbc/installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "testing/fixtures.h"

namespace {

// unixODBC's files in a folder of the test's own, with the SQLite ODBC
// driver of the system entered in it.
class OdbcFolder : public ::testing::Test {
protected:
    // ODBCINI names a file that is not created here, so DataSourceEntry has to find its answers in
    // the system odbc.ini.
    void SetUp() override {
        ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
        ::setenv("ODBCINI", dir.file("user-odbc.ini").c_str(), 1);
        std::ofstream(dir.file("odbcinst.ini")) << "[SQLite3]\nDescription=SQLite3 ODBC Driver\n"
                                                 << "Driver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n";
        std::ofstream(dir.file("odbc.ini")) << "";
    }
    zt::TempDir dir{"zunro-odbc"};
};

TEST_F(OdbcFolder, ListsTheDriversOfItsFile) {
    auto drivers = odbc::InstalledDrivers();
    ASSERT_TRUE(drivers);
    ASSERT_EQ(drivers->size(), 1u);
    // The description is the section name in odbcinst.ini; the Description line comes back as an
    // attribute.
    EXPECT_EQ((*drivers)[0].description, "SQLite3");
    EXPECT_NE(std::find((*drivers)[0].attributes.begin(), (*drivers)[0].attributes.end(), "Description=SQLite3 ODBC Driver"),
              (*drivers)[0].attributes.end());
}

TEST_F(OdbcFolder, AddsReadsAndRemovesASystemDataSource) {
    ASSERT_TRUE(odbc::AddSystemDataSource("SQLite3", {"DSN=TOLVAR", "Description=Zunro", "Database=/srv/z/Zunro21.sqlite"}));
    auto names = odbc::SystemDataSources();
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::string>{"TOLVAR"});
    EXPECT_EQ(odbc::DataSourceEntry("TOLVAR", "Database"), "/srv/z/Zunro21.sqlite");
    // The lower-case name still finds TOLVAR, because DataSourceEntry compares section names
    // without regard to case.
    EXPECT_EQ(odbc::DataSourceDriver("tolvar"), "SQLite3");
    EXPECT_EQ(odbc::DataSourceEntry("TOLVAR", "Missing"), "");
    EXPECT_EQ(odbc::DataSourceEntry("OTHER", "Database"), "");

    ASSERT_TRUE(odbc::RemoveSystemDataSource("SQLite3", "TOLVAR"));
    EXPECT_TRUE(odbc::SystemDataSources()->empty());
    EXPECT_EQ(odbc::DataSourceEntry("TOLVAR", "Database"), "");
}

// What unixODBC's own tool lists as system data sources, one name a line.
std::string listedByOdbcinst() {
    std::string out;
    // The child process inherits the variables set by SetUp and so reads the test's folder. A tool
    // that cannot run yields an empty text, which fails the comparison with "[TOLVAR]\n".
    FILE* p = ::popen("odbcinst -q -s 2>/dev/null", "r");
    if (!p) return out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(OdbcFolder, EntriesThatWouldWriteLinesOfTheirOwnAreRefusedBeforeAnyWrite) {
    ASSERT_TRUE(odbc::AddSystemDataSource("SQLite3", {"DSN=TOLVAR", "Description=Zunro", "Database=/srv/z/Zunro21.sqlite"}));
    // AddSystemDataSource removes the named source when a write fails, so a bad entry for TOLVAR
    // caught too late would lose the existing one and change this text.
    const std::string before = contents(dir.file("odbc.ini"));
    ASSERT_EQ(listedByOdbcinst(), "[TOLVAR]\n");
    using Entries = std::vector<std::string>;
    struct Case {
        const char* what;
        Entries entries;
    };
    // Entries split at their first '=': "DSN=A=B" gives the name "A=B", refused for its own '=',
    // and "=value" gives an empty key.
    const Case cases[] = {
        {"a section in the description", {"DSN=TOLVAR", "Description=Zunro\n[Evil]\nDriver=/some/lib.so", "Database=/a"}},
        {"a key in the database path", {"DSN=TOLVAR", "Description=Zunro", "Database=/a\nTrace=Yes"}},
        {"a carriage return alone", {"DSN=TOLVAR", "Description=Zunro\rDriver=/x.so"}},
        {"a bracket in the name", {"DSN=TOL]VAR", "Description=Zunro"}},
        {"an opening bracket in the name", {"DSN=[Evil", "Description=Zunro"}},
        {"an equals sign in the name", {"DSN=A=B", "Description=Zunro"}},
        {"a line break in the name", {"DSN=NEW\nDriver=/x.so", "Description=Zunro"}},
        {"a key with a bracket", {"DSN=NEW", "[Evil]=1"}},
        {"a key with a line break", {"DSN=NEW", "Trace\nDriver=x"}},
        {"an entry without a key", {"DSN=NEW", "=value"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(odbc::WritableAttributes(c.entries));
        EXPECT_FALSE(odbc::AddSystemDataSource("SQLite3", c.entries));
        EXPECT_EQ(contents(dir.file("odbc.ini")), before);
        EXPECT_EQ(listedByOdbcinst(), "[TOLVAR]\n");
    }
    // Removal takes a bare name, so it makes its own check before the installer is called.
    EXPECT_FALSE(odbc::RemoveSystemDataSource("SQLite3", "TOLVAR]\n[Other"));
    EXPECT_EQ(contents(dir.file("odbc.ini")), before);
    // Blanks, quotes, semicolons and hanzi are values like any other.
    EXPECT_TRUE(odbc::WritableAttributes({"DSN=Zunro 图纸", "Description=a; b \"c\"", "Database=/srv/设计院/z.sqlite"}));
}

}  // namespace
