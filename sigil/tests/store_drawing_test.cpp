// Drawing files, versions, temporary drawings and their references stored and
// read back, on the main catalog and on a distributed one, on both engines.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dataaccess/blob_transfer.h"
#include "dbops/drawings/store.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "drawing_store.h"
#include "sigil_support.h"
#include "ui/test_driver.h"
#include "ui/types.h"
#include "workstation.h"

namespace {

using sigiltest::TempFolder;
using zt::ReadFile;
using zt::WriteFile;

// Returns the first column of the first row as a number. A failed query and an empty result both
// give -99, a value that no count or id expected here can equal, so a missing row is not mistaken
// for a stored 0.
int intOf(dbops::Conn& c, const std::string& sql, const adodb::Params& params = {}) {
    const auto rows = dbops::stmt::Rows(c, sql, params, 1);
    if (!rows || rows->empty()) return -99;
    return dbops::stmt::IntOf((*rows)[0][0]);
}

class DrawingStoreTest : public zt::DataLayerTest {};

TEST(DrawingStoreNames, FileNamesAndPaperCodes) {
    // Version 0 drops the suffix from a frame's name, while a source drawing's name carries _0
    // even though no version is passed in.
    EXPECT_EQ(dbops::FrameDrawingFileName(17, 0), "F17.dxf");
    EXPECT_EQ(dbops::FrameDrawingFileName(17, 3), "F17_3.dxf");
    EXPECT_EQ(dbops::SourceWorkFileName(5), "S5_0.dxf");
    // The tens digit picks the sheet and the units digit its variant, so 14 gives A1-4. How far
    // the variants run depends on the sheet: A0 ends at 3, A1 at 4, A3 at 2 and A4 at 0. An index
    // past its sheet's end, such as 4, 15, 33 or 41, gives "cust", as do negative numbers and 50.
    const std::pair<int, const char*> cases[] = {{0, "A0-0"}, {3, "A0-3"}, {4, "cust"},  {10, "A1-0"},
                                                 {14, "A1-4"}, {15, "cust"}, {24, "A2-4"}, {32, "A3-2"},
                                                 {33, "cust"}, {40, "A4-0"}, {41, "cust"}, {-1, "cust"},
                                                 {50, "cust"}};
    for (const auto& [index, code] : cases) EXPECT_EQ(dbops::PaperSizeCode(index), code) << index;
}

TEST_P(DrawingStoreTest, VersionThreeOfDrawing17OnTheMainCatalog) {
    // The store calls below are given no path: they look for F17_3.dxf by its name in this
    // temporary folder, so each file has to be written here under exactly that name first.
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    // 1 MiB counts 1024 KB; the earlier version keeps its own size.
    const std::string content = std::string(1048576, 'x') + "END";
    WriteFile(folder + "F17_3.dxf", content);
    // A neighbouring version with a size of its own shows whether the later size update reaches
    // past the row for version 3.
    sql("INSERT INTO drfilehistory (fid, version, filesize) VALUES (17, 2, 7)");
    auto c = dbops::Conn::PerCall();
    ASSERT_TRUE(c.ok());
    // The history row has to exist before the file is written, because the write fills a row and
    // does not create one. Paper index 14 is stored as its code, read back below as "A1-4", and
    // the quotes in the remark must survive unchanged.
    ASSERT_EQ(dbops::InsertFileHistory(c, 17, 3, 2, 1, 4, 14, "remark 'q'", "2024-01-02 03:04:05",
                                       sigil::StoreSizes()),
              0);
    ASSERT_TRUE(sigil::WriteFrameDwgToHistory(c, 17, 3, {}, {}, 0));
    // The store leaves the size of the file it last handled here, in whole KB: 1048579 bytes
    // divided by 1024 gives 1024, and the 3 bytes of "END" are dropped.
    EXPECT_EQ(sigil::StoreSizes().pairKey, 1024);
    EXPECT_EQ(intOf(c, "SELECT filesize FROM drfilehistory WHERE fid = 17 AND version = 3"), 1024);
    EXPECT_EQ(intOf(c, "SELECT filesize FROM drfilehistory WHERE fid = 17 AND version = 2"), 7);
    const auto row = dbops::stmt::Rows(c, "SELECT dwgsize, remark, comment FROM drfilehistory WHERE fid = 17 AND version = 3", {}, 3);
    ASSERT_TRUE(row && row->size() == 1);
    EXPECT_EQ(dbops::stmt::Text((*row)[0][0]), "A1-4");
    EXPECT_EQ(dbops::stmt::Text((*row)[0][1]), "remark 'q'");
    // With versions 2 and 3 both stored, the answer is the higher one.
    EXPECT_EQ(dbops::getVersionFromFileHistory(c, 17), 3);
    EXPECT_EQ(dbops::HistoryRowExists(c, 17, 3), 1);
    EXPECT_EQ(dbops::HistoryRowExists(c, 0, 3), 0);

    const std::string back = folder + "back.dxf";
    // A history file is found by two key columns, fid and version. The trailing "END" in the
    // content would reveal a file cut off at exactly 1 MiB.
    ASSERT_TRUE(dataaccess::ReadBlobToFile2(c.db(), "drfilehistory", "fid", "version", "fblob", 17, 3, back));
    EXPECT_EQ(ReadFile(back), content);

    // A file under 1024 bytes counts 0; a missing history row stores nothing.
    WriteFile(folder + "F17_4.dxf", std::string(1023, 'y'));
    EXPECT_FALSE(sigil::WriteFrameDwgToHistory(c, 17, 4, {}, {}, 0));
    // The size is recorded even though the write failed: 1023 / 1024 gives 0, which replaces the
    // 1024 left by the earlier call.
    EXPECT_EQ(sigil::StoreSizes().pairKey, 0);
}

TEST_P(DrawingStoreTest, VersionThreeOfDrawing17OnADistributedCatalog) {
    ASSERT_TRUE(catalog_->addDistributedServer("dist-a"));
    const std::string name = catalog_->distributedServerName("dist-a");
    // Listing the server in dbconfig is what lets the store find it. The name "not-listed" further
    // down has no such row and is turned down.
    sql("INSERT INTO dbconfig (id, serverip, servername) VALUES (1, '" + name + "', 'store a')");
    const std::string folder = TempFolder();
    WriteFile(folder + "F17_3.dxf", "distributed drawing");
    sql("INSERT INTO projects (id, name, db_status, db_sn) VALUES (40, 'far', 1, '" + name + "')");
    sql("INSERT INTO projects (id, name, db_status, db_sn) VALUES (41, 'near', 1, '')");
    sql("INSERT INTO drfilehistory (fid, version) VALUES (17, 3)");
    auto c = dbops::Conn::PerCall();
    std::string server;
    // Both projects have db_status 1, so db_sn decides: project 40 returns 1 and fills in the
    // server, project 41 returns 0.
    EXPECT_EQ(dbops::GetProjectDbSn(c, 40, server), 1);
    EXPECT_EQ(server, name);
    EXPECT_EQ(dbops::GetProjectDbSn(c, 41, server), 0);

    ASSERT_TRUE(sigil::WriteFrameDwgToLinkedHistory(name, 17, 3, {}, {}, 0));
    EXPECT_FALSE(sigil::WriteFrameDwgToLinkedHistory("not-listed", 17, 3, {}, {}, 0));
    // The file is read over a separate connection to the distributed server, so the check does not
    // depend on what the main catalog holds. The main connection is passed along to open it.
    dataaccess::CAdoDatabase dist;
    ASSERT_TRUE(dbops::OpenStorageServer(c, dist, name));
    const std::string back = folder + "back.dxf";
    ASSERT_TRUE(dataaccess::ReadBlobToFile2(dist, "drfilehistory", "fid", "version", "fblob", 17, 3, back));
    EXPECT_EQ(ReadFile(back), "distributed drawing");
    // The main row carries no file.
    EXPECT_EQ(dbops::GetBlobSize2(c.db(), "drfilehistory", "fid", "version", "fblob", 17, 3), 0);

    // The source drawing: its main row names the server, the file lies there.
    WriteFile(folder + "S9_0.dxf", "source");
    sql("INSERT INTO drsrcfiles (id, dbsvr_ip) VALUES (9, '" + name + "')");
    EXPECT_EQ(dbops::GetSrcFileServerIp(c, 9, server), 1);
    // Takes S9_0.dxf from the temporary folder, the name SourceWorkFileName builds for id 9, so
    // only the id and the server are passed.
    ASSERT_TRUE(sigil::InsertSrcDwgBlob(name, 9));
    ASSERT_TRUE(dataaccess::ReadBlobToFile(dist, "drsrcfiles", "id", "srcfblob", 9, folder + "src.dxf"));
    EXPECT_EQ(ReadFile(folder + "src.dxf"), "source");
}

TEST_P(DrawingStoreTest, TemporaryDrawingWithTwoReferencesAndTheOverwriteQuestion) {
    // As the check-in passes them: the copy it saved in the temporary folder
    // (pointing at the reference copies beside it) and the drawing's own
    // full path, which names the stored row.
    const std::string folder = TempFolder();
    const std::string working = folder + "T3_0.dxf";
    const std::string drawing = "/home/designer/work/plan.dxf";
    WriteFile(working, "plan v1");
    // 2048 bytes make exactly 2 KB, the filesize expected for this reference below.
    WriteFile(folder + "ref1.dxf", std::string(2048, 'r'));
    WriteFile(folder + "ref2.dxf", "second");
    // An xrefid that a new id must pass.
    sql("INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (1, 0, 0, 1, 'x', 1)");
    // Catches the message boxes the store raises and answers them, so it must exist before the
    // first call that might ask.
    ui::TestDriver driver;
    ASSERT_TRUE(sigil::WriteTempDwgToDB(7, 3, working, drawing, {"ref1.dxf", "ref2.dxf"}));
    EXPECT_TRUE(driver.Messages().empty());
    auto c = dbops::Conn::PerCall();
    const int tempId = intOf(c, "SELECT id FROM drtempfiles WHERE fname = ? AND uid = 7 AND pid = 3", {drawing});
    // The table held no drawing yet, so counting its own rows alone would give 1. The xrefid 1
    // inserted above is already taken, which moves the new id on to 2.
    EXPECT_EQ(tempId, 2);
    ASSERT_TRUE(dataaccess::ReadBlobToFile(c.db(), "drtempfiles", "id", "srcfblob", tempId, folder + "t.dxf"));
    EXPECT_EQ(ReadFile(folder + "t.dxf"), "plan v1");
    // Reference files of different kinds of drawing share this table. Flag 2 marks those of a
    // temporary drawing and flag 1 those of a source drawing, so fid alone does not identify the
    // owner.
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drfilexref WHERE fid = ? AND flag = 2", {tempId}), 2);
    EXPECT_EQ(intOf(c, "SELECT filesize FROM drfilexref WHERE filepath = 'ref1.dxf'"), 2);

    // No keeps everything as it was.
    WriteFile(working, "plan v2");
    // The answer is set before the call because the question comes up inside it. A No makes the
    // call return false, just as a failure does.
    driver.Answer(ui::IDNO);
    EXPECT_FALSE(sigil::WriteTempDwgToDB(7, 3, working, drawing, {"ref2.dxf"}));
    ASSERT_EQ(driver.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.MessageTexts()[0], "数据库中已有该文件旧版本, 是否覆盖?");
    EXPECT_EQ(driver.Messages()[0].caption, "Dalvec");
    EXPECT_EQ(driver.Messages()[0].buttons(), unsigned(ui::MB_YESNO));
    EXPECT_EQ(driver.Messages()[0].icon(), unsigned(ui::MB_ICONQUESTION));
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drfilexref WHERE fid = ? AND flag = 2", {tempId}), 2);

    // Yes keeps the id and replaces the file and its reference rows.
    driver.Answer(ui::IDYES);
    ASSERT_TRUE(sigil::WriteTempDwgToDB(7, 3, working, drawing, {"ref2.dxf"}));
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drtempfiles"), 1);
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drfilexref WHERE fid = ? AND flag = 2", {tempId}), 1);
    ASSERT_TRUE(dataaccess::ReadBlobToFile(c.db(), "drtempfiles", "id", "srcfblob", tempId, folder + "t.dxf"));
    EXPECT_EQ(ReadFile(folder + "t.dxf"), "plan v2");
    // The reference rows were replaced, so the id is looked up afresh. Files in this table are
    // read with version 0 as the second key.
    const int refId = intOf(c, "SELECT id FROM drfilexref WHERE fid = ? AND flag = 2", {tempId});
    ASSERT_TRUE(dataaccess::ReadBlobToFile2(c.db(), "drfilexref", "id", "version", "fblob", refId, 0, folder + "r.dxf"));
    EXPECT_EQ(ReadFile(folder + "r.dxf"), "second");

    // Another user's copy of the same drawing is a row of its own.
    ASSERT_TRUE(sigil::WriteTempDwgToDB(8, 3, working, drawing, {}));
    // A stored copy is identified by path, user and project together. User 8 therefore gets a
    // second row and is asked nothing, which is why the message count stays at the two questions
    // put to user 7.
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drtempfiles WHERE fname = ?", {drawing}), 2);
    EXPECT_EQ(driver.Messages().size(), 2u);
}

// A temporary drawing whose file or references cannot go in leaves no row,
// and a copy stored before as it was: its file, its date and its references.
TEST_P(DrawingStoreTest, ATemporaryDrawingThatCannotGoInLeavesNoRow) {
    const std::string folder = TempFolder();
    const std::string working = folder + "T3_0.dxf";
    const std::string drawing = "/home/designer/work/plan.dxf";
    WriteFile(folder + "ref1.dxf", "first");
    auto c = dbops::Conn::PerCall();
    // Takes a snapshot of the tables as text, one line for each drawing and reference pair. The
    // left join keeps a drawing that has no references. The total count at the end also catches
    // reference rows whose drawing is gone, which the join cannot show.
    const auto stored = [&] {
        std::vector<std::string> out;
        const auto rows = dbops::stmt::Rows(c,
                                            "SELECT t.id, t.created_date, x.filepath FROM drtempfiles t "
                                            "LEFT JOIN drfilexref x ON x.fid = t.id AND x.flag = 2 ORDER BY x.id",
                                            {}, 3);
        if (!rows) return std::vector<std::string>{"unreadable"};
        for (const auto& r : *rows)
            out.push_back(dbops::stmt::Text(r[0]) + "|" + dbops::stmt::Text(r[1]) + "|" + dbops::stmt::Text(r[2]));
        const int refs = intOf(c, "SELECT COUNT(*) FROM drfilexref");
        out.push_back(std::to_string(refs));
        return out;
    };
    // Each case breaks one step and then repairs it. The first trigger refuses only updates that
    // bring a file, so other updates of the row still pass. In the last case ref1.dxf exists and
    // gone.dxf does not, so whatever was stored for the first reference has to be taken back as
    // well.
    struct Case {
        const char* what;
        std::vector<std::string> refs;
        std::function<void()> arrange, undo;
    } cases[] = {
        {"the drawing's file refused", {},
         [&] { catalog().refuse("no_file", "UPDATE", "drtempfiles", "new.srcfblob IS NOT NULL"); },
         [&] { catalog().dropTrigger("no_file", "drtempfiles"); }},
        {"the drawing's file gone", {}, [&] { std::filesystem::remove(working); }, [] {}},
        {"a reference refused", {"ref1.dxf"}, [&] { catalog().refuse("no_ref", "INSERT", "drfilexref"); },
         [&] { catalog().dropTrigger("no_ref", "drfilexref"); }},
        {"a reference file gone", {"ref1.dxf", "gone.dxf"}, [] {}, [] {}},
    };
    ui::TestDriver driver;
    // The pass without a stored copy must run first, since the second one leaves a drawing behind.
    for (bool earlier : {false, true}) {
        if (earlier) {
            WriteFile(working, "plan v1");
            ASSERT_TRUE(sigil::WriteTempDwgToDB(7, 3, working, drawing, {"ref1.dxf"}));
        }
        // One snapshot serves the whole pass: as every case must lead back to it, no case can
        // influence the next.
        const std::vector<std::string> before = stored();
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (earlier ? " over a stored copy" : ""));
            // Written again for each case because one of them deletes the file. The new text also
            // differs from the stored "plan v1", so a partial overwrite would show.
            WriteFile(working, "plan v2");
            k.arrange();
            // Needed over a stored copy, where the overwrite question comes up. Without a Yes the
            // call could return false because it was declined, and the broken step would never be
            // reached.
            driver.Answer(ui::IDYES);
            EXPECT_FALSE(sigil::WriteTempDwgToDB(7, 3, working, drawing, k.refs));
            // The trigger has to go before the next case, or it would refuse that one too and hide
            // the failure meant to be tested.
            k.undo();
            EXPECT_EQ(stored(), before);
            // The snapshot holds the id, date and reference paths but not the file itself, so the
            // content is compared separately.
            if (earlier) {
                const int id = intOf(c, "SELECT id FROM drtempfiles");
                ASSERT_TRUE(dataaccess::ReadBlobToFile(c.db(), "drtempfiles", "id", "srcfblob", id, folder + "t.dxf"));
                EXPECT_EQ(ReadFile(folder + "t.dxf"), "plan v1");
            }
        }
        if (!earlier) {
            // With nothing stored the snapshot has no drawing lines, only the reference count.
            EXPECT_EQ(before, std::vector<std::string>{"0"});
        }
    }
}

