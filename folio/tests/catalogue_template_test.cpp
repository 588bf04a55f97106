// Catalogue templates in the host with the 2000 build loaded: a template made
// by the add-template dialog out of a page drawn with the host's own
// commands, its rows and drawing as stored, the template information and
// management dialogs, and ZLIST drawing the catalogue in that template, read
// back by ezdxf. On both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "catalogue/template_format.h"
#include "catalogue_support.h"
#include "dialogs/add_dwg_list_tpl_dlg.h"
#include "dialogs/dwg_list_dlg.h"
#include "dialogs/dwg_list_preview_dlg.h"
#include "dialogs/dwg_list_stamp_dlg.h"
#include "dialogs/dwg_list_tpl_info_dlg.h"
#include "folio_support.h"
#include "host.h"
#include "query/templates.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/test_driver.h"

namespace {

using folio::CAddDwgListTplDlg;
using folio::CDwgListDlg;
using folio::CDwgListStampDlg;
using folio::CDwgListTplInfoDlg;

// The row of the list whose first column reads text; -1 without one.
int rowOf(ui::ListCtrl& list, const std::string& text) {
    for (int r = 0; r < list.GetItemCount(); ++r)
        if (list.GetItemText(r, 0) == text) return r;
    return -1;
}

class CatalogueTemplateTest : public foliotest::CatalogueDataTest {
protected:
    void SetUp() override {
        foliotest::CatalogueDataTest::SetUp();
        if (IsSkipped()) return;
        foliotest::MakeBackupFolder();
        sql("DELETE FROM dwglistdrawdata");
        foliotest::WriteDrawing(pageDrawing, 0);
        foliotest::WriteDrawing(catalogueDrawing, 0);
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(pageDrawing), cad::RTNORM);
    }
    void TearDown() override {
        host.modules().unload("FolioArx2000.so");
        foliotest::CatalogueDataTest::TearDown();
    }
    // The script's commands run in the open drawing.
    void draw(const std::string& script) {
        auto& ed = host.editor();
        ed.input().pushScript(script);
        ASSERT_EQ(ed.runQueued(), cad::RTNORM) << ed.history();
    }
    // A frame of lines made a block with -BLOCK and inserted at the origin.
    void drawFrame(const char* name = "TKFRAME") {
        draw(std::string("LINE\n0,0\n200,0\n200,280\n0,280\nC\n-BLOCK\n") + name +
             "\n0,0\nW\n-1,-1\n201,281\n\nINSERT\n" + name + "\n0,0\n1\n1\n0\n");
    }
    void text(double x, double y, double height, const std::string& t) {
        draw("TEXT\n" + num(x) + "," + num(y) + "\n" + num(height) + "\n0\n" + t + "\n\n");
    }
    static std::string num(double v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    // Pairs the listed text with the attribute entry of the list (a page
    // attribute in 1074, a row attribute in 1075).
    static void pairText(CAddDwgListTplDlg& d, const std::string& text, const std::string& attribute, bool row) {
        ui::ListCtrl& attrs = row ? d.rowAttributes() : d.pageAttributes();
        const int t = rowOf(d.texts(), text), a = rowOf(attrs, attribute);
        ASSERT_GE(t, 0) << text;
        ASSERT_GE(a, 0) << attribute;
        d.texts().UserClick(t);
        attrs.UserClick(a);
        ASSERT_TRUE(d.PressButton(row ? CAddDwgListTplDlg::IDC_PAIR_ROW : CAddDwgListTplDlg::IDC_PAIR_PAGE));
    }
    // Dialog 145 answered with a name and sizes.
    void answerInfo(const std::string& name, const char* rows, const char* height) {
        driver.QueueDialog("CDwgListTplInfoDlg", [=](ui::Dialog& i) {
            i.SetDlgItemText(CDwgListTplInfoDlg::IDC_NAME, name);
            i.SetDlgItemText(CDwgListTplInfoDlg::IDC_ROWS, rows);
            i.SetDlgItemText(CDwgListTplInfoDlg::IDC_HEIGHT, height);
            i.PressButton(ui::IDOK);
        });
    }
    int newestTemplate() {
        const auto ids = column("SELECT max(id) FROM dwgliststamp");
        return ids.empty() ? 0 : std::stoi(ids[0]);
    }

    zt::TempDir dir{"folio-templates"};
    std::string pageDrawing = dir.file("page.dxf");
    std::string catalogueDrawing = dir.file("catalogue.dxf");
    ui::TestDriver driver;
    cad::Host host{cad::HostOptions{}};
};

// ---- the add-template dialog

class AddTemplateTest : public CatalogueTemplateTest {
protected:
    // The fixture page: the frame block at the origin, 图号 and 设计, and an
    // mtext that holds only a width code.
    void drawFixturePage() {
        drawFrame();
        text(25, 12, 3.5, "图号");
        draw("MTEXT\n40.5,8\nHeight\n3\nJustify\nMC\nWidth\n20\n设计\n\n");
        draw("MTEXT\n60,60\nWidth\n10\n\\W0.750000;\n\n");
        sql("INSERT INTO dwglistdrawdata (id, stampid, objtype, objdata, objvalueid) VALUES "
            "(40, 1, 'AcDbText', 'x^^3.00^^0^^0^^0.0000,0.0000^^1.0000,1.0000', 36)");
    }
    // Dialog 144 as the user leaves it: OK refused while a text is unpaired,
    // then both paired and stored.
    void storeFixtureTemplate() {
        driver.QueueDialog("CAddDwgListTplDlg", [this](ui::Dialog& dlg) {
            auto& d = static_cast<CAddDwgListTplDlg&>(dlg);
            ASSERT_EQ(d.texts().GetItemCount(), 2);
            EXPECT_EQ(d.texts().GetItemText(0, 0), "图号");
            EXPECT_EQ(d.texts().GetItemText(1, 0), "设计");
            EXPECT_GE(rowOf(d.rowAttributes(), "图框属性：制图人"), 0);
            EXPECT_GE(rowOf(d.pageAttributes(), "页码"), 0);
            driver.Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver.MessageTexts().back(), "图元对象对应的属性值不能为空");
            EXPECT_FALSE(d.isEnded());
            pairText(d, "图号", "图框属性：制图人", true);
            pairText(d, "设计", "设计人", false);
            EXPECT_EQ(d.texts().GetItemText(0, 1), "图框属性：制图人");
            answerInfo("院标准二", "20", "8");
            driver.Answers({ui::IDOK, ui::IDOK});
            d.PressButton(ui::IDOK);
        });
        CAddDwgListTplDlg dlg;
        result = dlg.DoModal();
    }
    int result = -1;
};

