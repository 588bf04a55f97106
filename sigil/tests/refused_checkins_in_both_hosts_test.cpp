// Check-ins the catalog itself refuses, walked in drafthost: the stamp
// module started while the catalog takes no writes names that refusal and
// stores once the catalog takes writes again, in the same session; and
// every check-in road of both hosts into a moved-out project stores nothing
// and names the move-out. On both engines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "both_hosts_road.h"
#include "cad/editor.h"
#include "dbops/projects/moved_out.h"
#include "dbops/sql/write_refusal.h"
#include "host.h"
#include "sigil_support.h"
#include "testing/held_catalog.h"
#include "title_block_road.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/property_sheet.h"
#include "ui/tree_ctrl.h"

namespace {

using namespace sigiltest;

class RefusedCheckinsInBothHosts : public BothHostsRoad {
protected:
    // What a refused check-in must have left as it was.
    std::vector<std::string> stored() {
        std::vector<std::string> rows;
        for (const char* q : {"SELECT count(*) FROM drfiles", "SELECT count(*) FROM drfilehistory",
                              "SELECT count(*) FROM drattributes", "SELECT count(*) FROM auditxref",
                              "SELECT count(*) FROM drsrcfiles", "SELECT coalesce(max(lastversion), -1) FROM drfiles"})
            rows.push_back(column(q).at(0));
        return rows;
    }
};

TEST_P(RefusedCheckinsInBothHosts, TheStampModuleStartedOnAReadOnlyCatalogStoresOnceTheCatalogTakesWrites) {
    frameTheDrawing();
    if (HasFatalFailure()) return;
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    ASSERT_TRUE(host.modules().unload("Sigil2000.so"));

    catalog().setReadOnly(true);
    adodb::DrainPool();
    ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    const std::vector<std::string> refused = checkInFrames();
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), std::string("0 图框入库\n1 个图框未入库：\n第 1 个图框：") + dbops::kCatalogReadOnlyRefusal);
    catalog().setReadOnly(false);
    EXPECT_EQ(stored(), (std::vector<std::string>{"1", "0", "0", "0", "0", "-1"}));

    const std::vector<std::string> said = checkInFrames();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库") << ::testing::PrintToString(said);
    EXPECT_EQ(column("SELECT version FROM drfilehistory WHERE fid IN (SELECT fid FROM drfiles WHERE pid = 10)"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(count("drfiles", "pid = 10"), 1);
    EXPECT_EQ(count("drsrcfiles", "srcfblob IS NOT NULL"), 1);
}

// Another workstation holds the catalog while the stamp module checks a new
// drawing in: nothing waits on the catalog while the run prepares, the run
// is refused once, at its lock, with the words that say so, and the same
// check-in stores once the catalog is free.
TEST_P(RefusedCheckinsInBothHosts, TheStampModuleMeetingAHeldCatalogSaysItIsBusy) {
    frameTheDrawing();
    if (HasFatalFailure()) return;
    ASSERT_EQ(host.editor().save(), cad::RTNORM);
    zt::HeldCatalog other(GetParam(), "drsrcfiles, drfiles, drfilehistory");
    ASSERT_TRUE(other.held());
    const std::vector<std::string> refused = checkInFrames();
    other.release();
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back(), std::string("0 图框入库\n1 个图框未入库：\n第 1 个图框：") + dbops::kCatalogBusyRefusal)
        << ::testing::PrintToString(refused);
    EXPECT_EQ(stored(), (std::vector<std::string>{"1", "0", "0", "0", "0", "-1"}));

    const std::vector<std::string> said = checkInFrames();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), "1 图框入库") << ::testing::PrintToString(said);
    EXPECT_EQ(count("drfiles", "pid = 10"), 1);
}

