// The archive of documents through the loaded library, on both engines: the
// questions before a replacement, answered through the test driver; the size
// limits of the BLOB writer; a file stored with its rows or not at all; and
// the silent writer that replaces only the caller's own file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "frame_support.h"
#include "testing/fixtures.h"
#include "testing/loopback_listener.h"
#include "ui/test_driver.h"
#include "ui/types.h"

namespace {

// Each test starts with project 5, one catalogue and files of two users, with user 22 as the
// caller. Files of user 24 stand for somebody else's, so a test can tell a permitted replacement
// from a refused one.
class Archive : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts below would run on an engine that was not set up.
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (22, 'Doer', 'doer', 0), "
            "(24, 'Member', 'member', 0)");
        // The name is padded with spaces on purpose: the log is later expected to hold "Tower"
        // without them.
        sql("INSERT INTO projects (id, name, organizer) VALUES (5, 'Tower  ', 0)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 22, 1, 1), (5, 24, 1, 1)");
        sql("INSERT INTO doccatalogs (cid, pid, pcid, name, flag) VALUES (1, 5, 0, 'Docs', 1)");
        // In the catalogue, 30 and 31 belong to the caller and 32 to user 24.
        sql("INSERT INTO docfiles (fid, cid, name, created_by) VALUES (30, 1, 'a.txt', 22), (31, 1, 'b.txt', 22), "
            "(32, 1, 'c.txt', 24)");
        // 40 and 42 share the name x.pdf and differ in filetype, so a replacement that matched on
        // name alone would also remove 42.
        sql("INSERT INTO drfiles (fid, pid, filetype, create_by, name) VALUES (40, 5, 1, 22, 'x.pdf'), "
            "(41, 5, 1, 24, 'y.pdf'), (42, 5, 0, 22, 'x.pdf')");
        sql("INSERT INTO drfilehistory (fid, version) VALUES (40, 0), (41, 0), (42, 0)");
        // The archive exports take no user id, so the user written here decides whose files count
        // as the caller's own.
        VT_BIND(lib(), WriteUID)(22);
    }
    // Written in binary mode, so the stored size can be compared with the length of the content,
    // as with "new b" and 5.
    std::string file(const std::string& name, const std::string& content) {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Makes a file of the given length with ftruncate, without writing its bytes, so even one over
    // 200 MB is quick to create. The checks are EXPECT because gtest's ASSERT macros need a
    // function that returns void.
    std::string sized(const std::string& name, off_t bytes) {
        const std::string path = dir.file(name);
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, bytes), 0);
        ::close(fd);
        return path;
    }
    std::vector<std::string> rows(const std::string& sql) { return column(sql); }
    // One state for each log row in id order, so the list follows the order in which the files
    // were handled.
    std::vector<std::string> logStates() { return column("SELECT state FROM zunro_log ORDER BY id"); }

    zt::TempDir dir;
};

// All questions come before the first write, so a Cancel on the second file also leaves the first
// one alone, although its replacement had been agreed to.
TEST_P(Archive, ReplacementsAreAskedBeforeAnythingIsWritten) {
    auto archive = VT_BIND(lib(), mywriteFileToDB);
    std::vector<std::string> paths{file("a.txt", "new a"), file("b.txt", "new b")};
    {
        ui::TestDriver driver;
        // OK answers the question for a.txt and Cancel the one for b.txt.
        driver.Answers({ui::IDOK, ui::IDCANCEL});
        EXPECT_FALSE(archive(paths, 1, 5));
        ASSERT_EQ(driver.Messages().size(), 2u);
        EXPECT_EQ(driver.Messages()[0].text, "所选文件夹中已有文件'a.txt'? \n\r 想覆盖吗！");
        EXPECT_EQ(driver.Messages()[0].caption, "警告");
        EXPECT_EQ(driver.Messages()[0].buttons(), ui::MB_OKCANCEL);
        EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONEXCLAMATION);
        EXPECT_TRUE(driver.Faults().empty());
    }
    EXPECT_EQ(rows("SELECT fid FROM docfiles WHERE cid = 1 ORDER BY fid"),
              (std::vector<std::string>{"30", "31", "32"})) << "nothing written";
    EXPECT_TRUE(logStates().empty());

    {
        ui::TestDriver driver;
        // Two answers are for the questions and the third closes the final report.
        driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
        EXPECT_TRUE(archive(paths, 1, 5));
        EXPECT_EQ(driver.MessageTexts().back(), "所选2个文件全部归档成功。");
        EXPECT_TRUE(driver.Faults().empty());
    }
    // A replacement deletes the old row and inserts another, so an id remembered from before no
    // longer finds the file.
    EXPECT_TRUE(rows("SELECT fid FROM docfiles WHERE fid IN (30, 31)").empty()) << "replaced under new ids";
    EXPECT_EQ(rows("SELECT filesize FROM docfiles WHERE name = 'b.txt'"), std::vector<std::string>{"5"});
    EXPECT_EQ(rows("SELECT created_by FROM docfiles WHERE name = 'a.txt'"), std::vector<std::string>{"22"});
    EXPECT_EQ(logStates(), (std::vector<std::string>{"成功", "成功"}));
    EXPECT_EQ(rows("SELECT operate FROM zunro_log ORDER BY id")[0], "文档a.txt归档成a.txt");
    EXPECT_EQ(rows("SELECT projname FROM zunro_log ORDER BY id")[0], "Tower");
    // This writer logs the user's firstname, "Doer"; the silent writer logs the loginname, "doer".
    EXPECT_EQ(rows("SELECT operator_name FROM zunro_log ORDER BY id")[0], "Doer");
}

