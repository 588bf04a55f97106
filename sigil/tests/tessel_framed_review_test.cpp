// One catalog, two hosts: a drawing framed and checked in by Tessel in
// drafthost as IntelliCAD, whose stored drawing keeps its base point at the
// frame's inner corner, is reviewed there; the designer relates the markup
// to the stored drawing in both hosts' COMXREF and finds it on what it
// marks. On both engines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "both_hosts_road.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "sigil_support.h"
#include "title_block_road.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace {

using namespace sigiltest;

class TesselFramedReview : public BothHostsRoad {
protected:
    // The project's template as the stamp module's CSTAMP makes it; then
    // Tessel's STAMP places a lying A1 sheet at 1 : 100 over the road's plan,
    // its lower right corner at 84100,0, and FSTAMP checks it in as a new
    // drawing; the stored drawing written to storedPath.
    void frameAndCheckInWithTessel() {
        projectTemplate();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(host.modules().unload("Sigil2000.so"));

        as(kRoadDesigner, drawing);
        tesselStamp(0, {84100, 0, 0});
        ASSERT_EQ(ted().save(), cad::RTNORM);

        driver.ClearMessages();
        driver.QueueDialog("CFrameCheckinDlg", [](ui::Dialog& d) {
            auto* list = d.Item<ui::ListCtrl>(1053);
            ASSERT_EQ(list->GetItemCount(), 1);
            list->SetCheck(0, true);
            d.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
        tessel("FSTAMP\n");
        ASSERT_FALSE(driver.MessageTexts().empty());
        ASSERT_EQ(driver.MessageTexts().back(), "入库图框数：1") << ::testing::PrintToString(driver.MessageTexts());
        ASSERT_TRUE(writeStoredDrawing(storedPath));
        driver.ClearMessages();
    }
};

TEST_P(TesselFramedReview, TheMarkupLandsOnWhatItMarksInBothHostsComxref) {
    frameAndCheckInWithTessel();
    if (HasFatalFailure()) return;
    const std::string fid = row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0);

    // The stored drawing keeps the frame in place and its base point at the
    // frame's inner corner.
    {
        const auto stored = cad::readDxfFile(storedPath);
        const cad::Point3d base = stored->insertionBase();
        EXPECT_EQ(base.x, 83100);
        EXPECT_EQ(base.y, 1000);
    }
    expectStoredFrame("FILE", fid);
    if (HasFatalFailure()) return;

    reviewAndCheckIn(fid);
    ASSERT_EQ(count("auditxref", "fid = ?", {std::stoi(fid)}), 1);
    const std::string markup = row("SELECT id FROM auditxref WHERE fid = ?", 1, {std::stoi(fid)}).at(0);
    const std::string markupBlock = "_Strakvel_" + markup + "_9";

    // Tessel's COMXREF on the stored drawing.
    as(kRoadDesigner, storedPath);
    tesselRelatesMarkup();
    ASSERT_EQ(insertsOf(markupBlock).size(), 1u);
    ASSERT_EQ(ted().save(), cad::RTNORM);
    EXPECT_EQ(arrowOnDesign(storedPath, markupBlock), "30000 25000 0\n");

    // FolioArx's COMXREF on the stored drawing, in drafthost as AutoCAD.
    const std::string folioCopy = dir.file("folio.dxf");
    folioRelatesMarkup(folioCopy);
    if (HasFatalFailure()) return;
    EXPECT_EQ(arrowOnDesign(folioCopy, markupBlock), "30000 25000 0\n");
}

ZT_INSTANTIATE_ENGINES(TesselFramedReview);

}  // namespace
