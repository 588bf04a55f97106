// The check-in core on a drawing with three frames: the rows of each frame in
// its own transaction, the frame file in the version row's BLOB, the frame's
// attributes written back, and a failing frame ending the run. Two processes
// checking in at once, and one killed in the middle of a frame's store.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>

#include "adodb/adodb.h"
#include "build.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layouts.h"
#include "cad/editor.h"
#include "host.h"
#include "checkin.h"
#include "checkin_command.h"
#include "dbops/logs/operation_log.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "frame_cut.h"
#include "frame_fixture.h"
#include "frames.h"
#include "module.h"
#include "sheetguard_binding.h"
#include "sigil_support.h"
#include "template_list.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/user_click.h"
#include "ui/app.h"
#include "ui/message_box.h"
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
        sigil::test_hooks::UseBuild(nullptr);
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

    std::vector<int> ints(const std::string& query, const adodb::Params& params = {}) {
        auto c = dbops::Conn::PerCall();
        std::vector<int> out;
        if (const auto rows = Rows(c, query, params, 1))
            for (const auto& r : *rows) out.push_back(IntOf(r[0]));
        return out;
    }
    // Only the frames of these indexes are checked in.
    void choose(const std::vector<size_t>& indexes) {
        auto& frames = sigil::FrameList();
        for (auto& f : frames) f.flags &= ~sigil::kFrameChosen;
        for (size_t i : indexes) frames[i].flags |= sigil::kFrameChosen;
    }
    // A child process that runs the check-in of the module's frames and
    // exits with 0 when it stored expected frames; before runs first.
    // Sessions are not shared with the child: the pool is emptied first.
    pid_t checkInChild(int expected, const std::function<void()>& before) {
        adodb::DrainPool();
        const pid_t child = fork();
        if (child != 0) return child;
        if (before) before();
        int srcId = 0;
        _exit(sigil::CheckInFrames(nullptr, {}, srcId) == expected ? 0 : 1);
    }
    // Makes this process another workstation: a drawing file and a
    // temporary folder of its own.
    void becomeWorkstation(const std::string& name) {
        const std::string temp = dir.file(name + "-temp");
        std::filesystem::create_directories(temp);
        setenv("ZUNRO_TEMP_DIR", temp.c_str(), 1);
        if (ed().saveAs(dir.file(name + ".dxf")) != cad::RTNORM) _exit(4);
    }
    // A drawing stored at version 3 with its source drawing 7, which the
    // working drawing records; the first frame names it.
    void storedDrawingTwelve() {
        sql("INSERT INTO drsrcfiles (id) VALUES (7);"
            "INSERT INTO drfiles (fid, name, pid, srcfid, lastversion, spec) VALUES (12, '平面图', 40, 7, 3, 3);"
            "INSERT INTO drfilehistory (fid, version, security, currentuid) VALUES (12, 3, 0, 9);"
            "INSERT INTO drattributes (fid, sid, pid) VALUES (12, 1, 40)");
        sigil::WriteMotherId(db(), 7);
        ASSERT_TRUE(sigil::LoadSheetguard());
        sigil::FrameList()[0].fid = 12;
        sigil::FrameList()[0].mode = sigil::kModeNewVersion;
        choose({0});
    }
    // n workstations, each running body(k) from one start line at once: the
    // exit status of each.
    std::vector<int> atOnce(int n, const std::function<int(int k)>& body) {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return {};
        adodb::DrainPool();
        std::vector<pid_t> children;
        for (int k = 0; k < n; ++k) {
            const pid_t child = fork();
            if (child == 0) {
                becomeWorkstation("w" + std::to_string(k));
                char c = 'r';
                if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
                _exit(body(k));
            }
            children.push_back(child);
        }
        char c = 0;
        for (int k = 0; k < n; ++k)
            if (read(ready[0], &c, 1) != 1) ADD_FAILURE() << "a workstation never reached the line";
        for (int k = 0; k < n; ++k)
            if (write(go[1], "g", 1) != 1) ADD_FAILURE();
        std::vector<int> statuses;
        for (pid_t child : children) statuses.push_back(waitFor(child));
        for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
        return statuses;
    }
    // Four workstations check in a new version of drawing 12 at once, the
    // one of index refused with a remark its version row refuses: the
    // summary of each.
    std::vector<std::string> fourAtOnce(int refused) {
        for (int status : atOnce(4, [&](int k) {
                 sigil::FrameList()[0].desc = k == refused ? "refused" : "";
                 int srcId = 0;
                 sigil::CheckInFrames(nullptr, {}, srcId);
                 std::ofstream(dir.file("r" + std::to_string(k))) << sigil::CheckinSummary(sigil::LastCheckinReport());
                 return 0;
             }))
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::vector<std::string> summaries;
        for (int k = 0; k < 4; ++k) summaries.push_back(zt::ReadFile(dir.file("r" + std::to_string(k))));
        return summaries;
    }
    int waitFor(pid_t child) {
        int status = 0;
        return waitpid(child, &status, 0) == child ? status : -1;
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
    zt::RunPython({"-c",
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

// The third frame fails after its rows were written: they go back alone, and
// the run keeps the first frame with the source drawing.
TEST_P(CheckinTest, AFrameThatFailsAfterItsRowsGoesBackAloneAndTheOneBeforeStays) {
    choose({0, 2});
    catalog().refuse("second_attributes", "INSERT", "drattributes", "new.fid > 1");
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 1);
    EXPECT_EQ(ints("SELECT fid FROM drfiles"), std::vector<int>{1});
    EXPECT_EQ(ints("SELECT fid FROM drfilehistory"), std::vector<int>{1});
    EXPECT_EQ(ints("SELECT fid FROM drattributes"), std::vector<int>{1});
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drsrcfiles WHERE srcfblob IS NOT NULL AND id = ?", {srcId}),
              std::vector<int>{1});
    EXPECT_EQ(sigil::FrameList()[0].fid, 1u);
    EXPECT_EQ(sigil::FrameList()[2].fid, 0u);
    EXPECT_EQ(sigil::FrameList()[2].mode, sigil::kModeNewDrawing);
    // No notice after a failed frame.
    EXPECT_EQ(count("ztmsg"), 0);
}

// The first frame's drawing number (its name here) is in the project
// already and the first attempt has to start again: the user is asked once,
// and the first answer stands for the attempt that stores it.
TEST_P(CheckinTest, ARepeatedNumberIsAskedOnceWhenTheRunStartsAgain) {
    sql("UPDATE attributes SET required = 0 WHERE id = 7");
    sql("UPDATE attributes SET required = 7 WHERE id = 8");
    const std::string question = "该项目中已经存在图号： 平面图, 继续否？";
    struct Case {
        const char* what;
        std::vector<size_t> chosen;
        std::string refusedWhen;  // a condition on the new attribute row
        bool takeTheId;           // another workstation takes the id the first cut was made for
    } cases[] = {
        {"a later frame refused under the lock", {0, 2}, "new.a8 = '剖面图'", false},
        {"an id another workstation took", {0}, "", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const char* table : {"drfiles", "drfilehistory", "drattributes", "drsrcfiles"})
            sql(std::string("DELETE FROM ") + table);
        sql("INSERT INTO drfiles (fid, name, pid) VALUES (30, '平面图', 40);"
            "INSERT INTO drattributes (fid, sid, pid, a8) VALUES (30, 1, 40, '平面图')");
        for (auto& f : sigil::FrameList()) {
            f.fid = 0;
            f.mode = sigil::kModeNewDrawing;
        }
        choose(k.chosen);
        if (!k.refusedWhen.empty()) catalog().refuse("refused_rows", "INSERT", "drattributes", k.refusedWhen);
        int cuts = 0;
        sigil::CheckinWatch() = [&](sigil::CheckinPoint at) {
            if (at != sigil::CheckinPoint::FrameCut || ++cuts != 1 || !k.takeTheId) return;
            sql("INSERT INTO drfiles (fid, name, pid) VALUES (" + std::to_string(sigil::FrameList()[0].fid) +
                ", 'other', 40)");
        };
        // Yes to the first question, no to any later one: a second question
        // would decline the frame.
        int asked = 0;
        driver.OnMessage([&](const ui::MessageRecord& m) {
            if (m.text == question) ++asked;
            driver.Answer(m.text != question ? ui::IDOK : asked == 1 ? ui::IDYES : ui::IDNO);
        });
        int srcId = 0;
        EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 1);
        sigil::CheckinWatch() = nullptr;
        driver.OnMessage(nullptr);
        if (!k.refusedWhen.empty()) catalog().dropTrigger("refused_rows", "drattributes");
        EXPECT_GT(cuts, static_cast<int>(k.chosen.size()));  // the run did start again
        EXPECT_EQ(asked, 1);
        const int fid = static_cast<int>(sigil::FrameList()[0].fid);
        EXPECT_GT(fid, 30);
        EXPECT_EQ(ints("SELECT fid FROM drattributes WHERE a8 = '平面图' ORDER BY fid"), (std::vector<int>{30, fid}));
        EXPECT_EQ(ints("SELECT COUNT(*) FROM drfilehistory WHERE fid = ? AND fblob IS NOT NULL", {fid}),
                  std::vector<int>{1});
    }
}

