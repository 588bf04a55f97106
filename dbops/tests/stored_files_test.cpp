/*
 * Checks how the contents of drawings, documents, sources and reference files are fetched from the
 * catalog into the temp folder, and which names they get there. A typical test fills rows through
 * fx, wraps its database in a Conn, calls dbops and reads the written files back. With the
 * database link on, contents come from the project's storage server while the rows stay in the
 * main catalog; a server that is down or not listed makes the fetch fail. The plain tests at the
 * end cover name building, name splitting and local file lookup and need no database.
 */
#include "dbops/drawings/rows.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/conn.h"
#include "dbops/text/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files_support.h"
#include "testing/data_layer_test.h"
#include "testing/fixtures.h"

namespace fs = std::filesystem;

namespace {

using dbops::Conn;

class StoredFiles : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before the catalog is used.
        if (IsSkipped()) return;
        fx = std::make_unique<ft::FilesCatalog>(catalog());
    }
    void TearDown() override {
        // fx was built on the base class's catalog and must go first. If the test was skipped the
        // pointer is empty and the reset does nothing.
        fx.reset();
        zt::DataLayerTest::TearDown();
    }
    // The name is joined on directly, so tempDir() has to end in a separator.
    std::string temp(const std::string& name) const { return fx->tempDir() + name; }
    bool has(const std::string& name) const { return fs::exists(temp(name)); }
    std::string read(const std::string& name) const { return zt::ReadFile(temp(name)); }

    std::unique_ptr<ft::FilesCatalog> fx;
};

long localSeconds(const win::DateTime& d) { return static_cast<long>(d.ToTimeT()); }

// A time after 1970, so its stamp is positive; a stamp of 0 or less would be left out of the file
// name.
const win::DateTime kCheckIn{2021, 6, 15, 9, 30, 5, 0};

TEST_P(StoredFiles, VersionIsFetchedUnderItsNameWithItsOwnReferenceFiles) {
    fx->drawing(7, 1, "plan", "dxf");
    fx->version(7, 3, kCheckIn, "version three");
    fx->version(7, 0, kCheckIn, "version zero");
    // Stored paths carry the workstation's folders; only the base name is used.
    fx->xref(1, 7, 3, "dxf", "C:\\xrefs\\grid.dxf", 0, "grid");
    fx->xref(2, 7, 3, "dxf", "/home/u/axes.dxf", 0, "axes");
    // This row and the next two each miss on one point: another version, the mark of a source
    // reference, and a type other than dxf. None of them may reach the temp folder.
    fx->xref(3, 7, 2, "dxf", "older.dxf", 0, "other version");
    fx->xref(4, 7, 3, "dxf", "from-source.dxf", 1, "source reference");
    fx->xref(5, 7, 3, "jpg", "photo.jpg", 0, "not a drawing");

    Conn conn = Conn::Use(fx->db);
    const long stamp = dbops::GetVersionCheckInTime(conn, 7, 3);
    EXPECT_EQ(stamp, localSeconds(kCheckIn));

    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 7, 3, stamp));
    // The name is made of the drawing id, the version and the stamp, so copies with different
    // check-in times do not overwrite each other.
    EXPECT_EQ(read("F7_3_" + std::to_string(stamp) + ".dxf"), "version three");
    EXPECT_EQ(read("grid.dxf"), "grid");
    EXPECT_EQ(read("axes.dxf"), "axes");
    for (const char* absent : {"older.dxf", "from-source.dxf", "photo.jpg"})
        EXPECT_FALSE(has(absent)) << absent;

    // Version 0 and a stamp of -1 both drop out of the name, which leaves F7.dxf.
    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 7, 0, -1));
    EXPECT_EQ(read("F7.dxf"), "version zero");
}

TEST_P(StoredFiles, DocumentsKeepTheirStoredNames) {
    fx->drawing(20, 1, "报告", "doc");
    fx->version(20, 0, kCheckIn, "first");
    fx->version(20, 2, kCheckIn, "second");
    fx->drawing(21, 1, "../../escape", "txt");
    fx->version(21, 0, kCheckIn, "contained");

    Conn conn = Conn::Use(fx->db);
    // For a document the stamp does not enter the name: 12345 is passed and the file is still the
    // stored name with its extension.
    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 20, 0, 12345));
    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 20, 2, -1));
    EXPECT_EQ(read("报告.doc"), "first");
    EXPECT_EQ(read("报告_2.doc"), "second");

    // A stored name never leads out of the temp folder.
    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 21, 0, -1));
    EXPECT_EQ(read("escape.txt"), "contained");

    // This call names the file by id, with the extension the caller passes: D20_2.doc for version
    // 2 and D20.doc for version 0.
    ASSERT_TRUE(dbops::FetchDocumentVersion(conn, 20, 2, "doc"));
    EXPECT_EQ(read("D20_2.doc"), "second");
    ASSERT_TRUE(dbops::FetchDocumentVersion(conn, 20, 0, "doc"));
    EXPECT_EQ(read("D20.doc"), "first");

    EXPECT_FALSE(dbops::FetchDrawingVersion(conn, 20, 9, -1)) << "no such version";
    EXPECT_FALSE(dbops::FetchDrawingVersion(conn, 999, 0, -1)) << "no such drawing";
}

