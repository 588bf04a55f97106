// The review road walked in drafthost as IntelliCAD: MKAUDIT on a blank
// drawing makes it the review drawing of a design drawing (dialog 163), two
// annotations are drawn, AUSTAMP checks it in twice (dialog 200), SHAUDIT
// switches the annotations (dialog 201), COMXREF attaches a related review
// file (dialog 162) and AUSTYLE writes the style (dialog 165); each step
// works on what the step before stored.
#include <gtest/gtest.h>
#include <signal.h>

#include <QLabel>

#include <filesystem>
#include <fstream>
#include <functional>

#include "adodb/adodb.h"
#include "adodb/trace.h"
#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/sds.h"
#include "dataaccess/connection_settings.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/write_refusal.h"
#include "frame_drawing.h"
#include "tessel_support.h"
#include "testing/dxf_dump.h"
#include "testing/save_watch.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/tree_ctrl.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

namespace sds = cad::sds;

std::optional<std::string> mark(const char* key) {
    sds::EntityName nod;
    sds::ResBuf entry;
    if (sds::namedobjdict(nod) != cad::RTNORM || sds::dictsearch(nod, key, false, entry) != cad::RTNORM)
        return std::nullopt;
    const sds::Item* v = entry.find(2);
    return v ? v->text() : std::string();
}

void setMark(const char* key, const std::string& value) {
    sds::EntityName nod, xr;
    ASSERT_EQ(sds::namedobjdict(nod), cad::RTNORM);
    ASSERT_EQ(sds::entmakex(sds::ResBuf{sds::Item(0, "XRECORD"), sds::Item(2, value)}, xr), cad::RTNORM);
    ASSERT_EQ(sds::dictadd(nod, key, xr), cad::RTNORM);
}

std::string designDrawing() {
    cad::Database db;
    auto line = std::make_unique<cad::Line>();
    line->end = {8000, 6000, 0};
    db.appendEntity(std::move(line));
    return cad::writeDxf(db);
}

