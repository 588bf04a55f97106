#include "odbc/installer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "testing/fixtures.h"

namespace {

// unixODBC's files in a folder of the test's own, with the SQLite ODBC
// driver of the system entered in it.
class OdbcFolder : public ::testing::Test {
protected:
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
    EXPECT_EQ(odbc::DataSourceDriver("tolvar"), "SQLite3");
    EXPECT_EQ(odbc::DataSourceEntry("TOLVAR", "Missing"), "");
    EXPECT_EQ(odbc::DataSourceEntry("OTHER", "Database"), "");

    ASSERT_TRUE(odbc::RemoveSystemDataSource("SQLite3", "TOLVAR"));
    EXPECT_TRUE(odbc::SystemDataSources()->empty());
    EXPECT_EQ(odbc::DataSourceEntry("TOLVAR", "Database"), "");
}

}  // namespace