TEST_P(StoredFiles, SourceDrawingComesWithItsSourceReferences) {
    fx->source(40, "whole sheet");
    fx->drawing(41, 1, "cut", "dxf", 40);
    // The references of a source hang on the source's own id with version 0, and the 1 marks them
    // as belonging to a source. The next row differs in that mark and is not fetched.
    fx->xref(1, 40, 0, "dxf", "src-ref.dxf", 1, "source ref");
    fx->xref(2, 40, 0, "dxf", "version-ref.dxf", 0, "version ref");

    Conn conn = Conn::Use(fx->db);
    EXPECT_EQ(dbops::GetSrcFid(conn, 41), 40);
    ASSERT_TRUE(dbops::FetchSourceDrawing(conn, 40, 41));
    EXPECT_EQ(read("S40.dxf"), "whole sheet");
    EXPECT_EQ(read("src-ref.dxf"), "source ref");
    EXPECT_FALSE(has("version-ref.dxf"));
}

TEST_P(StoredFiles, FailingReferenceEndsTheFetchAndKeepsWhatWasWritten) {
    fx->drawing(8, 1, "plan", "dxf");
    fx->version(8, 1, kCheckIn, "drawing");
    fx->xref(1, 8, 1, "dxf", "a.dxf", 0, "a");
    // The name ".." leaves no usable file name, so this reference fails between two good ones.
    fx->xref(2, 8, 1, "dxf", "..", 0, "unsafe name");
    fx->xref(3, 8, 1, "dxf", "c.dxf", 0, "c");

    Conn conn = Conn::Use(fx->db);
    // The drawing is written first, then its references in turn. The failure at the second ends
    // the run: the drawing and a.dxf stay, c.dxf is not reached, and the caller gets false
    // although files were written.
    EXPECT_FALSE(dbops::FetchDrawingVersion(conn, 8, 1, -1));
    EXPECT_EQ(read("F8_1.dxf"), "drawing");
    EXPECT_EQ(read("a.dxf"), "a");
    EXPECT_FALSE(has("c.dxf"));
}

TEST_P(StoredFiles, ProjectOnStorageServerIsReadFromItsCatalog) {
    const std::string server = fx->addStorageServer("store1");
    fx->dbLink(true);
    fx->listServer(1, server, "store one");
    // A project's contents are taken from a server when the link is on, the server is listed and
    // the project names it.
    fx->project(5, 1, server);
    fx->drawing(7, 5, "plan", "dxf", 60);
    // The main catalog keeps the rows; the contents are on the server.
    fx->version(7, 3, kCheckIn, "main copy");
    // The same drawing and version exist in both places with different texts, so the text read
    // back tells which one was used.
    fx->storedVersion(server, 7, 3, "stored on server");
    fx->source(60, "main source");
    fx->storedSource(server, 60, "source on server");
    fx->xref(1, 7, 3, "dxf", "ref.dxf", 0, "reference from main");

    Conn conn = Conn::Use(fx->db);
    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 7, 3, -1));
    EXPECT_EQ(read("F7_3.dxf"), "stored on server");
    // The reference files still come from the main catalog, even while the drawing itself comes
    // from the server.
    EXPECT_EQ(read("ref.dxf"), "reference from main");
    ASSERT_TRUE(dbops::FetchSourceDrawing(conn, 60, 7));
    EXPECT_EQ(read("S60.dxf"), "source on server");
    ASSERT_TRUE(dbops::FetchDocumentVersion(conn, 7, 3, "dxf"));
    EXPECT_EQ(read("D7_3.dxf"), "stored on server");

    // The main catalog is still the one the shared connection reaches.
    EXPECT_EQ(dbops::GetSrcFid(conn, 7), 60);
    // The project still names its server, but with the link off the main catalog's copy is used.
    fx->dbLink(false);
    ASSERT_TRUE(dbops::FetchDrawingVersion(conn, 7, 3, -1));
    EXPECT_EQ(read("F7_3.dxf"), "main copy");
}