// The source drawing cannot be stored: the frames go back with it, and the
// drawing's file and its frames name nothing.
TEST_P(CheckinTest, ASourceDrawingThatCannotBeStoredLeavesNothing) {
    choose({0, 2});
    catalog().refuse("no_source_file", "UPDATE", "drsrcfiles");
    const std::string before = zt::ReadFile(dir.file("work.dxf"));
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 0);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"源图入库失败"});
    for (const char* table : {"drfiles", "drfilehistory", "drattributes", "drsrcfiles", "ztmsg"})
        EXPECT_EQ(count(table), 0) << table;
    for (const auto& f : sigil::FrameList()) EXPECT_EQ(f.fid, 0u);
    EXPECT_EQ(zt::ReadFile(dir.file("work.dxf")), before);
    EXPECT_EQ(sigil::ReadMotherId(db()), -1);
}

TEST_P(CheckinTest, The2004BuildStoresTheHostsReleaseWithNewDrawingsOnly) {
    const sigil::BuildTable build2004{"Sigil2004", cad::Release::R2004, true, "Sheetguard2004.so"};
    sigil::test_hooks::UseBuild(&build2004);
    // The host stands in for the 2004 release: its version text is that one's.
    ed().sysvars().define("ACADVER", std::string("16.0s"), true);
    sql("INSERT INTO drsrcfiles (id) VALUES (7);"
        "INSERT INTO drfiles (fid, name, pid, srcfid, lastversion, spec, cadversion) "
        "VALUES (12, '平面图', 40, 7, 3, 3, 'AutoCAD R14');"
        "INSERT INTO drfilehistory (fid, version, security, currentuid) VALUES (12, 3, 0, 9);"
        "INSERT INTO drattributes (fid, sid, pid) VALUES (12, 1, 40)");
    sigil::WriteMotherId(db(), 7);
    ASSERT_TRUE(sigil::LoadSheetguard());
    auto& frames = sigil::FrameList();
    frames[0].fid = 12;
    frames[0].mode = sigil::kModeNewVersion;
    choose({0, 2});  // the frame of the template without a project would end the run
    const std::string before = ed().history();
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 2);
    sigil::test_hooks::UseBuild(nullptr);
    EXPECT_EQ(count("drfiles"), 2);
    EXPECT_EQ(Text(row("SELECT cadversion FROM drfiles WHERE fid = 12", 1)[0]), "AutoCAD R14");
    EXPECT_EQ(Text(row("SELECT cadversion FROM drfiles WHERE fid <> 12", 1)[0]), "AutoCAD 2004");
    // Nothing of the drawing's format is printed.
    EXPECT_EQ(ed().history().substr(before.size()).find("R15 final version"), std::string::npos);
}