class ReviewRoad : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (2, '李四', 'l4', 0, 0)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (7, 'Plant', 0)");
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 0, 'Plant')");
        // The logged-in user proof-checks (work stage 2, role 9) speciality 1.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 1, 2, 1)");
        sql("INSERT INTO drfiles (fid, name, pid, spec, create_by, lastversion) VALUES (50, 'plan_50', 7, 1, 2, 0)");
        sql("INSERT INTO drfilehistory (fid, version, fblob) VALUES (50, 0, " + blobLiteral(designDrawing()) + ")");
        module = installModule(tt::Beside::Vaultdb);
    }

    void pickDesignDrawing() {
        driver->QueueDialog("CGetAuditDwg", [](ui::Dialog& d) {
            auto* tree = d.Item<ui::TreeCtrl>(1107);
            EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "项目结构树");
            EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "Plant");
            auto* list = d.Item<ui::ListCtrl>(1124);
            ASSERT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(list->GetItemData(0), 50);
            d.PressButton(ui::IDOK);
        });
    }

    void annotation(const std::string& points, const std::string& text) {
        driver->QueueDialog("CRedlineDlg", [text](ui::Dialog& d) {
            d.Item<ui::Edit>(1122)->SetWindowText(text);
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("MKAUDIT\n" + points);
    }

    // A new host whose drawing is made the review drawing of the design
    // drawing by MKAUDIT and carries one annotation.
    void annotatedReviewDrawing() {
        newHost();
        pickDesignDrawing();
        ASSERT_EQ(run("MKAUDIT\n", module), cad::RTNORM) << ed().history();
        annotation("0,0\n3000,4000\n6000,4000\n", "第一条");
        ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    }

    std::vector<bool> visibility() {
        std::vector<bool> out;
        for (cad::Handle h : ed().database()->modelSpace()->entities)
            if (auto* m = dynamic_cast<cad::MText*>(ed().database()->object(h))) out.push_back(m->invisible == 0);
        return out;
    }

    std::string module;
};

TEST_P(ReviewRoad, AReviewDrawingIsMadeAnnotatedCheckedInSwitchedAndRelated) {
    newHost();
    // Marks of an earlier review go once the design drawing is there.
    setMark("VOVUZ_ERAVEDEDI", "77");
    setMark("UIDREQUIRE", "9");
    pickDesignDrawing();
    ASSERT_EQ(run("MKAUDIT\n", module), cad::RTNORM) << ed().history();
    EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
    cad::BlockTableRecord* design = ed().database()->block("_Strakvel_50_999");
    ASSERT_NE(design, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(design->xrefPath)) << design->xrefPath;
    EXPECT_TRUE(design->xrefContentLoaded) << "the design drawing is shown at once";
    EXPECT_FALSE(design->entities.empty());
    EXPECT_EQ(mark("REQUIRED"), "9");
    EXPECT_FALSE(mark("VOVUZ_ERAVEDEDI"));
    EXPECT_FALSE(mark("UIDREQUIRE"));

    // Without annotations there is nothing to check in.
    driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) {
        EXPECT_FALSE(d.GetDlgItem(ui::IDOK)->IsWindowEnabled());
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(run("AUSTAMP\n", module), cad::RTNORM) << ed().history();

    annotation("0,0\n3000,4000\n6000,4000\n", "第一条");
    annotation("0,-9000\n3000,-5000\n6000,-5000\n", "第二条");
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    ASSERT_EQ(visibility().size(), 2u);

    cad::ManualClock clock;
    ed().setClock(&clock);
    long firstId = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        driver->ClearMessages();
        driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "校对图入库，当前登陆用户：系统管理员");
            EXPECT_EQ(d.GetDlgItemText(1128), "校对_系统管理员");
            EXPECT_EQ(d.GetDlgItemText(1129), "plan_50");
            auto* list = d.Item<ui::CColorListCtrl>(1091);
            ASSERT_EQ(list->GetItemCount(), 2);
            EXPECT_EQ(list->GetItemText(0, 2), "第一条");
            EXPECT_EQ(list->GetItemImage(0, 1), 1);
            EXPECT_TRUE(d.GetDlgItem(ui::IDOK)->IsWindowEnabled());
            // A click beside the bulb flashes the annotation: six steps, then as it was.
            list->UserClick(0, 2);
            d.PressButton(ui::IDOK);
        });
        ASSERT_EQ(run("AUSTAMP\n", module), cad::RTNORM) << ed().history();
        EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"入库成功！"});
        EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "1\n");
        const long id = std::stol(catalog().clientQuery("SELECT id FROM auditxref WHERE fid = 50 AND userid = 1 AND required = 9"));
        if (round == 0) firstId = id;
        EXPECT_EQ(id, firstId) << "the second check-in keeps the review record";
        EXPECT_EQ(mark("VOVUZ_ERAVEDEDI"), std::to_string(id));
        EXPECT_EQ(mark("UIDREQUIRE"), "1");
        EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditrecord"), "2\n");
        EXPECT_EQ(clock.paused(), std::chrono::milliseconds(600 * (round + 1)));
        EXPECT_EQ(visibility(), (std::vector<bool>{true, true}));
    }

    // 全关, then 开 of the first row: that annotation alone is shown.
    driver->QueueDialog("CSHAuditDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(1091);
        ASSERT_EQ(list->GetItemCount(), 2);
        d.PressButton(1109);
        EXPECT_EQ(list->GetItemImage(0, 1), 2);
        EXPECT_EQ(list->GetItemImage(1, 1), 2);
        list->UserClick(0, 1);
        EXPECT_EQ(list->GetItemImage(0, 1), 1);
        // A click beside the bulb flashes the annotation and leaves it as it was.
        list->UserClick(1, 2);
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(run("SHAUDIT\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(visibility(), (std::vector<bool>{true, false}));
    EXPECT_EQ(clock.paused(), std::chrono::milliseconds(1200 + 300));
    ed().setClock(nullptr);

    // Another reviewer's file of the same design drawing, with an id wider than 16 bits.
    sql("INSERT INTO auditxref (id, fid, userid, required, filename, fblob) VALUES (70000, 50, 2, 11, 'r.dxf', " +
        blobLiteral(designDrawing()) + ")");
    driver->ClearMessages();
    driver->QueueDialog("CComXrefDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(1091);
        // The design drawing and the other review; the open drawing is the user's own.
        ASSERT_EQ(list->GetItemCount(), 2);
        int designRow = -1, otherRow = -1;
        for (int r = 0; r < 2; ++r) {
            if (list->GetItemText(r, 3) == "设计") designRow = r;
            if (list->GetItemText(r, 4) == "李四" && list->GetItemText(r, 2) == "r.dxf") otherRow = r;
        }
        ASSERT_GE(designRow, 0);
        ASSERT_GE(otherRow, 0);
        EXPECT_EQ(list->GetItemImage(designRow, 1), 1);
        list->UserClick(designRow, 1);
        EXPECT_EQ(list->GetItemImage(designRow, 1), 1) << "the design drawing stays attached";
        EXPECT_EQ(list->GetItemImage(otherRow, 1), 2);
        list->UserClick(otherRow, 1);
        EXPECT_EQ(list->GetItemImage(otherRow, 1), 1);
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(run("COMXREF\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"您不能将设计图参照关闭！"});
    EXPECT_NE(ed().database()->block("_Strakvel_70000_11"), nullptr) << "its own file, not the one of id 4464";
    bool inserted = false;
    for (cad::Handle h : ed().database()->modelSpace()->entities)
        if (auto* r = dynamic_cast<cad::BlockReference*>(ed().database()->object(h)))
            inserted = inserted || r->name == "_Strakvel_70000_11";
    EXPECT_TRUE(inserted);
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM relationxrefuser WHERE fileid = 70000 AND userid = 1"), "1\n");
    EXPECT_NE(ed().database()->block("_Strakvel_50_999"), nullptr);
}

// The dictionaries and xrecords of the drawing, as ezdxf reads the file
// written of it.
std::string dictionariesOf(cad::Database& db, const std::string& path) {
    cad::writeDxfFile(db, path);
    const std::string dump = zt::DumpDictionaries(path);
    EXPECT_FALSE(dump.empty()) << path;
    return dump;
}

// The check-in copies left in the temporary folder.
int leftCopies() {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(win::GetTolvarTempDir(), ec))
        n += e.path().filename().string().rfind("auditfilecpy_", 0) == 0;
    return n;
}

// A first check-in that cannot store (the catalog refusing the review
// record, the temporary folder unusable) stores nothing and leaves the
// review drawing's dictionaries as they were, as an independent reader sees
// them: no record named that was never stored, so the retry is let in and
// stores once. A check-in killed while it stores leaves its copy behind
// only until the next one.
TEST_P(ReviewRoad, AFailedCheckInLeavesTheDrawingAsItWasAndTheRetryStoresOnce) {
    newHost();
    // The reviewer's own copy, drawn on before: its owner mark stays as it is.
    setMark("UIDREQUIRE", "1");
    pickDesignDrawing();
    ASSERT_EQ(run("MKAUDIT\n", module), cad::RTNORM) << ed().history();
    setMark("UIDREQUIRE", "1");
    annotation("0,0\n3000,4000\n6000,4000\n", "第一条");
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    const std::string before = dictionariesOf(*ed().database(), dir.file("before.dxf"));
    ASSERT_NE(before.find("UIDREQUIRE"), std::string::npos) << before;
    const std::string temp = win::GetTolvarTempDir();
    const std::string folder = temp.substr(0, temp.size() - 1);
    const struct {
        const char* name;
        std::function<void()> spoil, mend;
        std::string told;
    } cases[] = {
        {"the catalog refusing the record", [&] { catalog().refuse("zt_refuse_markup", "INSERT", "auditxref"); },
         [&] { catalog().dropTrigger("zt_refuse_markup", "auditxref"); }, "入库失败"},
        {"a file in place of the temporary folder",
         [&] {
             std::filesystem::rename(folder, folder + ".away");
             std::ofstream(folder) << "not a folder";
         },
         [&] {
             std::filesystem::remove(folder);
             std::filesystem::rename(folder + ".away", folder);
         },
         "无法取得临时文件夹,不能入库!\n" + folder + "/"},
    };
    // Where the host runs: nothing of a check-in may land there.
    const std::string here = dir.file("here");
    std::filesystem::create_directories(here);
    const std::filesystem::path wasHere = std::filesystem::current_path();
    std::filesystem::current_path(here);
    const auto checkIn = [&] {
        driver->ClearMessages();
        driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        return run("AUSTAMP\n", module);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const int result = checkIn();
        c.mend();
        ASSERT_EQ(result, cad::RTNORM) << ed().history();
        // (Without the folder the module's start misses the design drawing's file too.)
        ASSERT_FALSE(driver->MessageTexts().empty());
        EXPECT_EQ(driver->MessageTexts().back(), c.told);
        EXPECT_TRUE(std::filesystem::is_empty(here));
        EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "0\n");
        EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditrecord"), "0\n");
        EXPECT_EQ(dictionariesOf(*ed().database(), dir.file("after.dxf")), before);
        EXPECT_FALSE(mark("VOVUZ_ERAVEDEDI"));
    }
    std::filesystem::current_path(wasHere);

    // Killed while it stores: nothing is stored, its copy stays behind.
    killedAt(
        [] {
            adodb::SetStatementObserver([](std::string_view sqlText) {
                if (sqlText.find("INSERT INTO auditxref") != std::string_view::npos) raise(SIGKILL);
            });
        },
        [&] { checkIn(); });
    if (HasFatalFailure()) return;
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "0\n");
    EXPECT_EQ(leftCopies(), 1);

    // The retry stores once, and the open drawing names what it stored.
    ASSERT_EQ(checkIn(), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "1\n");
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditrecord"), "1\n");
    const std::string id = catalog().clientQuery("SELECT id FROM auditxref WHERE fid = 50 AND userid = 1 AND required = 9");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(mark("VOVUZ_ERAVEDEDI").value_or("none") + "\n", id);
    EXPECT_EQ(mark("UIDREQUIRE"), "1");
    EXPECT_EQ(leftCopies(), 0) << "the killed check-in's copy is gone, and this one's";
    // The stored copy carries its record and its reviewer.
    std::string hex = catalog().clientQuery(GetParam() == zt::EngineKind::Sqlite
                                                ? "SELECT hex(fblob) FROM auditxref"
                                                : "SELECT encode(fblob, 'hex') FROM auditxref");
    std::string content;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
        content += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const std::string stored = dir.file("stored.dxf");
    std::ofstream(stored, std::ios::binary) << content;
    const std::string script =
        "import ezdxf,sys\n"
        "d=ezdxf.readfile(sys.argv[1])\n"
        "r=d.rootdict\n"
        "print(*[[v for c,v in r[k].tags if c==2][0] for k in ('VOVUZ_ERAVEDEDI','UIDREQUIRE')])\n";
    // So does the review drawing saved in the temporary folder.
    for (const std::string& path : {stored, ed().document()->path()}) {
        std::string marks;
        EXPECT_EQ(zt::RunPython({"-c", script, path}, &marks), 0) << marks;
        EXPECT_EQ(marks, id.substr(0, id.size() - 1) + " 1\n") << path;
    }
}

// While the check-in writes its files the catalog is held by nobody, and
// another reviewer's first check-in stores then under the id this one
// prepared its copy for: both records stand, this one under the next id,
// which the open drawing names.
TEST_P(ReviewRoad, ACheckInWhoseIdIsTakenWhileItWritesStoresUnderTheNext) {
    annotatedReviewDrawing();
    if (HasFatalFailure()) return;
    bool lockFree = false;
    const zt::OnceSaved meanwhile(ed(), "auditfile_", [&] {
        lockFree = catalog().writeLockFree({"auditxref", "projects"});
        sql("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (1, 50, 2, 11, 'theirs.dxf')");
    });
    driver->ClearMessages();
    driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    const int result = run("AUSTAMP\n", module);
    EXPECT_TRUE(meanwhile.ran());
    ASSERT_EQ(result, cad::RTNORM) << ed().history();
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_EQ(catalog().clientQuery("SELECT id, userid FROM auditxref ORDER BY id"), "1|2\n2|1\n");
    EXPECT_EQ(mark("VOVUZ_ERAVEDEDI"), "2");
    EXPECT_EQ(catalog().clientQuery("SELECT auditxrefid FROM auditrecord"), "2\n");
}

// Another workstation holds the catalog while the check-in stores: it is
// refused in words that say so and what to do, stores nothing, and the same
// check-in a little later stores once.
TEST_P(ReviewRoad, ACheckInThatMeetsAnotherWorkstationsLockSaysSo) {
    annotatedReviewDrawing();
    if (HasFatalFailure()) return;
    adodb::SetLockWaitMs(200);
    adodb::DrainPool();  // the server's sessions take the wait when they are opened
    const adodb::ConnectionPtr other = adodb::Connection::Create();
    {
        const zt::OnceSaved meanwhile(ed(), "auditfile_", [&] {
            std::string cs;
            ASSERT_EQ(dataaccess::BuildConnectString(cs), 1);
            other->Open(cs + ";Workstation ID=other");
            // On the embedded catalog the transaction holds its one write lock from its start.
            other->BeginTrans();
            if (GetParam() == zt::EngineKind::Postgres) other->Execute("LOCK TABLE auditxref IN EXCLUSIVE MODE");
        });
        driver->ClearMessages();
        driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        ASSERT_EQ(run("AUSTAMP\n", module), cad::RTNORM) << ed().history();
        EXPECT_TRUE(meanwhile.ran());
    }
    other->RollbackTrans();
    other->Close();
    adodb::SetLockWaitMs(10000);
    adodb::DrainPool();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{dbops::kCatalogBusyRefusal});
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "0\n");
    EXPECT_FALSE(mark("VOVUZ_ERAVEDEDI"));

    driver->ClearMessages();
    driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    ASSERT_EQ(run("AUSTAMP\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "1\n");
}

// A check-in refused because its project was moved out, then, in the same
// run of the module, with the project imported back, one that meets another
// workstation's lock: the second is told as the busy catalog, not as the
// move-out, and stores nothing.
TEST_P(ReviewRoad, ABusyCatalogAfterAMovedOutRefusalIsToldAsBusy) {
    annotatedReviewDrawing();
    if (HasFatalFailure()) return;
    tt::OtherWorkstationLock lock(GetParam());
    setMovedOut(7, 1);
    driver->ClearMessages();
    driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    driver->QueueDialog("CAuditStampDlg", [&](ui::Dialog& d) {
        setMovedOut(7, 0);
        lock.take("auditxref");
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(run("AUSTAMP\nAUSTAMP\n", module), cad::RTNORM) << ed().history();
    const std::vector<std::string> said = driver->MessageTexts();
    ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find(dbops::kMovedOutRefusal), std::string::npos) << said[0];
    EXPECT_EQ(said[1], dbops::kCatalogBusyRefusal);
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "0\n");
    EXPECT_FALSE(mark("VOVUZ_ERAVEDEDI"));
}

// A host started while the catalog takes no writes: the check-in is refused
// in words that say so and what to do, and once the catalog takes writes
// again the next check-in of the same host stores once.
TEST_P(ReviewRoad, AHostStartedOnAReadOnlyCatalogStoresOnceTheCatalogTakesWrites) {
    annotatedReviewDrawing();
    if (HasFatalFailure()) return;
    const std::string drawing = dir.file("review.dxf");
    ASSERT_EQ(ed().saveAs(drawing), cad::RTNORM);
    catalog().setReadOnly(true);
    adodb::DrainPool();
    newHost();
    ASSERT_EQ(ed().openDocument(drawing), cad::RTNORM);
    const auto checkIn = [&] {
        driver->ClearMessages();
        driver->QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        return run("AUSTAMP\n", module);
    };
    ASSERT_EQ(checkIn(), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{dbops::kCatalogReadOnlyRefusal});
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "0\n");
    EXPECT_FALSE(mark("VOVUZ_ERAVEDEDI"));

    catalog().setReadOnly(false);
    ASSERT_EQ(checkIn(), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditxref"), "1\n");
    EXPECT_EQ(catalog().clientQuery("SELECT count(*) FROM auditrecord"), "1\n");
    EXPECT_EQ(mark("VOVUZ_ERAVEDEDI").value_or("none") + "\n", catalog().clientQuery("SELECT id FROM auditxref"));
}

// A design drawing of frames: each frame's review files, attached where
// their frame stands. They were drawn over the frame's stored drawing, which
// its check-in cut with the frame moved: they take the move from there onto
// the frame.
TEST_P(ReviewRoad, TheReviewFilesOfAFrameAreAttachedAtTheFrame) {
    sql("INSERT INTO drfiles (fid, name, pid, spec, create_by, lastversion) VALUES (60, 'plan_60', 7, 1, 2, 0)");
    {
        cad::Database stored;
        tt::AddFrame(stored, 1, 5000, "60");
        sql("INSERT INTO drfilehistory (fid, version, fblob) VALUES (60, 0, " + blobLiteral(cad::writeDxf(stored)) + ")");
    }
    sql("INSERT INTO auditxref (id, fid, userid, required, filename, fblob) VALUES (70001, 60, 2, 11, 'r60.dxf', " +
        blobLiteral(designDrawing()) + ")");
    newHost();
    tt::AddFrame(*ed().database(), 0, 0, "50");
    tt::AddFrame(*ed().database(), 1, 90000, "60");
    cad::ObjectId secondFrame = ed().lastEntity()->id();
    driver->QueueDialog("CComXrefDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(1091);
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 2), "r60.dxf");
        EXPECT_EQ(list->GetItemImage(0, 1), 2);
        list->UserClick(0, 1);
        EXPECT_EQ(list->GetItemImage(0, 1), 1);
        EXPECT_TRUE(ed().highlighted().count(secondFrame)) << "the row's frame is shown";
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(run("COMXREF\n", module), cad::RTNORM) << ed().history();
    EXPECT_TRUE(ed().highlighted().empty()) << "taken back when the dialog closes";
    EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
    bool atFrame = false;
    for (cad::Handle h : ed().database()->modelSpace()->entities)
        if (auto* r = dynamic_cast<cad::BlockReference*>(ed().database()->object(h)); r && r->name == "_Strakvel_70001_11")
            atFrame = r->position.x == 85000 && r->position.y == 0;
    EXPECT_TRUE(atFrame);
}

TEST_P(ReviewRoad, TheStyleDialogOffersTheDrawingsOwnStylesAndWritesFixedDecimals) {
    newHost();
    ASSERT_EQ(sds::entmake({sds::Item(0, "STYLE"), sds::Item(2, "ref|inner"), sds::Item(70, 0), sds::Item(3, "a.ttf")}),
              cad::RTNORM);
    driver->QueueDialog("CAuditStyleDlg", [](ui::Dialog& d) {
        // The labels of the six values, as the user reads them.
        std::vector<std::string> labels;
        for (QLabel* label : d.widget()->findChildren<QLabel*>())
            if (label->text().endsWith(QString::fromUtf8("："))) labels.push_back(label->text().toStdString());
        EXPECT_EQ(labels, (std::vector<std::string>{"文字样式：", "文字位置：", "文字字高：", "文字矩线：", "红线线宽：",
                                                    "箭头大小："}));
        auto* styles = d.Item<ui::ComboBox>(1125);
        std::vector<std::string> offered;
        for (int i = 0; i < styles->GetCount(); ++i) offered.push_back(styles->GetLBText(i));
        EXPECT_EQ(std::count(offered.begin(), offered.end(), "ref|inner"), 0);
        EXPECT_EQ(styles->GetLBText(styles->GetCurSel()), "Strakvel");
        EXPECT_EQ(d.GetDlgItemText(1126), "1250");
        d.SetDlgItemText(1126, "20000");
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded()) << "outside 0 to 10000";
        d.SetDlgItemText(1126, "1500.5");
        d.PressButton(1116);
        d.PressButton(ui::IDOK);
    });
    driver->Answer(ui::IDOK);
    ASSERT_EQ(run("AUSTYLE\n", module), cad::RTNORM) << ed().history();
    const std::string ini = std::string(std::getenv("ZUNRO_CONFIG_DIR")) + "/config.ini";
    const std::pair<const char*, const char*> expected[] = {
        {"TextStyle", "Strakvel"}, {"TextPosFlag", "0"},  {"TextHeight", "1500.500"}, {"TextDistanceLine", "625.000"},
        {"LineWidth", "50.000"},   {"ArrowSize", "1250.000"}, {"PictureType", "1"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(win::GetPrivateProfileString("AUDITPARAM", key, "", ini), value) << key;
}

TEST_P(ReviewRoad, PickingADesignDrawingRefusesWhatItCannotDo) {
    // A user without projects sees the root alone.
    login("2");
    newHost();
    driver->QueueDialog("CGetAuditDwg", [](ui::Dialog& d) {
        EXPECT_EQ(d.Item<ui::TreeCtrl>(1107)->GetCount(), 1u);
        d.PressButton(ui::IDOK);
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(run("MKAUDIT\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"请选择待较审的设计图档！"});

    // The design drawing cannot be fetched: the drawing keeps its marks.
    login("1");
    sql("DELETE FROM drfilehistory");
    newHost();
    setMark("VOVUZ_ERAVEDEDI", "77");
    driver->ClearMessages();
    driver->QueueDialog("CGetAuditDwg", [](ui::Dialog& d) {
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(run("MKAUDIT\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"获取设计图档失败！"});
    EXPECT_EQ(mark("VOVUZ_ERAVEDEDI"), "77");
    EXPECT_FALSE(mark("REQUIRED"));
    EXPECT_EQ(ed().database()->block("_Strakvel_50_999"), nullptr);
}

ZT_INSTANTIATE_ENGINES(ReviewRoad);

}  // namespace
