// The catalogue drawing walked in drafthost as IntelliCAD: a template built
// from a drawn frame, the rows of a project's drawings in dialog 143, the
// catalogue drawn and saved, and the saved DXF read by an independent reader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>

#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/view.h"
#include "catalogue_dlg.h"
#include "catalogue_drawing.h"
#include "catalogue_support.h"
#include "catalogue_templates.h"
#include "dbops/settings/workstation.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "ui/controls.h"
#include "win/gbk.h"

namespace {

using tt::CatalogueTest;
using tessel::CatalogueRow;

std::vector<CatalogueRow> numbered(int n) {
    std::vector<CatalogueRow> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i)].cells[3] = "r" + std::to_string(i + 1);
    return rows;
}

std::string names(const std::vector<CatalogueRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.cells[3] + " ";
    return out;
}

TEST(CatalogueRows, PagesMovesAndTotals) {
    // Pages are rounded up and there is at least one: 21 rows at 20 per page need 2, and 0 rows
    // still give 1.
    for (auto [rows, pages] : {std::pair{20, 1}, {21, 2}, {41, 3}, {0, 1}})
        EXPECT_EQ(tessel::CataloguePages(rows, 20), pages) << rows;

    // Selected rows are indices from 0, the target is a row number from 1. Moving rows 2 and 3 to
    // row 6 takes them out and puts them in front of r6, where they sit at indices 3 and 4; moving
    // rows 6 and 7 to row 2 puts them in front of r2.
    const struct {
        const char* name;
        std::vector<int> selected;
        int target;  // 0: up, -1: down
        bool moved;
        std::vector<int> after;
        const char* order;
    } moves[] = {
        {"2 and 3 to row 6 of 8", {1, 2}, 6, true, {3, 4}, "r1 r4 r5 r2 r3 r6 r7 r8 "},
        {"6 and 7 to row 2", {5, 6}, 2, true, {1, 2}, "r1 r6 r7 r2 r3 r4 r5 r8 "},
        {"first row up", {0, 3}, 0, false, {0, 3}, "r1 r2 r3 r4 r5 r6 r7 r8 "},
        {"last row down", {2, 7}, -1, false, {2, 7}, "r1 r2 r3 r4 r5 r6 r7 r8 "},
        {"2 and 4 up", {1, 3}, 0, true, {0, 2}, "r2 r1 r4 r3 r5 r6 r7 r8 "},
        {"2 and 3 down", {1, 2}, -1, true, {2, 3}, "r1 r4 r2 r3 r5 r6 r7 r8 "},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        auto rows = numbered(8);
        std::vector<int> selected = m.selected;
        bool moved = true;
        if (m.target == 0) moved = tessel::MoveRowsUp(rows, selected);
        else if (m.target == -1) moved = tessel::MoveRowsDown(rows, selected);
        else tessel::MoveRowsTo(rows, selected, m.target);
        EXPECT_EQ(moved, m.moved);
        // The selection is updated with the move and stays with the rows it marked: 1 and 3 become
        // 0 and 2 when they go up.
        EXPECT_EQ(selected, m.after);
        EXPECT_EQ(names(rows), m.order);
    }

    std::vector<CatalogueRow> one(1);
    // Cells 4 to 8 hold the sheet counts from A0 to A4 and cell 9 the remark; a blank counts as
    // none.
    one[0].cells = {"1", "建施", "G-1", "图1", " ", " ", "2", " ", " ", " "};
    EXPECT_EQ(tessel::CatalogueStatusText(one), "共 2 张图纸\n（A2: 2）");
    // The same row as one line, its ten cells joined by $. An A2 sheet is half an A1, so 2 sheets
    // weigh 1.
    const auto sheets = tessel::SheetsOfRow("1$建施$G-1$图1$ $ $2$ $ $ ");
    EXPECT_DOUBLE_EQ(sheets.sheets, 2);
    EXPECT_DOUBLE_EQ(sheets.a1Equivalent, 1);
    EXPECT_EQ(sheets.sizeLabel, "A2");
    // The third row has no count in any size and is taken as one sheet, which makes 1 + 3 + 1 = 5
    // while the breakdown names just A0 and A4.
    std::vector<CatalogueRow> mixed(3);
    mixed[0].cells[4] = "1";
    mixed[1].cells[8] = "3";
    EXPECT_EQ(tessel::CatalogueStatusText(mixed), "共 5 张图纸\n（A0: 1， A4: 3）");
    EXPECT_EQ(tessel::CatalogueStatusText(numbered(3)), "共 3 张图纸");
    EXPECT_EQ(tessel::CatalogueStatusText({}), "当前项目对应的专业没有图纸，若绘制将只生成目录表头");
}

