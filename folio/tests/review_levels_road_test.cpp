// One reviewer at two levels of one drawing: 李校对 proofreads drawing 12
// (校对) and checks it in, then checks it (审核) and checks that in; each level
// keeps its own record, with its own drawing, remarks and level, and the
// designer's COMXREF lists both.
#include <filesystem>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/entities/polylines.h"
#include "cad/entities/text.h"
#include "dataaccess/ado_wrapper.h"
#include "folio_support.h"
#include "host.h"
#include "query/query_pattern.h"
#include "review/annotations.h"
#include "review/review_marks.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "ui/tree_ctrl.h"

namespace {

// SetUp seeds the rows and the stored design drawing, review() drives one mkAudit and auStamp
// round through scripted dialogs, and the test body runs it twice before it reads the tables and
// the stored drawings back. Dialog handlers and message answers are given to driver ahead of the
// command that needs them, since the command runs to its end inside runCommand.
class ReviewLevelsRoadTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to leave by
        // itself before it runs any SQL.
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (905, '李校对', 'lj', 0, 1)");
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (902, '李四', 'l4', 0, 1)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (7, 'Plant', 1)");
        // Parent code 0 puts project 7 directly under the tree's root, where review() picks it as
        // the root's first child.
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 0, 'Plant')");
        // The reviewer proofreads (stage 2) and checks (stage 3) speciality 1.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 905, 2, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 905, 3, 1)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 902, 1, 1)");
        exec("INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, create_by, create_date) "
             "VALUES (12, '01', 'dxf', 7, 1, 1, 902, ?)",
             {*win::DateTime::Parse("2024-03-05 10:20:30")});
        exec("INSERT INTO drattributes (fid, a5, a6, a7, a8) VALUES (12, '李四', 'JS', 'J-01', 'Plan')");
        const std::string version = dir.path() + "/v.dxf";
        // Three lines, so that the design drawing differs from the two review copies, which get
        // two and five.
        foliotest::WriteDrawing(version, 3);
        exec("INSERT INTO drfilehistory (fid, version, actdate) VALUES (12, 1, ?)", {win::DateTime::Now()});
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::WriteFileToBlob2(db, "DrFileHistory", "fid", "version", "fblob", 12, 1, version));
        foliotest::MakeBackupFolder();
    }
    void TearDown() override {
        if (!driver.Faults().empty()) ADD_FAILURE() << driver.Faults().front();
        zt::DataLayerTest::TearDown();
    }
    // A new review copy at the level's combo entry, one remark drawn on it
    // (lines of its own besides), checked in with auStamp.
    void review(cad::Host& host, const std::string& copy, const char* levelName, const std::string& remark,
                int lines) {
        auto& ed = host.editor();
        // The copy starts without lines; those that LineCount finds in the stored record are then
        // the ones the loop below adds.
        foliotest::WriteDrawing(copy, 0);
        ASSERT_EQ(ed.openDocument(copy), cad::RTNORM);
        // The handler captures locals by reference, which holds because it runs inside the
        // runCommand call below. It picks the level first and the project next, and reads the list
        // only then; one row is expected, drawing 12.
        driver.OnDialog("CGetAuditDwg", [&](ui::Dialog& d) {
            auto* level = d.Item<ui::ComboBox>(1129);
            ASSERT_TRUE(level->UserSelect(level->FindStringExact(-1, levelName))) << levelName;
            auto* tree = d.Item<ui::TreeCtrl>(1110);
            tree->UserClick(tree->GetChildItem(tree->GetRootItem()));
            auto* list = d.Item<ui::ListCtrl>(1059);
            ASSERT_EQ(list->GetItemCount(), 1) << levelName;
            list->UserClick(0);
            d.PressButton(ui::IDOK);
        });
        ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
        cad::Database& db = *ed.database();
        ASSERT_NE(db.block("_Strakvel_12_999"), nullptr);
        // DXF wants an application name in the APPID table before an entity carries xdata under
        // it, so this comes before setXdata.
        folio::RegisterReviewApp(db);
        auto m = std::make_unique<cad::MText>();
        m->contents = folio::AnnotationContents(remark);
        // The stamp string differs from the remark (校对意见-stamp against 校对意见), so the later check
        // of auditcontent can tell which of the two was stored.
        m->setXdata("Zunro", {cad::Group::str(1000, remark + "-stamp"), cad::Group::integer(1070, 0)});
        db.appendEntity(std::move(m));
        for (int i = 0; i < lines; ++i) ed.addEntity(std::make_unique<cad::Line>());
        driver.OnDialog("CAuditStampDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        // Earlier messages are dropped so that the comparison below sees auStamp's own; it also
        // fails on a second message.
        driver.ClearMessages();
        driver.Answer(ui::IDOK);
        ASSERT_EQ(ed.runCommand("auStamp"), cad::RTNORM) << ed.history();
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"入库成功！"}) << levelName;
    }
    zt::TempDir dir{"folio-review-levels"};
    ui::TestDriver driver;
};