// File 32 was created by user 24, so the user gets a refusal instead of a question, and the OK
// queued here merely closes it.
TEST_P(Archive, AnothersFileIsNeverOverwritten) {
    std::vector<std::string> paths{file("c.txt", "mine")};
    ui::TestDriver driver;
    driver.Answers({ui::IDOK});
    EXPECT_FALSE(VT_BIND(lib(), mywriteFileToDB)(paths, 1, 5));
    EXPECT_EQ(driver.MessageTexts(),
              std::vector<std::string>{"所选文件夹中已有文件'c.txt',且该文件不是您自己添加的，无法覆盖！"});
    EXPECT_EQ(rows("SELECT created_by FROM docfiles WHERE name = 'c.txt'"), std::vector<std::string>{"24"});
}

// The sizes sit on the edges: 52428800 is 50 * 1024 * 1024 and passes without a word, one byte
// more brings the notice about waiting, and 209715201 is one byte over 200 * 1024 * 1024 and is
// refused. With 0 as the second argument the rows go to drfiles instead of docfiles.
TEST_P(Archive, TheBlobWritersSizeLimits) {
    std::vector<std::string> paths{sized("limit.bin", 52428800), sized("over.bin", 52428801),
                                   sized("huge.bin", 209715201)};
    ui::TestDriver driver;
    // One answer each for the waiting notice of over.bin, the refusal of huge.bin and the closing
    // report; limit.bin uses none.
    driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
    // The call returns true even though huge.bin failed, so a caller learns of a single failed
    // file from the report and the log, not from the result.
    EXPECT_TRUE(VT_BIND(lib(), mywriteFileToDB)(paths, 0, 5));
    EXPECT_EQ(driver.MessageTexts(),
              (std::vector<std::string>{"由于文件较大, 入库需要几分钟, 请耐心等待!",
                                        "由于数据库的限制, 无法保存大于200兆文件!\n请分割文件后再入库!",
                                        "有1个文件未能成功归档。\n\nhuge.bin: 文件大于200兆, 数据库无法保存。"}));
    EXPECT_TRUE(driver.Faults().empty());
    EXPECT_EQ(rows("SELECT h.filesize FROM drfiles f, drfilehistory h WHERE h.fid = f.fid AND f.name = 'limit.bin'"),
              std::vector<std::string>{"52428800"});
    EXPECT_EQ(rows("SELECT h.filesize FROM drfiles f, drfilehistory h WHERE h.fid = f.fid AND f.name = 'over.bin'"),
              std::vector<std::string>{"52428801"});
    EXPECT_EQ(rows("SELECT fileext FROM drfiles WHERE name = 'over.bin' AND filetype = 1 AND shelftype = 1 AND "
                   "wstage = -1 AND lastversion = 0 AND cowner = 22"),
              std::vector<std::string>{"bin"});
    EXPECT_TRUE(rows("SELECT fid FROM drfiles WHERE name = 'huge.bin'").empty()) << "no rows for a file not stored";
    // The refused file is logged as well, in its place after the two stored ones.
    EXPECT_EQ(logStates(), (std::vector<std::string>{"成功", "成功", "失败"}));
}

