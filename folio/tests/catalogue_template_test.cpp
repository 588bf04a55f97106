// Catalogue templates in the host with the 2000 build loaded: a template made
// by the add-template dialog out of a page drawn with the host's own
// commands, its rows and drawing as stored, the template information and
// management dialogs, and ZLIST drawing the catalogue in that template, read
// back by ezdxf. On both engines.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "catalogue/add_dwg_list_tpl_dlg.h"
#include "catalogue/dwg_list_dlg.h"
#include "catalogue/dwg_list_preview_dlg.h"
#include "catalogue/dwg_list_stamp_dlg.h"
#include "catalogue/dwg_list_tpl_info_dlg.h"
#include "catalogue/template_format.h"
#include "catalogue_support.h"
#include "folio_support.h"
#include "host.h"
#include "query/templates.h"
#include "testing/fixtures.h"
#include "testing/widget_fit.h"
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

// Common ground for the template tests: two drawing files, a host with the plug-in loaded, and a
// driver that answers dialogs. Members are built in the order declared, and the two paths are made
// from dir, so dir has to stay above them.
class CatalogueTemplateTest : public foliotest::CatalogueDataTest {
protected:
    void SetUp() override {
        foliotest::CatalogueDataTest::SetUp();
        if (IsSkipped()) return;
        foliotest::MakeBackupFolder();
        // The base class does not empty this table, and the tests compare item ids, so leftovers
        // from an earlier run would shift them.
        sql("DELETE FROM dwglistdrawdata");
        foliotest::WriteDrawing(pageDrawing, 0);
        foliotest::WriteDrawing(catalogueDrawing, 0);
        // Loaded before the drawing is opened; the history is printed on failure because the
        // return code alone says little.
        ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM)
            << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(pageDrawing), cad::RTNORM);
    }
    void TearDown() override {
        // Goes before the base class's teardown. gtest calls TearDown after a skipped SetUp too,
        // so this can be reached with nothing loaded.
        host.modules().unload("FolioArx2000.so");
        foliotest::CatalogueDataTest::TearDown();
    }
    // The script's commands run in the open drawing.
    void draw(const std::string& script) {
        auto& ed = host.editor();
        // Each line break is an Enter at the prompt and an empty line a bare Enter, so a missing
        // or extra break shifts every later answer of the script.
        ed.input().pushScript(script);
        ASSERT_EQ(ed.runQueued(), cad::RTNORM) << ed.history();
    }
    // A frame of lines made a block with -BLOCK and inserted at the origin.
    void drawFrame(const char* name = "TKFRAME") {
        // The selection window runs from (-1, -1) to (201, 281), one unit outside the 200 by 280
        // frame, because a window takes only what lies wholly inside it. The empty line ends the
        // selection before INSERT starts.
        draw(std::string("LINE\n0,0\n200,0\n200,280\n0,280\nC\n-BLOCK\n") + name +
             "\n0,0\nW\n-1,-1\n201,281\n\nINSERT\n" + name + "\n0,0\n1\n1\n0\n");
    }
    void text(double x, double y, double height, const std::string& t) {
        // The 0 answers the rotation prompt, and the empty line at the end closes the TEXT command
        // instead of starting another line.
        draw("TEXT\n" + num(x) + "," + num(y) + "\n" + num(height) + "\n0\n" + t + "\n\n");
    }
    static std::string num(double v) {
        // Stream output keeps numbers short, 3.5 rather than the 3.500000 of std::to_string, and
        // holds six significant digits.
        std::ostringstream s;
        s << v;
        return s.str();
    }
    // Pairs the listed text with the attribute entry of the list (a page
    // attribute in 1074, a row attribute in 1075).
    static void pairText(CAddDwgListTplDlg& d, const std::string& text, const std::string& attribute, bool row) {
        ui::ListCtrl& attrs = row ? d.rowAttributes() : d.pageAttributes();
        // Both rows are looked up before either is clicked, so a missing entry stops the helper
        // with its name rather than clicking row -1.
        const int t = rowOf(d.texts(), text), a = rowOf(attrs, attribute);
        ASSERT_GE(t, 0) << text;
        ASSERT_GE(a, 0) << attribute;
        d.texts().UserClick(t);
        attrs.UserClick(a);
        ASSERT_TRUE(d.PressButton(row ? CAddDwgListTplDlg::IDC_PAIR_ROW : CAddDwgListTplDlg::IDC_PAIR_PAGE));
    }
    // Dialog 145 answered with a name and sizes.
    void answerInfo(const std::string& name, const char* rows, const char* height) {
        // Captured by copy because the dialog opens after this helper has returned. For rows and
        // height only the pointers are copied, so callers pass literals.
        driver.QueueDialog("CDwgListTplInfoDlg", [=](ui::Dialog& i) {
            i.SetDlgItemText(CDwgListTplInfoDlg::IDC_NAME, name);
            i.SetDlgItemText(CDwgListTplInfoDlg::IDC_ROWS, rows);
            i.SetDlgItemText(CDwgListTplInfoDlg::IDC_HEIGHT, height);
            i.PressButton(ui::IDOK);
        });
    }
    int newestTemplate() {
        // The base class has stored template 1, so the next one made is expected to be 2.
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
        // Holds a format code and no visible text. It must not be offered for pairing, which is
        // why the dialog below lists two texts although three were drawn.
        draw("MTEXT\n60,60\nWidth\n10\n\\W0.750000;\n\n");
        // An item of another template with id 40: item ids run on across templates, so the new
        // template's items start at 41.
        sql("INSERT INTO dwglistdrawdata (id, stampid, objtype, objdata, objvalueid) VALUES "
            "(40, 1, 'AcDbText', 'x^^3.00^^0^^0^^0.0000,0.0000^^1.0000,1.0000', 36)");
    }
    // Dialog 144 as the user leaves it: OK refused while a text is unpaired,
    // then both paired and stored.
    void storeFixtureTemplate() {
        // Queued before DoModal, which does not return until this handler has ended the dialog.
        driver.QueueDialog("CAddDwgListTplDlg", [this](ui::Dialog& dlg) {
            auto& d = static_cast<CAddDwgListTplDlg&>(dlg);
            ASSERT_EQ(d.texts().GetItemCount(), 2);
            EXPECT_EQ(d.texts().GetItemText(0, 0), "图号");
            EXPECT_EQ(d.texts().GetItemText(1, 0), "设计");
            EXPECT_GE(rowOf(d.rowAttributes(), "图框属性：制图人"), 0);
            EXPECT_GE(rowOf(d.pageAttributes(), "页码"), 0);
            // The answer is queued first, since the press returns only after its message box has
            // been closed.
            driver.Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver.MessageTexts().back(), "图元对象对应的属性值不能为空");
            EXPECT_FALSE(d.isEnded());
            // A title-block attribute is paired through the row list and 设计人 through the page
            // list; the two lists have separate buttons.
            pairText(d, "图号", "图框属性：制图人", true);
            pairText(d, "设计", "设计人", false);
            EXPECT_EQ(d.texts().GetItemText(0, 1), "图框属性：制图人");
            // The second OK opens the information dialog, so its answers have to be waiting before
            // the button is pressed.
            answerInfo("院标准二", "20", "8");
            // Two answers because a drawing that fails to be written brings up two boxes, one for
            // the write and one for the whole template.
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
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty list.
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
    // The block comes first, under its name and with value 0. The -12 stands for column a12 of the
    // drawing's attributes, a negative number marking a title-block value; 22 is an ordinary
    // attribute.
    struct Item {
        const char *id, *type, *data, *value;
    } items[] = {{"41", "AcDbBlockReference", "TKFRAME", "0"},
                 {"42", "AcDbText", "图号^^3.50^^0^^0^^0.0000,0.0000^^25.0000,12.0000", "-12"},
                 {"43", "AcDbMText", "设计^^3.00^^5^^40.5000,8.0000^^20.0000", "22"}};
    // Three items, not four: the mtext with only a width code was not stored.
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
    // Items come back in id order here: the block, then 图号 paired with a row attribute, then 设计
    // paired with a page attribute.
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
    // The file was written before anything was drawn, so finding both mtexts in it shows that OK
    // saved the page.
    EXPECT_EQ(zt::DumpDxf(pageDrawing).ofType("MTEXT").size(), 2u);
}

TEST_P(AddTemplateTest, ANeverSavedDrawingIsSavedUnderATemporaryDrawingName) {
    auto& ed = host.editor();
    // Replaces the document opened by SetUp with one that has no file of its own.
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    drawFixturePage();
    storeFixtureTemplate();
    EXPECT_EQ(result, ui::IDOK);
    const std::string path = ed.document()->path();
    // A result of 0 from rfind with start 0 means the path begins with the prefix.
    EXPECT_EQ(path.rfind(foliotest::TempFolder() + "drawing", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".dxf");
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(count("dwgliststamp", "id = 2"), 1);
}

TEST_P(AddTemplateTest, AFailedDrawingWriteLeavesNoRow) {
    drawFixturePage();
    // Only updates of the drawing column are refused. The template's own row and its items can
    // still be inserted, so the zero counts at the end show that they were taken back.
    catalog().refuse("no_blob", "UPDATE OF fblob", "dwgliststamp", "");
    storeFixtureTemplate();
    EXPECT_NE(result, ui::IDOK);
    const auto texts = driver.MessageTexts();
    ASSERT_GE(texts.size(), 2u);
    // The two last messages come in a fixed order, the cause first and then the outcome.
    EXPECT_EQ(texts[texts.size() - 2], "写入二进制流文件失败，请联系澜舟软件公司以取得相关技术支持!");
    EXPECT_EQ(texts.back(), "生成图纸目录模板失败！");
    EXPECT_EQ(count("dwgliststamp", "id = 2"), 0);
    EXPECT_EQ(count("dwglistdrawdata", "stampid = 2"), 0);
}

// gtest registers parameters per fixture class, so every class with its own TEST_P bodies needs a
// line like this one.
ZT_INSTANTIATE_ENGINES(AddTemplateTest);

// ---- the template information dialog

TEST_P(CatalogueTemplateTest, TheInformationDialogProposesANameAndRefusesWhatDoesNotFit) {
    // With template 1 this makes three templates whose highest id is 5. The proposed name 模板4 is
    // therefore the count plus one, not the highest id plus one.
    sql("INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum) VALUES "
        "(2, 'b', '', 20, 8, 1), (5, 'c', '', 20, 8, 1)");
    const std::string chinese25 = [] {
        std::string s;
        // 25 characters are accepted and 26 refused although the message speaks of 50: each
        // Chinese character counts as two.
        for (int i = 0; i < 25; ++i) s += "图";
        return s;
    }();
    struct Case {
        std::string name;
        const char* height;
        std::string remark;
        // A star stands for a refusal whose wording is not compared. The heights bracket the
        // accepted range: 5 and 20 pass, 4.5 and 20.5 do not. Remarks pass at 100 characters and
        // fail at 101.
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
            // Read before the name is overwritten, and compared for every case, because no case
            // adds a template.
            proposed = d.GetDlgItemText(CDwgListTplInfoDlg::IDC_NAME);
            d.SetDlgItemText(CDwgListTplInfoDlg::IDC_NAME, c.name);
            d.SetDlgItemText(CDwgListTplInfoDlg::IDC_HEIGHT, c.height);
            d.SetDlgItemText(CDwgListTplInfoDlg::IDC_REMARK, c.remark);
            if (c.message) driver.Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            // Noted straight after OK. A refused dialog is still open and has to be cancelled, or
            // DoModal would not return.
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
    // Still three rows even though several cases ended with OK: the dialog collects values and
    // leaves storing them to its caller.
    EXPECT_EQ(count("dwgliststamp"), 3);
}

TEST_P(CatalogueTemplateTest, TheModulesTemplateQueriesReadRowsOnlyAndTitleBlockValuesTrimmed) {
    // A template that does not exist reads as nothing, successfully.
    std::vector<unsigned> ids{7};
    std::vector<folio::DwgListDrawItem> items;
    int rows = -1, pages = -1;
    double height = -1;
    // Success only means the queries ran. The outputs were given odd start values, 7 and -1, to
    // show that an unknown template leaves them untouched.
    EXPECT_TRUE(folio::getOneStampList(ids, 99, rows, height, pages, items));
    EXPECT_EQ(ids, std::vector<unsigned>{7});
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(rows, -1);
    EXPECT_DOUBLE_EQ(height, -1);
    // Template 1 has no drawing: its rows still read.
    EXPECT_TRUE(folio::getOneStampList(ids, 1, rows, height, pages, items));
    EXPECT_EQ(rows, 20);
    EXPECT_DOUBLE_EQ(height, 8);
    // Neither a result nor an empty file may be left behind for a template without a drawing.
    EXPECT_FALSE(folio::ReadTemplateDrawing(1, dir.file("none.dxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.dxf")));

    sql("UPDATE drattributes SET a12 = '  赵工 ' WHERE fid = 1");
    struct Case {
        int fid, ref;
        const char* value;
    } cases[] = {{1, -12, "赵工"}, {1, -5, "王工"}, {99, -12, "before"}, {1, -77, "before"}};
    for (const auto& c : cases) {
        // Set anew for each case: an unknown drawing (99) or an unknown attribute (-77) must leave
        // the caller's text as it was.
        std::string value = "before";
        folio::GetFidAttStr(c.fid, c.ref, value);
        EXPECT_EQ(value, c.value) << c.fid << " " << c.ref;
    }
    std::vector<int> frameIds;
    std::vector<std::string> labels;
    ASSERT_TRUE(folio::getListAttsFromAttributeTab(frameIds, labels));
    // Checked first because the next lines read entry 11, the twelfth, which carries the number
    // -12.
    ASSERT_GE(frameIds.size(), 12u);
    EXPECT_EQ(frameIds[11], -12);
    EXPECT_EQ(labels[11], "图框属性：制图人");
}

ZT_INSTANTIATE_ENGINES(CatalogueTemplateTest);

// ---- ZLIST in a template made by the user

class TemplateRoadTest : public CatalogueTemplateTest {
protected:
    void SetUp() override {
        CatalogueTemplateTest::SetUp();
        if (IsSkipped()) return;
        // 45 drawings of one A1 sheet each (drawing 04 is void), every one
        // drawn by 赵工.
        for (int fid = 5; fid <= 46; ++fid) {
            const std::string f = std::to_string(fid);
            // Padded to two digits, so that numbers sort the same as text and as values.
            const std::string number = (fid < 10 ? "0" : "") + f;
            sql("INSERT INTO drattributes (fid, pid, a1, a2, a5, a6, a7, a8) VALUES (" + f +
                ", 11, '一期住宅', 'BJ-2024', '王工', '建施', '" + number + "', '图" + number + "')");
            sql("INSERT INTO drfiles (fid, pid, filetype, filestateid) VALUES (" + f + ", 11, 0, 1)");
            sql("INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (" + f + ", 0, 'A1')");
        }
        // Runs after the inserts, so it also turns the a3 and A3-1 of the first drawings into A1.
        // Every listed drawing then counts as exactly one A1 sheet.
        sql("UPDATE drfilehistory SET dwgsize = 'A1'");
        sql("UPDATE drattributes SET a12 = '赵工'");
    }
    // One catalogue page: the frame block, a logo block standing at (50, 50),
    // a loose line, the page texts, then the sample row at y 250.
    void drawTemplatePage() {
        drawFrame();
        // The circle reaches from 2 to 8 in both directions and lies inside the window. The
        // frame's insert is far larger than the window and is not taken into the block.
        draw("CIRCLE\n5,5\n3\n-BLOCK\nLOGO\n0,0\nW\n-1,-1\n10,10\n\nINSERT\nLOGO\n50,50\n1\n1\n0\n");
        // Belongs to no block and is no text, so it is not kept as a template item; the catalogue
        // test expects no LINE in the result.
        draw("LINE\n10,270\n190,270\n\n");
        for (const auto& t : pageTexts) text(t.x, t.y, 3, t.text);
        for (const auto& t : rowTexts) text(t.x, 250, 3, t.text);
    }
    struct Placed {
        double x, y;
        const char* text;
        const char* attribute;
    };
    // The words are only handles for pairing; in a finished catalogue each is replaced by its
    // attribute's value at the same place. 页 shares x 150 with the 号 column, which the page check
    // has to allow for.
    const std::vector<Placed> pageTexts{{150, 270, "页", "页码"},
                                        {170, 270, "共", "总页数"},
                                        {20, 30, "合计", "本页折合A1张数"},
                                        {60, 30, "张", "本页图纸张数"}};
    const std::vector<Placed> rowTexts{{10, 250, "幅", "图幅"},      {25, 250, "数", "张数"},
                                       {40, 250, "折", "折合A1张数"}, {55, 250, "m0", "A0标记"},
                                       {65, 250, "m1", "A1标记"},     {75, 250, "m2", "A2标记"},
                                       {85, 250, "m3", "A3标记"},     {95, 250, "m4", "A4标记"},
                                       {110, 250, "a0", "A0张数"},    {130, 250, "制", "图框属性：制图人"},
                                       {150, 250, "号", "图号"}};

    // ZLIST up to dialog 124, where the catalogue is chosen.
    void zlist(const cad::Point3d& base, const std::function<void(CDwgListDlg&)>& in124) {
        // Dialogs and points wait in queues, so calling this twice before one ZLIST prepares two
        // catalogues with their own base points.
        driver.QueueDialog("CDwgListDlg", [=](ui::Dialog& d) { in124(static_cast<CDwgListDlg&>(d)); });
        host.editor().input().pushPoint(base);
    }
    // In dialog 124: 自定义模板 on, then 模板管理 with its handler.
    void chooseTemplate(CDwgListDlg& d, const std::function<void(CDwgListStampDlg&)>& in146) {
        // Pressing the box toggles it, so it is pressed only when the dialog has not already
        // opened with it on.
        if (!d.IsDlgButtonChecked(CDwgListDlg::IDC_USE_TEMPLATE)) d.PressButton(CDwgListDlg::IDC_USE_TEMPLATE);
        EXPECT_FALSE(d.Item<ui::Button>(CDwgListDlg::IDC_LAYOUT)->IsWindowEnabled());
        driver.QueueDialog("CDwgListStampDlg", [=](ui::Dialog& s) { in146(static_cast<CDwgListStampDlg&>(s)); });
        ASSERT_TRUE(d.PressButton(CDwgListDlg::IDC_TEMPLATES));
    }
    // The first ZLIST: the template made through 模板管理 and 新增 from the
    // page drawing, then 关闭.
    void makeTemplate() {
        drawTemplatePage();
        // The handlers nest as the dialogs do: 124 opens 146, which opens 144, which opens 145.
        // Each is queued just before the press that opens it.
        zlist({0, 0, 0}, [this](CDwgListDlg& d) {
            chooseTemplate(d, [this](CDwgListStampDlg& s) {
                driver.QueueDialog("CAddDwgListTplDlg", [this](ui::Dialog& dlg) {
                    auto& a = static_cast<CAddDwgListTplDlg&>(dlg);
                    for (const auto& t : pageTexts) pairText(a, t.text, t.attribute, false);
                    for (const auto& t : rowTexts)
                        pairText(a, t.text, t.attribute, std::string(t.attribute) != "本页折合A1张数");
                    answerInfo("二十行", "20", "8");
                    driver.Answer(ui::IDOK);
                    a.PressButton(ui::IDOK);
                });
                ASSERT_TRUE(s.PressButton(CDwgListStampDlg::IDC_ADD));
                // Both outer dialogs are left by Cancel, so this run stores the template and draws
                // no catalogue.
                s.PressButton(ui::IDCANCEL);
            });
            d.PressButton(ui::IDCANCEL);
        });
        ASSERT_EQ(host.editor().runCommand("ZLIST"), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(driver.MessageTexts().back(), "生成图纸目录模板成功！");
        templateId = newestTemplate();
        ASSERT_EQ(templateId, 2);

        // The template page is left for an empty drawing, so that later checks see only what ZLIST
        // draws.
        ASSERT_EQ(host.editor().openDocument(catalogueDrawing), cad::RTNORM);
    }
    // In dialog 146: the new template at scale 1; in 124 the row of drawing
    // 10 made three A2 sheets and the last row one added by hand (no file).
    void drawInTemplate(CDwgListDlg& d) {
        chooseTemplate(d, [this](CDwgListStampDlg& s) {
            // The list keeps each template's id as its row data, so the row is found without
            // relying on its position.
            s.list().UserClick(s.list().FindItemByData(templateId));
            s.SetDlgItemText(CDwgListStampDlg::IDC_SCALE, "1");
            s.PressButton(ui::IDOK);
        });
        auto& rows = d.rows();
        ASSERT_EQ(rows.GetItemCount(), 45);
        // Rows count from 0 and drawing 04 is absent: 01, 02, 03, then 05 to 09 fill rows 0 to 7,
        // which puts drawing 10 in row 8.
        const int ten = 8;
        ASSERT_EQ(rows.GetItemText(ten, 2), "10");
        // Column 5 holds A1 sheets and column 6 A2 sheets. Blanking one and setting the other to 3
        // turns one A1 into three A2, worth 1.5 A1.
        rows.SetItemText(ten, 5, " ");
        rows.SetItemText(ten, 6, "3");
        // The row data links a row to its drawing. With 0 the row keeps its visible text but has
        // nothing to look its title-block value up with.
        rows.SetItemData(44, 0);
        d.PressButton(ui::IDOK);
    }
    int templateId = 0;
};

// The texts of the dump at x on page k of 3, top first.
std::vector<const zt::DxfEntity*> textsAtX(const zt::DxfDump& dump, double x, int k) {
    std::vector<const zt::DxfEntity*> out;
    // Pages stand 310 apart with the first on top: 620, 310 and 0 for k of 1, 2 and 3. The band
    // searched is 300 high, so neighbouring pages do not mix.
    const double up = 310.0 * (3 - k);
    for (const auto* t : dump.ofType("TEXT"))
        if (std::abs(t->coord("insert", 0) - x) < 1e-6 && t->coord("insert", 1) >= up &&
            t->coord("insert", 1) < up + 300)
            out.push_back(t);
    // The entities are not assumed to come in page order. The pointers lead into the dump, which
    // has to outlive the result.
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->coord("insert", 1) > b->coord("insert", 1); });
    return out;
}

// The text at (x, y) exactly; null without one.
const zt::DxfEntity* textAt(const zt::DxfDump& dump, double x, double y) {
    // The coordinates went through a file as decimal text, hence the small tolerance.
    for (const auto* t : dump.ofType("TEXT"))
        if (std::abs(t->coord("insert", 0) - x) < 1e-6 && std::abs(t->coord("insert", 1) - y) < 1e-6) return t;
    return nullptr;
}

TEST_P(TemplateRoadTest, ZlistDrawsPagesOfTheTemplateWithItsRowsAndTotals) {
    makeTemplate();
    auto& ed = host.editor();
    zlist({0, 0, 0}, [this](CDwgListDlg& d) { drawInTemplate(d); });
    // A second catalogue beside the first, in the template the file remembers.
    zlist({1000, 0, 0}, [this](CDwgListDlg& d) {
        // Done once the first catalogue is drawn. If the second one fetched the template again the
        // file would be back, which the check after the command would notice.
        std::filesystem::remove(foliotest::TempFolder() + "zListStampBlk.dxf");
        EXPECT_TRUE(d.IsDlgButtonChecked(CDwgListDlg::IDC_USE_TEMPLATE));
        EXPECT_TRUE(d.Item<ui::Button>(CDwgListDlg::IDC_TEMPLATES)->IsWindowEnabled());
        d.PressButton(ui::IDOK);
    });
    // Yes leads on to the second queued dialog, and No ends the command after it.
    driver.Answers({ui::IDYES, ui::IDNO});
    ASSERT_EQ(ed.runCommand("ZLIST"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_FALSE(std::filesystem::exists(foliotest::TempFolder() + "zListStampBlk.dxf")) << "the block is reused";
    ASSERT_EQ(ed.saveAs(dir.file("saved.dxf")), cad::RTNORM);
    const auto dump = zt::DumpDxf(dir.file("saved.dxf"));
    ASSERT_EQ(dump.auditErrors, 0) << dump.error;

    // Pages of 20, 20 and 5 rows, the first where the sample row stands.
    const size_t perPage[3] = {20, 20, 5};
    for (int k = 1; k <= 3; ++k) {
        const auto numbers = textsAtX(dump, 150, k);
        // One more than the rows, because the page number at y 270 has the same x as the drawing
        // numbers. Being topmost, it is entry 0.
        ASSERT_EQ(numbers.size(), perPage[k - 1] + 1) << "the page number shares x 150: " << k;
        const double up = 310.0 * (3 - k);
        EXPECT_EQ(numbers[0]->get("text"), std::to_string(k)) << "page number";
        // The first row keeps the sample row's height, 250 above the page origin, and each next
        // one lies 8 lower, the row height given to the template. The twentieth stands at 98.
        for (size_t j = 0; j < perPage[k - 1]; ++j)
            EXPECT_DOUBLE_EQ(numbers[j + 1]->coord("insert", 1), up + 250 - 8.0 * j) << k << " " << j;
        EXPECT_EQ(textAt(dump, 170, up + 270)->get("text"), "3") << "page count";
        // Page 1 has 19 rows of one A1 sheet and the row of three A2: 19 + 1.5 = 20.5 A1
        // equivalents and 19 + 3 = 22 sheets. The last page counts its five rows only.
        const char* a1[3] = {"20.5", "20", "5"};
        const char* sheets[3] = {"22", "20", "5"};
        EXPECT_EQ(textAt(dump, 20, up + 30)->get("text"), a1[k - 1]) << "A1 equivalents before the row item";
        EXPECT_EQ(textAt(dump, 60, up + 30)->get("text"), sheets[k - 1]) << k;
    }
    EXPECT_EQ(textsAtX(dump, 150, 1)[1]->get("text"), "01");
    EXPECT_EQ(textsAtX(dump, 150, 3).back()->get("text"), "46");

    // The row of three A2 sheets, and a row of one A1 sheet.
    struct Cell {
        double x;
        const char *a2, *a1;
    } cells[] = {{10, "A2", "A1"}, {25, "3", "1"}, {40, "1.5", "1"}, {55, "", ""}, {65, "", "√"},
                 {75, "√", ""},    {85, "", ""},   {95, "", ""},    {110, "", ""}, {130, "赵工", "赵工"}};
    // Row 8 of page 1 lies at 620 + 250 - 64 = 806, and the row of drawing 11 at 798.
    const double rowTen = 620 + 250 - 8.0 * 8, rowEleven = rowTen - 8;
    ASSERT_EQ(textAt(dump, 150, rowTen)->get("text"), "10");
    for (const auto& c : cells) {
        const auto* two = textAt(dump, c.x, rowTen);
        const auto* one = textAt(dump, c.x, rowEleven);
        ASSERT_TRUE(two && one) << c.x;
        EXPECT_EQ(two->get("text"), c.a2) << c.x;
        EXPECT_EQ(one->get("text"), c.a1) << c.x;
    }
    // The row added by hand has no file: its title-block value is empty.
    EXPECT_EQ(textAt(dump, 130, 250 - 8.0 * 4)->get("text"), "");

    // The blocks at each page's origin, the loose line left behind, the
    // second catalogue's blocks beside.
    std::vector<std::string> inserts;
    // Two blocks on three pages in two catalogues make twelve inserts. The logo stood at (50, 50)
    // on the template page, but only its block name is stored, so it lands on each page's origin.
    for (const auto* i : dump.ofType("INSERT"))
        inserts.push_back(i->get("name") + "@" + i->get("insert"));
    std::sort(inserts.begin(), inserts.end());
    EXPECT_EQ(inserts, (std::vector<std::string>{"LOGO@0,0,0", "LOGO@0,310,0", "LOGO@0,620,0", "LOGO@1000,0,0",
                                                 "LOGO@1000,310,0", "LOGO@1000,620,0", "TKFRAME@0,0,0",
                                                 "TKFRAME@0,310,0", "TKFRAME@0,620,0", "TKFRAME@1000,0,0",
                                                 "TKFRAME@1000,310,0", "TKFRAME@1000,620,0"}));
    // The frame's own lines are inside its block and do not count here.
    EXPECT_TRUE(dump.ofType("LINE").empty());
    // The part covers the first catalogue only, three pages up to 620 + 280 = 900 with a margin of
    // 5; the second starts at x 1000.
    EXPECT_GT(foliotest::KeepPicture(*ed.database(), cad::Extents3d{{-5, -5, 0}, {205, 905, 0}}, "template_catalogue.png"),
              1000);
}

TEST_P(TemplateRoadTest, ATemplateThatCannotBeReadDrawsNothingAndAsksNothing) {
    makeTemplate();
    // The template's own drawing, put back after each spoilt one.
    const std::string good = dir.file("good.dxf"), spoilt = dir.file("spoilt.dxf");
    // Fetched while the stored drawing is still whole, since several cases overwrite it.
    ASSERT_TRUE(folio::ReadTemplateDrawing(templateId, good));
    const std::string unreadable = "读取模板信息失败!";
    struct Case {
        const char* broken;    // statement that spoils the template
        // Null when nothing is put back. The case that uses it deletes the template for good, so
        // it has to stay last.
        const char* restore;
        std::vector<std::string> messages;
        // Null leaves the stored drawing alone, whereas an empty string stores an empty file.
        // Cases that only change the drawing use SELECT 1 as a statement without effect.
        const char* drawing = nullptr;  // bytes stored as the template's drawing
    } cases[] = {{"ALTER TABLE dwglistdrawdata RENAME TO dwglistdrawdata_gone",
                  "ALTER TABLE dwglistdrawdata_gone RENAME TO dwglistdrawdata", {unreadable}},
                 {"UPDATE dwgliststamp SET recordnum = 0 WHERE id = 2",
                  "UPDATE dwgliststamp SET recordnum = 20 WHERE id = 2", {unreadable}},
                 // Rows per page and row height past what the template dialog takes.
                 {"UPDATE dwgliststamp SET recordnum = 2147483647 WHERE id = 2",
                  "UPDATE dwgliststamp SET recordnum = 20 WHERE id = 2", {unreadable}},
                 {"UPDATE dwgliststamp SET recordnum = 101 WHERE id = 2",
                  "UPDATE dwgliststamp SET recordnum = 20 WHERE id = 2", {unreadable}},
                 {"UPDATE dwgliststamp SET recordhight = 1e300 WHERE id = 2",
                  "UPDATE dwgliststamp SET recordhight = 8 WHERE id = 2", {unreadable}},
                 // A drawing that is not one: the pages would lose their frame.
                 {"SELECT 1", "SELECT 1", {unreadable}, "\x8f\x03\xd1random bytes\x01\xff\x17"},
                 {"SELECT 1", "SELECT 1", {unreadable}, ""},
                 {"SELECT 1", "SELECT 1", {unreadable}, "not a drawing\n"},
                 {"SELECT 1", "SELECT 1", {unreadable}, "  0\nSECTION\n  2\nENTITIES\n"},
                 {"DELETE FROM dwgliststamp WHERE id = 2", nullptr, {}}};
    auto& ed = host.editor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.broken);
        if (c.drawing) {
            zt::WriteFile(spoilt, c.drawing);
            ASSERT_TRUE(folio::WriteTemplateDrawing(templateId, spoilt));
        }
        driver.ClearMessages();
        zlist({0, 0, 0}, [&](CDwgListDlg& d) {
            chooseTemplate(d, [this](CDwgListStampDlg& s) {
                s.list().UserClick(s.list().FindItemByData(templateId));
                s.PressButton(ui::IDOK);
            });
            // Spoilt only after the template has been chosen, so the dialogs work normally and the
            // trouble first meets the reading that follows OK.
            sql(c.broken);
            d.PressButton(ui::IDOK);
        });
        // The deleted template is expected to end without any message, so no answer is queued for
        // it.
        if (!c.messages.empty()) driver.Answer(ui::IDOK);
        ed.runCommand("ZLIST");
        // Put back before the checks, so a failed expectation does not carry the damage into the
        // next case.
        if (c.restore) sql(c.restore);
        if (c.drawing) {
            ASSERT_TRUE(folio::WriteTemplateDrawing(templateId, good));
        }
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        EXPECT_EQ(driver.MessageTexts(), c.messages) << c.broken;
        EXPECT_TRUE(foliotest::TextsOf(*ed.database()).empty()) << c.broken;
        // Stricter than the texts alone: a lone frame block or logo would also count as something
        // drawn.
        EXPECT_TRUE(ed.database()->modelSpace()->entities.empty()) << c.broken;
    }
}

ZT_INSTANTIATE_ENGINES(TemplateRoadTest);

// ---- the template management dialog

class TemplateManageTest : public CatalogueTemplateTest {
protected:
    void SetUp() override {
        CatalogueTemplateTest::SetUp();
        if (IsSkipped()) return;
        // Ids 1 and 3 leave a gap, so a list position cannot be mistaken for a template id.
        // Template 3 gets two items and template 1 one, which the delete test counts.
        sql("INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum) VALUES "
            "(3, '二号', '备注甲', 25, 6.5, 1)");
        sql("INSERT INTO dwglistdrawdata (id, stampid, objtype, objdata, objvalueid) VALUES "
            "(1, 1, 'AcDbBlockReference', 'A', 0), (2, 3, 'AcDbBlockReference', 'B', 0), "
            "(3, 3, 'AcDbBlockReference', 'C', 0)");
    }
    // Dialog 146 run with the handler; its result.
    int run(const std::function<void(CDwgListStampDlg&)>& handler, int templateId = 1) {
        driver.QueueDialog("CDwgListStampDlg", [=](ui::Dialog& d) { handler(static_cast<CDwgListStampDlg&>(d)); });
        // Kept in a member so that a test can still read the chosen template and scale after the
        // dialog has closed.
        dlg = std::make_unique<CDwgListStampDlg>();
        dlg->templateId = templateId;
        return dlg->DoModal();
    }
    // A one-text drawing stored as template 1's drawing.
    void storeDrawing(const std::string& text) {
        cad::Database db;
        foliotest::AddText(db, text, 10, 10);
        const std::string path = dir.file("tpl.dxf");
        cad::writeDxfFile(db, path);
        // Goes through a file because that is what the storing function takes; calling this again
        // replaces template 1's drawing.
        ASSERT_TRUE(folio::WriteTemplateDrawing(1, path));
    }
    std::unique_ptr<CDwgListStampDlg> dlg;
};

TEST_P(TemplateManageTest, OnlySystemManagersSeeAddModifyAndDelete) {
    for (int priority : {1, 0}) {
        // Set before the dialog is opened. User 901 is the one logged in, and 1 is the priority
        // that shows the three buttons.
        sql("UPDATE users SET priority = " + std::to_string(priority) + " WHERE userid = 901");
        run([&](CDwgListStampDlg& d) {
            for (int id : {int(CDwgListStampDlg::IDC_ADD), int(CDwgListStampDlg::IDC_MODIFY),
                           int(CDwgListStampDlg::IDC_DELETE)})
                EXPECT_EQ(d.GetDlgItem(id)->IsWindowVisible(), priority == 1) << id << " " << priority;
            for (int id : {int(CDwgListStampDlg::IDC_PREVIEW), int(ui::IDOK), int(ui::IDCANCEL)})
                EXPECT_TRUE(d.GetDlgItem(id)->IsWindowVisible()) << id;
            ASSERT_EQ(d.list().GetItemCount(), 2);
            // The first column is a running number: template 3 stands second and shows 2. The
            // heights are shown with two decimals.
            EXPECT_EQ(d.list().GetItemText(1, 0), "2");
            EXPECT_EQ(d.list().GetItemText(1, 1), "二号");
            EXPECT_EQ(d.list().GetItemText(1, 2), "25");
            EXPECT_EQ(d.list().GetItemText(1, 3), "6.50");
            EXPECT_EQ(d.list().GetItemText(1, 4), "备注甲");
            d.list().UserClick(1);
            EXPECT_EQ(d.GetDlgItemText(CDwgListStampDlg::IDC_NAME), "二号");
            d.PressButton(ui::IDOK);
        });
        EXPECT_EQ(dlg->templateId, 3);
        EXPECT_EQ(dlg->templateName, "二号");
    }
}

TEST_P(TemplateManageTest, AVanishedTemplateSelectsTheFirstRowAndAnEmptyListKeepsOkOpen) {
    // 99 is not in the list, so the selection falls back to row 0 and OK returns template 1.
    EXPECT_EQ(run([](CDwgListStampDlg& d) {
                  EXPECT_EQ(d.list().GetSelectedItems(), std::vector<int>{0});
                  d.PressButton(ui::IDOK);
              },
              99),
              ui::IDOK);
    EXPECT_EQ(dlg->templateId, 1);
    sql("DELETE FROM dwgliststamp");
    EXPECT_EQ(run([](CDwgListStampDlg& d) {
                  EXPECT_EQ(d.list().GetItemCount(), 0);
                  d.PressButton(ui::IDOK);
                  // With nothing to choose, OK must not end the dialog, so only the Cancel below
                  // lets DoModal return.
                  EXPECT_FALSE(d.isEnded());
                  d.PressButton(ui::IDCANCEL);
              }),
              ui::IDCANCEL);
}

TEST_P(TemplateManageTest, AScaleOfZeroIsRefusedAndPutBackTo100) {
    run([this](CDwgListStampDlg& d) {
        // The refusal comes while the text is being typed, not at OK, so its answer has to be
        // queued beforehand.
        driver.Answer(ui::IDOK);
        d.Item<ui::Edit>(CDwgListStampDlg::IDC_SCALE)->UserType("0");
        EXPECT_EQ(d.GetDlgItemText(CDwgListStampDlg::IDC_SCALE), "100");
        d.SetDlgItemText(CDwgListStampDlg::IDC_SCALE, "50");
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "请输入大于零的数值！");
    EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
    // The single message and the 50 read here show that a valid scale passes without a question.
    EXPECT_DOUBLE_EQ(dlg->scale, 50);
}

TEST_P(TemplateManageTest, ModifyWritesTheFourValuesAndSaysWhenItFails) {
    struct Case {
        bool fail;
        std::vector<std::string> messages;
    } cases[] = {{false, {}}, {true, {"修改模板失败"}}};
    // The case that succeeds runs first and resets the row at its end, because the failing one
    // expects to find the original values in the dialog.
    for (const auto& c : cases) {
        driver.ClearMessages();
        run([&](CDwgListStampDlg& d) {
            d.list().UserClick(1);
            driver.QueueDialog("CDwgListTplInfoDlg", [&](ui::Dialog& i) {
                EXPECT_EQ(i.GetDlgItemText(CDwgListTplInfoDlg::IDC_NAME), "二号");
                EXPECT_EQ(i.GetDlgItemText(CDwgListTplInfoDlg::IDC_ROWS), "25");
                EXPECT_DOUBLE_EQ(std::stod(i.GetDlgItemText(CDwgListTplInfoDlg::IDC_HEIGHT)), 6.5);
                EXPECT_EQ(i.GetDlgItemText(CDwgListTplInfoDlg::IDC_REMARK), "备注甲");
                // The outer spaces are to be trimmed, and the quote mark must reach the table as
                // an ordinary character.
                i.SetDlgItemText(CDwgListTplInfoDlg::IDC_NAME, " 改'名 ");
                i.SetDlgItemText(CDwgListTplInfoDlg::IDC_ROWS, "30");
                // Stored with two decimals, so 12.345 is read back as 12.35.
                i.SetDlgItemText(CDwgListTplInfoDlg::IDC_HEIGHT, "12.345");
                i.SetDlgItemText(CDwgListTplInfoDlg::IDC_REMARK, "乙");
                if (c.fail) {
                    // Renamed only after the dialog has read its values, so just the update fails.
                    // The table gets its name back before anything else needs it, and the list
                    // must still show the old name.
                    sql("ALTER TABLE dwgliststamp RENAME TO dwgliststamp_gone");
                    driver.Answer(ui::IDOK);
                }
                i.PressButton(ui::IDOK);
            });
            d.PressButton(CDwgListStampDlg::IDC_MODIFY);
            if (c.fail) sql("ALTER TABLE dwgliststamp_gone RENAME TO dwgliststamp");
            EXPECT_EQ(d.list().GetItemText(1, 1), c.fail ? "二号" : "改'名");
            d.PressButton(ui::IDCANCEL);
        });
        EXPECT_EQ(driver.MessageTexts(), c.messages);
        if (c.fail) {
            EXPECT_EQ(driver.Messages()[0].caption, "错误");
            EXPECT_EQ(driver.Messages()[0].icon(), unsigned(ui::MB_ICONERROR));
            continue;
        }
        const auto got = row("SELECT name, recordnum, recordhight, remark FROM dwgliststamp WHERE id = 3", 4);
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0], "改'名");
        EXPECT_EQ(got[1], "30");
        EXPECT_DOUBLE_EQ(std::stod(got[2]), 12.35);
        EXPECT_EQ(got[3], "乙");
        // Put back for the failing case.
        sql("UPDATE dwgliststamp SET name = '二号', recordnum = 25, recordhight = 6.5, remark = '备注甲' WHERE id = 3");
    }
}

TEST_P(TemplateManageTest, DeleteAsksThenRemovesTheTemplateWithItsItems) {
    run([this](CDwgListStampDlg& d) {
        d.list().UserClick(1);
        // Answering No keeps both rows. The later Yes needs a second answer for the box that
        // reports success, which makes three messages in all.
        driver.Answer(ui::IDNO);
        d.PressButton(CDwgListStampDlg::IDC_DELETE);
        EXPECT_EQ(d.list().GetItemCount(), 2);
        driver.Answers({ui::IDYES, ui::IDOK});
        d.PressButton(CDwgListStampDlg::IDC_DELETE);
        EXPECT_EQ(d.list().GetItemCount(), 1);
        EXPECT_EQ(d.list().GetSelectedItems(), std::vector<int>{0});
        // The deleted template is no longer named as the current one.
        EXPECT_EQ(d.GetDlgItemText(CDwgListStampDlg::IDC_NAME), d.list().GetItemText(0, 1));
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(driver.MessageTexts(),
              (std::vector<std::string>{"是否删除图纸目录模板？", "是否删除图纸目录模板？", "删除图纸目录模板成功"}));
    EXPECT_EQ(count("dwgliststamp", "id = 3"), 0);
    EXPECT_EQ(count("dwglistdrawdata", "stampid = 3"), 0);
    // The item of the other template is untouched, so the delete is limited to the chosen
    // template's items.
    EXPECT_EQ(count("dwglistdrawdata", "stampid = 1"), 1);
    EXPECT_EQ(dlg->templateId, 1);
}

TEST_P(TemplateManageTest, ALongNameAndRemarkShowWhole) {
    sql("UPDATE dwgliststamp SET name = '建筑设计研究院标准图纸目录', remark = '设计院标准图纸目录，含会签栏及修改记录' "
        "WHERE id = 3");
    run([](CDwgListStampDlg& d) {
        // Lets Qt work through pending layout events first, so that the sizes measured are the
        // final ones.
        QApplication::processEvents();
        const std::vector<std::string> problems = zt::FitProblems(*d.widget());
        EXPECT_TRUE(problems.empty()) << problems.front();
        d.PressButton(ui::IDCANCEL);
    });
}

TEST_P(TemplateManageTest, DeletingTheLastTemplateLeavesNoneCurrent) {
    run([this](CDwgListStampDlg& d) {
        // Row 0 is deleted each time, because the remaining template moves up into it.
        for (int left = 2; left > 0; --left) {
            d.list().UserClick(0);
            driver.Answers({ui::IDYES, ui::IDOK});
            d.PressButton(CDwgListStampDlg::IDC_DELETE);
        }
        EXPECT_EQ(d.list().GetItemCount(), 0);
        EXPECT_EQ(d.GetDlgItemText(CDwgListStampDlg::IDC_NAME), "");
        d.PressButton(ui::IDCANCEL);
    });
}

TEST_P(TemplateManageTest, EachPreviewShowsTheDrawingFetchedForIt) {
    std::vector<std::string> shown;
    // Run once for each preview opened. It notes the first text shown and closes the dialog with
    // Escape, so the list shown ends up with one entry per preview.
    auto previewed = [&](ui::Dialog& p) {
        auto& preview = static_cast<folio::CDwgListPreviewDlg&>(p);
        EXPECT_EQ(preview.drawingCount, 1);
        EXPECT_FALSE(preview.GetDlgItem(folio::CDwgListPreviewDlg::IDC_PREVIOUS)->IsWindowVisible());
        ASSERT_NE(preview.shownDrawing(), nullptr);
        const auto texts = foliotest::TextsOf(*preview.shownDrawing());
        shown.push_back(texts.empty() ? std::string() : texts[0]);
        foliotest::KeepScreenshot(p.widget(), "dialog149-preview.png");
        p.PressEscape();
    };
    run([&](CDwgListStampDlg& d) {
        storeDrawing("第一稿");
        driver.QueueDialog("CDwgListPreviewDlg", previewed);
        d.PressButton(CDwgListStampDlg::IDC_PREVIEW);
        // The stored drawing changes while dialog 146 stays open. A preview that reused an earlier
        // copy would show 第一稿 a second time.
        storeDrawing("第二稿");
        driver.QueueDialog("CDwgListPreviewDlg", previewed);
        d.list().UserDoubleClick(0);
        // A template without a drawing shows nothing.
        d.list().UserClick(1);
        // No handler is queued for this press; the check for faults and the two entries in shown
        // confirm that no preview opened.
        d.PressButton(CDwgListStampDlg::IDC_PREVIEW);
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(shown, (std::vector<std::string>{"第一稿", "第二稿"}));
}

ZT_INSTANTIATE_ENGINES(TemplateManageTest);

}  // namespace
