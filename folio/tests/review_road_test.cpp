// The review's road in a headless host with the module loaded: mkAudit
// tells a design drawing and a drawing with several design references from
// a new review copy, dialog 196 makes the review copy, COMXREF brings the
// stored review copies in and switches them, updateDwg reloads what others
// stored again. Each step checks the drawing and the rows it left.
#include <filesystem>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/reactors.h"
#include "cad/references.h"
#include "dataaccess/ado_wrapper.h"
#include "folio_support.h"
#include "host.h"
#include "query/query_pattern.h"
#include "review/get_audit_dwg_dlg.h"
#include "review/review_marks.h"
#include "testing/fixtures.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "ui/tree_ctrl.h"

namespace {

namespace fs = std::filesystem;

// Each test logs in, opens the review copy with start() and runs commands whose dialogs the driver
// answers. The rows and blobs are the shared state: storeVersion() and storeReviewCopy() change
// them between commands, as other users would, and the number of lines in a drawing tells which
// content came in.
class ReviewRoadTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (901, '王五', 'w5', 0, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (902, '李四', 'l4', 0, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (903, '赵六', 'z6', 0, 1)");
        // Project 7 below the top project 3, which the reviewer is not in.
        sql("INSERT INTO projects (id, name, pstatus) VALUES (3, 'Top', 0)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (7, 'Plant', 1)");
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (3, 0, 'Top')");
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 3, 'Plant')");
        // 王五 proofreads (stage 2, level 9) and 李四 designs speciality 1.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 901, 2, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 902, 1, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 903, 3, 1)");
        for (int fid : {12, 13}) {
            exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, create_date) "
                 "VALUES (?, ?, 'dxf', 7, 1, 1, 902, ?)",
                 {fid, "plan" + std::to_string(fid), *win::DateTime::Parse("2024-03-05 10:20:30")});
            exec("INSERT INTO drattributes (fid, a5, a6, a7, a8) VALUES (?, '李四', 'JS', ?, 'Plan')",
                 {fid, "J-" + std::to_string(fid)});
            // Version 1 of each drawing has three lines, the count the tests compare with 5 or 6
            // after a later store.
            storeVersion(fid, 1, 3);
        }
        drawing = dir.path() + "/copy.dxf";
        foliotest::WriteDrawing(drawing, 0);
        foliotest::MakeBackupFolder();
    }
    void TearDown() override {
        // The streamed front() is evaluated only when the expectation fails, so it is not called
        // on an empty list.
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        zt::DataLayerTest::TearDown();
    }
    // The old row goes first, so the same version can be stored again with other content: three
    // lines, then five, then six. The row has to be back before the blob is written, since the
    // blob is addressed by fid and version. v.dxf is scratch and is overwritten on each call.
    void storeVersion(int fid, int version, int lines) {
        const std::string file = dir.path() + "/v.dxf";
        foliotest::WriteDrawing(file, lines);
        exec("DELETE FROM drfilehistory WHERE fid = ? AND version = ?", {fid, version});
        exec("INSERT INTO drfilehistory (fid, version, actdate) VALUES (?, ?, ?)",
             {fid, version, win::DateTime::Now()});
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", fid, version, file));
    }
    // The row's id and level make the block name COMXREF uses: id 70000 at level 9 comes in as
    // _Strakvel_70000_9. Storing an id again replaces its row, which plays a reviewer checking in
    // once more.
    void storeReviewCopy(int id, int fid, int user, int level, int lines) {
        const std::string file = dir.path() + "/r.dxf";
        foliotest::WriteDrawing(file, lines);
        exec("DELETE FROM auditxref WHERE id = ?", {id});
        exec("INSERT INTO auditxref (id, fid, userid, required, filename, audittime) VALUES (?, ?, ?, ?, ?, ?)",
             {id, fid, user, level, "review" + std::to_string(id) + ".dxf", win::DateTime::Now()});
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob(db, "auditxref", "id", "fblob", id, file));
    }
    // A host with the build loaded and the review copy open.
    std::unique_ptr<cad::Host> start(const char* plugin = "FolioArx2000.so") {
        cad::HostOptions options;
        // The 2004 module is loaded into a host of its own release; other names keep the default
        // release.
        if (std::string(plugin) == "FolioArx2004.so") options.release = cad::Release::R2004;
        auto host = std::make_unique<cad::Host>(options);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function returns one.
        EXPECT_EQ(host->modules().load(foliotest::PluginPath(plugin)), cad::RTNORM) << host->editor().history();
        EXPECT_EQ(host->editor().openDocument(drawing), cad::RTNORM);
        return host;
    }
    // An insert of an ordinary block of that name (made when missing), with
    // a FILE attribute when fileId is given.
    static cad::ObjectId insert(cad::Editor& ed, const std::string& name, std::optional<int> fileId = {}) {
        cad::Database& db = *ed.database();
        // The block is an ordinary one, not an external reference, so these tests need no file on
        // disk for it; a second insert of a name reuses the block.
        if (!db.block(name)) db.addBlock(name);
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = name;
        auto* stored = static_cast<cad::BlockReference*>(db.appendEntity(std::move(ref)));
        if (fileId) {
            auto a = std::make_unique<cad::Attribute>();
            a->tag = "FILE";
            a->text = std::to_string(*fileId);
            db.appendAttribute(stored, std::move(a));
        }
        return stored->id();
    }
    // Counts inserts, not definitions: a copy that is loaded but switched off has its block and a
    // count of 0.
    static size_t refsTo(cad::Editor& ed, const std::string& name) {
        return cad::blockReferencesTo(*ed.database(), name).size();
    }
    // Picks project 7 and the first drawing in dialog 196 and presses OK,
    // after trying the root and the level the reviewer is not in.
    void pickDrawing(ui::Dialog& d, bool* listed = nullptr) {
        // A failed assertion leaves this helper alone, not the calling test, so listed is set only
        // past the list checks and lets the caller see that they were reached.
        auto* tree = d.Item<ui::TreeCtrl>(1110);
        auto* list = d.Item<ui::ListCtrl>(1059);
        ASSERT_TRUE(tree && list);
        ui::HTREEITEM root = tree->GetRootItem();
        ASSERT_EQ(tree->GetItemText(root), "项目结构树");
        ui::HTREEITEM top = tree->GetChildItem(root);
        ASSERT_TRUE(top);
        ui::HTREEITEM plant = tree->GetChildItem(top);
        ASSERT_TRUE(plant);
        EXPECT_EQ(tree->GetItemText(top), "Top");
        EXPECT_EQ(tree->GetSelectedItem(), plant);  // the first node one may choose
        for (ui::HTREEITEM refused : {root, top}) {
            tree->UserClick(refused);
            EXPECT_EQ(tree->GetSelectedItem(), plant);
        }
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 0), "1");
        EXPECT_EQ(list->GetItemText(0, 4), "李四");
        if (listed) *listed = true;
        const int row = list->FindItemByData(12);
        ASSERT_GE(row, 0);
        list->UserClick(row);
        // OK does not always end the dialog: when the reviewer has a review of the drawing
        // already, a question comes first, and No leaves the dialog open.
        d.PressButton(ui::IDOK);
    }
    zt::TempDir dir{"folio-review-road"};
    std::string drawing;
    ui::TestDriver driver;
};

