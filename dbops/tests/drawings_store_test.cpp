// Check-ins of drawings with reference files from several workstations at
// once: none waits for another's transfer long enough to fail, and each
// stores exactly its own files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "base_support.h"
#include "dataaccess/blob_transfer.h"
#include "dataaccess/profile.h"
#include "dbops/drawings/references.h"
#include "dbops/drawings/store.h"
#include "dbops/rights/drawing_rights.h"

namespace {

using bt::CatalogTest;

class DrawingStore : public CatalogTest {
protected:
    void TearDown() override {
        for (const auto& f : files_) std::remove(f.c_str());
        CatalogTest::TearDown();
    }
    // A file of size bytes whose content differs per writer and kind.
    std::string file(const std::string& name, size_t size, char fill) {
        const std::string path = folder_ + name;
        std::ofstream(path, std::ios::binary) << std::string(size, fill) << name;
        files_.push_back(path);
        return path;
    }
    static std::string content(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const std::string folder_ = ::testing::TempDir() + "checkin-" + std::to_string(getpid()) + "-";
    std::vector<std::string> files_;
};

TEST_P(DrawingStore, EightCheckInsAtOnceAllSucceedWithTheirOwnFiles) {
    constexpr int kWorkstations = 8;
    constexpr size_t kDrawing = 3u << 20, kReference = 1u << 20;
    auto name = [](const char* what, int k) { return std::string(what) + std::to_string(k) + ".dxf"; };
    for (int k = 0; k < kWorkstations; ++k) {
        file(name("d", k), kDrawing, static_cast<char>('a' + k));
        file(name("x", k), kReference, static_cast<char>('A' + k));
        file(name("y", k), kReference, static_cast<char>('A' + k));
    }
    const auto codes = bt::InProcesses(kWorkstations, [&](int k) {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return 2;
        dbops::BlobSizes sizes;
        const std::vector<std::string> refs{name("x", k), name("y", k)};
        // The source drawing's references (a repeated path stores one file)
        // and a temporary drawing with its own.
        if (!dbops::WriteDrawingXrefs(c, folder_, 100 + k, {refs[0], refs[1], refs[0]},
                                      {"C:/w/x.dwg", "C:/w/y.dwg", "C:/w/x.dwg"}, sizes))
            return 3;
        if (!dbops::WriteTempDwgToDB(c, 10 + k, 1, folder_ + name("d", k), "/work/" + name("d", k), refs, folder_,
                                     "2024-01-02 03:04:05", nullptr, sizes))
            return 4;
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kWorkstations, 0));

    EXPECT_EQ(count("drfilexref", "flag < 0") + count("drxrefoptimize", "flag < 0"), 0);
    for (int k = 0; k < kWorkstations; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(count("drfilexref", "fid = ? AND flag = 1", {100 + k}), 2);
        EXPECT_EQ(count("drxrefoptimize o JOIN drfilexref x ON x.id = o.xrefid AND x.filepath = "
                        "(CASE WHEN o.name = ? THEN 'C:/w/x.dwg' ELSE 'C:/w/y.dwg' END)",
                        "o.fid = ? AND o.flag = 1 AND x.fid = ?", {name("x", k), 100 + k, 100 + k}),
                  3);
        const auto temp = column("SELECT id FROM drtempfiles WHERE uid = ?", {10 + k});
        ASSERT_EQ(temp.size(), 1u);
        const int tempId = std::stoi(temp[0]);
        const std::string back = folder_ + "back" + std::to_string(k);
        files_.push_back(back);
        ASSERT_TRUE(dataaccess::ReadBlobToFile(conn().db(), "drtempfiles", "id", "srcfblob", tempId, back));
        EXPECT_EQ(content(back), content(folder_ + name("d", k)));
        const auto refIds = column("SELECT id FROM drfilexref WHERE fid = ? AND flag = 2 AND filepath = ?",
                                   {tempId, name("y", k)});
        ASSERT_EQ(refIds.size(), 1u);
        ASSERT_TRUE(dataaccess::ReadBlobToFile2(conn().db(), "drfilexref", "id", "version", "fblob",
                                                std::stoi(refIds[0]), 0, back));
        EXPECT_EQ(content(back), content(folder_ + name("y", k)));
    }
}

// A check-in that runs inside the caller's own transaction keeps its rows
// and ids to itself until the caller commits, without making the others wait:
// one more check-in, with its references, ends while the first is still open.
// The embedded engine has one writer at a time, so there the second waits by
// design and this case is the server's.
TEST_P(DrawingStore, ACheckInInTheCallersTransactionHoldsNoOneBack) {
    if (GetParam() != zt::EngineKind::Postgres) GTEST_SKIP() << "one writer at a time on the embedded engine";
    const std::string open = file("open.dxf", 2u << 20, 'o');
    const std::string other = file("other.dxf", 1u << 20, 'p');
    dbops::Conn c = dbops::Conn::PerCall();
    ASSERT_TRUE(c.ok());
    c.connection()->BeginTrans();
    dbops::BlobSizes sizes;
    const int source = dbops::InsertSrcFileRow(c, "", sizes);
    ASSERT_GT(source, 0);
    ASSERT_TRUE(dbops::WriteDrawingXrefs(c, folder_, source, {"open.dxf"}, {"C:/w/open.dwg"}, sizes));

    int otherSource = 0;
    const auto codes = bt::InProcesses(1, [&](int) {
        dbops::Conn d = dbops::Conn::PerCall();
        dbops::BlobSizes s;
        const int id = dbops::InsertSrcFileRow(d, "", s);
        if (id <= 0) return 2;
        if (id == source) return 3;
        return dbops::WriteDrawingXrefs(d, folder_, id, {"other.dxf"}, {"C:/w/other.dwg"}, s) ? 0 : 4;
    });
    EXPECT_EQ(codes, std::vector<int>{0});
    c.connection()->CommitTrans();

    // Both kept their own ids and files.
    EXPECT_EQ(count("drsrcfiles"), 2);
    const auto otherIds = column("SELECT id FROM drsrcfiles WHERE id <> ?", {source});
    ASSERT_EQ(otherIds.size(), 1u);
    otherSource = std::stoi(otherIds[0]);
    for (const auto& [fid, path, want] : {std::tuple{source, "C:/w/open.dwg", open},
                                          std::tuple{otherSource, "C:/w/other.dwg", other}}) {
        SCOPED_TRACE(path);
        const auto ids = column("SELECT id FROM drfilexref WHERE fid = ? AND flag = 1 AND filepath = ?", {fid, path});
        ASSERT_EQ(ids.size(), 1u);
        const std::string back = folder_ + "back-" + std::to_string(fid);
        files_.push_back(back);
        ASSERT_TRUE(dataaccess::ReadBlobToFile2(conn().db(), "drfilexref", "id", "version", "fblob",
                                                std::stoi(ids[0]), 0, back));
        EXPECT_EQ(content(back), content(want));
    }
    EXPECT_EQ(count("drxrefoptimize", "flag = 1"), 2);
}

// A source drawing goes in with the size its store counted, or neither goes in.
TEST_P(DrawingStore, ASourceDrawingGoesInWithTheSizeItsStoreCounted) {
    // The check-in's own counting: the size read, in whole KB.
    dataaccess::test_hooks::UseProfile(&dataaccess::profiles::Sigil);
    struct Back {
        ~Back() { dataaccess::test_hooks::UseProfile(nullptr); }
    } back;
    dbops::BlobSizes sizes;
    const int first = dbops::InsertSrcFileRow(conn(), "", sizes);
    const int second = dbops::InsertSrcFileRow(conn(), "", sizes);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const std::string drawing = file(dbops::SourceWorkFileName(first), 5000, 's');
    file(dbops::SourceWorkFileName(second), 3000, 't');
    const auto stored = [&](int id) {
        const std::string back = folder_ + "back-" + std::to_string(id);
        files_.push_back(back);
        EXPECT_TRUE(dataaccess::ReadBlobToFile(conn().db(), "drsrcfiles", "id", "srcfblob", id, back));
        return content(back);
    };
    const auto size = [&](int id) { return column("SELECT filesize FROM drsrcfiles WHERE id = ?", {id}); };

    ASSERT_TRUE(dbops::UpdateSrcDwgBlob(conn(), folder_, first, sizes));
    const long firstSize = sizes.singleKey;
    EXPECT_EQ(size(first), std::vector<std::string>{std::to_string(firstSize)});
    EXPECT_EQ(stored(first), content(drawing));
    EXPECT_EQ(firstSize, 4);
    ASSERT_TRUE(dbops::UpdateSrcDwgBlob(conn(), folder_, second, sizes));
    EXPECT_EQ(sizes.singleKey, 2);
    EXPECT_EQ(size(second), std::vector<std::string>{std::to_string(sizes.singleKey)});

    // Its file gone, the store fails and the row keeps its drawing and size.
    const std::string kept = content(drawing);
    std::remove(drawing.c_str());
    EXPECT_FALSE(dbops::UpdateSrcDwgBlob(conn(), folder_, first, sizes));
    EXPECT_EQ(size(first), std::vector<std::string>{std::to_string(firstSize)});
    EXPECT_EQ(stored(first), kept);
}

// A new version is as secret as its drawing, and the newest version speaks
// for the drawing however the engine orders the rows: the older version is
// written first, with the other flag.
TEST_P(DrawingStore, AVersionIsAsSecretAsItsDrawingWhoseNewestVersionSpeaksForIt) {
    for (const int secret : {0, 1}) {
        SCOPED_TRACE(secret ? "secret" : "public");
        const int fid = 20 + secret;
        exec("INSERT INTO drfiles (fid, name, pid, lastversion) VALUES (?, 'd', 1, 1)", {fid});
        exec("INSERT INTO drfilehistory (fid, version, security) VALUES (?, 0, ?)", {fid, 1 - secret});
        exec("INSERT INTO drfilehistory (fid, version, security) VALUES (?, 1, ?)", {fid, secret});
        int security = -1;
        EXPECT_EQ(dbops::ReadDrawingSecurity(conn(), fid, security), 1);
        EXPECT_EQ(security, secret);
        ASSERT_EQ(dbops::InsertFileHistory(conn(), fid, 2, -1, 7, 1, 10, "", "2024-01-02 03:04:05", {}), 0);
        EXPECT_EQ(column("SELECT security FROM drfilehistory WHERE fid = ? AND version = 2", {fid}),
                  std::vector<std::string>{std::to_string(secret)});
        // A number already stored is refused, and the stored row stays.
        EXPECT_EQ(dbops::InsertFileHistory(conn(), fid, 2, -1, 8, 1, 10, "", "2024-01-02 03:04:05", {}), -1);
        EXPECT_EQ(column("SELECT currentuid FROM drfilehistory WHERE fid = ? AND version = 2", {fid}),
                  std::vector<std::string>{"7"});
    }
    // A drawing's first version has no flag, public, until its rights are set.
    ASSERT_EQ(dbops::InsertFileHistory(conn(), 30, 0, -1, 7, 1, 10, "", "2024-01-02 03:04:05", {}), 0);
    EXPECT_EQ(count("drfilehistory", "fid = 30 AND security IS NULL"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DrawingStore, ::testing::ValuesIn(zt::AllEngines()), zt::EngineParamName);

}  // namespace
