// The shared small queries: any statement's columns, the settings and clock
// of the server, numbers, and the document folders.
#include <sys/stat.h>

#include <fstream>

#include "folio_support.h"
#include "query/file_state.h"
#include "query/shared_queries.h"
#include "shell/module.h"
#include "testing/fixtures.h"

namespace {

// The fixture adds nothing to its base; it gives these tests a suite name of their own to
// instantiate.
class SharedQueriesTest : public zt::DataLayerTest {};

TEST_P(SharedQueriesTest, ColumnValuesAsTexts) {
    sql("DELETE FROM specialities");
    sql("INSERT INTO specialities (id, name, symbol) VALUES (7, 'abc  ', NULL), (12, NULL, 's')");
    std::vector<std::string> values{"stale"};
    // The statement yields three columns where two are announced. That is no error: the call
    // returns true with an empty list, so a caller has to check the size as well. The stale entry
    // shows that old content goes.
    EXPECT_TRUE(folio::GetColumnValues(2, "SELECT id, name, symbol FROM specialities", values));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(folio::GetColumnValues(1, "SELECT id FROM specialities ORDER BY id", values));
    EXPECT_EQ(values, (std::vector<std::string>{"7", "12"}));
    // Values come row after row in one flat list, in the order of the SELECT. Blanks at the end of
    // a text are cut.
    EXPECT_TRUE(folio::GetColumnValues(2, "SELECT name, id FROM specialities WHERE id = ?", values, {7}));
    EXPECT_EQ(values, (std::vector<std::string>{"abc", "7"}));
    // NULL comes back as "0", so in this list it cannot be told from a real zero.
    EXPECT_TRUE(folio::GetColumnValues(1, "SELECT name FROM specialities WHERE id = 12", values));
    EXPECT_EQ(values, std::vector<std::string>{"0"});
    EXPECT_FALSE(folio::GetColumnValues(1, "SELECT nosuch FROM specialities", values));
}

TEST_P(SharedQueriesTest, SettingsClockAndFolders) {
    // A missing setting and an empty one look the same to the caller; a stored address loses the
    // blanks around it.
    removeSetting("ServerIP");
    EXPECT_EQ(folio::GetSerIP(), "");
    setSetting("ServerIP", " 10.0.0.7 ");
    EXPECT_EQ(folio::GetSerIP(), "10.0.0.7");

    win::DateTime date;
    ASSERT_EQ(folio::GetServerDate(date), 1);
    // The date comes without a time of day. None of the parts can be negative, so a sum of 0 means
    // that all three are 0.
    EXPECT_EQ(date.hour + date.minute + date.second, 0);
    EXPECT_GT(date.year, 2000);
    std::string text = "unset";
    folio::GetServerTimeStr(text);
    // Ten characters of date, a space and eight of time make 19, which needs every part padded to
    // full width.
    EXPECT_EQ(text.size(), 19u) << text;

    sql("INSERT INTO doccatalogs (cid, pid, pcid, name) VALUES (3, 1, 0, ' 图纸 '), (4, 1, 3, 'sub')");
    std::string name = "x";
    folio::getCatalogName(3, name);
    EXPECT_EQ(name, "图纸");
    // An unknown folder empties the name, whereas a failed query further down leaves it as it was.
    folio::getCatalogName(99, name);
    EXPECT_EQ(name, "");
    EXPECT_EQ(folio::getParentCatalogID(4), 3);
    // 0 stands both for a folder at the top, such as 3, and for one that does not exist.
    EXPECT_EQ(folio::getParentCatalogID(99), 0);

    // From here on the configuration names a server that is down, so checks that need data must
    // come before this line. Failure has its own results: -1 for the parent, 0 for the date, and
    // output texts left untouched.
    zt::WriteDatabaseConfig(catalog().configDir(), catalog().downServerName(), "", "dalvecer", "x");
    EXPECT_EQ(folio::getParentCatalogID(4), -1);
    win::DateTime kept;
    EXPECT_EQ(folio::GetServerDate(kept), 0);
    EXPECT_EQ(kept.year, 1899);
    text = "kept";
    folio::GetServerTimeStr(text);
    EXPECT_EQ(text, "kept");
    name = "kept";
    folio::getCatalogName(3, name);
    EXPECT_EQ(name, "kept");
}

// User 801 passes by priority alone. Without a project, right 172 and having created the file are
// both needed: 802 has both, 803 only the right, 804 neither. Inside project 70 the project's
// function 180 decides instead, and only 803 holds it.
TEST_P(SharedQueriesTest, ArchivingADocumentNeedsTheRightAndOwnershipOrTheProjectsFunction) {
    sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (801, 'm', 'm', 1), (802, 'a', 'a', 0), "
        "(803, 'b', 'b', 0), (804, 'c', 'c', 0)");
    sql("INSERT INTO roles (id, name) VALUES (600, 'r')");
    sql("INSERT INTO role_user (roleid, userid) VALUES (600, 802), (600, 803)");
    sql("INSERT INTO role_right (roleid, rightid) VALUES (600, 172)");
    // The file and folder numbers here are the ones passed in the loop below, with 802 as creator.
    sql("INSERT INTO docfiles (fid, cid, name, created_by) VALUES (10, 5, 'a', 802)");
    sql("INSERT INTO projects (id, name, pstatus, organizer) VALUES (70, 'p', 0, 0)");
    sql("INSERT INTO assign (pid, userid) VALUES (70, 804)");
    sql("INSERT INTO project_rights (pid, userid, funid) VALUES (70, 803, 180)");
    // Project 0 means that the document is judged outside any project.
    struct Case {
        int user, project;
        bool want;
    } cases[] = {
        {801, 0, true}, {801, 70, true}, {802, 0, true}, {803, 0, false}, {804, 0, false},
        {803, 70, true},   // holds the project function
        {804, 70, false},  // a member who did not create it
        {802, 70, false},  // right 172 counts only without a project
    };
    for (const Case& c : cases)
        EXPECT_EQ(folio::CanArchiveDocument(c.user, 5, 10, c.project), c.want) << c.user << " in " << c.project;
}