TEST_P(CheckinTest, AStoredDrawingGetsANewVersionOrIsRewritten) {
    storedDrawingTwelve();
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

// Two workstations start their check-ins at the same moment: every drawing
// has an id of its own, its own version row and the notice of its own run.
TEST_P(CheckinTest, TwoProcessesCheckingInAtOnceKeepTheirDrawingsApart) {
    // 502 works at the next stage: each run's notice goes to him.
    sql("INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (502, '李四', 'ls', 3, 0);"
        "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 502, 1, 3)");
    setSetting("ServerIP", "127.0.0.1");
    choose({0, 2});
    for (int status : atOnce(2, [](int) {
             int srcId = 0;
             return sigil::CheckInFrames(nullptr, {}, srcId) == 2 ? 0 : 1;
         }))
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Four drawings of ids of their own, each with its one version row and
    // attribute row. Which ids: a run that finds its peeked id taken under
    // the lock cuts again with the one the lock gave, so a gap may open.
    EXPECT_EQ(ints("SELECT COUNT(DISTINCT fid) FROM drfiles"), std::vector<int>{4});
    EXPECT_EQ(count("drfiles"), 4);
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfiles f JOIN drfilehistory h ON h.fid = f.fid AND h.version = 0 "
                   "JOIN drattributes a ON a.fid = f.fid"),
              std::vector<int>{4});
    EXPECT_EQ(count("drfilehistory"), 4);
    // Each run its own source drawing and its own notice, to the stage's user.
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfiles GROUP BY srcfid"), (std::vector<int>{2, 2}));
    EXPECT_EQ(ints("SELECT COUNT(DISTINCT msgid) FROM drfiles GROUP BY srcfid"), (std::vector<int>{1, 1}));
    EXPECT_EQ(ints("SELECT COUNT(DISTINCT msgid) FROM drfiles"), std::vector<int>{2});
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfiles f JOIN ztmsg m ON m.msgid = f.msgid"), std::vector<int>{4});
    EXPECT_EQ(ints("SELECT uid FROM groupmsgtab"), (std::vector<int>{502, 502}));
    EXPECT_EQ(ints("SELECT COUNT(DISTINCT msgid) FROM groupmsgtab"), std::vector<int>{2});
    // Every frame file went to its own drawing's row.
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfilehistory WHERE fblob IS NOT NULL"), std::vector<int>{4});
}

// A refusal is told once the run holds nothing: while its box stays open,
// another workstation writes its log row and checks a frame in, and the
// refused frame left nothing.
TEST_P(CheckinTest, WhileARefusalsBoxIsOpenAnotherWorkstationWritesAndChecksIn) {
    choose({0, 1});
    int other = -1;
    bool seen = false;
    driver.OnMessage([&](const ui::MessageRecord& m) {
        if (m.text != "图档中的项目不存在") return;
        seen = true;
        const pid_t child = checkInChild(1, [&] {
            becomeWorkstation("other");
            auto c = dbops::Conn::PerCall();
            if (!dbops::WriteSysLog(c, "李四", "登录", "成功")) _exit(2);
            choose({2});
        });
        other = child > 0 ? waitFor(child) : -1;
    });
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 1);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(WIFEXITED(other) && WEXITSTATUS(other) == 0) << other;
    EXPECT_EQ(count("zunro_log"), 1);
    // This run's first frame and the other's frame, each with its source drawing.
    EXPECT_EQ(ints("SELECT fid FROM drfiles ORDER BY fid"), (std::vector<int>{1, 2}));
    EXPECT_EQ(ints("SELECT COUNT(DISTINCT srcfid) FROM drfiles"), std::vector<int>{2});
    EXPECT_EQ(count("drfilehistory"), 2);
    EXPECT_EQ(count("drattributes"), 2);
    EXPECT_EQ(sigil::FrameList()[1].fid, 0u);
    // The run's summary counts it, with its reason.
    EXPECT_EQ(sigil::CheckinSummary(sigil::LastCheckinReport()),
              "1 图框入库\n1 个图框未入库：\n第 2 个图框：图档中的项目不存在");
}