TEST_P(ReviewLevelsRoadTest, EachLevelKeepsItsOwnRecordAndTheDesignerSeesBoth) {
    foliotest::LogIn(905);
    // One host serves both reviews, so the second round starts in the session the first one left,
    // with the module loaded once.
    cad::Host host{cad::HostOptions{}};
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
    review(host, dir.path() + "/proof.dxf", "校对", "校对意见", 2);
    review(host, dir.path() + "/check.dxf", "审核", "审核意见", 5);

    // The id is chosen by the command, so the checks look at the row's end only. required sorts as
    // a number, which puts 9 before 11; as text 11 would come first.
    const auto records = column("SELECT id || '|' || required || '|' || filename FROM auditxref "
                                "WHERE fid = 12 AND userid = 905 ORDER BY required");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].ends_with("|9|校对_李校对")) << records[0];
    EXPECT_TRUE(records[1].ends_with("|11|审核_李校对")) << records[1];
    for (auto [level, remark, lines] : {std::tuple{9, "校对意见", 2}, std::tuple{11, "审核意见", 5}}) {
        const std::string id = column("SELECT id FROM auditxref WHERE fid = 12 AND required = " +
                                      std::to_string(level))[0];
        EXPECT_EQ(column("SELECT auditcontent FROM auditrecord WHERE auditxrefid = " + id),
                  std::vector<std::string>{remark})
            << level;
        const std::string out = dir.path() + "/record" + id + ".dxf";
        dataaccess::CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        ASSERT_TRUE(folio::ReadBlobToFile(db, "auditxref", "id", "fblob", std::stoi(id), out));
        EXPECT_EQ(foliotest::LineCount(out), lines) << level;  // each record its own drawing
        auto stored = cad::readDxfFile(out);
        EXPECT_EQ(folio::ReadReviewMark(*stored, folio::kReviewLevelKey), level);
        // The stored drawing carries its record and its reviewer, as an
        // independent reader finds them in the named-object dictionary.
        std::string marks;
        // The script prints the group-2 values of each key, or None when the key is missing. For
        // record 1 the first line would be VOVUZ_ERAVEDEDI ['1'].
        zt::RunPython({"-c",
                       "import ezdxf,sys\n"
                       "d=ezdxf.readfile(sys.argv[1])\n"
                       "for k in ('VOVUZ_ERAVEDEDI','UIDREQUIRE'):\n"
                       "  x=d.rootdict.get(k)\n"
                       "  print(k, [v for c,v in x.tags if c==2] if x else None)\n",
                       out},
                      &marks);
        EXPECT_EQ(marks, "VOVUZ_ERAVEDEDI ['" + id + "']\nUIDREQUIRE ['905']\n") << level;
    }

    // The designer's COMXREF on the design drawing lists both records.
    foliotest::LogIn(902);
    const std::string design = dir.path() + "/design.dxf";
    {
        // The drawing has a frame but no review reference, so COMXREF has the frame's FILE
        // attribute, 12, to find the drawing by.
        cad::Database db;
        db.addBlock("_TOLVA_A3");
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "_TOLVA_A3";
        auto* placed = static_cast<cad::BlockReference*>(db.appendEntity(std::move(ref)));
        auto a = std::make_unique<cad::Attribute>();
        a->tag = "FILE";
        a->text = "12";
        db.appendAttribute(placed, std::move(a));
        cad::writeDxfFile(db, design);
    }
    ASSERT_EQ(host.editor().openDocument(design), cad::RTNORM);
    std::vector<std::string> listed;
    // Columns 2 to 4 hold file name, level and reviewer. The texts are copied out for the
    // comparison after the command; if the list is missing, listed stays empty and that comparison
    // fails too.
    driver.OnDialog("CComXrefDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::CColorListCtrl>(1145);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->GetItemCount(); ++i)
            listed.push_back(list->GetItemText(i, 2) + "|" + list->GetItemText(i, 3) + "|" + list->GetItemText(i, 4));
        d.PressEscape();
    });
    ASSERT_EQ(host.editor().runCommand("COMXREF"), cad::RTNORM) << host.editor().history();
    // The order of the rows is not under test. Sorted by UTF-8 bytes, 审 (E5 ...) comes before 校
    // (E6 ...), hence the order of the expected pair.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"审核_李校对|审核|李校对", "校对_李校对|校对|李校对"}));
}

ZT_INSTANTIATE_ENGINES(ReviewLevelsRoadTest);

}  // namespace