TEST_P(ReviewRoadTest, MkAuditTellsDesignDrawingsAndSeveralReferencesFromANewReviewCopy) {
    foliotest::LogIn(901);
    auto host = start();
    auto& ed = host->editor();
    // The number of _999 references and the frame decide. One with a frame is a design drawing and
    // two are too many, so each brings a message; none opens the dialog; one by itself brings
    // neither. _strakvel_12_3 does not count, since its number is not 999, and the dialog opens.
    struct Case {
        std::vector<std::string> inserts;  // "FRAME" a system frame with a FILE attribute
        const char* message;               // nullptr: none
        bool dialog;
    } cases[] = {
        {{"_Strakvel_5_999", "FRAME"}, "当前图档是设计图，无需进行红线批注！", false},
        {{"_Strakvel_5_999", "_Strakvel_6_999"}, "只能对一张设计图档进行较审，当前图存在多张设计图档请处理后再进行较审", false},
        {{}, nullptr, true},
        {{"_strakvel_12_999"}, nullptr, false},  // one design reference: the annotation follows
        {{"_strakvel_12_3"}, nullptr, true},
    };
    for (const Case& c : cases) {
        foliotest::WriteDrawing(drawing, 0);  // the frame saved the last case's drawing
        ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
        for (const std::string& name : c.inserts) insert(ed, name == "FRAME" ? "_TOLVA_A3" : name, 12);
        bool opened = false;
        // Registered in the cases without a dialog as well, so that opened proves whether one came
        // up.
        driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) {
            opened = true;
            d.PressButton(ui::IDCANCEL);
        });
        driver.ClearMessages();
        if (c.message) driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
        EXPECT_EQ(opened, c.dialog) << (c.inserts.empty() ? "none" : c.inserts[0]);
        if (c.message) {
            ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
            EXPECT_EQ(driver.Messages()[0].icon(), ui::MB_ICONINFORMATION);
        } else {
            EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
        }
    }
}