// Every frame not stored says why, in the summary, whatever stopped it: a
// refusal, a row that cannot be written, the frames after the one that ended
// the run.
TEST_P(CheckinTest, EveryFrameNotStoredHasItsLine) {
    struct Case {
        std::vector<size_t> chosen;
        std::string refusedWhen;  // a condition on the new attribute row
        std::string summary;
    } cases[] = {
        {{1, 2}, "", "0 图框入库\n2 个图框未入库：\n第 2 个图框：图档中的项目不存在\n"
                     "第 3 个图框：入库在第 2 个图框处中止，图框未入库"},
        {{0, 2}, "new.fid > 1", "1 图框入库\n1 个图框未入库：\n第 3 个图框：写入图档记录失败，图框未入库"},
        {{0, 2}, "new.fid > 0", "0 图框入库\n2 个图框未入库：\n第 1 个图框：写入图档记录失败，图框未入库\n"
                                "第 3 个图框：入库在第 1 个图框处中止，图框未入库"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.summary);
        for (const char* table : {"drfiles", "drfilehistory", "drattributes", "drsrcfiles"})
            sql(std::string("DELETE FROM ") + table);
        for (auto& f : sigil::FrameList()) {
            f.fid = 0;
            f.mode = sigil::kModeNewDrawing;
        }
        choose(k.chosen);
        if (!k.refusedWhen.empty()) catalog().refuse("refused_rows", "INSERT", "drattributes", k.refusedWhen);
        driver.ClearMessages();
        int srcId = 0;
        sigil::CheckInFrames(nullptr, {}, srcId);
        if (!k.refusedWhen.empty()) catalog().dropTrigger("refused_rows", "drattributes");
        EXPECT_EQ(sigil::CheckinSummary(sigil::LastCheckinReport()), k.summary);
        // The frame that ended the run told it, once.
        EXPECT_EQ(driver.Messages().size(), 1u);
    }
}

// A long run ended by its first frame: two hundred frames, a line for each
// in the summary, and the box that shows it stays on the screen with its
// text scrolling and its 确定 in reach of a click.
TEST_P(CheckinTest, TheSummaryOfALongRunFitsTheScreenAndClosesByItsButton) {
    const sigil::FrameRecord copy = sigil::FrameList()[2];
    while (sigil::FrameList().size() < 200) sigil::AppendFrameRecord(copy);
    std::vector<size_t> all(200);
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    choose(all);
    catalog().refuse("refused_rows", "INSERT", "drattributes", "new.fid > 0");
    driver.Answer(ui::IDOK);
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 0);
    catalog().dropTrigger("refused_rows", "drattributes");
    const std::string summary = sigil::CheckinSummary(sigil::LastCheckinReport());
    ASSERT_EQ(std::count(summary.begin(), summary.end(), '\n'), 201) << summary.substr(0, 200);
    EXPECT_EQ(count("drfiles"), 0);

    std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(summary, "Dalvec", ui::MB_OK);
    box->show();
    QApplication::processEvents();
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->height() << " px on a screen of " << screen.height();
    QPushButton* ok = zt::ButtonNamed(*box, "确定");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    zt::UserClick(*ok);
    EXPECT_EQ(box->clickedButton(), ok);
    EXPECT_FALSE(box->isVisible());
}

