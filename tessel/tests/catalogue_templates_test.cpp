// Catalogue templates walked in drafthost as IntelliCAD: the frame and texts
// drawn with the host's own commands, ZLIST's template manager and builder
// driven, and the stored header, items and drawing read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue_support.h"
#include "catalogue_templates.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace {

using tt::CatalogueTest;
using tt::ResBufInserts;

TEST(CatalogueTemplateTexts, StoredAtScaleOneFromTheFrameInsertionPoint) {
    const cad::Point3d origin{500, 500, 0};
    // Lengths are divided by the scale, and points are first taken relative to the frame's
    // insertion point: height 250 / 100 = 2.50, and 510,520 from 500,500 gives 10 / 100, 20 / 100
    // = 0.1000,0.2000.
    EXPECT_EQ(tessel::SingleTextData("图号", 250, 1, 2, {510, 520, 0}, {505, 530, 0}, origin, 100),
              "图号^^2.50^^1^^2^^0.1000,0.2000^^0.0500,0.3000");
    // The width is scaled but not shifted by the origin: 2000 / 100 = 20.0000, while 1500,2500
    // becomes 10.0000,20.0000.
    EXPECT_EQ(tessel::MultiTextData("{\\fSimSun;页码}", 300, 5, {1500, 2500, 0}, 2000, origin, 100),
              "{\\fSimSun;页码}^^3.00^^5^^10.0000,20.0000^^20.0000");
    // What is shown starts after the last semicolon and loses the closing brace, so a;b;c comes
    // out as c and a lone brace as nothing.
    const struct {
        const char* contents;
        const char* shown;
    } shown[] = {{"{\\fSimSun|b0;页码}", "页码"}, {"plain", "plain"}, {"a;b;c", "c"}, {"}", ""}};
    for (const auto& s : shown) EXPECT_EQ(tessel::MultiTextShown(s.contents), s.shown) << s.contents;
}

class CatalogueTemplates : public CatalogueTest {};

// Walks the nested dialogs once: the manager's add opens the builder, the builder's OK opens the
// info dialog, and each press returns when the inner dialog has closed. That is why the manager
// can check its new row directly after the press.
TEST_P(CatalogueTemplates, AFrameAtScaleOneIsScaledAndItsTextsStored) {
    drawTemplate(1, {0, 0, 0});
    std::vector<std::string> entities;
    std::string presetName;
    driver->QueueDialog("CCatalogueTemplateManagerDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(list(d, tessel::IDC_TPL_LIST).GetItemCount(), 0);
        d.PressButton(tessel::IDC_TPL_ADD);
        auto& l = list(d, tessel::IDC_TPL_LIST);
        ASSERT_EQ(l.GetItemCount(), 1);
        EXPECT_EQ(l.GetItemText(0, 1), "目录");
        // The info handler sets just the name, so 20 records and a row height of 8.00 are the
        // values the dialog offers by itself.
        EXPECT_EQ(l.GetItemText(0, 2), "20");
        EXPECT_EQ(l.GetItemText(0, 3), "8.00");
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_TPL_CURRENT), "目录");
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CAddCatalogueTemplateDlg", [&](ui::Dialog& d) {
        auto& l = list(d, tessel::IDC_TPL_ENTITIES);
        for (int i = 0; i < l.GetItemCount(); ++i) entities.push_back(l.GetItemText(i, 0));
        d.PressButton(ui::IDOK);  // no attributes yet: refused
        mapTemplateTexts(d);
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CCatalogueTemplateInfoDlg", [&](ui::Dialog& d) {
        presetName = d.GetDlgItemText(tessel::IDC_TPL_NAME);
        // The blanks around the name are there to be trimmed; the list and the table both hold 目录.
        d.SetDlgItemText(tessel::IDC_TPL_NAME, " 目录 ");
        d.PressButton(ui::IDOK);
    });
    openManagerAndClose();
    EXPECT_EQ(presetName, "模板1");
    EXPECT_EQ(entities, (std::vector<std::string>{"序号", "图纸名称", "图号", "折合A1", "合计张数", "页码"}));
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"图元对象对应的属性值不能为空", "生成图纸目录模板成功！"}));
    // The frame insert now stands at scale 100.
    ResBufInserts inserts = frameInserts();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_DOUBLE_EQ(inserts[0], 100);

    EXPECT_EQ(rows("SELECT name, recordnum, pagenum FROM dwgliststamp"), (tt::Rows{{"目录", "20", "1"}}));
    // The texts were drawn at scale 1 and keep those numbers even though the frame now stands at
    // 100: 序号 at 10,270 is stored so. The MTEXT width is the distance between its corners, 190 -
    // 150 = 40.
    EXPECT_EQ(rows("SELECT objtype, objdata, objvalueid FROM dwglistdrawdata ORDER BY id"),
              (tt::Rows{{"AcDbBlockReference", "FRAME", "1"},
                        {"AcDbText", "序号^^3.00^^0^^0^^0.0000,0.0000^^10.0000,270.0000", "7"},
                        {"AcDbText", "图纸名称^^3.00^^0^^0^^0.0000,0.0000^^40.0000,270.0000", "10"},
                        {"AcDbText", "图号^^3.00^^0^^0^^0.0000,0.0000^^120.0000,270.0000", "11"},
                        {"AcDbText", "折合A1^^3.00^^0^^0^^0.0000,0.0000^^20.0000,20.0000", "14"},
                        {"AcDbText", "合计张数^^3.00^^0^^0^^0.0000,0.0000^^60.0000,20.0000", "51"},
                        {"AcDbMText", "页码^^3.00^^1^^150.0000,20.0000^^40.0000", "33"}}));
    EXPECT_EQ(scalar("SELECT count(*) FROM dwgliststamp WHERE fblob IS NOT NULL"), "1");
}