TEST_P(ReviewRoadTest, PickingADesignDrawingMakesTheReviewCopy) {
    foliotest::LogIn(901);
    auto host = start();
    auto& ed = host->editor();
    // Marks of an earlier review go; a stale file of the reference is not used.
    folio::WriteReviewMark(*ed.database(), folio::kReviewRecordKey, 44);
    // Record 44 and reviewer 903 are leftovers for the pick to clear; the level mark is not set
    // beforehand, so the 9 read later comes from the pick.
    folio::WriteReviewMark(*ed.database(), folio::kReviewerKey, 903);
    bool listed = false;
    driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) { pickDrawing(d, &listed); });
    ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(listed);
    const std::string ref = foliotest::TempFolder() + "_Strakvel_12_999.dxf";
    cad::Database& db = *ed.database();
    ASSERT_TRUE(db.block("_Strakvel_12_999") && db.block("_Strakvel_12_999")->isXref());
    EXPECT_EQ(db.block("_Strakvel_12_999")->xrefPath, ref);
    EXPECT_EQ(db.block("_Strakvel_12_999")->entities.size(), 3u);
    // Level 9 follows from 901's stage 2. The record mark has to be gone, since updateDwg takes a
    // copy that carries it, with its auditxref row, as checked in.
    EXPECT_EQ(folio::ReadReviewMark(db, folio::kReviewLevelKey), 9);
    EXPECT_FALSE(folio::ReadReviewMark(db, folio::kReviewRecordKey));
    EXPECT_FALSE(folio::ReadReviewMark(db, folio::kReviewerKey));
    EXPECT_EQ(ed.history().find("您所校审的是系统不兼容的文件"), std::string::npos);

    // Saved and read by an independent reader: the reference with its path,
    // one reference at the origin, the level mark.
    ASSERT_EQ(ed.save(), cad::RTNORM);
    const std::string check = foliotest::EzdxfCheck(drawing);
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    // The raw literal stops after the path's opening quote, and ref, the closing quote and the
    // brace are added to it. The brace right after the path also shows that this is the drawing's
    // one external reference.
    EXPECT_NE(check.find(R"("xrefs": {"_Strakvel_12_999": ")" + ref + "\"}"), std::string::npos) << check;
    EXPECT_NE(check.find(R"("insert": [0.0, 0.0, 0.0])"), std::string::npos) << check;
    EXPECT_NE(check.find(R"("REQUIRED": [[2, "9"]])"), std::string::npos) << check;

    // The reviewer has a review of it already: "No" changes nothing.
    exec("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (1, 12, 901, 9, 'mine.dxf')");
    // The pick removes this mark when it goes through, so finding 901 again after No shows that
    // nothing was done.
    folio::WriteReviewMark(db, folio::kReviewerKey, 901);
    driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) {
        // Queued before pickDrawing presses OK, because the question comes up inside that press.
        driver.Answer(ui::IDNO);
        pickDrawing(d);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    // The dialog is run directly, because the drawing now has a design reference and mkAudit would
    // go past the dialog, as the case table of the test above shows.
    folio::CGetAuditDwg again;
    again.DoModal();
    EXPECT_EQ(folio::ReadReviewMark(db, folio::kReviewerKey), 901);
    // The messages were not cleared before, so this also shows that the first pick asked nothing.
    ASSERT_EQ(driver.MessageTexts().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].caption, "提示信息");

    // "Yes", the drawing picked a second time: still one mark, one reference,
    // the content of the version stored since.
    storeVersion(12, 1, 5);
    driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) {
        driver.Answer(ui::IDYES);
        pickDrawing(d);
    });
    folio::CGetAuditDwg third;
    third.DoModal();
    EXPECT_EQ(refsTo(ed, "_Strakvel_12_999"), 1u);
    // Five lines instead of three show that the reference was fetched again and not kept from the
    // first pick.
    EXPECT_EQ(db.block("_Strakvel_12_999")->entities.size(), 5u);
    int marks = 0;
    // Walks the entries, where a second REQUIRED would be counted; a lookup by key would not show
    // it.
    for (const auto& [key, h] : db.namedObjects()->entries) marks += key == "REQUIRED";
    EXPECT_EQ(marks, 1);
    EXPECT_FALSE(folio::ReadReviewMark(db, folio::kReviewerKey));
}