// Four workstations check in new versions of one stored drawing at once:
// every one is stored, as consecutive versions; with one refused, its line
// says why and the others still follow each other.
TEST_P(CheckinTest, FourWorkstationsCheckingInOneDrawingGetConsecutiveVersions) {
    storedDrawingTwelve();
    auto versions = [&] { return ints("SELECT version FROM drfilehistory WHERE fid = 12 ORDER BY version"); };
    const std::vector<std::string> all = fourAtOnce(-1);
    for (const std::string& summary : all) EXPECT_EQ(summary, "1 图框入库");
    EXPECT_EQ(versions(), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(IntOf(row("SELECT lastversion FROM drfiles WHERE fid = 12", 1).at(0)), 7);
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfilehistory WHERE fid = 12 AND version > 3 AND fblob IS NOT NULL"),
              std::vector<int>{4});

    catalog().refuse("refused_version", "INSERT", "drfilehistory", "new.remark = 'refused'");
    const std::vector<std::string> one = fourAtOnce(2);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(one[k], k == 2 ? "0 图框入库\n1 个图框未入库：\n第 1 个图框：写入图档记录失败，图框未入库"
                                 : "1 图框入库")
            << k;
    EXPECT_EQ(versions(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
}

// A process killed while it stores a frame leaves the catalog sound and the
// frame's rows all absent; the same frame then checks in whole.
TEST_P(CheckinTest, AProcessKilledInTheMiddleOfAFramesStoreLeavesNoHalfFrame) {
    choose({0});
    pid_t child = -1;
    if (GetParam() == zt::EngineKind::Sqlite) {
        // A frame drawing of some megabytes. The process may write files up
        // to a little more than the frame's file, so that the cut is written
        // and the write of its BLOB's pages to the journal kills it (SIGXFSZ)
        // before the transaction's last page.
        auto line = std::make_unique<cad::LwPolyline>();
        for (int k = 0; k < 200000; ++k)
            line->points.push_back({10 + (k % 3797) * 0.1, 10 + (k % 2797) * 0.1});
        db().appendEntity(std::move(line));
        std::vector<std::string> names, paths;
        ASSERT_TRUE(sigil::WblockFrameToFile(sigil::FrameList()[0], 1, 0, names, paths, 1, 1, 1));
        const auto frameBytes = std::filesystem::file_size(sigil::FrameFilePath(1, 0));
        ASSERT_GT(frameBytes, 4u << 20);
        // A page of the journal carries 28 bytes more than the BLOB bytes on it.
        const auto page = static_cast<uintmax_t>(IntOf(row("PRAGMA page_size", 1).at(0)));
        const rlim_t limit = frameBytes + frameBytes / page * 14;
        child = checkInChild(1, [limit] {
            const rlimit noCore{0, 0}, files{limit, limit};
            setrlimit(RLIMIT_CORE, &noCore);
            setrlimit(RLIMIT_FSIZE, &files);
        });
        ASSERT_GT(child, 0);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        const auto integrity = row("PRAGMA integrity_check", 1);
        ASSERT_EQ(integrity.size(), 1u);
        EXPECT_EQ(Text(integrity[0]), "ok");
    } else {
        // The frame's rights wait behind a lock this test holds: the rows and
        // the BLOB are written, the transaction not committed. Then it is killed.
        ASSERT_TRUE(sigil::LoadSheetguard());
        sigil::BuildFileRightsList(sigil::FrameList());
        adodb::DrainPool();
        auto lock = dbops::Conn::PerCall();
        dbops::stmt::Transaction held(lock);
        ASSERT_TRUE(held.begun());
        ASSERT_TRUE(dbops::stmt::Run(lock, "LOCK TABLE security IN ACCESS EXCLUSIVE MODE"));
        child = checkInChild(1, {});
        ASSERT_GT(child, 0);
        // Bounded by polls, not by time: a check-in that never queues on the
        // lock fails the test instead of hanging it.
        constexpr int kPolls = 200000;
        int backend = 0;
        for (int poll = 0; backend == 0 && poll < kPolls; ++poll) {
            const auto waiting = ints("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                                      "query LIKE '%security%' AND pid <> pg_backend_pid()");
            if (!waiting.empty()) backend = waiting[0];
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the check-in ended without waiting";
        }
        ASSERT_NE(backend, 0) << "the check-in never waited on the lock";
        EXPECT_EQ(count("drfiles"), 0);
        // The stopped frame's claim on its id is no lock anyone waits for:
        // another workstation takes the next id at once.
        {
            auto other = dbops::Conn::PerCall();
            dbops::stmt::Transaction tx(other);
            ASSERT_TRUE(tx.begun());
            EXPECT_EQ(sigil::GetTableNewId(other, "FID", "DrFiles"), 2);
        }
        ASSERT_EQ(kill(child, SIGKILL), 0);
        const int status = waitFor(child);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        held.rollback();
        // Its session ends once it finds its client gone.
        int poll = 0;
        while (!ints("SELECT pid FROM pg_stat_activity WHERE pid = ?", {backend}).empty() && ++poll < kPolls) {
        }
        ASSERT_LT(poll, kPolls) << "the killed check-in's session stayed";
    }
    for (const char* table : {"drfiles", "drfilehistory", "drattributes", "drsrcfiles", "security"})
        EXPECT_EQ(count(table), 0) << table;

    // Nothing was left locked or half done: the frame checks in whole.
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 1);
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfiles f JOIN drfilehistory h ON h.fid = f.fid "
                   "JOIN drattributes a ON a.fid = f.fid JOIN drsrcfiles s ON s.id = f.srcfid "
                   "WHERE h.fblob IS NOT NULL"),
              std::vector<int>{1});
}