// A size cell counts what the row dialog takes (0 .. 9999 sheets): a number
// past int, or a negative one, can neither overflow the sums nor lower them.
TEST(CatalogueRows, SheetCountsStayInTheDialogsRange) {
    // Counts out of range are clamped, not rejected: 10000 becomes 9999 and -5 becomes 0. Text
    // that is no number counts 0, and a leading blank is skipped.
    const struct {
        const char* cell;
        int count;
    } cells[] = {{"12", 12}, {" 7", 7}, {"9999", 9999}, {"10000", 9999}, {"99999999999999", 9999},
                 {"-5", 0}, {"x", 0}, {"", 0}};
    for (const auto& c : cells) EXPECT_EQ(tessel::SheetCount(c.cell), c.count) << c.cell;
    std::vector<CatalogueRow> huge(2);
    huge[0].cells[4] = huge[1].cells[4] = "2147483647";
    huge[1].cells[5] = "-2147483648";
    EXPECT_EQ(tessel::CatalogueStatusText(huge), "共 19997 张图纸\n（A0: 19998）");
    // The A0 count is cut to 9999 and the negative A1 count to 0; one A0 equals two A1, so the
    // equivalent is 9999 * 2 = 19998.
    const auto sheets = tessel::SheetsOfRow("1$建施$G-1$图1$99999999999$-3$ $ $ $ ");
    EXPECT_DOUBLE_EQ(sheets.sheets, 9999);
    EXPECT_DOUBLE_EQ(sheets.a1Equivalent, 19998);
    EXPECT_EQ(tessel::CatalogueCellText(16, "1$建施$G-1$图1$99999999999$ $ $ $ $ ", false, "", ""), "9999");
}

TEST(CatalogueRows, CellAndFieldTexts) {
    // One A1 and two A4 sheets: code 43 gives 1 + 2 = 3 sheets and code 15 the A1 equivalent, 1 +
    // 2 / 8 = 1.25. Code 13, the size, names A4 though an A1 is there too.
    const std::string line = "3$建施$G-3$图3$ $1$ $ $2$第 2 版";
    const std::string prefix = "{\\fP;";
    // In MTEXT form a value is wrapped in the prefix and a closing brace, but an empty value stays
    // empty without them, and the template's fixed text, code 36, is passed on as it stands.
    const struct {
        int code;
        bool multi;
        const char* text;
    } cells[] = {
        {7, false, "3"},      {8, false, "建施"},        {10, true, "{\\fP;图3}"},  {11, false, "G-3"},
        {13, false, "A4"},    {15, false, "1.25"},       {16, false, ""},            {17, true, "{\\fP;1}"},
        {20, false, "2"},     {21, false, "第 2 版"},    {35, false, "建施 G-3"},   {36, true, "模板字"},
        {36, false, "模板字"}, {37, false, "2"},          {38, true, ""},             {39, true, "{\\fP;√}"},
        {43, false, "3"},     {99, false, ""},
    };
    for (const auto& c : cells)
        EXPECT_EQ(tessel::CatalogueCellText(c.code, line, c.multi, prefix, "模板字"), c.text) << c.code;

    tessel::CatalogueContext ctx;
    // The lines follow the row file: twenty header lines, then the rows. Index 5 is the project
    // name, 9 the number of rows, 18 the template id and 19 the scale, so r1 is at index 20.
    ctx.lines = {"1", "某设计院", "0", "0", "0", "塔楼", "5", "T-5", "建筑", "2", "张一", "0", "张二",
                 "张三", "张四", "张五", "总师", "1", "3", "100.00", "r1", "r2"};
    ctx.serverTime.year = 2026;
    ctx.serverTime.month = 3;
    ctx.serverTime.day = 9;
    ctx.page = 2;
    ctx.pages = 3;
    ctx.totals = {1.5, 4};
    // The codes do not follow the order of the lines: 23 reads index 13 and 24 reads index 12. A
    // code such as 60 gives an empty text.
    const struct {
        int code;
        const char* text;
    } fields[] = {{1, "某设计院"}, {3, "塔楼"},       {4, "T-5"},        {6, "建筑"},     {14, "1.5"},
                  {22, "张一"},     {23, "张三"},       {24, "张二"},      {25, "总师"},    {26, "张四"},
                  {27, "张五"},     {29, "2026年3月"},  {30, "2026年3月9日"}, {31, "2026.3"}, {32, "2026.3.9"},
                  {33, "2"},        {34, "3"},          {44, ""},          {46, "2"},       {47, "2026"},
                  {48, "3"},        {49, "9"},          {50, "2"},         {51, "4"},       {60, ""}};
    for (const auto& f : fields) EXPECT_EQ(tessel::CatalogueFieldText(f.code, ctx), f.text) << f.code;
}