TEST_P(StoredFiles, ContentsGoOnlyToReachableListedServers) {
    const std::string server = fx->addStorageServer("store1");
    fx->storedVersion(server, 7, 1, "stored");
    fx->dbLink(true);
    fx->listServer(1, catalog().downServerName(), "down");
    fx->project(5, 1, catalog().downServerName());
    fx->project(6, 1, server);  // a real server that dbconfig does not list
    fx->drawing(7, 6, "plan", "dxf");
    fx->drawing(8, 5, "plan", "dxf");
    fx->version(7, 1, kCheckIn, "main copy");
    fx->version(8, 1, kCheckIn, "main copy");

    Conn conn = Conn::Use(fx->db);
    // The main catalog has a copy of this version, yet it is not used in place of the server's,
    // and no file is written.
    EXPECT_FALSE(dbops::FetchDrawingVersion(conn, 8, 1, -1));
    EXPECT_FALSE(has("F8_1.dxf"));
    EXPECT_FALSE(dbops::FetchDrawingVersion(conn, 7, 1, -1));
    EXPECT_FALSE(has("F7_1.dxf"));

    dataaccess::CAdoDatabase dist;
    EXPECT_EQ(dbops::InsertDistributedHistoryRow(conn, dist, server, 30), 0);
    // A refused server leaves the caller's database object closed.
    EXPECT_FALSE(dist.IsOpen());
    fx->listServer(2, "elsewhere", server);  // listed by its name this time
    // On success the new row is in the server's catalog and dist stays open, so the caller can go
    // on to write the contents and must close it.
    EXPECT_EQ(dbops::InsertDistributedHistoryRow(conn, dist, server, 30), 1);
    ASSERT_TRUE(dist.IsOpen());
    // 0 means that the row is there without contents; a missing row would give -1.
    EXPECT_EQ(dbops::GetBlobSize2(dist, "DrFileHistory", "fid", "version", "fblob", 30, 0), 0);
    dist.Close();
}

