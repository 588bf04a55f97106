// New ids, BLOB columns to files and back on the caller's connection, and
// the module's temporary folder.
#include <sys/stat.h>

#include <filesystem>

#include "dataaccess/ado_wrapper.h"
#include "folio_support.h"
#include "query/query_pattern.h"
#include "testing/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Exercises id allocation, the transfer of files into BLOB columns and back, and the folder
// helpers. The fixture opens one connection per test and hands it to the BLOB calls, while the id
// functions take just a column and a table name. Files come from file() or are written straight
// into a temporary directory owned by the fixture. The folder test at the end needs no database
// and so stands outside the fixture.
class QueryPatternTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(db.Open());
    }
    void TearDown() override {
        // The connection is closed before the base class tears down what it set up.
        db.Close();
        zt::DataLayerTest::TearDown();
    }
    std::string file(const std::string& name, size_t bytes, char fill = 'z') {
        const std::string path = dir.path() + "/" + name;
        zt::WriteFile(path, std::string(bytes, fill));
        return path;
    }
    zt::TempDir dir{"folio-query"};
    dataaccess::CAdoDatabase db;
};

TEST_P(QueryPatternTest, NewIdsAreOneMoreThanTheLargest) {
    exec("DELETE FROM ztcategory");
    // An empty table has no largest id, and numbering then starts at 1.
    EXPECT_EQ(folio::GetTableNewId("CID", "ztCategory"), 1);
    exec("INSERT INTO ztcategory (cid, pid, category) VALUES (40000, 0, 'a')");
    // 40000 + 1 = 40001, which is above 32767 and so would not survive a signed 16-bit id.
    EXPECT_EQ(folio::GetTableNewId("CID", "ztCategory"), 40001);
    EXPECT_EQ(folio::GetTableNewId2("CID", "ztCategory"), 40001);
    EXPECT_EQ(folio::GetTableNewId("CID", "nosuchtable"), -1);
    // A column argument that is more than a plain name gives -1, the same code as a missing table.
    EXPECT_EQ(folio::GetTableNewId("cid; drop table users", "ztCategory"), -1);
}

TEST_P(QueryPatternTest, AFileGoesIntoTheBlobAndBackAndANullOrMissingRowLeavesTheFile) {
    exec("INSERT INTO dwgliststamp (id, name) VALUES (5, 't')");
    exec("INSERT INTO dwgliststamp (id, name) VALUES (6, 'empty')");
    std::string bytes(3000, '\0');
    // Since 7 and 256 share no factor, the pattern runs through all 256 byte values, zero
    // included, so a transfer that stops at a zero byte would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string source = dir.path() + "/source.dxf";
    zt::WriteFile(source, bytes);
    EXPECT_TRUE(folio::WriteFileToBlob(db, "DwgListStamp", "ID", "fblob", 5, source));
    // The target already holds ten bytes, so reading has to replace the content, not append to it.
    const std::string target = file("target.dxf", 10);
    EXPECT_TRUE(folio::ReadBlobToFile(db, "DwgListStamp", "ID", "fblob", 5, target));
    EXPECT_EQ(zt::ReadFile(target), bytes);
    // NULL, a missing row: false and the file as it was.
    const std::string kept = file("kept.dxf", 4, 'k');
    EXPECT_FALSE(folio::ReadBlobToFile(db, "DwgListStamp", "ID", "fblob", 6, kept));
    EXPECT_FALSE(folio::ReadBlobToFile(db, "DwgListStamp", "ID", "fblob", 99, kept));
    EXPECT_EQ(zt::ReadFile(kept), "kkkk");
    // No row, no file: false, nothing written.
    EXPECT_FALSE(folio::WriteFileToBlob(db, "DwgListStamp", "ID", "fblob", 99, source));
    // Row 6 exists but the source file does not; the count below confirms that its column is still
    // NULL.
    EXPECT_FALSE(folio::WriteFileToBlob(db, "DwgListStamp", "ID", "fblob", 6, dir.path() + "/none.dxf"));
    EXPECT_EQ(count("dwgliststamp", "fblob IS NULL"), 1);
}

TEST_P(QueryPatternTest, TheSizeOfTheLastTwoKeyStoreIsKeptInWholeKilobytes) {
    exec("INSERT INTO drfilehistory (fid, version) VALUES (8, 1)");
    struct Case {
        size_t bytes;
        int kb;
    } cases[] = {{2048, 2}, {1023, 0}, {5000, 4}};
    // The size is rounded down: 1023 bytes give 0 and 5000 give 4, as 4 x 1024 = 4096. Each round
    // overwrites the same row, so 5000 bytes remain for the read at the end.
    for (const Case& c : cases) {
        EXPECT_TRUE(folio::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", 8, 1,
                                            file("f.dxf", c.bytes)));
        EXPECT_EQ(folio::LastBlobSizeKB(), c.kb) << c.bytes;
    }
    // A failed store leaves the last size.
    EXPECT_FALSE(folio::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", 8, 2, file("g.dxf", 9000)));
    EXPECT_EQ(folio::LastBlobSizeKB(), 4);
    const std::string back = dir.path() + "/back.dxf";
    EXPECT_TRUE(folio::ReadBlobToFile2(db, "DrFileHistory", "fid", "version", "fblob", 8, 1, back));
    EXPECT_EQ(fs::file_size(back), 5000u);
}

ZT_INSTANTIATE_ENGINES(QueryPatternTest);

TEST(ModuleFolders, TheTemporaryFolderIsMadeAndMakeDirKnowsWhatIsThere) {
    zt::TempDir dir{"folio-folders"};
    foliotest::UseFolders(dir.path());
    std::string path;
    const int n = folio::GetZTempPath(1024, path);
    EXPECT_EQ(n, static_cast<int>(path.size()));
    EXPECT_TRUE(path.ends_with("tolvar/")) << path;
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(folio::GetZTempPath(1024, path), n);  // there already
    // A limit too small for the path gives 0 instead of a shortened path.
    EXPECT_EQ(folio::GetZTempPath(4, path), 0);
    EXPECT_EQ(folio::MakeDir(dir.path() + "/made"), 0);
    EXPECT_EQ(folio::MakeDir(dir.path() + "/made"), 0);
    // MakeDir creates one level only: a missing parent gives -1, while an existing directory
    // counts as success.
    EXPECT_EQ(folio::MakeDir(dir.path() + "/missing/child"), -1);
    zt::WriteFile(dir.path() + "/plain", "x");
    // Something that exists under the name but is not a directory is a failure.
    EXPECT_EQ(folio::MakeDir(dir.path() + "/plain"), -1);
}

}  // namespace