TEST_P(DrawingStoreTest, SourceReferencesAndFrameIndexRows) {
    const std::string folder = TempFolder();
    WriteFile(folder + "a.dxf", "A");
    WriteFile(folder + "b.dxf", "B");
    WriteFile(folder + "a2.dxf", "A again");
    // The two lists run in parallel: the file's name in the temporary folder and the path it came
    // from. The first and third entries share a path, so three references make two stored files,
    // and the index row for a2.dxf points to the file stored for a.dxf.
    ASSERT_TRUE(sigil::WriteDrawingXrefs(5, {"a.dxf", "b.dxf", "a2.dxf"}, {"C:/x/a.dwg", "C:/x/b.dwg", "C:/x/a.dwg"}));
    auto c = dbops::Conn::PerCall();
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drfilexref WHERE fid = 5 AND flag = 1"), 2);
    EXPECT_EQ(intOf(c, "SELECT xrefid FROM drxrefoptimize WHERE name = 'a2.dxf'"),
              intOf(c, "SELECT xrefid FROM drxrefoptimize WHERE name = 'a.dxf'"));
    // A drawing without references counts as a success, not as a failure to store.
    EXPECT_TRUE(sigil::WriteDrawingXrefs(5, {}, {}));

    // The frame's rows point to the stored files by path; an unknown path gets 0.
    WriteFile(folder + "F20.dxf", "frame");
    sql("INSERT INTO drfilehistory (fid, version) VALUES (20, 0)");
    // Each inner name is paired with the path at the same position, and the path is looked up
    // among the references of source drawing 5. So inner-b gets the id of the stored b.dwg, and
    // inner-z, whose path was never stored, gets 0. These index rows carry flag 0, the source's
    // own carry flag 1.
    ASSERT_TRUE(sigil::WriteFrameDwgToHistory(c, 20, 0, {"inner-b", "inner-z"}, {"C:/x/b.dwg", "C:/x/z.dwg"}, 5));
    EXPECT_EQ(intOf(c, "SELECT xrefid FROM drxrefoptimize WHERE name = 'inner-b' AND flag = 0"),
              intOf(c, "SELECT id FROM drfilexref WHERE filepath = 'C:/x/b.dwg'"));
    EXPECT_EQ(intOf(c, "SELECT xrefid FROM drxrefoptimize WHERE name = 'inner-z' AND flag = 0"), 0);
}