// Whether the level mark was there each time a zoom began.
class ZoomWatch : public cad::EditorReactor {
public:
    // Registers itself here and leaves in the destructor, so the editor has to outlive the watch.
    // The test declares it after the host, and locals go in reverse order.
    explicit ZoomWatch(cad::Editor& ed) : m_ed(ed) { ed.addReactor(this); }
    ~ZoomWatch() override { m_ed.removeReactor(this); }
    void commandWillStart(const std::string& name) override {
        // The call comes before the zoom itself, so false means the zoom preceded the mark and
        // true that the mark was written already.
        if (name == "ZOOM") marked.push_back(folio::ReadReviewMark(*m_ed.database(), folio::kReviewLevelKey).has_value());
    }
    std::vector<bool> marked;

private:
    cad::Editor& m_ed;
};

TEST_P(ReviewRoadTest, EachBuildZoomsAndReportsAFailedAttachItsOwnWayAndAStaleFileIsNeverUsed) {
    foliotest::LogIn(901);
    // zoomsAfterMark has one entry per zoom, and an empty list means none. When the fetch fails,
    // the 2000 module prints its message and does not zoom, while the 2004 module prints none and
    // zooms all the same.
    struct Case {
        const char* plugin;
        bool fetchFails;
        bool message;
        std::vector<bool> zoomsAfterMark;
    } cases[] = {
        {"FolioArx2000.so", false, false, {false}},  // right after the attach
        {"FolioArx2004.so", false, false, {true}},   // once the mark is written
        {"FolioArx2000.so", true, true, {}},
        {"FolioArx2004.so", true, false, {true}},
    };
    for (const Case& c : cases) {
        // The deletion lasts for the cases after it, as SetUp runs once for the whole test, so the
        // failing cases stand last.
        if (c.fetchFails) exec("DELETE FROM drfilehistory WHERE fid = 12");
        // Seven lines mark the old file. A good fetch must give three, and a failed one no block
        // at all, so the old file is not attached in its place.
        foliotest::WriteDrawing(foliotest::TempFolder() + "_Strakvel_12_999.dxf", 7);  // left from before
        foliotest::WriteDrawing(drawing, 0);
        auto host = start(c.plugin);
        auto& ed = host->editor();
        ZoomWatch zooms(ed);
        driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) { pickDrawing(d); });
        ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
        cad::BlockTableRecord* block = ed.database()->block("_Strakvel_12_999");
        EXPECT_EQ(block != nullptr, !c.fetchFails) << c.plugin;
        if (block) {
            EXPECT_EQ(block->entities.size(), 3u) << c.plugin;  // the library's, not the stale file's
        }
        EXPECT_EQ(ed.history().find("您所校审的是系统不兼容的文件") != std::string::npos, c.message) << c.plugin;
        // The level mark is written even when the attach failed.
        EXPECT_EQ(folio::ReadReviewMark(*ed.database(), folio::kReviewLevelKey), 9) << c.plugin;
        EXPECT_EQ(zooms.marked, c.zoomsAfterMark) << c.plugin << " " << c.fetchFails;
        EXPECT_TRUE(host->modules().unload(c.plugin));
    }
}

