// The check-in core on a drawing with three frames: the rows of each frame in
// its own transaction, the frame file in the version row's BLOB, the frame's
// attributes written back, and a failing frame ending the run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "host.h"
#include "checkin.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "drawing_ops.h"
#include "frame_fixture.h"
#include "frames.h"
#include "module.h"
#include "sheetguard_binding.h"
#include "sigil_support.h"
#include "template_list.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"

namespace {

using dbops::stmt::IntOf;
using dbops::stmt::Rows;
using dbops::stmt::Text;

constexpr const char* kBlockOne = "_TOLVA_1_1_40000_30000";
constexpr const char* kBlockTwo = "_TOLVA_2_2_40000_30000";

class CheckinTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        // Project 40 (unfinished) of template 1, where 501 designs; template 2 has no project.
        sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (501, '张三', 'zs', 3, 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (40, '甲项目', 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 501, 1, 3);"
            "INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (1, '标准图框', 0, 5, 40);"
            "INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (2, '无项目', 0, 6, 0)");
        sigiltest::LogIn(501);
        sigiltest::SetSpecialty("3");
        sigil::State() = sigil::ModuleState{};
        sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
        sigil::State().fileNamePos = zt::BinDir().size();
        sigil::CheckinState() = sigil::CheckinChoices{};
        sigil::CheckinState().nextStageId = 1;
        sigil::CheckinState().notify = true;
        for (int t : {1, 2}) {
            sigil::StampTemplateEntry e;
            e.templateId = t;
            const std::pair<int, const char*> attrs[] = {{1, "项目名称"}, {5, "设计人"}, {6, "图别"}, {8, "图名"}};
            for (auto [id, name] : attrs)
                sigil::AddTemplateAttr(e, name, id, "", "", "", std::to_string(id));
            sigil::ModuleTemplateList().push_back(std::move(e));
        }
        ASSERT_EQ(ed().newDocument(), cad::RTNORM);
        sigiltest::AddFrameBlock(db(), kBlockOne, {0, 0}, {400, 300}, {});
        sigiltest::AddFrameBlock(db(), kBlockTwo, {0, 0}, {400, 300}, {});
        const std::pair<cad::Handle, int> placed[] = {{place(kBlockOne, {0, 0}, "平面图"), 0},
                                                      {place(kBlockTwo, {1000, 0}, "立面图"), 1},
                                                      {place(kBlockOne, {2000, 0}, "剖面图"), 0}};
        // A user's drawing is saved when a check-in starts.
        ASSERT_EQ(ed().saveAs(dir.file("work.dxf")), cad::RTNORM);
        ASSERT_EQ(ed().openDocument(dir.file("work.dxf")), cad::RTNORM);
        for (auto [handle, templateIndex] : placed) {
            sigil::FrameRecord r = sigil::PrepareFrameRecord(templateIndex, false);
            sigil::ReadFrameAttributes(*db().get<cad::BlockReference>(db().idOf(handle)), r);
            r.flags |= sigil::kFrameChosen;
            r.mode = sigil::kModeNewDrawing;
            r.layoutName = "Model";
            sigil::AppendFrameRecord(r);
        }
    }
    void TearDown() override {
        sigil::ClearFrameList();
        sigil::ModuleTemplateList().clear();
        sigil::FreeSheetguard();
        sigil::State() = sigil::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    cad::Editor& ed() { return host.editor(); }
    cad::Database& db() { return *ed().database(); }

    cad::Handle place(const char* block, cad::Point3d at, const std::string& name) {
        auto* ref = sigiltest::InsertFrame(db(), db().modelSpace(), block, at,
                                           {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}, {"Box", ""},
                                            {"A1", "甲项目"}, {"A5", "张三"}, {"A6", "建施"}, {"A8", name}});
        sigil::ExtentsBox box;
        EXPECT_FALSE(sigil::FrameBoxForCut(box, ref->id()));
        EXPECT_TRUE(sigil::WriteFrameBox(box, ref->id()));
        return db().handleOf(ref->id());
    }
    std::vector<adodb::Variant> row(const std::string& query, int columns) {
        auto c = dbops::Conn::PerCall();
        const auto rows = Rows(c, query, {}, columns);
        return rows && rows->size() == 1 ? (*rows)[0] : std::vector<adodb::Variant>{};
    }
    static std::string fromHex(const std::string& hex) {
        std::string bytes;
        auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        for (std::size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); i += 2)
            bytes.push_back(static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
        return bytes;
    }
    int count(const std::string& table) {
        const auto r = row("SELECT COUNT(*) FROM " + table, 1);
        return r.empty() ? -1 : IntOf(r[0]);
    }

    zt::TempDir dir{"sigil-checkin"};
    cad::Host host{cad::HostOptions{}};
    ui::TestDriver driver;
};

