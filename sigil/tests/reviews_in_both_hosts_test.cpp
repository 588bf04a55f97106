// One catalog, two hosts: a drawing framed and checked in by the stamp module
// in drafthost as AutoCAD is reviewed and related in drafthost as IntelliCAD
// by Tessel. The stamp module tags the frame's file id "File", Tessel its own
// frames "FILE"; each reads the other's frame. A reviewer checks a markup of
// the stored drawing in, the designer relates it to the stored drawing
// (COMXREF, in Tessel and in FolioArx) and finds it on what it marks, the
// reviewer checks it in again and the designer's refresh (UPDATEDWG) fetches
// it, though its id is the drawing's; the reviewer's own check-in dialog
// finds its record of the design drawing through the frame (AUSTAMP). A new
// design version reaches a reviewer's copy, and FolioArx's review drawing
// is stored with its marks. On both engines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "cad/document.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "frames.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/python.h"
#include "testing/widget_fit.h"
#include "both_hosts_road.h"
#include "title_block_road.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace {

using namespace sigiltest;

class ReviewsInBothHosts : public BothHostsRoad {
protected:
    std::string flagOf(const std::string& markup, int user) {
        const auto v = column("SELECT updateflag FROM relationxrefuser WHERE fileid = ? AND fileflag = 0 AND userid = ?",
                              {std::stoi(markup), user});
        return v.size() == 1 ? v[0] : "rows: " + std::to_string(v.size());
    }

    // The reviewer's flag on the link to the design drawing fid, and the
    // subjects of the messages the reviewer was sent.
    std::vector<std::string> designFlag(const std::string& fid) {
        return column("SELECT updateflag FROM relationxrefuser WHERE fileid = ? AND fileflag = 1 AND userid = ?",
                      {std::stoi(fid), kReviewer});
    }
    std::vector<std::string> reviewerSubjects() {
        return column("SELECT m.subject FROM ztmsg m JOIN groupmsgtab g ON g.msgid = m.msgid WHERE g.uid = ?",
                      {kReviewer});
    }

    // The markup's file as the catalog holds it.
    std::string markupFile(const std::string& markup) {
        return OneBlob("SELECT fblob FROM auditxref WHERE id = ?", {std::stoi(markup)}).value_or("not one row");
    }

    // The reviewer's UPDATEDWG on the review copy brings version 1 of the
    // design drawing, once, and clears the reviewer's flag.
    void refreshBringsVersionOne(const std::string& reviewPath, const std::string& fid) {
        as(kReviewer, reviewPath);
        tessel("UPDATEDWG\n");
        EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
        const std::string design = "_Strakvel_" + fid + "_999";
        cad::BlockTableRecord* shown = ted().database()->block(design);
        ASSERT_NE(shown, nullptr);
        const auto newest = OneBlob("SELECT fblob FROM drfilehistory WHERE fid = ? AND version = 1", {std::stoi(fid)});
        ASSERT_TRUE(newest);
        std::ifstream in(shown->xrefPath, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == *newest) << shown->xrefPath;
        EXPECT_EQ(insertsOf(design).size(), 1u);
        EXPECT_EQ(designFlag(fid), std::vector<std::string>{"0"});
    }
};

