// The BLOB loaders of Vaultdb.so, bound by name, on the main catalog and on
// distributed storage servers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

using zt::EngineKind;

// Compared in full with what the message box shows, so a change of wording in the library must be
// made here too.
constexpr const char* kUnreachable = "无法连接分布式服务器！请检查服务器是否启动！";
constexpr const char* kCaption = "提示信息";


// The size calls give the byte count, 0 for a null BLOB or an unreachable database, and -1 when no
// row matches or a name is refused. The load calls write the BLOB to a local path and give false
// on failure.
class Loaders : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        // A fatal failure in the base SetUp does not stop this function, and after a skip no
        // library is loaded, so binding must not go on in either case.
        if (IsSkipped() || HasFatalFailure()) return;
        size1 = VT_BIND(lib(), LoadFileSizeFromDatabase1);
        size2 = VT_BIND(lib(), LoadFileSizeFromDatabase2);
        load1 = VT_BIND(lib(), LoadFileFromDatabase1);
        load2 = VT_BIND(lib(), LoadFileFromDatabase2);
    }

    bool sqlite() const { return catalog().kind() == EngineKind::Sqlite; }
    // The engines write binary literals differently, so the text is built for the one under test.
    std::string blob(const std::string& content) const {
        return zt::BlobLiteral(catalog().kind(), content);
    }

    // A storage server with its distributed catalog; the name db_sn and dbconfig hold.
    std::string addServer(const std::string& name) {
        // Without its own catalog the test would run on another test's rows.
        if (!catalog().addDistributedServer(name)) throw std::runtime_error("no distributed catalog " + name);
        // The plain name is kept for onServer, while callers get the name to pass to the loaders.
        // A second addServer call would redirect onServer to the newer server.
        serverFolder_ = name;
        return catalog().distributedServerName(name);
    }
    // Needs an earlier addServer call, which sets the folder the statement runs in.
    void onServer(const std::string& sql) { catalog().execRawOnServer(serverFolder_, sql); }

    zt::TempDir out;
    LoadFileSizeFromDatabase1_t size1 = nullptr;
    LoadFileSizeFromDatabase2_t size2 = nullptr;
    LoadFileFromDatabase1_t load1 = nullptr;
    LoadFileFromDatabase2_t load2 = nullptr;

private:
    std::string serverFolder_;
};

TEST_P(Loaders, ReadTheMainCatalogWithoutTheDistributedFlag) {
    sql("insert into drfilehistory (fid, version, fblob) values (7, 3, " + blob("version 3") + ")");
    // No fblob is given, so version 4 has a row with a null BLOB.
    sql("insert into drfilehistory (fid, version) values (7, 4)");
    sql("insert into drsrcfiles (id, srcfblob) values (12, " + blob("source") + ")");
    ui::TestDriver driver;

    // The three results show the cases apart: "version 3" has 9 bytes, version 4 exists without
    // content and gives 0, and version 5 has no row and gives -1.
    EXPECT_EQ(size2("DrFileHistory", "fid", "version", "fblob", 7, 3, false, nullptr), 9);
    EXPECT_EQ(size2("DrFileHistory", "fid", "version", "fblob", 7, 4, false, nullptr), 0);
    EXPECT_EQ(size2("DrFileHistory", "fid", "version", "fblob", 7, 5, false, nullptr), -1);
    // The server address is ignored without the flag, whatever it holds.
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 12, false, ""), 6);
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 12, false, "no such server"), 6);
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 99, false, nullptr), -1);

    const std::string path = out.file("F7_3.dxf");
    // The old content is longer than the 9 bytes to come, so a loader that overwrote without
    // truncating would leave a tail behind.
    zt::WriteFile(path, "an older local copy that is longer");
    ASSERT_TRUE(load2("DrFileHistory", "fid", "version", "fblob", 7, 3, path.c_str(), false, nullptr));
    EXPECT_EQ(zt::ReadFile(path), "version 3");
    ASSERT_TRUE(load1("DrSrcFiles", "id", "srcfblob", 12, out.file("S12.dxf").c_str(), false, ""));
    EXPECT_EQ(zt::ReadFile(out.file("S12.dxf")), "source");
    EXPECT_FALSE(load1("DrSrcFiles", "id", "srcfblob", 99, out.file("S99.dxf").c_str(), false, ""));
    // A failed load must not leave an empty file that could pass for a drawing.
    EXPECT_FALSE(fs::exists(out.file("S99.dxf")));
    // Names are identifiers, never statement text.
    EXPECT_EQ(size1("DrSrcFiles where 1=1 --", "id", "srcfblob", 12, false, ""), -1);

    EXPECT_TRUE(driver.Messages().empty());
    EXPECT_TRUE(driver.Faults().empty());
}