// A check-in of a drawing of some 30 MB is killed at each point it passes,
// before, inside and after its transaction (and, on SQLite, in the middle of
// the source drawing's BLOB). Whatever the point, every stored drawing has
// its source drawing's file, and the drawing's own file names exactly the
// drawings that are stored, so a retry never stores one twice. Reopened and
// checked in again, the same drawings get new versions.
TEST_P(CheckinTest, ACheckInKilledAnywhereLeavesEverythingOrNothing) {
    using sigil::CheckinPoint;
    choose({0, 2});
    // The bulk lies outside the frames, as extended data of a line: the
    // source drawing carries it, and texts are quick to write and read.
    auto bulk = std::make_unique<cad::Line>();
    bulk->start = {10000, 5000, 0};
    bulk->end = {10100, 5000, 0};
    std::vector<cad::Group> groups;
    const std::string chunk(240, 'z');
    for (int k = 0; k < 125000; ++k) groups.push_back(cad::Group::str(1000, chunk));
    db().registerApp("ZUNRO_BULK");
    bulk->setXdata("ZUNRO_BULK", std::move(groups));
    db().appendEntity(std::move(bulk));
    const std::string work = dir.file("work.dxf");
    ASSERT_EQ(ed().save(), cad::RTNORM);
    ASSERT_GT(std::filesystem::file_size(work), 25u << 20);
    const bool sqlite = GetParam() == zt::EngineKind::Sqlite;
    const std::string wal = catalog().server().substr(catalog().server().find(':') + 1) + "/" + catalog().catalog() +
                            ".sqlite-wal";

    // What the drawing's file names: its frames' "File" values and its source drawing.
    auto named = [&] {
        std::pair<std::set<int>, int> out{{}, -1};
        const auto back = cad::readDxfFile(work);
        for (cad::Handle h : back->modelSpace()->entities)
            if (auto* ref = back->get<cad::BlockReference>(h))
                for (auto* a : back->attributes(*ref))
                    if (a->tag == "File" && std::atoi(a->text.c_str()) > 0) out.first.insert(std::atoi(a->text.c_str()));
        out.second = sigil::ReadMotherId(*back);
        return out;
    };
    auto storedFids = [&] {
        const auto v = ints("SELECT fid FROM drfiles ORDER BY fid");
        return std::set<int>(v.begin(), v.end());
    };

    struct Kill {
        CheckinPoint point;
        int passing;        // the how-manieth time the run passes the point
        bool inSourceBlob;  // SQLite: from the point on, the file size limit stops the source drawing's BLOB half-way
    } kills[] = {
        {CheckinPoint::Begun, 1, false},         {CheckinPoint::FrameRows, 1, false},
        {CheckinPoint::FrameCut, 1, false},      {CheckinPoint::FrameStored, 1, false},
        {CheckinPoint::FrameCut, 2, false},      {CheckinPoint::FrameStored, 2, false},
        {CheckinPoint::SourceFile, 1, false},    {CheckinPoint::FrameStored, 2, true},
        {CheckinPoint::SourceStored, 1, false},  {CheckinPoint::DrawingStaged, 1, false},
        {CheckinPoint::Locked, 1, false},
        {CheckinPoint::Committed, 1, false},
    };
    for (const Kill& k : kills) {
        if (k.inSourceBlob && !sqlite) continue;
        SCOPED_TRACE(static_cast<int>(k.point) * 10 + k.passing + (k.inSourceBlob ? 100 : 0));
        if (k.inSourceBlob) {
            const auto done = row("PRAGMA wal_checkpoint(TRUNCATE)", 3);
            ASSERT_EQ(done.size(), 3u);
        }
        const pid_t child = checkInChild(-2, [&] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            auto passed = std::make_shared<int>(0);
            sigil::CheckinWatch() = [k, passed, wal](CheckinPoint at) {
                if (at != k.point || ++*passed != k.passing) return;
                if (!k.inSourceBlob) raise(SIGKILL);
                // Half of the source file's pages more in the journal, and the kernel stops the process.
                std::error_code ec;
                const auto logged = std::filesystem::file_size(wal, ec);
                const std::string source =
                    sigiltest::TempFolder() + "S" + std::to_string(sigil::ReadMotherId()) + "_0.dxf";
                const rlim_t limit = (ec ? 0 : logged) + std::filesystem::file_size(source) / 2;
                const rlimit files{limit, limit};
                setrlimit(RLIMIT_FSIZE, &files);
            };
        });
        ASSERT_GT(child, 0);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), k.inSourceBlob ? SIGXFSZ : SIGKILL);
        if (sqlite) {
            EXPECT_EQ(Text(row("PRAGMA integrity_check", 1).at(0)), "ok");
        }

        // Every stored drawing has its version's file and its source drawing's file.
        EXPECT_EQ(ints("SELECT COUNT(*) FROM drfiles f LEFT JOIN drfilehistory h ON h.fid = f.fid "
                       "LEFT JOIN drsrcfiles s ON s.id = f.srcfid WHERE h.fblob IS NULL OR s.srcfblob IS NULL"),
                  std::vector<int>{0});
        // All or nothing, and the drawing's file says which.
        const bool committed = k.point == CheckinPoint::Committed;
        const auto [fids, mother] = named();
        EXPECT_EQ(storedFids().size(), committed ? 2u : 0u);
        EXPECT_EQ(fids, storedFids());
        EXPECT_EQ(ints("SELECT COUNT(*) FROM drsrcfiles"), std::vector<int>{committed ? 1 : 0});
        if (committed) {
            EXPECT_EQ(ints("SELECT DISTINCT srcfid FROM drfiles"), std::vector<int>{mother});
        }
    }

    // Reopened and checked in again as new versions: the same drawings.
    const std::set<int> first = storedFids();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(ed().openDocument(work), cad::RTNORM);
    sigil::ClearFrameList();
    for (cad::Handle h : db().modelSpace()->entities)
        if (auto* ref = db().get<cad::BlockReference>(h); ref && (ref->name == kBlockOne || ref->name == kBlockTwo)) {
            sigil::FrameRecord r = sigil::PrepareFrameRecord(ref->name == kBlockOne ? 0 : 1, false);
            sigil::ReadFrameAttributes(*ref, r);
            r.layoutName = "Model";
            sigil::AppendFrameRecord(r);
        }
    ASSERT_EQ(sigil::FrameList().size(), 3u);
    for (auto& f : sigil::FrameList()) f.mode = sigil::kModeNewVersion;
    choose({0, 2});
    ASSERT_TRUE(sigil::LoadSheetguard());
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 2);
    EXPECT_EQ(storedFids(), first);
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drfilehistory WHERE version = 1 AND fblob IS NOT NULL"),
              std::vector<int>{2});
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drsrcfiles"), std::vector<int>{1});
    EXPECT_EQ(named().first, first);
}

