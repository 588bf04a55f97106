// BLOB columns to files and back, and the reference drawings of a drawing.
#include <sys/stat.h>

#include <filesystem>

#include "dataaccess/blob_transfer.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoDatabase;

// Row 1 has version 0 and row 2 version 3, both with a NULL BLOB. The tests rely on these numbers,
// and each test gets a fresh fixture with db_ already open.
class BlobTest : public dt::EngineTest {
protected:
    void SetUp() override {
        dt::EngineTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // statements below would still run.
        if (IsSkipped()) return;
        exec("CREATE TABLE files (id INTEGER PRIMARY KEY, version INTEGER, fblob BLOB)");
        exec("INSERT INTO files (id, version, fblob) VALUES (1, 0, NULL)");
        exec("INSERT INTO files (id, version, fblob) VALUES (2, 3, NULL)");
        ASSERT_TRUE(db_.Open());
    }
    std::string file(const std::string& name) const { return env_->root().file(name); }
    CAdoDatabase db_;
};

TEST_P(BlobTest, LargeFileRoundTrip) {
    const std::string content = dt::RandomBytes(50u << 20, 42);
    zt::WriteFile(file("in.bin"), content);
    ASSERT_TRUE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 2, file("in.bin")));
    ASSERT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 2, file("out.bin")));
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 50 MB strings on a mismatch.
    EXPECT_TRUE(zt::ReadFile(file("out.bin")) == content);
    // This variant also matches the version column; row 2 was inserted with version 3, so the row
    // is found.
    ASSERT_TRUE(dataaccess::ReadBlobToFile2(db_, "files", "id", "version", "fblob", 2, 3, file("out2.bin")));
    EXPECT_EQ(fs::file_size(file("out2.bin")), content.size());
}

// A content comes whole with its row up to a size and in pieces beyond it:
// empty, at the edge and just past it, each reads back byte for byte.
TEST_P(BlobTest, ContentsAroundTheReadSizeRoundTrip) {
    // The edge is 1 << 20, or 1048576 bytes, tried with one byte less and one byte more. Every
    // pass writes to the same row and the same files, so content left over from the size before
    // would show up as a mismatch.
    for (const size_t size : {size_t(0), size_t(1), (size_t(1) << 20) - 1, size_t(1) << 20, (size_t(1) << 20) + 1}) {
        const std::string content = dt::RandomBytes(size, 7);
        zt::WriteFile(file("in.bin"), content);
        ASSERT_TRUE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 2, file("in.bin"))) << size;
        ASSERT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 2, file("out.bin"))) << size;
        EXPECT_TRUE(zt::ReadFile(file("out.bin")) == content) << size;
    }
}

TEST_P(BlobTest, EdgeCases) {
    // A NULL BLOB gives an empty file, and an existing file is replaced.
    zt::WriteFile(file("null.bin"), "old");
    EXPECT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("null.bin")));
    // The file held three bytes before, so size 0 shows that the old content is gone and not
    // merely left alone.
    EXPECT_EQ(fs::file_size(file("null.bin")), 0u);

    zt::WriteFile(file("small.bin"), "abc");
    ASSERT_TRUE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 1, file("small.bin")));
    // The old file is longer than the new content: a target that was overwritten without being cut
    // would still end in 9997 z's.
    zt::WriteFile(file("replace.bin"), std::string(10000, 'z'));
    EXPECT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("replace.bin")));
    EXPECT_EQ(zt::ReadFile(file("replace.bin")), "abc");

    ::testing::internal::CaptureStdout();
    // No such row: false, no file; the error goes to standard output.
    EXPECT_FALSE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 99, file("none.bin")));
    // Row 2 exists but has version 3, so asking for version 0 must count as no row.
    EXPECT_FALSE(dataaccess::ReadBlobToFile2(db_, "files", "id", "version", "fblob", 2, 0, file("none.bin")));
    EXPECT_FALSE(fs::exists(file("none.bin")));
    // An UPDATE that matches no row is no SQL error, so the write has to notice by itself that
    // nothing was stored.
    EXPECT_FALSE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 99, file("small.bin")));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The search shows that the report was printed at least once, not which of the three failed
    // calls printed it.
    EXPECT_NE(printed.find("Error\n\a\tCode="), std::string::npos);

    // A target that cannot be written: false, and nothing left behind.
    fs::create_directories(file("taken.bin") + "/x");
    // The target is a folder with something in it, which must survive the failed fetch; the last
    // check of this group looks for its content.
    EXPECT_FALSE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("taken.bin")));
    EXPECT_FALSE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("nofolder/a.bin")));
    EXPECT_FALSE(fs::exists(file("nofolder")));
    EXPECT_TRUE(fs::is_directory(file("taken.bin") + "/x"));

    // A missing source file, sources that are no regular file (a FIFO that
    // nobody writes to is refused at once, never waited on) and names that
    // are not identifiers; row 1 keeps its contents.
    ASSERT_EQ(::mkfifo(file("fifo.bin").c_str(), 0600), 0);
    for (const std::string& source : {file("missing.bin"), file("fifo.bin"), std::string("/dev/null"), file("")})
        EXPECT_FALSE(dataaccess::WriteFileToBlob(db_, "files", "id", "fblob", 1, source)) << source;
    EXPECT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 1, file("one.bin")));
    EXPECT_EQ(zt::ReadFile(file("one.bin")), "abc");
    // Table and column names cannot be bound as parameters, so they must be checked before they
    // become part of a statement. The three calls put the bad name in the table, the key column
    // and the BLOB column in turn; "1fblob" is refused for its leading digit.
    EXPECT_FALSE(dataaccess::ReadBlobToFile(db_, "files; DROP TABLE files", "id", "fblob", 1, file("x.bin")));
    EXPECT_FALSE(dataaccess::ReadBlobToFile(db_, "files", "id=id or 1", "fblob", 1, file("x.bin")));
    EXPECT_FALSE(dataaccess::WriteFileToBlob(db_, "files", "id", "1fblob", 1, file("small.bin")));
    EXPECT_FALSE(fs::exists(file("x.bin")));
    // The other row is untouched by the writes of row 1.
    EXPECT_TRUE(dataaccess::ReadBlobToFile(db_, "files", "id", "fblob", 2, file("two.bin")));
    // Row 2 still holds the NULL from SetUp, which reads back as an empty file.
    EXPECT_EQ(fs::file_size(file("two.bin")), 0u);
}