TEST_P(AddTemplateTest, StoresThePairedTextsTheBlockAndTheDrawing) {
    drawFixturePage();
    storeFixtureTemplate();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(driver.MessageTexts().back(), "生成图纸目录模板成功！");
    const int id = newestTemplate();
    ASSERT_EQ(id, 2);
    const auto stamp = row("SELECT name, recordnum, recordhight, pagenum FROM dwgliststamp WHERE id = 2", 4);
    ASSERT_EQ(stamp.size(), 4u);
    EXPECT_EQ(stamp[0], "院标准二");
    EXPECT_EQ(stamp[1], "20");
    EXPECT_DOUBLE_EQ(std::stod(stamp[2]), 8.0);
    EXPECT_EQ(stamp[3], "1");
    struct Item {
        const char *id, *type, *data, *value;
    } items[] = {{"41", "AcDbBlockReference", "TKFRAME", "0"},
                 {"42", "AcDbText", "图号^^3.50^^0^^0^^0.0000,0.0000^^25.0000,12.0000", "-12"},
                 {"43", "AcDbMText", "设计^^3.00^^5^^40.5000,8.0000^^20.0000", "22"}};
    EXPECT_EQ(count("dwglistdrawdata", "stampid = 2"), 3);
    for (const auto& i : items)
        EXPECT_EQ(row(std::string("SELECT objtype, objdata, objvalueid FROM dwglistdrawdata WHERE stampid = 2 AND id = ") +
                          i.id,
                      3),
                  (std::vector<std::string>{i.type, i.data, i.value}))
            << i.id;
    // The title-block attribute is a row item whatever the attribute table says.
    std::vector<unsigned> ids;
    std::vector<folio::DwgListDrawItem> read;
    int rows = 0, pages = 0;
    double height = 0;
    ASSERT_TRUE(folio::getOneStampList(ids, 2, rows, height, pages, read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[1].perRow);
    EXPECT_FALSE(read[2].perRow);
    // The stored drawing opens in the independent reader and is the page.
    const std::string fetched = dir.file("fetched.dxf");
    ASSERT_TRUE(folio::ReadTemplateDrawing(2, fetched));
    const auto dump = zt::DumpDxf(fetched);
    EXPECT_EQ(dump.auditErrors, 0) << dump.error;
    ASSERT_EQ(dump.ofType("TEXT").size(), 1u);
    EXPECT_EQ(dump.ofType("TEXT")[0]->get("text"), "图号");
    ASSERT_EQ(dump.ofType("INSERT").size(), 1u);
    // The document keeps its own file, saved as it was at OK.
    EXPECT_EQ(host.editor().document()->path(), pageDrawing);
    EXPECT_EQ(zt::DumpDxf(pageDrawing).ofType("MTEXT").size(), 2u);
}

TEST_P(AddTemplateTest, ANeverSavedDrawingIsSavedUnderATemporaryDrawingName) {
    auto& ed = host.editor();
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    drawFixturePage();
    storeFixtureTemplate();
    EXPECT_EQ(result, ui::IDOK);
    const std::string path = ed.document()->path();
    EXPECT_EQ(path.rfind(foliotest::TempFolder() + "drawing", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".dxf");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(count("dwgliststamp", "id = 2"), 1);
}

TEST_P(AddTemplateTest, AFailedDrawingWriteLeavesNoRow) {
    drawFixturePage();
    if (catalog().kind() == zt::EngineKind::Postgres) {
        sql("CREATE FUNCTION no_template_drawing() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
            "LANGUAGE plpgsql");
        sql("CREATE TRIGGER no_blob BEFORE UPDATE OF fblob ON dwgliststamp FOR EACH ROW EXECUTE FUNCTION "
            "no_template_drawing()");
    } else {
        sql("CREATE TRIGGER no_blob BEFORE UPDATE OF fblob ON dwgliststamp BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    storeFixtureTemplate();
    EXPECT_NE(result, ui::IDOK);
    const auto texts = driver.MessageTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "写入二进制流文件失败，请联系澜舟软件公司以取得相关技术支持!");
    EXPECT_EQ(texts.back(), "生成图纸目录模板失败！");
    EXPECT_EQ(count("dwgliststamp", "id = 2"), 0);
    EXPECT_EQ(count("dwglistdrawdata", "stampid = 2"), 0);
}

ZT_INSTANTIATE_ENGINES(AddTemplateTest);

// ---- the template information dialog

TEST_P(CatalogueTemplateTest, TheInformationDialogProposesANameAndRefusesWhatDoesNotFit) {
    sql("INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum) VALUES "
        "(2, 'b', '', 20, 8, 1), (5, 'c', '', 20, 8, 1)");
    const std::string chinese25 = [] {
        std::string s;
        for (int i = 0; i < 25; ++i) s += "图";
        return s;
    }();
    struct Case {
        std::string name;
        const char* height;
        std::string remark;
        const char* message;  // null: taken
    } cases[] = {
        {"   ", "8", "", "模板名称不能为空"},
        {chinese25, "8", "", nullptr},
        {chinese25 + "图", "8", "", "模板名称不能超过50个字"},
        {"甲", "4.5", "", "*"},
        {"甲", "20.5", "", "*"},
        {"甲", "5", "", nullptr},
        {"甲", "20", "", nullptr},
        {"甲", "8", std::string(101, 'r'), "备注不能超过100个字"},
        {"甲", "8", std::string(100, 'r'), nullptr},
    };
    for (const auto& c : cases) {
        driver.ClearMessages();
        std::string proposed;
        bool ended = false;
        driver.QueueDialog("CDwgListTplInfoDlg", [&](ui::Dialog& d) {
            proposed = d.GetDlgItemText(CDwgListTplInfoDlg::IDC_NAME);
            d.SetDlgItemText(CDwgListTplInfoDlg::IDC_NAME, c.name);
            d.SetDlgItemText(CDwgListTplInfoDlg::IDC_HEIGHT, c.height);
            d.SetDlgItemText(CDwgListTplInfoDlg::IDC_REMARK, c.remark);
            if (c.message) driver.Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            ended = d.isEnded();
            if (!ended) d.PressButton(ui::IDCANCEL);
        });
        CDwgListTplInfoDlg dlg;
        const int r = dlg.DoModal();
        EXPECT_EQ(proposed, "模板4");
        if (!c.message) {
            EXPECT_EQ(r, ui::IDOK) << c.name << " " << c.height;
            EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
            continue;
        }
        EXPECT_FALSE(ended) << c.name << " " << c.height;
        EXPECT_EQ(r, ui::IDCANCEL);
        ASSERT_EQ(driver.MessageTexts().size(), 1u) << c.name;
        if (std::string(c.message) != "*") {
            EXPECT_EQ(driver.MessageTexts()[0], c.message);
            EXPECT_EQ(driver.Messages()[0].caption, "提示");
            EXPECT_EQ(driver.Messages()[0].icon(), unsigned(ui::MB_ICONINFORMATION));
        }
    }
    // 关闭 stores nothing: the caller sees Cancel.
    driver.QueueDialog("CDwgListTplInfoDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    CDwgListTplInfoDlg dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(count("dwgliststamp"), 3);
}

ZT_INSTANTIATE_ENGINES(CatalogueTemplateTest);

}  // namespace