TEST_P(CatalogueTemplates, AFrameAtScaleHundredStaysAndNamesCountOn) {
    // Three templates written straight into the table make the next preset name 模板4.
    for (int i = 1; i <= 3; ++i)
        sql("INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum) VALUES (" +
            std::to_string(i) + ", 'T" + std::to_string(i) + "', '', 20, 8, 1)");
    drawTemplate(100, {500, 500, 0});
    // A text 10 right of and 20 above the frame's insertion point.
    ed().input().pushScript("TEXT\n510,520\n3\n0\n附注\n\n");
    std::string presetName;
    driver->QueueDialog("CCatalogueTemplateManagerDlg", [&](ui::Dialog& d) {
        d.PressButton(tessel::IDC_TPL_ADD);
        // Cancelling the manager does not take back the template: the builder stored it when its
        // OK succeeded, and the queries below still find it.
        d.PressButton(ui::IDCANCEL);
    });
    driver->QueueDialog("CAddCatalogueTemplateDlg", [&](ui::Dialog& d) {
        mapTemplateTexts(d);
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CCatalogueTemplateInfoDlg", [&](ui::Dialog& d) {
        presetName = d.GetDlgItemText(tessel::IDC_TPL_NAME);
        d.PressButton(ui::IDOK);
    });
    openManagerAndClose();
    EXPECT_EQ(presetName, "模板4");
    ResBufInserts inserts = frameInserts();
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_DOUBLE_EQ(inserts[0], 100) << "not scaled again";
    // 3 / 100 gives the height 0.03, and (510 - 500) / 100, (520 - 500) / 100 the place. The other
    // point is 0,0 in the drawing, hence (0 - 500) / 100 = -5.
    EXPECT_EQ(scalar("SELECT objdata FROM dwglistdrawdata WHERE objdata LIKE '附注%'"),
              "附注^^0.03^^0^^0^^-5.0000,-5.0000^^0.1000,0.2000");
    EXPECT_EQ(scalar("SELECT objdata FROM dwglistdrawdata WHERE objvalueid = 7"),
              "序号^^3.00^^0^^0^^-5.0000,-5.0000^^10.0000,270.0000");
}

