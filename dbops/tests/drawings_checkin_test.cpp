// The shared library's check-in from several workstations at once: every
// frame gets a drawing id of its own, every reference file its own rows, and
// each workstation finds its own files stored.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <string>

#include "base_support.h"
#include "dataaccess/blob_transfer.h"
#include "dbops/drawings/checkin.h"
#include "dbops/drawings/reference_index.h"
#include "dbops/drawings/rows.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/history_templates.h"
#include "testing/fixtures.h"

namespace {

class LibraryCheckin : public bt::CatalogTest {
protected:
    // A file of size bytes whose content differs per workstation, in a folder
    // of its own (the reference files' names are their own).
    std::string file(const std::string& name, size_t size, char fill) const {
        zt::WriteFile(dir_.file(name), std::string(size, fill) + name);
        return dir_.file(name);
    }
    zt::TempDir dir_;
    const std::string folder_ = dir_.path() + "/";
};

TEST_P(LibraryCheckin, SixWorkstationsAtOnceEachStoreTheirOwn) {
    constexpr int kWorkstations = 6, kFrames = 3;
    exec("insert into projects (id, name, db_status) values (1, 'P1', 0)");
    for (int k = 0; k < kWorkstations; ++k) {
        file("x" + std::to_string(k) + "_1_2_3.dxf", 1u << 20, static_cast<char>('A' + k));
        file("f" + std::to_string(k) + ".dxf", 512u << 10, static_cast<char>('a' + k));
    }
    const auto codes = bt::InProcesses(kWorkstations, [&](int k) {
        dbops::Conn c = dbops::Conn::PerCall();
        if (!c.ok()) return 2;
        const int source = dbops::InsertSrcFileRow(c, "", dbops::BlobSizes{}, 1);
        if (source <= 0) return 3;
        std::vector<dbops::ReferenceItem> refs{{"r.dwg", folder_ + "x" + std::to_string(k) + "_1_2_3.dxf", 1, 0, 0}};
        if (!dbops::InsertXrefToDatabase(c, source, 0, 1, refs)) return 4;
        for (int n = 0; n < kFrames; ++n) {
            dbops::FrameDrawing d;
            d.projectId = 1;
            d.sourceId = source;
            d.userId = 1;
            d.timeText = "2024-01-02 03:04:05";
            d.attrs = {{7, "图号", "K" + std::to_string(k) + "-" + std::to_string(n)}};
            const int fid = dbops::CreateFrameDrawing(c, d, true, nullptr);
            if (fid <= 0) return 5;
            if (dbops::AddVersionRow(c, fid, 0, 0, 1, 2, "23", "", d.timeText) != 0) return 6;
            if (!dbops::WriteCheckinFile(c, fid, folder_ + "f" + std::to_string(k) + ".dxf", "drfilehistory", 512))
                return 7;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kWorkstations, 0));

    const auto fids = column("SELECT fid FROM drfiles");
    EXPECT_EQ(fids.size(), static_cast<size_t>(kWorkstations * kFrames));
    EXPECT_EQ(std::set<std::string>(fids.begin(), fids.end()).size(), fids.size());
    EXPECT_EQ(count("drfilexref", "flag < 0") + count("drxrefoptimize", "flag < 0"), 0);
    for (int k = 0; k < kWorkstations; ++k) {
        SCOPED_TRACE(k);
        const auto mine = column("SELECT fid FROM drattributes WHERE a7 LIKE ?", {"K" + std::to_string(k) + "-%"});
        ASSERT_EQ(mine.size(), static_cast<size_t>(kFrames));
        const std::string back = folder_ + "back" + std::to_string(k);
        ASSERT_TRUE(dataaccess::ReadBlobToFile2(conn().db(), "drfilehistory", "fid", "version", "fblob",
                                                std::stoi(mine[0]), 0, back));
        EXPECT_EQ(zt::ReadFile(back), zt::ReadFile(folder_ + "f" + std::to_string(k) + ".dxf"));
        const auto source = column("SELECT srcfid FROM drfiles WHERE fid = ?", {std::stoi(mine[0])});
        ASSERT_EQ(source.size(), 1u);
        EXPECT_EQ(count("drfilexref", "fid = ? AND flag = 1", {std::stoi(source[0])}), 1);
        EXPECT_EQ(count("drxrefoptimize", "fid = ? AND flag = 1 AND name = ?",
                        {std::stoi(source[0]), "母_" + source[0] + "_2_3.dxf"}),
                  1);
    }
}

// A drawing number, and the values by which the stamp module finds a drawing
// again, compare as the original server compared them: trailing blanks and
// letter case make no other value.
TEST_P(LibraryCheckin, StoredValuesCompareWithoutTrailingBlanksOrCase) {
    exec("insert into drattributes (fid, sid, pid, a7, a8) values (5, 2, 1, 'D-7  ', 'Plan')");
    struct Case {
        const char* number;
        const char* name;
        bool sameNumber, sameDrawing;
    } cases[] = {
        {"D-7", "Plan", true, true},    {"D-7   ", "Plan  ", true, true}, {"d-7", "PLAN", true, true},
        {" D-7", "Plan", false, false}, {"D-70", "Plan", false, false},   {"D-7", "Plan B", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + "|" + c.name);
        EXPECT_EQ(dbops::CountDrawingNumberRows(conn(), 1, 7, c.number), c.sameNumber ? 1 : 0);
        EXPECT_EQ(dbops::FindDrawingByValues(conn(), 2, 1, {{7, c.number}, {8, c.name}}), c.sameDrawing ? 5 : -1);
    }
}

// Two archives of one unframed drawing read the same next number before
// either stores, as two workstations at once do: both are stored, one
// after the other, each as secret as the drawing.
TEST_P(LibraryCheckin, TwoArchivesOfOneDrawingAtOnceStoreTwoVersions) {
    exec("insert into projects (id, name, db_status) values (1, 'P1', 0)");
    exec("insert into drfiles (fid, name, pid, lastversion) values (5, 'F5', 1, 0)");
    exec("insert into drattributes (fid, sid, pid) values (5, 0, 1)");
    exec("insert into drfilehistory (fid, version, security) values (5, 0, 1)");
    const int first = dbops::NextUnframedVersion(conn(), 5);
    const int second = dbops::NextUnframedVersion(conn(), 5);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 1);
    for (const auto& [version, fill] : {std::pair{first, 'a'}, std::pair{second, 'b'}}) {
        dbops::UnframedDrawing d;
        d.fid = 5;
        d.version = version;
        d.projectId = 1;
        d.userId = 1;
        d.filePath = file(std::string("F5_1") + fill + ".dxf", 64, fill);
        d.newDrawing = false;
        d.values = {"K-1"};
        d.attrIds = {7};
        d.takeVersion = true;
        EXPECT_TRUE(dbops::WriteUnframedDrawing(conn(), d)) << fill;
    }
    EXPECT_EQ(column("select version || ' ' || security from drfilehistory where fid = 5 order by version"),
              (std::vector<std::string>{"0 1", "1 1", "2 1"}));
    EXPECT_EQ(column("select lastversion from drfiles where fid = 5"), std::vector<std::string>{"2"});
}

// What an overwrite of a drawing with versions 0 to 2 (the newest stored by
// 张三) is given for the version its drawing came from, before anything is
// locked and under the drawing's lock.
TEST_P(LibraryCheckin, AnOverwriteRewritesOnlyTheNewestVersionItsDrawingCameFrom) {
    exec("insert into users (userid, firstname, loginname, priority) values (7, '张三', 'zs', 0)");
    exec("insert into drfiles (fid, name, pid, lastversion) values (5, 'F5', 1, 2)");
    for (int v = 0; v < 3; ++v)
        exec("insert into drfilehistory (fid, version, currentuid, actdate) values (5, ?, 7, ?)",
             {v, dbops::DateParam("2026-12-20 09:1" + std::to_string(v) + ":00")});
    const struct {
        int cameFrom;
        int checked;       // CheckOverwriteVersion
        const char* says;  // a part of its text
        int taken;         // TakeOverwriteVersion
    } cases[] = {
        {2, 0, "", 2},
        {1, 1, "该图档已有更新的版本：第 2 版（张三 于 2026-12-20 09:12 入库）", dbops::kNewerVersionStored},
        {-1, 2, "当前图没有记下它取自该图档的哪个版本", -1},
        {5, 2, "当前图取自的第 5 版已不在数据库中", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cameFrom);
        int newest = -1;
        std::string text;
        EXPECT_EQ(dbops::CheckOverwriteVersion(conn(), 5, c.cameFrom, newest, text), c.checked);
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(newest, 2) << "read for every case";
        dbops::stmt::Transaction tx(conn());
        ASSERT_TRUE(tx.begun());
        std::string refusal;
        EXPECT_EQ(dbops::TakeOverwriteVersion(conn(), 5, c.cameFrom, &refusal), c.taken);
        EXPECT_EQ(refusal, c.checked == 1 ? text : std::string());
    }
}

ZT_INSTANTIATE_ENGINES(LibraryCheckin);

}  // namespace