TEST_P(ReviewRoadTest, ComXrefBringsTheStoredReviewCopiesInAndSwitchesThem) {
    foliotest::LogIn(902);  // the designer
    storeReviewCopy(70000, 12, 903, 9, 2);
    storeReviewCopy(5, 13, 903, 11, 4);
    auto host = start();
    auto& ed = host->editor();
    const cad::ObjectId frame12 = insert(ed, "_TOLVA_A3", 12);
    const cad::ObjectId frame13 = insert(ed, "_TOLVA_A3", 13);
    insert(ed, "_TOLVA_A3", 0);  // no element
    const std::string first = "_Strakvel_70000_9", second = "_Strakvel_5_11";
    // fileflag 0 marks a link to a review copy, whose fileid is the auditxref id; a link to a
    // design drawing has fileflag 1 and the drawing's id.
    auto links = [&] { return count("relationxrefuser", "fileid = 70000 AND fileflag = 0 AND userid = 902"); };
    driver.OnDialog("CComXrefDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "设校审图档管理");
        auto* list = d.Item<ui::CColorListCtrl>(1145);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 2), "review70000.dxf");
        EXPECT_EQ(list->GetItemText(0, 4), "赵六");
        EXPECT_EQ(list->GetItemImage(0, 1), 2);  // loaded, off
        EXPECT_EQ(list->GetItemImage(1, 1), 2);
        // Each row shows its own frame.
        list->UserClick(1, 0);
        EXPECT_TRUE(ed.isHighlighted(frame13));
        EXPECT_FALSE(ed.isHighlighted(frame12));
        // A click in column 0 highlights the row's frame and drops the highlight of the other;
        // column 1, used below, switches the reference.
        list->UserClick(0, 0);
        EXPECT_TRUE(ed.isHighlighted(frame12));
        EXPECT_FALSE(ed.isHighlighted(frame13));
        // On, off and on again: the reference and the link follow.
        for (int image : {1, 2, 1}) {
            // The copy starts switched off (2), so the clicks give 1, 2, 1 and leave it on; the
            // second opening below relies on that when it expects image 1.
            list->UserClick(0, 1);
            EXPECT_EQ(list->GetItemImage(0, 1), image);
            EXPECT_EQ(refsTo(ed, first), image == 1 ? 1u : 0u);
            EXPECT_EQ(links(), image == 1 ? 1 : 0);
        }
        d.PressEscape();
    });
    ASSERT_EQ(ed.runCommand("COMXREF"), cad::RTNORM) << ed.history();
    ASSERT_TRUE(ed.database()->block(first) && ed.database()->block(second));
    EXPECT_EQ(ed.database()->block(first)->entities.size(), 2u);
    EXPECT_EQ(ed.sysvars().getInt("CMDECHO"), 1);

    // Stored again by its reviewer, the copy comes in afresh on the next
    // opening, and each reference keeps its state.
    storeReviewCopy(70000, 12, 903, 9, 6);
    driver.OnDialog("CComXrefDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(1145);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemImage(0, 1), 1);
        EXPECT_EQ(list->GetItemImage(1, 1), 2);
        d.PressEscape();
    });
    ASSERT_EQ(ed.runCommand("COMXREF"), cad::RTNORM);
    EXPECT_EQ(ed.database()->block(first)->entities.size(), 6u);
    EXPECT_EQ(refsTo(ed, first), 1u);
    EXPECT_EQ(refsTo(ed, second), 0u);
}

TEST_P(ReviewRoadTest, ComXrefKeepsTheDesignReferenceOnAndRefusesWhatItCannotRelate) {
    storeReviewCopy(70000, 12, 903, 9, 2);
    foliotest::LogIn(902);
    auto host = start();
    auto& ed = host->editor();
    // The drawing has no frame, so the id 12 has to come out of the reference's name.
    insert(ed, "_Strakvel_12_999");
    driver.OnDialog("CComXrefDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(1145);
        ASSERT_EQ(list->GetItemCount(), 2);  // the review copy, then the design drawing
        EXPECT_EQ(list->GetItemText(1, 3), "设计");
        EXPECT_EQ(list->GetItemImage(1, 1), 1);
        driver.Answer(ui::IDOK);
        list->UserClick(1, 1);
        EXPECT_EQ(list->GetItemImage(1, 1), 1);
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"您不能将设计图参照关闭！"});
        d.PressEscape();
    });
    ASSERT_EQ(ed.runCommand("COMXREF"), cad::RTNORM);
    EXPECT_EQ(refsTo(ed, "_Strakvel_12_999"), 1u);

    sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (904, '钱七', 'q7', 0, 1)");
    // 902 is related to the drawing but the empty copy yields no id; 904 has the reference but no
    // row in assign. Each is refused with a message of its own.
    struct Case {
        int user;
        bool withReference;
        const char* message;
    } cases[] = {{902, false, "无法从图中取得相图档关联ID，请确认图档的正确性！"},
                 {904, true, "您不是当前设计图档的相关人员，无法进行当前操作！"}};
    for (const Case& c : cases) {
        foliotest::LogIn(c.user);
        foliotest::WriteDrawing(drawing, 0);
        ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
        if (c.withReference) insert(ed, "_Strakvel_12_999");
        bool shown = false;
        driver.OnDialog("CComXrefDlg", [&](ui::Dialog& d) {
            // The handler may meet a dialog that has ended already, so it presses Escape only on
            // an open one; shown stays false when the command refused before the dialog could be
            // used.
            shown = !d.isEnded();
            if (!d.isEnded()) d.PressEscape();
        });
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand("COMXREF"), cad::RTNORM);
        EXPECT_FALSE(shown) << c.user;
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(driver.Messages()[0].caption, "提示");
        // Counts the whole table, so the first COMXREF above, with its switch-off refused, has
        // left no link either.
        EXPECT_EQ(count("relationxrefuser"), 0);
    }
}