// Each check-in road of both hosts, made ready while the road's project is
// open, then walked after the project was moved out: nothing is stored and
// the user reads the move-out's text. The stored drawing is the stamp
// module's, checked in once.
TEST_P(RefusedCheckinsInBothHosts, EveryCheckInRoadIntoAMovedOutProjectStoresNothingAndSaysSo) {
    frameAndCheckIn();
    if (HasFatalFailure()) return;
    const std::string fid = row("SELECT fid FROM drfiles WHERE pid = 10", 1).at(0);
    auto& ed = host.editor();
    const auto reviewer = [&] {
        LogIn(kReviewer);
        SetSpecialty("3");
    };
    // FolioArx in the AutoCAD host, loaded once for both of its roads.
    const auto folio = [&] {
        if (!host.modules().find("FolioArx2000.so")) {
            ASSERT_EQ(host.modules().load(PluginPath("FolioArx2000.so")), cad::RTNORM) << ed.history();
        }
    };
    struct Road {
        const char* name;
        std::function<void()> ready;                   // with the project open
        std::function<std::vector<std::string>()> walk;  // the messages shown
    };
    const Road roads[] = {
        {"the stamp module's FSTAMP",
         [&] {
             host.editor().makeCurrent();
             LogIn(kRoadDesigner);
             SetSpecialty("3");
             ASSERT_EQ(host.modules().load(PluginPath("Sigil2000.so")), cad::RTNORM) << ed.history();
             ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
         },
         [&] {
             const std::vector<std::string> said = checkInFrames();
             EXPECT_TRUE(host.modules().unload("Sigil2000.so"));
             return said;
         }},
        {"Tessel's FSTAMP", [] {}, [&] { return tesselCheckIn(1048); }},
        {"Tessel's AUSTAMP",
         [&] {
             reviewer();
             ted().newDocument();
             ASSERT_EQ(ted().saveAs(dir.file("review.dxf")), cad::RTNORM);
             driver.QueueDialog("CGetAuditDwg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
             tessel("MKAUDIT\n");
             driver.QueueDialog("CRedlineDlg", [](ui::Dialog& d) {
                 d.Item<ui::Edit>(1122)->SetWindowText("标高有误");
                 d.PressButton(ui::IDOK);
             });
             tessel("MKAUDIT\n30000,25000\n33000,29000\n36000,29000\n");
             driver.ClearMessages();
         },
         [&] {
             driver.QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
             driver.Answer(ui::IDOK);
             tessel("AUSTAMP\n");
             return driver.MessageTexts();
         }},
        {"FolioArx's auStamp",
         [&] {
             host.editor().makeCurrent();
             reviewer();
             folio();
             folioMarkup(fid);
             driver.ClearMessages();
         },
         [&] {
             driver.QueueDialog("CAuditStampDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
             driver.Answer(ui::IDOK);
             EXPECT_EQ(ed.runCommand("auStamp"), cad::RTNORM) << ed.history();
             return driver.MessageTexts();
         }},
        {"FolioArx's FILESTAMP",
         [&] {
             host.editor().makeCurrent();
             LogIn(kRoadDesigner);
             SetSpecialty("3");
             folio();
             ASSERT_EQ(ed.openDocument(drawing), cad::RTNORM);
             driver.ClearMessages();
         },
         [&] {
             driver.QueueDialog("CMyPropSheet", [&](ui::Dialog& d) {
                 auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
                 ASSERT_TRUE(sheet.PressButton(ui::ID_WIZNEXT));
                 ui::PropertyPage* stamp = sheet.GetActivePage();
                 ASSERT_NE(stamp, nullptr);
                 ASSERT_TRUE(stamp->Item<ui::ComboBox>(1030)->UserSelect(std::string_view(kRoadProject)));
                 ASSERT_TRUE(sheet.PressButton(ui::ID_WIZFINISH));
             });
             driver.Answers({ui::IDOK, ui::IDOK});
             EXPECT_EQ(ed.runCommand("FILESTAMP"), cad::RTNORM) << ed.history();
             return driver.MessageTexts();
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        road.ready();
        if (HasFatalFailure()) return;
        exec("UPDATE projects SET md_status = 1 WHERE id = 10");
        const std::vector<std::string> before = stored();
        const std::vector<std::string> said = road.walk();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(column("SELECT version FROM drfilehistory WHERE fid = ?", {std::stoi(fid)}),
                  std::vector<std::string>{"0"});
        bool named = false;
        for (const std::string& m : said) named = named || m.find(dbops::kMovedOutRefusal) != std::string::npos;
        EXPECT_TRUE(named) << ::testing::PrintToString(said);
        execUnfrozen("UPDATE projects SET md_status = 0 WHERE id = 10");  // imported back
        driver.ClearMessages();
    }
}

ZT_INSTANTIATE_ENGINES(RefusedCheckinsInBothHosts);

}  // namespace