// A drawing without frames killed while it is stored (before its file goes
// in, in the middle of its file on SQLite, before the commit) leaves no row
// without its drawing; stored again it makes one row.
TEST_P(CheckinTest, ADrawingWithoutFramesKilledWhileStoredLeavesNoRowWithoutItsFile) {
    using sigil::CheckinPoint;
    sigil::ClearFrameList();
    // Some megabytes, so that the file's pages are many.
    auto bulk = std::make_unique<cad::Line>();
    bulk->end = {100, 0, 0};
    std::vector<cad::Group> groups;
    for (int k = 0; k < 20000; ++k) groups.push_back(cad::Group::str(1000, std::string(240, 'z')));
    db().registerApp("ZUNRO_BULK");
    bulk->setXdata("ZUNRO_BULK", std::move(groups));
    db().appendEntity(std::move(bulk));
    ASSERT_EQ(ed().save(), cad::RTNORM);
    const bool sqlite = GetParam() == zt::EngineKind::Sqlite;
    const std::string wal = catalog().server().substr(catalog().server().find(':') + 1) + "/" + catalog().catalog() +
                            ".sqlite-wal";
    const std::string tempFile = sigiltest::TempFolder() + "T40_0.dxf";
    sigil::State().currentUserId = 501;
    struct Kill {
        CheckinPoint point;
        bool inFile;  // SQLite: from the point on, the file size limit stops the drawing's BLOB half-way
    } kills[] = {{CheckinPoint::TempRowWritten, false}, {CheckinPoint::TempRowWritten, true},
                 {CheckinPoint::TempStored, false}};
    for (const Kill& k : kills) {
        if (k.inFile && !sqlite) continue;
        SCOPED_TRACE(static_cast<int>(k.point) * 10 + (k.inFile ? 1 : 0));
        if (k.inFile) {
            ASSERT_EQ(row("PRAGMA wal_checkpoint(TRUNCATE)", 3).size(), 3u);
        }
        adodb::DrainPool();
        const pid_t child = fork();
        if (child == 0) {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            sigil::CheckinWatch() = [k, wal, tempFile](CheckinPoint at) {
                if (at != k.point) return;
                if (!k.inFile) raise(SIGKILL);
                std::error_code ec;
                const auto logged = std::filesystem::file_size(wal, ec);
                const rlim_t limit = (ec ? 0 : logged) + std::filesystem::file_size(tempFile) / 2;
                const rlimit files{limit, limit};
                setrlimit(RLIMIT_FSIZE, &files);
            };
            _exit(sigil::StoreDrawingWithoutFrames(40) ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), k.inFile ? SIGXFSZ : SIGKILL);
        if (sqlite) {
            EXPECT_EQ(Text(row("PRAGMA integrity_check", 1).at(0)), "ok");
        }
        EXPECT_EQ(count("drtempfiles"), 0);
        EXPECT_EQ(count("drfilexref"), 0);
    }
    // Stored again: one row, with the drawing.
    ASSERT_TRUE(sigil::StoreDrawingWithoutFrames(40));
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drtempfiles WHERE uid = 501 AND pid = 40 AND srcfblob IS NOT NULL"),
              std::vector<int>{1});
    EXPECT_EQ(count("drtempfiles"), 1);
}