TEST_P(ReviewsInBothHosts, TesselRelatesReviewsAndRefreshesTheStampModulesFrame) {
    frameAndCheckIn();
    if (HasFatalFailure()) return;
    const std::string fid = row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0);
    const std::string designName = row("SELECT name FROM drfiles WHERE pid = 10", 1).at(0);

    // The stored drawing's frame names its drawing under the stamp module's tag.
    expectStoredFrame("File", fid);
    if (HasFatalFailure()) return;

    // The markup's id comes out as the drawing's: another drawing's markup
    // holds the id before it.
    exec("INSERT INTO auditxref (id, fid, userid, required, filename) VALUES (?, 40, 7, 9, '旧图_校对')",
         {std::stoi(fid) - 1});
    const std::string reviewPath = reviewAndCheckIn(fid);
    ASSERT_EQ(count("auditxref", "fid = ?", {std::stoi(fid)}), 1);
    const std::string markup = row("SELECT id FROM auditxref WHERE fid = ?", 1, {std::stoi(fid)}).at(0);
    EXPECT_EQ(markup, fid);
    EXPECT_EQ(row("SELECT fid, userid, required FROM auditxref WHERE id = ?", 3, {std::stoi(markup)}),
              (std::vector<std::string>{fid, "902", "9"}));
    const std::string markupBlock = "_Strakvel_" + markup + "_9";

    // The reviewer's check-in dialog on a review copy that carries the frame:
    // the record of the design drawing is found through the frame.
    std::filesystem::copy_file(storedPath, dir.file("copy.dxf"));
    as(kReviewer, dir.file("copy.dxf"));
    setMark("REQUIRED", "9");
    bool opened = false;
    driver.QueueDialog("CAuditStampDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "校对图入库，当前登陆用户：王五");
        EXPECT_EQ(d.GetDlgItemText(1129), designName);
        opened = true;
        d.PressButton(ui::IDCANCEL);
    });
    tessel("AUSTAMP\n");
    EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(mark("VOVUZ_ERAVEDEDI")) << "nothing is checked in";

    // COMXREF on the stored drawing: the markup of its frame is listed and
    // attached where it marks: the stored drawing keeps the frame where the
    // check-in found it.
    as(kRoadDesigner, storedPath);
    tesselRelatesMarkup();
    ASSERT_EQ(insertsOf(markupBlock).size(), 1u);
    EXPECT_EQ(flagOf(markup, kRoadDesigner), "0");
    ASSERT_EQ(ted().save(), cad::RTNORM);
    EXPECT_EQ(arrowOnDesign(storedPath, markupBlock), "30000 25000 0\n");

    // The reviewer checks the markup in again: the designer's copy is due.
    as(kReviewer, reviewPath);
    driver.QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    driver.Answer(ui::IDOK);
    tessel("AUSTAMP\n");
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库成功！"});
    EXPECT_EQ(count("auditxref", "fid = ?", {std::stoi(fid)}), 1);
    EXPECT_EQ(flagOf(markup, kRoadDesigner), "1");

    // UPDATEDWG on the stored drawing fetches it where it stood.
    as(kRoadDesigner, storedPath);
    tessel("UPDATEDWG\n");
    EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
    cad::BlockTableRecord* fetched = ted().database()->block(markupBlock);
    ASSERT_NE(fetched, nullptr);
    std::ifstream in(fetched->xrefPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), markupFile(markup)) << fetched->xrefPath;
    ASSERT_EQ(insertsOf(markupBlock).size(), 1u);
    EXPECT_EQ(insertsOf(markupBlock)[0]->position.x, 0);
    EXPECT_TRUE(insertsOf("_Strakvel_" + fid + "_999").empty()) << "the drawing is the design drawing itself";
    EXPECT_EQ(flagOf(markup, kRoadDesigner), "0");

    // FolioArx's COMXREF on the stored drawing, in drafthost as AutoCAD (a
    // host of its own, the one the module then works in), puts the markup on
    // what it marks too.
    const std::string folioCopy = dir.file("folio.dxf");
    folioRelatesMarkup(folioCopy);
    if (HasFatalFailure()) return;
    EXPECT_EQ(arrowOnDesign(folioCopy, markupBlock), "30000 25000 0\n");
}