// The check-in's first frame creates the source row, records its references
// and stores a version on a distributed server, all on the check-in's
// connection inside the frame's transaction: nothing waits on a second
// connection, and a frame that fails takes the reference rows back with the
// source row, so the id given out again starts clean.
TEST_P(DrawingStoreTest, ReferenceRowsGoBackWithTheFrameTransaction) {
    ASSERT_TRUE(catalog_->addDistributedServer("dist-a"));
    const std::string name = catalog_->distributedServerName("dist-a");
    sql("INSERT INTO dbconfig (id, serverip, servername) VALUES (1, '" + name + "', 'store a')");
    const std::string folder = TempFolder();
    WriteFile(folder + "a.dxf", "A");
    WriteFile(folder + "F21.dxf", "frame 21");
    auto c = dbops::Conn::PerCall();
    ASSERT_TRUE(c.ok());
    // The rolled back round comes first, so the committed one also proves that nothing was left:
    // it has to receive id 1 again and find no older rows under it.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        {
            // The inner block ends the transaction before the counts are taken. Leaving it without
            // a commit undoes the work.
            dbops::stmt::Transaction tx(c);
            ASSERT_TRUE(tx.begun());
            const int src = sigil::InsertSrcFileRow(c, name);
            ASSERT_EQ(src, 1);
            ASSERT_TRUE(sigil::WriteDrawingXrefs(c, src, {"a.dxf"}, {"C:/x/a.dwg"}));
            // The path is resolved against reference rows that are not committed yet. This works
            // because the call uses the same connection that wrote them; another one would not see
            // them or would have to wait.
            ASSERT_TRUE(sigil::WriteFrameDwgToLinkedHistory(c, name, 21, 0, {"inner-a"}, {"C:/x/a.dwg"}, src));
            if (commit) {
                ASSERT_TRUE(tx.commit());
            }
        }
        const int rows = commit ? 1 : 0;
        EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drsrcfiles"), rows);
        EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drfilexref WHERE fid = 1 AND flag = 1"), rows);
        EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drxrefoptimize WHERE fid = 1 AND flag = 1"), rows);
        // The frame's index rows stay on the main catalog even though its file goes to the
        // distributed server, so the rollback covers them too.
        EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM drxrefoptimize WHERE fid = 21 AND version = 0 AND flag = 0"), rows);
    }
    EXPECT_EQ(intOf(c, "SELECT xrefid FROM drxrefoptimize WHERE name = 'inner-a'"),
              intOf(c, "SELECT id FROM drfilexref WHERE filepath = 'C:/x/a.dwg'"));
    dataaccess::CAdoDatabase dist;
    ASSERT_TRUE(dbops::OpenStorageServer(c, dist, name));
    // No history row for drawing 21 was put in beforehand, so the linked write makes its own on
    // the distributed server.
    ASSERT_TRUE(dataaccess::ReadBlobToFile2(dist, "drfilehistory", "fid", "version", "fblob", 21, 0,
                                            folder + "back21.dxf"));
    EXPECT_EQ(ReadFile(folder + "back21.dxf"), "frame 21");
}

// Runs every TEST_P above once for each engine. The plain name test needs no catalog and stays
// outside.
ZT_INSTANTIATE_ENGINES(DrawingStoreTest);

}  // namespace