TEST_P(BlobTest, WorksOnADistributedConnection) {
    if (GetParam() != zt::EngineKind::Sqlite) GTEST_SKIP() << "embedded storage servers";
    // Seven characters are the "sqlite:" prefix. The rest is the main folder, and "store1" is
    // looked up in servers/store1 below it, so the catalog is created there before the connection
    // is opened.
    const std::string folder = catalog_->server().substr(7) + "/servers/store1";
    zt::CreateSqliteCatalog(folder, "Zunro_distributed");
    CAdoDatabase dist;
    ASSERT_TRUE(dist.OpenDistributedServer("store1"));
    ASSERT_TRUE(dist.Execute("CREATE TABLE DrSrcFiles (id INTEGER PRIMARY KEY, srcfblob BLOB)"));
    // srcfblob is left out and so starts as NULL; the row has to exist because WriteFileToBlob
    // fills a row and does not insert one.
    ASSERT_TRUE(dist.Execute("INSERT INTO DrSrcFiles (id) VALUES (7)"));
    zt::WriteFile(file("src.dwg"), "drawing bytes");
    ASSERT_TRUE(dataaccess::WriteFileToBlob(dist, "DrSrcFiles", "id", "srcfblob", 7, file("src.dwg")));
    ASSERT_TRUE(dataaccess::ReadBlobToFile(dist, "DrSrcFiles", "id", "srcfblob", 7, file("back.dwg")));
    EXPECT_EQ(zt::ReadFile(file("back.dwg")), "drawing bytes");
}

// DrFilexref holds the contents of the references and DrXrefOptimize the file names they are
// written under, tied together by xrefid. getXrefFiles takes no connection and its outcome is read
// from the export folder alone, so that folder starts out empty.
class XrefTest : public dt::EngineTest {
protected:
    void SetUp() override {
        dt::EngineTest::SetUp();
        if (IsSkipped()) return;
        exec("CREATE TABLE DrFiles (FID INTEGER PRIMARY KEY, srcfid INTEGER)");
        exec("CREATE TABLE DrFilexref (id INTEGER PRIMARY KEY, fid INTEGER, version INTEGER, "
             "type VARCHAR(10), filepath VARCHAR(260), flag INTEGER, fblob BLOB)");
        exec("CREATE TABLE DrXrefOptimize (id INTEGER PRIMARY KEY, xrefid INTEGER, fid INTEGER, "
             "version INTEGER, flag INTEGER, name VARCHAR(260))");
        folder_ = env_->root().file("export");
        fs::create_directories(folder_);
    }
    // Adds one reference in two steps, first the row with a NULL BLOB, then its content from a
    // file. The temporary file lies outside the export folder, where it would upset the checks for
    // an empty folder. A failed ASSERT here leaves only this helper, and the test goes on.
    void xref(int id, int fid, int version, int flag, const std::string& bytes) {
        exec("INSERT INTO DrFilexref (id, fid, version, type, filepath, flag, fblob) VALUES (?, ?, ?, 'dxf', '', ?, NULL)",
             {id, fid, version, flag});
        CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        zt::WriteFile(env_->root().file("blob.tmp"), bytes);
        ASSERT_TRUE(dataaccess::WriteFileToBlob(db, "DrFilexref", "id", "fblob", id, env_->root().file("blob.tmp")));
    }
    // xrefId is the id of a DrFilexref row. Several names may point at the same content, as rows 3
    // and 4 of the first test do.
    void index(int id, int xrefId, int fid, int version, int flag, const std::string& name) {
        exec("INSERT INTO DrXrefOptimize (id, xrefid, fid, version, flag, name) VALUES (?, ?, ?, ?, ?, ?)",
             {id, xrefId, fid, version, flag, name});
    }
    // No test creates this file: only its folder matters, as the place the references are written
    // to.
    std::string drawing() const { return folder_ + "/drawing.dxf"; }
    std::string folder_;
};