// No answers are queued for the driver and no message may appear by the end, so a refusal shows
// only in the return value. A first argument of 0 stores into drfiles and 1 into docfiles, and the
// third argument becomes the new row's fid.
TEST_P(Archive, TheSilentWriterReplacesOnlyTheCallersOwnFile) {
    auto write = VT_BIND(lib(), writeArchiveToDB);
    int stored = 0;
    ui::TestDriver driver;
    ASSERT_TRUE(write(0, 5, 60, stored, file("x.pdf", "version two").c_str()));
    // The count grows by one with each stored file and is left alone by a failed call: 1 here,
    // still 1 after the two failures below, then 2.
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(rows("SELECT fid FROM drfiles WHERE name = 'x.pdf' AND filetype = 1"), std::vector<std::string>{"60"});
    // The history of the replaced file goes with it, so no version rows are left under the old id
    // 40.
    EXPECT_TRUE(rows("SELECT fid FROM drfilehistory WHERE fid = 40").empty());
    EXPECT_EQ(rows("SELECT filesize FROM drfilehistory WHERE fid = 60 AND version = 0"),
              std::vector<std::string>{"11"});
    EXPECT_EQ(rows("SELECT fid FROM drfiles WHERE fid = 42"), std::vector<std::string>{"42"})
        << "a checked-in drawing of the same name is no archived file";
    EXPECT_EQ(rows("SELECT operator_name FROM zunro_log"), std::vector<std::string>{"doer"});

    // Another's file of that name: refused, nothing changed.
    EXPECT_FALSE(write(0, 5, 61, stored, file("y.pdf", "mine").c_str()));
    EXPECT_EQ(rows("SELECT fid FROM drfiles WHERE name = 'y.pdf'"), std::vector<std::string>{"41"});
    EXPECT_EQ(rows("SELECT fid FROM drfilehistory WHERE fid = 41"), std::vector<std::string>{"41"});
    // A file that cannot be read: its rows are rolled back.
    EXPECT_FALSE(write(1, 5, 62, stored, dir.file("missing.txt").c_str()));
    // The false result must leave no docfiles row under the id the caller supplied.
    EXPECT_TRUE(rows("SELECT fid FROM docfiles WHERE fid = 62").empty());
    EXPECT_EQ(stored, 1);
    // Into a catalogue, the user's own file replaced.
    ASSERT_TRUE(write(1, 5, 63, stored, file("a.txt", "again").c_str()));
    EXPECT_EQ(rows("SELECT fid FROM docfiles WHERE name = 'a.txt'"), std::vector<std::string>{"63"});
    EXPECT_EQ(stored, 2);
    EXPECT_TRUE(driver.Messages().empty());
}

// getfid answers one above the highest id in use: 42 in drfiles gives 43 for true, and 32 in
// docfiles gives 33 for false.
TEST_P(Archive, IdsAndDocumentLinks) {
    EXPECT_EQ(VT_BIND(lib(), getfid)(true), 43);
    EXPECT_EQ(VT_BIND(lib(), getfid)(false), 33);
    sql("DELETE FROM docfiles");
    // An empty table starts the ids at 1.
    EXPECT_EQ(VT_BIND(lib(), getfid)(false), 1);
    int id = 1, dwg = 42, doc = 30, type = 2;
    ASSERT_TRUE(VT_BIND(lib(), InsertDoc4Dwg)(id, dwg, doc, type));
    EXPECT_FALSE(VT_BIND(lib(), InsertDoc4Dwg)(id, dwg, doc, type)) << "the caller's id is taken";
    // No link names document 99, yet the call succeeds: an update that matches no row is not a
    // failure.
    EXPECT_TRUE(VT_BIND(lib(), Updatedoc4dwg)(99, 100));
    ASSERT_TRUE(VT_BIND(lib(), Updatedoc4dwg)(30, 35));
    EXPECT_EQ(rows("SELECT doc_fid FROM doc4dwg WHERE dwg_fid = 42"), std::vector<std::string>{"35"});
}