// The saved drawing as ezdxf reads it: the FRAME inserts and every text.
QJsonObject dumpCatalogue(const std::string& path) {
    // TEXT and MTEXT entries have the same five places, text, x, y, width factor and style, so the
    // callers index both alike; MTEXT puts 0 for the width factor.
    const char* script =
        "import ezdxf,json,sys\n"
        "d=ezdxf.readfile(sys.argv[1])\n"
        "out={'inserts':[],'texts':[],'blocks':[b.name for b in d.blocks]}\n"
        "for e in d.modelspace():\n"
        "  t=e.dxftype()\n"
        "  if t=='INSERT' and e.dxf.name=='FRAME': out['inserts'].append([e.dxf.insert.x,e.dxf.insert.y,e.dxf.xscale])\n"
        "  if t=='TEXT': out['texts'].append([e.dxf.text,e.dxf.insert.x,e.dxf.insert.y,e.dxf.width,e.dxf.style])\n"
        "  if t=='MTEXT': out['texts'].append([e.text,e.dxf.insert.x,e.dxf.insert.y,0,e.dxf.style])\n"
        "print(json.dumps(out))\n";
    std::string out;
    zt::RunPython({"-c", script, path}, &out);
    // Output that is no JSON, as after a failed script, parses to an empty object, which a caller
    // can test with isEmpty.
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

class CatalogueDrawing : public CatalogueTest {
protected:
    std::string rowFile() {
        std::string temp;
        dbops::GetZTempPath(500, temp);
        // The name is appended without a separator, so the temp path has to end in one.
        return temp + "zlistTemp.txt";
    }
    std::vector<std::string> rowFileLines() {
        std::vector<std::string> lines;
        // A file that cannot be opened reads as no lines, so the size has to be checked before an
        // index is used.
        std::ifstream in(rowFile());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // ZLIST with the base point; the dialog's handler given.
    void zlist(const cad::Point3d& at, std::function<void(ui::Dialog&)> handler) {
        // The handler is queued before the command runs, since ZLIST opens its dialog inside
        // run(); the base point goes in as a point and needs no text form.
        driver->QueueDialog("CDrawCatalogueDlg", std::move(handler));
        ed().input().pushScript("ZLIST\n");
        ed().input().push(cad::InputItem::point_(at));
        // A fatal failure here leaves this helper and not the calling test, which goes on after
        // it.
        ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    }
    static std::string status(ui::Dialog& d) { return d.GetDlgItemText(tessel::IDC_CAT_STATUS); }
};

TEST_P(CatalogueDrawing, TwoPagesOfTwentyOneRowsInTheSavedDrawing) {
    const int templateId = buildTemplate(20);
    ASSERT_GT(templateId, 0);
    seedProject(21);
    std::string shown, caption;
    int rowCount = 0;
    zlist({30000, 0, 0}, [&](ui::Dialog& d) {
        caption = d.GetWindowText();
        rowCount = list(d, tessel::IDC_CAT_ROWS).GetItemCount();
        shown = status(d);
        EXPECT_EQ(d.Item<ui::ComboBox>(tessel::IDC_CAT_PROJECT)->GetWindowText(), "塔楼");
        EXPECT_EQ(d.Item<ui::ComboBox>(tessel::IDC_CAT_SPECIALTY)->GetWindowText(), "建筑");
        EXPECT_EQ(d.Item<ui::ComboBox>(tessel::IDC_CAT_STYLE)->GetWindowText(), "zList");
        EXPECT_EQ(list(d, tessel::IDC_CAT_ROWS).GetItemText(0, 3), "图1");
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(caption, "绘制图纸目录 (当前用户: 系统管理员)");
    EXPECT_EQ(rowCount, 21);
    EXPECT_EQ(shown, "共 21 张图纸\n（A1: 21）");
    // The streamed text is evaluated on failure alone, so front() is not called on the empty list.
    EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
    const auto lines = rowFileLines();
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[6], "5");
    EXPECT_EQ(lines[7], "T-5");
    EXPECT_EQ(lines[9], "21");
    EXPECT_EQ(lines[10], "系统管理员");
    EXPECT_EQ(lines[18], std::to_string(templateId));
    EXPECT_EQ(lines[19], "100.00");
    // Drawing size A1-0 became a 1 in the sixth cell, the A1 count; the other sizes are blanks,
    // not empty strings.
    EXPECT_EQ(lines[20], "1$建施$G-001$图1$ $1$ $ $ $ ");

    const std::string saved = dir.file("catalogue.dxf");
    ASSERT_EQ(ed().saveAs(saved), cad::RTNORM);
    const QJsonObject got = dumpCatalogue(saved);
    ASSERT_FALSE(got.isEmpty());
    // The template's own frame at the origin, then the pages from the top down.
    const QJsonArray inserts = got["inserts"].toArray();
    ASSERT_EQ(inserts.size(), 3);
    // The frame is 297 * 100 = 29700 high and the pages are 31000 apart, so 1300 stays free
    // between them. The first page is the upper one, and the last one stands on the base point.
    const double pageOrigins[][2] = {{0, 0}, {30000, 31000}, {30000, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(inserts[i].toArray()[0].toDouble(), pageOrigins[i][0]) << i;
        EXPECT_DOUBLE_EQ(inserts[i].toArray()[1].toDouble(), pageOrigins[i][1]) << i;
        EXPECT_DOUBLE_EQ(inserts[i].toArray()[2].toDouble(), 100) << i;
    }
    EXPECT_TRUE(got["blocks"].toArray().contains(QString("zListStamp0")));
    // Row texts: each page's rows 800 apart under the template's row line.
    std::map<std::string, std::pair<double, double>> at;
    // A text that occurs more than once keeps its last position in the map, so row positions are
    // checked by texts like 图21 that stand once.
    for (const auto& v : got["texts"].toArray()) {
        const QJsonArray t = v.toArray();
        const std::string text = t[0].toString().toStdString();
        if (t[1].toDouble() < 30000) continue;  // the template's own texts
        at[text] = {t[1].toDouble(), t[2].toDouble()};
        EXPECT_EQ(t[4].toString(), "zList");
    }
    ASSERT_TRUE(at.count("图1") && at.count("图20") && at.count("图21"));
    EXPECT_DOUBLE_EQ(at["图1"].first, 30000 + 4000);
    EXPECT_DOUBLE_EQ(at["图1"].second, 31000 + 27000);
    // Rows are 8 high at scale 1, so 800 apart at 100, and row 20 lies 19 steps below the first:
    // 58000 - 15200 = 42800.
    EXPECT_DOUBLE_EQ(at["图20"].second, 31000 + 27000 - 19 * 800);
    EXPECT_DOUBLE_EQ(at["图21"].second, 27000) << "the first row of the second page";
    EXPECT_DOUBLE_EQ(at["G-021"].first, 30000 + 12000);
    // Page totals: 20 and 1 A1 sheets.
    ASSERT_TRUE(at.count("20") && at.count("1"));
    // 20 is also the number of the last row on that page; the expected height is that of the
    // totals, which replace it in the map, 20 * 100 = 2000 above the page's origin.
    EXPECT_DOUBLE_EQ(at["20"].second, 31000 + 2000);

    // The two pages as the drawing view shows them, kept with the artifacts.
    auto back = cad::readDxfFile(saved);
    cad::DrawingView view;
    view.resize(560, 1400);
    view.setBackground(cad::Background::White);
    // The view is given a plain pointer, so back must outlive it; declared earlier, it is
    // destroyed later.
    view.setDatabase(back.get());
    view.show();
    QApplication::processEvents();
    // The two pages only, not the template's frame beside them.
    cad::Extents3d pages;
    // Both pages reach from 30000 to 51000 across and from 0 to 60700 up, so the window leaves
    // about 1000 around them.
    pages.add({29000, -1000, 0});
    pages.add({52000, 62000, 0});
    view.zoomWindow(pages);
    QApplication::processEvents();
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    const std::string folder = env && *env ? env : "artifacts/tessel";
    std::filesystem::create_directories(folder);
    const QImage image = view.grab().toImage();
    // The engine's name in the file name keeps the runs for different engines from overwriting
    // each other.
    EXPECT_TRUE(image.save(QString::fromStdString(folder + "/catalogue_two_pages_" +
                                                  std::string(zt::EngineName(GetParam())) + ".png")));
}

TEST_P(CatalogueDrawing, OneRowEditedToTwoA2SheetsAndTheDialogsRefusals) {
    ASSERT_GT(buildTemplate(20), 0);
    seedProject(3);
    std::vector<std::string> statuses, order;
    // Both inner dialogs are queued ahead of zlist because they open while the catalogue dialog's
    // own handler is running.
    driver->QueueDialog("CMoveToRowDlg", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_MOVE_TARGET), "1");
        // 0 and 4 lie outside rows 1 to 3 and are refused with a message, the dialog staying open
        // for the next try; 1 is accepted.
        d.SetDlgItemText(tessel::IDC_MOVE_TARGET, "0");
        d.PressButton(ui::IDOK);
        d.SetDlgItemText(tessel::IDC_MOVE_TARGET, "4");
        d.PressButton(ui::IDOK);
        d.SetDlgItemText(tessel::IDC_MOVE_TARGET, "1");
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CEditCatalogueRowDlg", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_ROW_COUNT), "1");
        EXPECT_EQ(d.IsDlgButtonChecked(tessel::IDC_ROW_A1), 1);
        // One row is left by then and the range is given as 1 to 2: 0 and 3 fall outside it, and a
        // is no integer.
        for (const char* bad : {"0", "3", "a"}) {
            d.SetDlgItemText(tessel::IDC_ROW_NUMBER, bad);
            d.PressButton(ui::IDOK);
        }
        d.SetDlgItemText(tessel::IDC_ROW_NUMBER, "1");
        d.SetDlgItemText(tessel::IDC_ROW_COUNT, "x");
        d.PressButton(ui::IDOK);
        d.SetDlgItemText(tessel::IDC_ROW_COUNT, "10000");
        d.PressButton(ui::IDOK);
        d.SetDlgItemText(tessel::IDC_ROW_COUNT, "2");
        d.PressButton(tessel::IDC_ROW_A2);
        d.PressButton(ui::IDOK);
    });
    zlist({30000, 0, 0}, [&](ui::Dialog& d) {
        auto& rows = list(d, tessel::IDC_CAT_ROWS);
        // A click on the first row enables the row buttons; the others join it.
        auto select = [&](std::vector<int> which) {
            rows.UserClick(which.front());
            for (int i : which) rows.SetItemSelected(i, true);
        };
        // -1 is a click on no row, which has to leave the up button disabled.
        rows.UserClick(-1);
        EXPECT_FALSE(d.GetDlgItem(tessel::IDC_CAT_UP)->IsWindowEnabled());
        select({0});
        d.PressButton(tessel::IDC_CAT_UP);
        select({2});
        d.PressButton(tessel::IDC_CAT_DOWN);
        // Rows 2 and 3 to row 1.
        select({1, 2});
        d.PressButton(tessel::IDC_CAT_MOVE_TO);
        // Number and name together show that the rows are numbered afresh after the move: 图2
        // becomes row 1.
        for (int i = 0; i < rows.GetItemCount(); ++i) order.push_back(rows.GetItemText(i, 0) + rows.GetItemText(i, 3));
        // Remove two, edit the last one to two A2 sheets.
        select({0, 1});
        driver->Answer(ui::IDOK);
        d.PressButton(tessel::IDC_CAT_REMOVE);
        ASSERT_EQ(rows.GetItemCount(), 1);
        select({0});
        d.PressButton(tessel::IDC_CAT_EDIT);
        statuses.push_back(status(d));
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(order, (std::vector<std::string>{"1图2", "2图3", "3图1"}));
    EXPECT_EQ(statuses, std::vector<std::string>{"共 2 张图纸\n（A2: 2）"});
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"待移记录已经置首，无法再上移！", "待移记录已经置尾，无法再下移！",
                                        "您输入的记录须大于 0 ！", "您所输入的最大记录只能为 3 ！",
                                        "是否确定要删除所选图纸记录!", "您输入的行数超出了移动范围（1 至 2 ），请重新输入！",
                                        "您输入的行数超出了移动范围（1 至 2 ），请重新输入！", "请输入整数值!",
                                        "请输入整数值!", "张数不能超过9999!"}));
    // The drawn page: one row of two A2 sheets, 1 A1 equivalent.
    const std::string saved = dir.file("one.dxf");
    ASSERT_EQ(ed().saveAs(saved), cad::RTNORM);
    std::vector<std::string> pageTexts;
    for (const auto& v : dumpCatalogue(saved)["texts"].toArray())
        if (v.toArray()[1].toDouble() >= 30000) pageTexts.push_back(v.toArray()[0].toString().toStdString());
    std::sort(pageTexts.begin(), pageTexts.end());
    // The two plain 1s are the row number and the A1 total, 2 / 2 = 1; the 2 is the sheet total.
    // The page number is MTEXT and comes with its font prefix. Sorting is by bytes, so the brace
    // stands before the Chinese text.
    EXPECT_EQ(pageTexts, (std::vector<std::string>{"1", "1", "2", "G-001", "{\\f宋体|b0|i0|c134|p54;1}", "图1"}));
}