// Two check-ins on one computer (one temporary folder): while the first asks
// whether a drawing number already in the project may stand, the second is
// told at once that a check-in is under way here, and stores nothing.
TEST_P(CheckinTest, ASecondCheckInOnThisComputerIsToldAtOnceWhileTheFirstAsks) {
    sql("UPDATE attributes SET required = 0 WHERE id = 7");
    sql("UPDATE attributes SET required = 7 WHERE id = 8");
    sql("INSERT INTO drfiles (fid, name, pid) VALUES (30, '平面图', 40);"
        "INSERT INTO drattributes (fid, sid, pid, a8) VALUES (30, 1, 40, '平面图')");
    const std::string question = "该项目中已经存在图号： 平面图, 继续否？";
    choose({0});
    std::string second = "never asked";
    driver.OnMessage([&](const ui::MessageRecord& m) {
        if (m.text != question) return;
        driver.Answer(ui::IDYES);
        int told[2];
        if (pipe(told) != 0) return;
        adodb::DrainPool();
        const pid_t child = fork();
        if (child == 0) {
            // Another session of the designer: a drawing of its own, the computer's folder.
            if (ed().saveAs(dir.file("second.dxf")) != cad::RTNORM) _exit(4);
            driver.OnMessage(nullptr);
            driver.ClearMessages();
            choose({2});
            int srcId = 0;
            const int stored = sigil::CheckInFrames(nullptr, {}, srcId);
            std::string said = std::to_string(stored);
            for (const std::string& t : driver.MessageTexts()) said += "|" + t;
            if (write(told[1], said.data(), said.size()) < 0) _exit(3);
            _exit(0);
        }
        close(told[1]);
        // Bounded: a second check-in that waits for the turn fails the test instead of hanging it.
        pollfd fd{told[0], POLLIN, 0};
        if (::poll(&fd, 1, 60000) == 1) {
            second.clear();
            char buf[512];
            for (ssize_t n; (n = read(told[0], buf, sizeof buf)) > 0;) second.append(buf, static_cast<size_t>(n));
        } else {
            second = "waited";
            kill(child, SIGKILL);
        }
        close(told[0]);
        const int status = waitFor(child);
        // A second session that ended without a word says how it ended.
        if (second.empty()) second = "ended with status " + std::to_string(status);
    });
    int srcId = 0;
    EXPECT_EQ(sigil::CheckInFrames(nullptr, {}, srcId), 1);
    driver.OnMessage(nullptr);
    EXPECT_EQ(second, std::string("0|") + sigil::kCheckinTurnTaken);
    // Only the first one's drawing, beside the one it asked about.
    EXPECT_EQ(ints("SELECT COUNT(*) FROM drattributes WHERE a8 = '剖面图'"), std::vector<int>{0});
    EXPECT_EQ(count("drfiles"), 2);
    EXPECT_EQ(count("drsrcfiles"), 1);
}

// The run sees one viewport of model space zoomed to the extents, and the
// user's view, tab and configurations come back however it ends.
TEST_P(CheckinTest, TheRunSwitchesToTheWholeModelAndGivesTheViewBack) {
    struct Case {
        std::vector<size_t> frames;
        int stored;
    } cases[] = {{{0}, 1}, {{1}, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        choose(k.frames);
        ed().view().center = {5000, 6000, 0};
        ed().view().height = 10;
        ed().sysvars().set("CMDECHO", 1);
        bool wholeModel = false;
        int srcId = 0;
        const int stored = sigil::CheckInFrames(
            nullptr,
            [&] {
                wholeModel = ed().view().height > 300 &&
                             db().findRecord(cad::TableKind::VPort, "Zunro") != nullptr &&
                             ed().sysvars().getString("CTAB") == "Model";
            },
            srcId);
        EXPECT_EQ(stored, k.stored);
        EXPECT_EQ(wholeModel, k.stored > 0);
        EXPECT_EQ(ed().view().center.x, 5000);
        EXPECT_EQ(ed().view().center.y, 6000);
        EXPECT_EQ(ed().view().height, 10);
        EXPECT_EQ(db().findRecord(cad::TableKind::VPort, "Zunro"), nullptr);
        EXPECT_EQ(ed().sysvars().getInt("CMDECHO"), 1);
        EXPECT_EQ(ed().sysvars().getString("CTAB"), "Model");
    }
}

// Started from a layout, the run comes back to that layout in the space it
// left: model space through the viewport or paper space.
TEST_P(CheckinTest, ALayoutGetsBackTheSpaceItWasIn) {
    for (const char* space : {"mspace", "pspace"}) {
        SCOPED_TRACE(space);
        sigil::SetCurrentTab("Layout1");
        ed().command({space});
        const int viewport = ed().sysvars().getInt("CVPORT").value_or(0);
        sigil::SwitchToModelView();
        sigil::RestoreView();
        EXPECT_EQ(ed().sysvars().getString("CTAB"), "Layout1");
        EXPECT_EQ(ed().sysvars().getInt("CVPORT"), viewport);
        EXPECT_EQ(db().findRecord(cad::TableKind::VPort, "Zunro"), nullptr);
    }
    sigil::SetCurrentTab("Model");
}

// The bar lies along the bottom edge of the host's main window, its full
// width, a scroll arrow high, one step per frame stored, and goes with the
// run; a run without a main window has none.
TEST(CheckinProgressBar, LiesAlongTheBottomOfTheMainWindowAndGoesWithTheRun) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    cad::Host host{cad::HostOptions{}};
    EXPECT_FALSE(sigil::CreateCheckinProgressBar(3));
    QWidget top;
    top.resize(900, 700);
    auto* main = new QWidget(&top);
    main->resize(800, 600);
    top.show();
    host.modules().setMainWindow(main);
    auto bar = sigil::CreateCheckinProgressBar(3);
    ASSERT_TRUE(bar);
    QWidget* w = bar->Bar().widget();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget(), main);
    const int height = ui::ScrollArrowHeight();
    EXPECT_EQ(w->geometry(), QRect(0, 600 - height, 800, height));
    main->resize(1000, 500);
    EXPECT_EQ(w->geometry(), QRect(0, 500 - height, 1000, height));
    int lower = -1, upper = -1;
    bar->Bar().GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 3);
    bar->Step();
    bar->Step();
    EXPECT_EQ(bar->Bar().GetPos(), 2);
    EXPECT_TRUE(driver.Dialogs().empty());
    bar.reset();
    EXPECT_EQ(main->findChild<QProgressBar*>(), nullptr);
    host.modules().setMainWindow(nullptr);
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