TEST_P(ReviewRoadTest, UpdateDwgFetchesFirstAndReloadsWhatOthersStoredAgain) {
    foliotest::LogIn(901);
    auto host = start();
    auto& ed = host->editor();
    driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) { pickDrawing(d); });
    ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
    cad::Database* db = ed.database();
    const std::string design = "_Strakvel_12_999";
    ASSERT_EQ(db->block(design)->entities.size(), 3u);
    // 901 shows the design drawing, linked to it by the pick, and, switched
    // off, another reviewer's copy.
    const std::string link = "fileid = 12 AND fileflag = 1 AND userid = 901";
    EXPECT_EQ(row("SELECT updateflag FROM relationxrefuser WHERE " + link, 1), std::vector<std::string>{"0"});
    // updateflag 1 says the file was stored again since it was fetched; updateDwg sets it back to
    // 0 after a reload. The test sets it by hand because storeVersion writes no flag.
    exec("UPDATE relationxrefuser SET updateflag = 1 WHERE " + link);
    storeReviewCopy(70000, 12, 903, 9, 2);
    // Flagged, but no insert of the copy is in the drawing, so updateDwg has to load it without
    // showing it.
    exec("INSERT INTO relationxrefuser (id, fileid, fileflag, updateflag, userid) VALUES (90, 70000, 0, 1, 901)");

    // Not yet checked in (mode 2): the design drawing always, and the flagged copy.
    storeVersion(12, 1, 5);
    ASSERT_EQ(ed.runCommand("updateDwg"), cad::RTNORM) << ed.history();
    db = ed.database();
    EXPECT_EQ(db->block(design)->entities.size(), 5u);
    EXPECT_EQ(refsTo(ed, design), 1u);
    ASSERT_TRUE(db->block("_Strakvel_70000_9"));
    EXPECT_EQ(refsTo(ed, "_Strakvel_70000_9"), 0u);  // loaded, not shown
    EXPECT_EQ(row("SELECT updateflag FROM relationxrefuser WHERE " + link, 1), std::vector<std::string>{"0"});

    // Checked in (mode 0): only what is flagged comes again.
    exec("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (70001, 12, 901, 9, 'mine.dxf')");
    // This mark and the auditxref row with the same id 70001 make the copy a checked-in one.
    folio::WriteReviewMark(*db, folio::kReviewRecordKey, 70001);
    ASSERT_EQ(ed.save(), cad::RTNORM);
    // Six lines are stored but the flag is 0 since the last reload, so the block has to stay at
    // five.
    storeVersion(12, 1, 6);
    ASSERT_EQ(ed.runCommand("updateDwg"), cad::RTNORM);
    EXPECT_EQ(ed.database()->block(design)->entities.size(), 5u);
    exec("UPDATE relationxrefuser SET updateflag = 1 WHERE " + link);
    ASSERT_EQ(ed.runCommand("updateDwg"), cad::RTNORM);
    EXPECT_EQ(ed.database()->block(design)->entities.size(), 6u);

    // A fetch that fails leaves the reference drawn and names it.
    exec("DELETE FROM drfilehistory WHERE fid = 12");
    // With the history row gone the fetch cannot succeed. The block keeps its six lines and the
    // flag stays 1, so the next updateDwg still has the file to fetch.
    exec("UPDATE relationxrefuser SET updateflag = 1 WHERE " + link);
    ASSERT_EQ(ed.runCommand("updateDwg"), cad::RTNORM);
    EXPECT_EQ(ed.database()->block(design)->entities.size(), 6u);
    EXPECT_EQ(refsTo(ed, design), 1u);
    EXPECT_NE(ed.history().find("参照 _Strakvel_12_999 更新失败"), std::string::npos) << ed.history();
    EXPECT_EQ(row("SELECT updateflag FROM relationxrefuser WHERE " + link, 1), std::vector<std::string>{"1"});
}

ZT_INSTANTIATE_ENGINES(ReviewRoadTest);

}  // namespace