// The reviewer's copy is linked to the design drawing it shows: the
// designer's next version in the stamp module flags the link and tells the
// reviewer, and the reviewer's UPDATEDWG brings that version in.
TEST_P(ReviewsInBothHosts, ANewDesignVersionReachesTheReviewersCopy) {
    frameAndCheckIn();
    if (HasFatalFailure()) return;
    const std::string fid = row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0);
    const std::string reviewPath = reviewAndCheckIn(fid);
    const std::string design = "_Strakvel_" + fid + "_999";
    EXPECT_EQ(designFlag(fid), std::vector<std::string>{"0"});
    ASSERT_EQ(ted().save(), cad::RTNORM);

    // The designer draws on in the frame and checks the drawing in again.
    host.editor().makeCurrent();
    LogIn(kRoadDesigner);
    SetSpecialty("3");
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    auto line = std::make_unique<cad::Line>();
    line->start = {30000, 30000, 0};
    line->end = {36000, 33000, 0};
    host.editor().database()->appendEntity(std::move(line));
    const std::vector<std::string> said = checkInFrames();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库");
    ASSERT_EQ(column("SELECT version FROM drfilehistory ORDER BY version"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(designFlag(fid), std::vector<std::string>{"1"});
    EXPECT_EQ(reviewerSubjects(), std::vector<std::string>{"设计图档更新"});

    // The reviewer's refresh fetches the new version into the copy.
    ted().makeCurrent();
    refreshBringsVersionOne(reviewPath, fid);
}

// The same road with the designer's new version from Tessel: the
// reviewer's link is flagged and told, the drawing's change date set, and
// the reviewer's refresh brings the version.
TEST_P(ReviewsInBothHosts, ATesselVersionReachesTheReviewersCopy) {
    frameAndCheckIn();
    if (HasFatalFailure()) return;
    const std::string fid = row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0);
    const std::string reviewPath = reviewAndCheckIn(fid);
    ASSERT_EQ(ted().save(), cad::RTNORM);
    EXPECT_EQ(designFlag(fid), std::vector<std::string>{"0"});
    EXPECT_EQ(count("drfiles", "fid = ? AND modified_date IS NOT NULL", {std::stoi(fid)}), 0);

    const std::vector<std::string> said = tesselCheckIn(1048);  // 作为已有图的新版本
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "入库图框数：1");
    ASSERT_EQ(column("SELECT version FROM drfilehistory ORDER BY version"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(designFlag(fid), std::vector<std::string>{"1"});
    EXPECT_EQ(reviewerSubjects(), std::vector<std::string>{"设计图档更新"});
    EXPECT_EQ(count("drfiles", "fid = ? AND modified_date IS NOT NULL", {std::stoi(fid)}), 1);

    refreshBringsVersionOne(reviewPath, fid);
}

// FolioArx's reviewer in drafthost as AutoCAD: the stored drawing picked for
// proof-checking, one annotation drawn, auStamp: the stored review drawing
// carries its record and its reviewer.
TEST_P(ReviewsInBothHosts, FolioArxsReviewDrawingIsStoredWithItsMarks) {
    frameAndCheckIn();
    if (HasFatalFailure()) return;
    const std::string fid = row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0);
    LogIn(kReviewer);
    SetSpecialty("3");
    ASSERT_EQ(host.modules().load(PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
    folioMarkup(fid);
    if (HasFatalFailure()) return;
    auto& ed = host.editor();
    driver.QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库成功！"});
    ASSERT_EQ(count("auditxref", "fid = ?", {std::stoi(fid)}), 1);
    const std::string markup = row("SELECT id FROM auditxref WHERE fid = ?", 1, {std::stoi(fid)}).at(0);
    const std::string stored = dir.file("folio-stored.dxf");
    zt::WriteFile(stored, markupFile(markup));
    std::string marks;
    zt::RunPython({"-c",
                   "import ezdxf,sys\n"
                   "d=ezdxf.readfile(sys.argv[1])\n"
                   "for k in ('VOVUZ_ERAVEDEDI','UIDREQUIRE','REQUIRED'):\n"
                   "  x=d.rootdict.get(k)\n"
                   "  print(k, [v for c,v in x.tags if c==2] if x else None)\n",
                   stored},
                  &marks);
    EXPECT_EQ(marks, "VOVUZ_ERAVEDEDI ['" + markup + "']\nUIDREQUIRE ['902']\nREQUIRED ['9']\n");
    ASSERT_TRUE(host.modules().unload("FolioArx2000.so"));
}

ZT_INSTANTIATE_ENGINES(ReviewsInBothHosts);

}  // namespace