TEST_P(CheckinTest, TheSecondFrameWithoutAProjectEndsTheRun) {
    int srcId = 0;
    int steps = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, [&] { ++steps; }, srcId), 1);
    EXPECT_EQ(steps, 1);
    for (const auto& m : driver.Messages()) SCOPED_TRACE(m.text);
    ASSERT_EQ(driver.Messages().size(), 1u) << (driver.Messages().empty() ? "" : driver.Messages()[0].text);
    EXPECT_EQ(driver.Messages()[0].text, "图档中的项目不存在");

    // The first frame: one id for its drawing, version and attribute rows.
    const auto& frames = sigil::FrameList();
    const int fid = static_cast<int>(frames[0].fid);
    ASSERT_GT(fid, 0);
    EXPECT_EQ(frames[1].fid, 0u);
    EXPECT_EQ(frames[2].fid, 0u);
    EXPECT_EQ(count("drfiles"), 1);
    EXPECT_EQ(count("drfilehistory"), 1);
    EXPECT_EQ(count("drattributes"), 1);
    EXPECT_EQ(count("drsrcfiles"), 1);
    const auto file = row("SELECT fid, name, pid, srcfid FROM drfiles", 4);
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(IntOf(file[0]), fid);
    EXPECT_EQ(Text(file[1]), "甲项目_建施_平面图_" + std::to_string(fid));
    EXPECT_EQ(IntOf(file[2]), 40);
    EXPECT_EQ(IntOf(file[3]), srcId);
    EXPECT_EQ(IntOf(row("SELECT fid FROM drfilehistory", 1)[0]), fid);
    // The frame's "File" attribute names it.
    bool named = false;
    for (auto* a : db().attributes(*db().get<cad::BlockReference>(frames[0].blockRefId)))
        if (a->tag == "File") named = a->text == std::to_string(fid);
    EXPECT_TRUE(named);
    // No notice after a failed frame.
    EXPECT_EQ(count("ztmsg"), 0);
    EXPECT_EQ(count("groupmsgtab"), 0);

    // The BLOB, read with the engine's own client, is a DXF of the frame that
    // an independent reader opens, with the frame's extents.
    const bool pg = catalog().kind() == zt::EngineKind::Postgres;
    const std::string hex = catalog().clientQuery(pg ? "SELECT encode(fblob, 'hex') FROM drfilehistory"
                                                     : "SELECT hex(fblob) FROM drfilehistory");
    const std::string bytes = fromHex(hex);
    ASSERT_GT(bytes.size(), 100u) << hex.substr(0, 200);
    const std::string path = dir.file("frame.dxf");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::string out;
    zt::RunProgram({"/usr/bin/python3", "-c",
                    "import ezdxf,sys\n"
                    "from ezdxf import bbox\n"
                    "d=ezdxf.readfile(sys.argv[1])\n"
                    "e=bbox.extents(d.modelspace())\n"
                    "print(len(d.audit().errors), '%.3f %.3f %.3f %.3f' % (e.extmin.x, e.extmin.y, e.extmax.x, e.extmax.y))",
                    path},
                   &out);
    sigil::ExtentsBox box;
    ASSERT_FALSE(sigil::FrameBoxForCut(box, frames[0].blockRefId));
    int errors = -1;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %lf %lf %lf %lf", &errors, &minX, &minY, &maxX, &maxY), 5) << out;
    EXPECT_EQ(errors, 0);
    // The reader measures texts by a font, with their descent: a unit of the
    // 400 x 300 frame is left for that.
    EXPECT_NEAR(minX, box.minX, 1.0);
    EXPECT_NEAR(minY, box.minY, 1.0);
    EXPECT_NEAR(maxX, box.maxX, 1.0);
    EXPECT_NEAR(maxY, box.maxY, 1.0);
}