TEST_P(StoredFiles, BlobColumnsByOneAndTwoKeys) {
    fx->drawing(9, 1, "plan", "dxf");
    fx->version(9, 1, kCheckIn, "old");
    // A row without contents, to tell apart from a missing row in the sizes below.
    fx->exec("insert into DrFileHistory (FID, Version) values (9, 2)");
    fx->exec("insert into books (id, name) values (3, 'manual')");
    zt::TempDir dir;
    const std::string local = dir.file("local.bin");
    zt::WriteFile(local, "new content");

    auto& db = fx->db;
    Conn conn = Conn::Use(db);
    // The size is in bytes: 3 for "old", and 11 for "new content" further down.
    EXPECT_EQ(dbops::GetBlobSize2(db, "DrFileHistory", "fid", "version", "fblob", 9, 1), 3);
    EXPECT_EQ(dbops::GetBlobSize2(db, "DrFileHistory", "fid", "version", "fblob", 9, 2), 0);
    EXPECT_EQ(dbops::GetBlobSize2(db, "DrFileHistory", "fid", "version", "fblob", 9, 7), -1);
    // A table name that is more than a plain identifier gives -1, the same answer as a missing
    // row.
    EXPECT_EQ(dbops::GetBlobSize2(db, "DrFileHistory; drop", "fid", "version", "fblob", 9, 1), -1);

    ASSERT_TRUE(dbops::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", 9, 1, local));
    EXPECT_EQ(dbops::GetBlobSize2(db, "DrFileHistory", "fid", "version", "fblob", 9, 1), 11);
    // A pair of keys without a row stores nothing anywhere.
    EXPECT_FALSE(dbops::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", 9, 5, local));
    // Version 2 belongs to the same drawing and is still empty, so the failed write did not land
    // on a row that matches one key alone.
    EXPECT_EQ(dbops::GetBlobSize2(db, "DrFileHistory", "fid", "version", "fblob", 9, 2), 0);

    ASSERT_TRUE(dbops::WriteBookFile(db, 3, local));
    EXPECT_EQ(dbops::GetBlobSize(db, "books", "id", "fblob", 3), 11);
    EXPECT_EQ(dbops::GetBlobSize(db, "books", "id", "fblob", 4), -1);
    const std::string out = dir.file("book.bin");
    ASSERT_TRUE(dbops::ReadBlobToFile(db, "books", "id", "fblob", 3, out));
    EXPECT_EQ(zt::ReadFile(out), "new content");
}

TEST_P(StoredFiles, SmallLookups) {
    fx->drawing(10, 1, "a", "dxf", 0);
    fx->exec("insert into DrFiles (FID, Name) values (11, 'no source')");
    fx->exec("insert into DrFileHistory (FID, Version) values (10, 1)");  // no check-in time
    // A month before 1970, so the time lies below zero in whatever time zone the test runs.
    fx->version(10, 2, win::DateTime{1969, 12, 1, 0, 0, 0, 0}, "old");
    Conn conn = Conn::Use(fx->db);
    EXPECT_EQ(dbops::GetSrcFid(conn, 10), 0);
    EXPECT_EQ(dbops::GetSrcFid(conn, 11), 0);
    // A source of 0, an unset source and a missing drawing all give 0, so a caller cannot tell
    // them apart by the result.
    EXPECT_EQ(dbops::GetSrcFid(conn, 12345), 0);
    // A missing time, a time before 1970 and a missing version all give -1, which the fetch takes
    // as "no stamp in the name".
    EXPECT_EQ(dbops::GetVersionCheckInTime(conn, 10, 1), -1);
    EXPECT_EQ(dbops::GetVersionCheckInTime(conn, 10, 2), -1);
    EXPECT_EQ(dbops::GetVersionCheckInTime(conn, 10, 9), -1);
}

ZT_INSTANTIATE_ENGINES(StoredFiles);

TEST(StoredFileNames, Table) {
    struct Case {
        long fid, version, stamp;
        const char* name;
    } cases[] = {
        {7, 3, 1623742205, "F7_3_1623742205.dxf"},
        {7, 0, -1, "F7.dxf"},
        {7, 3, -1, "F7_3.dxf"},
        {7, 3, 0, "F7_3.dxf"},
        {7, 0, 99, "F7_99.dxf"},
    };
    // Version and stamp are each added only when above 0: 7, 3, 0 gives F7_3.dxf and 7, 0, 99
    // gives F7_99.dxf.
    for (const auto& c : cases)
        EXPECT_EQ(dbops::DrawingVersionFileName(c.fid, c.version, c.stamp), c.name) << c.name;
    EXPECT_EQ(dbops::StoredDocumentFileName("报告", "doc", 0), "报告.doc");
    EXPECT_EQ(dbops::StoredDocumentFileName("报告", "doc", 2), "报告_2.doc");
    EXPECT_EQ(dbops::StoredDocumentFileName("dir/sub", "doc", 0), "sub.doc");
    EXPECT_EQ(dbops::ViewedDocumentFileName(5, 0, "pdf"), "D5.pdf");
    EXPECT_EQ(dbops::ViewedDocumentFileName(5, 4, "pdf"), "D5_4.pdf");
    EXPECT_EQ(dbops::SourceDrawingFileName(12), "S12.dxf");
    // A drawing's row keeps the name without the extension its FileExt adds.
    const std::pair<const char*, const char*> stored[] = {
        {"old.dxf", "old"}, {"旧图.DXF", "旧图"}, {"a.b.dxf", "a.b"}, {"old", "old"},
        {"old.dwg", "old.dwg"}, {".dxf", ".dxf"}, {"olddxf", "olddxf"},
    };
    // Just a dxf ending is cut, in upper or lower case, and only with its dot and a name in front
    // of it: "a.b.dxf" gives "a.b", while "old.dwg", ".dxf" and "olddxf" stay whole.
    for (const auto& [file, name] : stored) EXPECT_EQ(dbops::StoredDrawingName(file), name) << file;
}

// The split is at the last dot, which goes to neither part: "a.b.dxf" gives "a.b" and "dxf", and
// ".hidden" gives an empty base.
TEST(StoredFileHelpers, SplitFileName) {
    struct Case {
        const char *name, *base, *ext;
    } cases[] = {
        {"a.b.dxf", "a.b", "dxf"}, {"readme", "readme", ""}, {".hidden", "", "hidden"},
        {"trail.", "trail", ""},   {"报告.doc", "报告", "doc"},
    };
    for (const auto& c : cases) {
        // Both strings start filled, so a case that expects an empty part shows that the old text
        // was cleared.
        std::string base = "x", ext = "y";
        dbops::SplitFileName(c.name, base, ext);
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(ext, c.ext) << c.name;
    }
}

TEST(StoredFileHelpers, LocalFileExistsWithWildcards) {
    zt::TempDir dir;
    zt::WriteFile(dir.file("F7_3_100.dxf"), "x");
    // A folder counts as existing too, by its plain name and through a pattern.
    fs::create_directories(dir.file("sub"));
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {dir.file("F7_3_100.dxf"), true}, {dir.file("F7_3_101.dxf"), false},
        {dir.file("F7_3_*.dxf"), true},   {dir.file("F7_?_100.dxf"), true},
        {dir.file("F8_*"), false},        {dir.file("sub"), true},
        {dir.file("s?b"), true},          {dir.file("*.dwg"), false},
        {"", false},
    };
    // A star stands for a run of characters and a question mark for one: F7_?_100.dxf finds
    // F7_3_100.dxf. An empty path gives false.
    for (const auto& c : cases) EXPECT_EQ(dbops::LocalFileExists(c.path), c.exists) << c.path;
}

}  // namespace