TEST_P(Loaders, DistributedFlagReadsTheServersCatalog) {
    const std::string server = addServer("store1");
    // The loaders connect only to servers listed here; ServersThatDbconfigDoesNotListAreNotReached
    // covers the refusal.
    sql("insert into dbconfig (id, serverip, servername) values (1, '" + server + "', 'store one')");
    // Both catalogs hold file 7, version 3, with different content, so the bytes read back tell
    // which catalog answered: "main copy" has 9, "on the server" has 13.
    sql("insert into drfilehistory (fid, version, fblob) values (7, 3, " + blob("main copy") + ")");
    onServer("insert into drfilehistory (fid, version, fblob) values (7, 3, " + blob("on the server") + ")");
    onServer("insert into drsrcfiles (id, srcfblob) values (12, " + blob("server source") + ")");
    ui::TestDriver driver;

    const std::string path = out.file("F7_3.dxf");
    // Two calls in a row, each on a connection of its own.
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(load2("DrFileHistory", "fid", "version", "fblob", 7, 3, path.c_str(), true,
                          server.c_str()));
        EXPECT_EQ(zt::ReadFile(path), "on the server");
        EXPECT_EQ(size2("DrFileHistory", "fid", "version", "fblob", 7, 3, true, server.c_str()), 13);
    }
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 12, true, server.c_str()), 13);
    // The server answers but has no row 13, which gives -1 just as on the main catalog; 0 would
    // mean it was not reached.
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 13, true, server.c_str()), -1);
    ASSERT_TRUE(load1("DrSrcFiles", "id", "srcfblob", 12, out.file("S12.dxf").c_str(), true,
                      server.c_str()));
    EXPECT_EQ(zt::ReadFile(out.file("S12.dxf")), "server source");

    // The shared connection still reaches the main catalog afterwards.
    ASSERT_TRUE(load2("DrFileHistory", "fid", "version", "fblob", 7, 3, path.c_str(), false, nullptr));
    // The same path held the longer server copy until now, so this also shows that the file was
    // replaced.
    EXPECT_EQ(zt::ReadFile(path), "main copy");
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_P(Loaders, UnreachableServerIsToldOncePerCall) {
    const std::string down = catalog().downServerName();
    // The server is listed, so the failure comes from the connection attempt and not from the
    // dbconfig check.
    sql("insert into dbconfig (id, serverip, servername) values (1, '" + down + "', 'down')");
    ui::TestDriver driver;

    // The box opens inside the loader call, so its answer has to be queued before that call.
    driver.Answer(ui::IDOK);
    // The result is 0, not -1, because nobody could look for the row. By the number alone it
    // equals a null BLOB; the message makes the difference.
    EXPECT_EQ(size2("DrFileHistory", "fid", "version", "fblob", 7, 3, true, down.c_str()), 0);
    // Stops the test when the count is wrong, since the lines below index the first message.
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, kUnreachable);
    EXPECT_EQ(driver.Messages()[0].caption, kCaption);
    EXPECT_EQ(driver.Messages()[0].buttons(), ui::MB_OK);

    // Clearing lets the next check count the messages of the second call alone.
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    const std::string path = out.file("F7_3.dxf");
    EXPECT_FALSE(load2("DrFileHistory", "fid", "version", "fblob", 7, 3, path.c_str(), true,
                       down.c_str()));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{kUnreachable});
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(driver.Faults().empty());
}

TEST_P(Loaders, ServersThatDbconfigDoesNotListAreNotReached) {
    const std::string server = addServer("store1");
    // The server is running and holds row 12, so only the missing dbconfig row can explain the
    // refusal below.
    onServer("insert into drsrcfiles (id, srcfblob) values (12, " + blob("server source") + ")");
    ui::TestDriver driver;

    driver.Answer(ui::IDOK);
    // An unlisted server looks the same to the caller as one that is down: size 0 and the same
    // message.
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 12, true, server.c_str()), 0);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{kUnreachable});
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    EXPECT_FALSE(load1("DrSrcFiles", "id", "srcfblob", 12, out.file("S12.dxf").c_str(), true, ""));
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{kUnreachable});
    EXPECT_TRUE(driver.Faults().empty());
}

TEST_P(Loaders, NoDatabaseGivesTheUnreachableValuesSilently) {
    zt::TempDir empty;
    // This works although SetUp has already loaded the library and bound the functions, because
    // neither opens the database. No export may be called before this line.
    setenv("ZUNRO_CONFIG_DIR", empty.path().c_str(), 1);  // before the library's first open
    ui::TestDriver driver;

    EXPECT_EQ(size2("DrFileHistory", "fid", "version", "fblob", 7, 3, false, nullptr), 0);
    EXPECT_EQ(size1("DrSrcFiles", "id", "srcfblob", 12, false, nullptr), 0);
    EXPECT_FALSE(load1("DrSrcFiles", "id", "srcfblob", 12, out.file("S12.dxf").c_str(), false, nullptr));
    EXPECT_FALSE(load2("DrFileHistory", "fid", "version", "fblob", 7, 3,
                       out.file("F7_3.dxf").c_str(), false, nullptr));
    // An unreachable main catalog stays silent; the message box belongs to the distributed path.
    EXPECT_TRUE(driver.Messages().empty());
}

ZT_INSTANTIATE_ENGINES(Loaders);

}  // namespace