TEST_P(CatalogueTemplates, AFailedDrawingStoreLeavesNoTemplateRows) {
    drawTemplate(1, {0, 0, 0});
    // The trigger refuses UPDATE alone, so inserts made before the drawing is stored can succeed;
    // the empty tables at the end show that none of them stayed.
    catalog().refuse("no_template_drawing", "UPDATE", "dwgliststamp");
    driver->QueueDialog("CCatalogueTemplateManagerDlg", [&](ui::Dialog& d) {
        d.PressButton(tessel::IDC_TPL_ADD);
        EXPECT_EQ(list(d, tessel::IDC_TPL_LIST).GetItemCount(), 0);
        d.PressButton(ui::IDCANCEL);
    });
    driver->QueueDialog("CAddCatalogueTemplateDlg", [&](ui::Dialog& d) {
        mapTemplateTexts(d);
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded()) << "the builder stays open";
        // The refused OK leaves the builder open, and without this cancel the dialogs around it
        // could not close.
        d.PressButton(ui::IDCANCEL);
    });
    driver->QueueDialog("CCatalogueTemplateInfoDlg", [&](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    openManagerAndClose();
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"写入二进制文件失败！"});
    EXPECT_EQ(scalar("SELECT count(*) FROM dwgliststamp"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM dwglistdrawdata"), "0");
    catalog().dropTrigger("no_template_drawing", "dwgliststamp");
}

TEST_P(CatalogueTemplates, ScaleModifyPreviewAndDeleteInTheManager) {
    const int id = buildTemplate(20);
    ASSERT_GT(id, 0);
    int previewEntities = -1;
    driver->QueueDialog("CCatalogueTemplateManagerDlg", [&](ui::Dialog& d) {
        // Each refused scale puts 100 back into the field and leaves the manager open, so the
        // second value starts from the same state.
        for (const char* bad : {"0", "-5"}) {
            d.SetDlgItemText(tessel::IDC_TPL_SCALE, bad);
            d.PressButton(ui::IDOK);
            EXPECT_FALSE(d.isEnded()) << bad;
            EXPECT_EQ(d.GetDlgItemText(tessel::IDC_TPL_SCALE), "100") << bad;
        }
        d.PressButton(tessel::IDC_TPL_MODIFY);
        EXPECT_EQ(list(d, tessel::IDC_TPL_LIST).GetItemText(0, 1), "改名");
        EXPECT_EQ(list(d, tessel::IDC_TPL_LIST).GetItemText(0, 2), "15");
        d.PressButton(tessel::IDC_TPL_PREVIEW);
        // The answer has to be set before the press, because the question is asked and answered
        // within it.
        driver->Answer(ui::IDNO);
        d.PressButton(tessel::IDC_TPL_DELETE);
        EXPECT_EQ(list(d, tessel::IDC_TPL_LIST).GetItemCount(), 1);
        driver->Answer(ui::IDYES);
        d.PressButton(tessel::IDC_TPL_DELETE);
        EXPECT_EQ(list(d, tessel::IDC_TPL_LIST).GetItemCount(), 0);
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_TPL_CURRENT), "");
        d.PressButton(ui::IDCANCEL);
    });
    driver->QueueDialog("CCatalogueTemplateInfoDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_TPL_NAME), "目录");
        // 14 Chinese characters at two bytes in GBK and 26 letters make 54, over the limit of 50,
        // although the name has just 40 characters; the limit counts bytes.
        d.SetDlgItemText(tessel::IDC_TPL_NAME, std::string(26, 'x') + "名字名字名字名字名字名字名字");  // 54 bytes
        d.PressButton(ui::IDOK);
        d.SetDlgItemText(tessel::IDC_TPL_NAME, "改名");
        d.SetDlgItemText(tessel::IDC_TPL_RECORDS, "15");
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CCatalogueTemplatePreviewDlg", [&](ui::Dialog& d) {
        auto* p = dynamic_cast<tessel::CCatalogueTemplatePreviewDlg*>(&d);
        // A failed ASSERT leaves the handler and not the test; previewEntities then stays -1 and
        // the check after the run fails.
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->drawing(), nullptr);
        previewEntities = static_cast<int>(p->drawing()->modelSpace()->entities.size());
        d.PressButton(ui::IDOK);
    });
    openManagerAndClose();
    EXPECT_EQ(previewEntities, 7) << "the frame insert and its six texts";
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"请输入大于零的数值！", "请输入大于零的数值！", "模板名称不能超过50个字",
                                        "是否删除图纸目录模板？", "是否删除图纸目录模板？", "删除图纸目录模板成功"}));
    EXPECT_EQ(scalar("SELECT count(*) FROM dwgliststamp"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM dwglistdrawdata"), "0");
}

ZT_INSTANTIATE_ENGINES(CatalogueTemplates);

}  // namespace