// A heading drawn as one TEXT and taken as the template's fixed text (固定文字)
// stands as it was drawn at the top of each page, as the other host draws it.
TEST_P(CatalogueDrawing, ASingleLineFixedTextHeadingIsDrawnOnEveryPage) {
    // SetUp leaves this attribute out, and mapTemplateTexts would find no match for the heading;
    // the row must be there before the builder opens.
    sql("INSERT INTO dwgliststampatt (id, name, dwgrcd) VALUES (36, '固定文字', 0)");
    ASSERT_GT(buildTemplate(20, {}, tt::kHeading), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM dwglistdrawdata WHERE objvalueid = 36 AND objtype = 'AcDbText'"), "1");
    seedProject(21);
    zlist({30000, 0, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    const std::string saved = dir.file("headed.dxf");
    ASSERT_EQ(ed().saveAs(saved), cad::RTNORM);
    std::vector<std::pair<double, double>> headings;
    for (const auto& v : dumpCatalogue(saved)["texts"].toArray()) {
        const QJsonArray t = v.toArray();
        // The template's own heading stands left of 30000 and is dropped by the limit; on a page
        // the heading is at 30000 + 80 * 100 = 38000.
        if (t[0].toString().toStdString() == tt::kHeading && t[1].toDouble() >= 30000)
            headings.emplace_back(t[1].toDouble(), t[2].toDouble());
    }
    std::sort(headings.begin(), headings.end());
    // Pages at 31000 and 0 above the base point; the heading 28500 up each.
    EXPECT_EQ(headings, (std::vector<std::pair<double, double>>{{38000, 28500}, {38000, 31000 + 28500}}));
}

TEST_P(CatalogueDrawing, ATitleBlockAttributeComesFromEachRowsOwnDrawing) {
    ASSERT_GT(buildTemplate(20, "图框属性：子项名称"), 0);
    seedProject(2);
    // D followed by the fid gives the two drawings different values, D101 and D102, so a value
    // taken from the wrong row would show.
    sql("UPDATE drattributes SET a3 = 'D' || fid");
    int shownRows = 0;
    // Adding a row opens the row dialog; its OK takes the copy as offered.
    driver->QueueDialog("CEditCatalogueRowDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    zlist({30000, 0, 0}, [&](ui::Dialog& d) {
        // A row added by hand, a copy of the last one, has no drawing of its own.
        d.PressButton(tessel::IDC_CAT_ADD);
        shownRows = list(d, tessel::IDC_CAT_ROWS).GetItemCount();
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(shownRows, 3);
    // The added row's cell is drawn empty, as any cell without a value.
    const std::string saved = dir.file("parts.dxf");
    ASSERT_EQ(ed().saveAs(saved), cad::RTNORM);
    std::map<double, std::vector<std::string>> byLine;  // page texts by height
    for (const auto& v : dumpCatalogue(saved)["texts"].toArray()) {
        const QJsonArray t = v.toArray();
        // The row lines start at 27000 and go down by 800, while page number and totals stand at
        // 2000, so the height limit leaves just the rows.
        if (t[1].toDouble() >= 30000 && t[2].toDouble() > 20000)
            byLine[t[2].toDouble()].push_back(t[0].toString().toStdString());
    }
    for (auto& [y, texts] : byLine) std::sort(texts.begin(), texts.end());
    EXPECT_EQ(byLine, (std::map<double, std::vector<std::string>>{{27000, {"1", "D101", "G-001", "图1"}},
                                                                  {26200, {"2", "D102", "G-002", "图2"}},
                                                                  {25400, {"", "3", "G-002", "图2"}}}));
}

TEST_P(CatalogueDrawing, ChoicesComeBackForTheSameUserOnly) {
    seedProject(0);
    sql("INSERT INTO users (userid, firstname, specialty) VALUES (2, '王五', 0)");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 2, 1, 1)");
    std::vector<std::string> scales, statuses;
    // With a null setScale the manager is just read and cancelled; otherwise the new scale is
    // entered and confirmed.
    auto openManager = [&](ui::Dialog& d, const char* setScale) {
        driver->QueueDialog("CCatalogueTemplateManagerDlg", [&, setScale](ui::Dialog& m) {
            scales.push_back(m.GetDlgItemText(tessel::IDC_TPL_SCALE));
            if (setScale) m.SetDlgItemText(tessel::IDC_TPL_SCALE, setScale);
            m.PressButton(setScale ? ui::IDOK : ui::IDCANCEL);
        });
        d.PressButton(tessel::IDC_CAT_TEMPLATES);
    };
    // A drawing that already holds the page blocks 0 and 1.
    newHost();
    // 0 and 1 are taken, so the page's block has to get the next number, 2, instead of overwriting
    // one of them. buildTemplate keeps this host.
    for (const char* b : {"zListStamp0", "zListStamp1"}) ed().database()->addBlock(b);
    ASSERT_GT(buildTemplate(20), 0);
    zlist({0, 50000, 0}, [&](ui::Dialog& d) {
        statuses.push_back(status(d));
        openManager(d, "50");
        d.PressButton(ui::IDOK);
    });
    const std::string saved = dir.file("empty.dxf");
    ASSERT_EQ(ed().saveAs(saved), cad::RTNORM);
    const QJsonObject got = dumpCatalogue(saved);
    EXPECT_TRUE(got["blocks"].toArray().contains(QString("zListStamp2")));
    // No rows: one page with the page attributes only, at scale 50.
    int frames = 0;
    // The page stands exactly on the base point, whose y of 50000 lies above the template's frame,
    // 29700 high.
    for (const auto& v : got["inserts"].toArray())
        if (v.toArray()[1].toDouble() == 50000) {
            ++frames;
            EXPECT_DOUBLE_EQ(v.toArray()[2].toDouble(), 50);
        }
    EXPECT_EQ(frames, 1);
    int rowTexts = 0;
    for (const auto& v : got["texts"].toArray()) rowTexts += v.toArray()[2].toDouble() >= 50000 ? 1 : 0;
    EXPECT_EQ(rowTexts, 3) << "page number, A1 total and sheet total";

    // The row file as an older installation wrote it, in GBK: read the same.
    const std::string written = zt::ReadFile(rowFile());
    // Makes sure the file holds UTF-8 at first, as otherwise the conversion to GBK would prove
    // nothing.
    ASSERT_NE(written.find("塔楼"), std::string::npos) << written;
    zt::WriteFile(rowFile(), win::utf8ToGbk(written));
    // The same user again: scale 50 is back; another user: the defaults.
    zlist({0, 0, 0}, [&](ui::Dialog& d) {
        openManager(d, nullptr);
        d.PressButton(ui::IDCANCEL);
    });
    login("2");
    zlist({0, 0, 0}, [&](ui::Dialog& d) {
        openManager(d, nullptr);
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(scales, (std::vector<std::string>{"100", "50", "100"}));
    // Its lines come back in UTF-8, as FolioArx reads them.
    std::vector<std::string> lines;
    ASSERT_TRUE(tessel::ReadCatalogueRowFile(rowFile(), lines));
    std::string joined;
    for (const std::string& l : lines) joined += l + "\n";
    EXPECT_TRUE(win::isValidUtf8(joined));
    EXPECT_NE(joined.find("塔楼"), std::string::npos) << joined;
    EXPECT_EQ(statuses, std::vector<std::string>{"当前项目对应的专业没有图纸，若绘制将只生成目录表头"});
}

TEST_P(CatalogueDrawing, AFailedRowFileWriteKeepsTheDialogOpenAndACancelledBaseEndsQuietly) {
    ASSERT_GT(buildTemplate(20), 0);
    seedProject(2);
    // The row file's place is taken by a folder: it cannot be replaced.
    std::filesystem::create_directories(rowFile());
    bool open = false;
    zlist({30000, 0, 0}, [&](ui::Dialog& d) {
        d.PressButton(ui::IDOK);
        open = !d.isEnded();
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"写入图纸目录数据失败！"});
    EXPECT_EQ(frameInserts().size(), 1u) << "only the template's frame";
    // A cancelled base point: no dialog, nothing drawn, no failure.
    driver->ClearMessages();
    // The count is taken before, since the first ZLIST has already opened dialogs.
    const size_t dialogs = driver->Dialogs().size();
    ed().input().pushScript("ZLIST\n");
    ed().input().push(cad::InputItem::cancel());
    ASSERT_EQ(run("", module), cad::RTNORM);
    EXPECT_EQ(driver->Dialogs().size(), dialogs);
    EXPECT_EQ(frameInserts().size(), 1u);
    EXPECT_TRUE(driver->MessageTexts().empty());
}

// ZLIST closed without drawing on a drawing just saved leaves it as its file
// holds it: OPEN asks nothing.
TEST_P(CatalogueDrawing, AClosedCatalogueLeavesTheDrawingUnchanged) {
    ASSERT_GT(buildTemplate(20), 0);
    seedProject(2);
    // A drawing of its own, without the catalogue's text style.
    const std::string path = dir.file("untouched.dxf");
    newHost();
    // The new document is saved and opened again, so that it comes from its file and counts as
    // unmodified before ZLIST runs. The template is in the database and outlasts the change of
    // host.
    ASSERT_EQ(ed().newDocument(), cad::RTNORM);
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
    ASSERT_EQ(ed().openDocument(path), cad::RTNORM);
    ASSERT_FALSE(ed().document()->modified());
    zlist({30000, 0, 0}, [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    EXPECT_FALSE(ed().document()->modified()) << "the drawing counts as changed";
    int asked = 0;
    // Counts the questions; Discard lets OPEN go on, so that a wrong question shows in the count
    // and not as a stopped command.
    ed().askSaveChanges = [&](const std::string&) {
        ++asked;
        return cad::Editor::SaveAnswer::Discard;
    };
    ed().input().pushScript("OPEN\n" + path + "\n");
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(asked, 0);
}

ZT_INSTANTIATE_ENGINES(CatalogueDrawing);

}  // namespace