// With the project tied to a storage server, the main catalog keeps the file's rows and size while
// the contents go to that server.
TEST_P(Archive, AProjectOnAStorageServerKeepsTheFileThere) {
    ASSERT_TRUE(catalog().addDistributedServer("store1"));
    // Spelt apart from the main server, which never counts as a storage server.
    const std::string server = catalog().distributedServerName("store1", true);
    exec("insert into dbconfig (id, serverip, servername) values (1, ?, 'store one')", {server});
    ASSERT_TRUE(VT_BIND(lib(), WriteSetupdesk)("dbLink", "1"));
    // db_sn carries the same server name as the dbconfig row, which ties project 5 to that server.
    exec("update projects set db_status = 1, db_sn = ? where id = 5", {server});
    int stored = 0;
    ASSERT_TRUE(VT_BIND(lib(), writeArchiveToDB)(0, 5, 70, stored, file("plan.txt", "on the server").c_str()));
    EXPECT_EQ(rows("SELECT filesize FROM drfilehistory WHERE fid = 70"), std::vector<std::string>{"13"});
    // The version row exists with its size but a NULL fblob, so code reading contents from the
    // main catalog alone would find nothing here.
    EXPECT_EQ(rows("SELECT count(*) FROM drfilehistory WHERE fid = 70 AND fblob IS NULL"),
              std::vector<std::string>{"1"}) << "the contents are not in the main catalog";
    const std::string back = dir.file("back.txt");
    // Reading the file back by naming the server proves that the bytes arrived there, which the
    // size in the main catalog alone would not.
    ASSERT_TRUE(VT_BIND(lib(), LoadFileFromDatabase2)("drfilehistory", "fid", "version", "fblob", 70, 0,
                                                       back.c_str(), true, server.c_str()));
    std::ifstream in(back, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "on the server");

    // A server that does not answer: nothing stored, no rows.
    exec("update projects set db_status = 1, db_sn = ? where id = 5", {catalog().downServerName()});
    // Both the project and the dbconfig row now point at the server that is down.
    exec("update dbconfig set serverip = ? where id = 1", {catalog().downServerName()});
    EXPECT_FALSE(VT_BIND(lib(), writeArchiveToDB)(0, 5, 71, stored, file("more.txt", "lost").c_str()));
    EXPECT_TRUE(rows("SELECT fid FROM drfiles WHERE fid = 71").empty());
    // Still 1 from plan.txt; the failed call did not add to it.
    EXPECT_EQ(stored, 1);
}

// A storage server that takes the connection and says nothing: while the
// archive waits for its answer, other workstations write to the main catalog.
TEST_P(Archive, AStorageServerSlowToAnswerLocksNothing) {
    if (GetParam() != zt::EngineKind::Postgres) GTEST_SKIP() << "an embedded storage server is a folder, reached at once";
    // Starts at -1 so that a callback that never ran also fails the final check for 1. It is
    // atomic because it is set while this thread is blocked in writeArchiveToDB.
    std::atomic<int> freeWhileWaiting{-1};
    int stored = 0;
    {
        // While the archive call waits on this peer, the callback asks whether others could write
        // to the two tables that would receive the file's rows.
        zt::SilentPeer slow([&] { freeWhileWaiting = catalog().writeLockFree({"drfiles", "drfilehistory"}); });
        exec("insert into dbconfig (id, serverip, servername) values (1, ?, 'slow')", {slow.server()});
        ASSERT_TRUE(VT_BIND(lib(), WriteSetupdesk)("dbLink", "1"));
        exec("update projects set db_status = 1, db_sn = ? where id = 5", {slow.server()});
        EXPECT_FALSE(VT_BIND(lib(), writeArchiveToDB)(0, 5, 72, stored, file("slow.txt", "kept").c_str()));
        EXPECT_TRUE(slow.waited());
    }
    // Checked once the peer has gone out of scope, when the callback has had its chance to store a
    // result.
    EXPECT_EQ(freeWhileWaiting, 1);
    EXPECT_TRUE(rows("SELECT fid FROM drfiles WHERE fid = 72").empty());
    EXPECT_EQ(stored, 0);
}

// gtest runs the TEST_P bodies above only through an instantiation, here for the engines.
ZT_INSTANTIATE_ENGINES(Archive);

}  // namespace