ZT_INSTANTIATE_ENGINES(SharedQueriesTest);

// At most three decimals are kept, rounded, so 0.1256 gives 0.126. Zeros are dropped only after
// the point: 10.0 must become "10", not "1".
TEST(SmallHelpers, NumbersWithoutTrailingZerosAndTheModuleFolder) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12.5, "12.5"}, {3.0, "3"}, {10.0, "10"}, {0.0, "0"}, {0.1256, "0.126"}};
    for (const Case& c : cases) {
        std::string text;
        EXPECT_TRUE(folio::trimZeroToStr(c.value, text));
        EXPECT_EQ(text, c.text) << c.value;
    }
    folio::State().modulePath = "/opt/zunro/bin/FolioArx2000.so";
    std::string path;
    // The result is the length of the folder with its closing slash: "/opt/zunro/bin/" has 15
    // characters.
    EXPECT_EQ(folio::GetBinPath(path, 260), 15);
    EXPECT_EQ(path, "/opt/zunro/bin/");
    // A limit of 10 cannot hold those 15 characters, and the call gives 0 instead of a shortened
    // path. An empty module path also gives 0.
    EXPECT_EQ(folio::GetBinPath(path, 10), 0);
    folio::State() = folio::ModuleState{};
    EXPECT_EQ(folio::GetBinPath(path, 260), 0);
}

TEST(FileStates, InUseAndReadOnly) {
    zt::TempDir dir{"folio-files"};
    const std::string path = dir.path() + "/a.dxf";
    zt::WriteFile(path, "x");
    EXPECT_EQ(folio::IsFileInUse(path), 0);
    EXPECT_EQ(folio::IsFileReadOnly(path), 0);
    {
        // The block closes the reader at its end, and the check after it shows that the file is
        // free again.
        std::ifstream reader(path);  // open for reading only still counts
        EXPECT_EQ(folio::IsFileInUse(path), 1);
    }
    EXPECT_EQ(folio::IsFileInUse(path), 0);
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(folio::IsFileReadOnly(path), 1);
    // A missing file is not in use but does count as read-only, so a caller cannot take 1 from
    // IsFileReadOnly as proof that the file exists.
    EXPECT_EQ(folio::IsFileInUse(dir.path() + "/missing"), 0);
    EXPECT_EQ(folio::IsFileReadOnly(dir.path() + "/missing"), 1);
    // A folder is not reported as in use, but its read-only state follows its mode like that of a
    // file.
    EXPECT_EQ(folio::IsFileInUse(dir.path()), 0);
    EXPECT_EQ(folio::IsFileReadOnly(dir.path()), 0);
    ::chmod(dir.path().c_str(), 0555);
    // An EXPECT lets the test go on after a failure, so the mode is still put back. Without write
    // permission on the folder, a.dxf could not be deleted from it.
    EXPECT_EQ(folio::IsFileReadOnly(dir.path()), 1);
    ::chmod(dir.path().c_str(), 0755);
}

}  // namespace