TEST_P(XrefTest, WritesTheReferencesUntilTheFirstFailure) {
    // No reference rows: nothing written.
    dataaccess::getXrefFiles(10, 0, drawing(), false);
    EXPECT_TRUE(fs::is_empty(folder_));

    xref(1, 10, 0, 0, "first");
    xref(2, 10, 0, 0, "second");
    xref(3, 10, 0, 0, "third");
    index(1, 1, 10, 0, 0, "a.dxf");
    index(2, 2, 10, 0, 0, "b.dxf");
    index(3, 3, 10, 0, 0, "c.dxf");
    // Points at content 3 but belongs to drawing 11, so an export of drawing 10 must leave it out.
    index(4, 3, 11, 0, 0, "other-drawing.dxf");
    fs::create_directories(folder_ + "/b.dxf/busy");  // the second one cannot be written

    dataaccess::getXrefFiles(10, 0, drawing(), false);
    EXPECT_EQ(zt::ReadFile(folder_ + "/a.dxf"), "first");
    EXPECT_TRUE(fs::is_directory(folder_ + "/b.dxf/busy"));
    // The third reference could have been written; its absence shows that the run ended at b.dxf,
    // while a.dxf from before the failure stays.
    EXPECT_FALSE(fs::exists(folder_ + "/c.dxf"));
    EXPECT_FALSE(fs::exists(folder_ + "/other-drawing.dxf"));

    // With the obstacle gone the same call completes the set, so a stopped export can simply be
    // repeated.
    fs::remove_all(folder_ + "/b.dxf");
    dataaccess::getXrefFiles(10, 0, drawing(), false);
    EXPECT_EQ(zt::ReadFile(folder_ + "/b.dxf"), "second");
    EXPECT_EQ(zt::ReadFile(folder_ + "/c.dxf"), "third");
}

TEST_P(XrefTest, SourceDrawingReferencesAndUnsafeNames) {
    // Drawing 10 names drawing 5 as its source. With the last argument true the references come
    // from drawing 5, which is why the rows of drawing 6 and of drawing 10 itself must not appear.
    exec("INSERT INTO DrFiles (FID, srcfid) VALUES (10, 5)");
    xref(7, 5, 0, 1, "from source");
    xref(8, 5, 0, 1, "escape");
    xref(9, 6, 0, 1, "not this source");
    index(1, 7, 5, 0, 1, "母s.dxf");
    // As a file name this would lead out of the export folder, so the row must produce no file.
    index(2, 8, 5, 0, 1, "..");
    index(3, 9, 6, 0, 1, "n.dxf");
    index(4, 7, 10, 0, 0, "version-row.dxf");
    // Backslash paths as the drawing export passes them.
    const std::string windowsStyle = folder_ + "\\drawing.dxf";
    dataaccess::getXrefFiles(10, 0, windowsStyle, true);
    EXPECT_EQ(zt::ReadFile(folder_ + "/母s.dxf"), "from source");
    EXPECT_FALSE(fs::exists(folder_ + "/n.dxf"));
    EXPECT_FALSE(fs::exists(folder_ + "/version-row.dxf"));
    EXPECT_FALSE(fs::exists(env_->root().file("escape")));
    size_t files = 0;
    for (auto& e : fs::directory_iterator(folder_)) files += e.is_regular_file();
    // One regular file in all, so the ".." row was not written under some other name either.
    EXPECT_EQ(files, 1u);

    // Without a database nothing happens.
    env_->writeConfig("[DATABASE]\ndbname=x\n");
    // The earlier result is removed first, so that an empty folder proves the second call wrote
    // nothing.
    fs::remove(folder_ + "/母s.dxf");
    dataaccess::getXrefFiles(10, 0, folder_ + "/drawing.dxf", true);
    EXPECT_TRUE(fs::is_empty(folder_));
}

ZT_INSTANTIATE_ENGINES(BlobTest);
ZT_INSTANTIATE_ENGINES(XrefTest);

}  // namespace