TEST_P(CheckinTest, AFrameWhoseStoreFailsLeavesNoRows) {
    // The version rows cannot take a BLOB: the first frame goes back whole.
    sql("DROP TABLE drfilehistory");
    sql("CREATE TABLE drfilehistory (fid INT NOT NULL, version INT NOT NULL, PRIMARY KEY (fid, version))");
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 0);
    EXPECT_EQ(count("drfiles"), 0);
    EXPECT_EQ(count("drattributes"), 0);
    EXPECT_EQ(count("drsrcfiles"), 0);
    EXPECT_EQ(sigil::FrameList()[0].fid, 0u);
}

TEST_P(CheckinTest, AStoredDrawingGetsANewVersionOrIsRewritten) {
    // Drawing 12 at version 3, its source drawing 7 recorded in the drawing.
    sql("INSERT INTO drsrcfiles (id) VALUES (7);"
        "INSERT INTO drfiles (fid, name, pid, srcfid, lastversion, spec) VALUES (12, '平面图', 40, 7, 3, 3);"
        "INSERT INTO drfilehistory (fid, version, security, currentuid) VALUES (12, 3, 0, 9);"
        "INSERT INTO drattributes (fid, sid, pid) VALUES (12, 1, 40)");
    sigil::WriteMotherId(db(), 7);
    ASSERT_TRUE(sigil::LoadSheetguard());
    struct Case {
        int mode;
        std::vector<int> versions;
    } cases[] = {{sigil::kModeNewVersion, {3, 4}}, {sigil::kModeOverwrite, {3, 4}}};
    for (const Case& k : cases) {
        auto& frames = sigil::FrameList();
        frames[0].fid = 12;
        frames[0].mode = k.mode;
        frames[1].flags &= ~sigil::kFrameChosen;
        frames[2].flags &= ~sigil::kFrameChosen;
        int srcId = 0;
        EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 1) << k.mode;
        EXPECT_EQ(srcId, 7);
        EXPECT_EQ(frames[0].fid, 12u);
        auto c = dbops::Conn::PerCall();
        std::vector<int> versions;
        if (const auto rows = Rows(c, "SELECT version FROM drfilehistory WHERE fid = 12 ORDER BY version", {}, 1))
            for (const auto& r : *rows) versions.push_back(IntOf(r[0]));
        EXPECT_EQ(versions, k.versions) << k.mode;
        EXPECT_EQ(count("drfiles"), 1);
        EXPECT_EQ(count("drsrcfiles"), 1);
    }
    // The overwrite rewrote version 4 (the last) for this user and stored its file.
    const auto last = row("SELECT currentuid, fblob FROM drfilehistory WHERE fid = 12 AND version = 4", 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(IntOf(last[0]), 501);
    EXPECT_FALSE(last[1].AsBytes().empty());
    EXPECT_EQ(IntOf(row("SELECT lastversion FROM drfiles WHERE fid = 12", 1)[0]), 4);
}

TEST_P(CheckinTest, AFrameOnAStorageServerThatCannotCommitLeavesNoRowThere) {
    ASSERT_TRUE(catalog_->addDistributedServer("store1"));
    const std::string server = catalog_->distributedServerName("store1", true);
    storeProjectOn(40, server);
    ASSERT_TRUE(sigil::LoadSheetguard());
    sigil::BuildFileRightsList(sigil::FrameList());
    // The rights rows of the first frame cannot be written.
    sql("DROP TABLE security");
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 0);
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_NE(driver.Messages()[0].text.find("权限写入失败"), std::string::npos);
    EXPECT_EQ(countOnServer(server, "drfilehistory"), 0);
    EXPECT_EQ(count("drfiles"), 0);
    EXPECT_EQ(count("drfilehistory"), 0);
    EXPECT_EQ(sigil::FrameList()[0].fid, 0u);
}

TEST(CheckinVersionName, TheDrawingsFileVersionNamesIt) {
    struct Case {
        int version;
        const char* printed;
        const char* text;
    } cases[] = {
        {1014, "\nR14 (final version).\n", "AutoCAD R14 "},
        {1015, "\nR15 final version (AutoCAD 2000 or above).\n", "AutoCAD 2000/2002"},
        {1009, "\nR11 and R12\n", "AutoCAD R11/R12"},
        {1018, "\nUnknown version.\n", "AutoCAD未知版本"},
    };
    for (const Case& c : cases) {
        cad::Database db;
        db.readVersion = c.version;
        std::string printed;
        EXPECT_EQ(sigil::GetDwgVersionName(db, &printed), c.text) << c.version;
        EXPECT_EQ(printed, c.printed) << c.version;
    }
}

ZT_INSTANTIATE_ENGINES(CheckinTest);

}  // namespace
