// The tables of built-in layouts 2 to 11. Coordinates are offsets in drawing
// units from the page's lower-left corner; every page but layout 6's (190 by
// 281) is portrait A4. The institute's mark, address, certificate texts and
// name lines are this system's own neutral artwork.
#include "catalogue/layout_build.h"

namespace folio::layout {

namespace {

// Takes its ends as x, y, x, y and any width, unlike thick, which is given two x values and one y.
// Layout 2 needs it for the upright at 168.5, layout 7 for a line of width 1 drawn in two pieces.
Polyline thickWidth(double x0, double y0, double x1, double y1, double width) {
    return Polyline{{{x0, y0}, {x1, y1}}, width};
}
// The format needs a single %d for the number of pages. The -1 fills the slot in which a header
// format names its field, as layout 7 does with kInstitute.
Text pageCount(std::string f, double dx, double dy, int a, double h, double w) {
    return formatted(TextValue::PageCount, std::move(f), -1, dx, dy, a, h, w);
}
// Works like pageCount but takes the number of the page being drawn, so the two are placed as
// separate texts wherever a page shows both.
Text pageNumber(std::string f, double dx, double dy, int a, double h, double w) {
    return formatted(TextValue::Page, std::move(f), -1, dx, dy, a, h, w);
}
// Fills Text directly, because a data call and a format are needed together. The arguments follow
// the order of Text's members, and several neighbours are plain numbers, so a changed order could
// go unnoticed. The format takes its value through %s, as in "建筑面积：%s m2".
Text callFormat(DataCall c, std::string f, double dx, double dy, int a, double h, double w) {
    return Text{TextValue::DataCall, std::move(f), -1, c, dx, dy, a, h, w};
}
// Overwrites the column as well as dy, with 0 when none is given. For a row cell dy is an offset
// from the line's text height, such as 2.525 in layout 2; for the title-block cells handed to
// rules in layouts 3 and 9 it is a height on the page, such as 18.5 or 280.
Cell at(Cell c, double dy, int column = 0) {
    c.dy = dy;
    c.column = column;
    return c;
}
// The 0 stands in the field slot because a sheet count names no catalogue field here. The default
// differs by layout: layout 3 passes 1, layouts 5 and 9 to 11 pass 0.
Cell sheets(int sheetDefault, double dx, double h) {
    Cell c = cell(CellValue::SheetCount, 0, dx, 5, h);
    c.sheetDefault = sheetDefault;
    return c;
}
// Serves rows and totals alike. Layout 7 calls it with dy 0 for its rows and with dy 108 for the
// page total, which keeps both at x 159 with two decimals.
Cell a1(int decimals, double dx, double dy) {
    Cell c = cell(CellValue::A1Equivalent, 0, dx, 5, 3);
    c.decimals = decimals;
    c.dy = dy;
    return c;
}
// firstLine is the first row line, one pitch below the top of the body: layout 4 has its top at
// 222 and a pitch of 8, hence 214. It isn't worked out here, so it must be changed along with the
// pitch. columns lists only inner lines, as the frame's box draws the outer ones; the closing {}
// leaves the steps empty, since they belong to the other mode.
Grid wholePage(std::vector<double> columns, double top, double bottom, double from, double to, double firstLine) {
    return Grid{GridMode::WholePage, std::move(columns), top, bottom, from, to, firstLine, {}};
}
// These are AutoCAD MText codes: \f chooses the font, b0 and i0 turn bold and italic off, and the
// braces confine the change to the text inside them.
const char* const kBlackSeal = "{\\f黑体|b0|i0|c134|p2;图纸专用章:}";
const char* const kBlackEngineerSeal = "{\\f黑体|b0|i0|c134|p2;注册结构师职业章:}";

// The page head layouts 2 and 4 share, its own lines drawn where they stand.
void head24(Table& t, const std::vector<FrameItem>& ownLines, const std::vector<FrameItem>& footAfter) {
    // Labels are h high and the filled-in values v. In the head a value is also set 1 higher than
    // its label, 259.5 against 258.5, so that it stands on the underline at 257.
    const double h = 2, v = 2.8;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(25, 5, 205, 292, 1),
        box(31.5, 275.5, 71, 287.5, 0.5),
        across(281.5, 31.5, 71),
        across(280, 178, 195),
        across(257, 47, 100), across(257, 116, 150), across(257, 170, 198),
        across(250, 47, 100), across(250, 116, 150), across(250, 170, 198),
        thick(25, 205, 247));
    // The order of t.frame is kept: shared lines, the caller's own lines, the foot's underlines,
    // footAfter, then the texts. This is why a caller hands over its lines in two lists.
    t.frame.insert(t.frame.end(), ownLines.begin(), ownLines.end());
    // The underlines of the foot, each from one x to another, with gaps for the words printed
    // between them. One entry has to spell out std::pair, or the type of the list could not be
    // deduced.
    for (auto [from, to] : {std::pair{30., 52.}, {60., 77.}, {110., 134.}, {155., 166.}, {170., 176.}, {180., 186.}})
        t.frame.push_back(across(7, from, to));
    // Among the texts that follow, the last two share one line of the foot: the characters 年, 月
    // and 日 are fixed, and the spaces in the date's format drop its numbers in between. A change
    // of spacing in one has to be matched in the other.
    t.frame.insert(t.frame.end(), footAfter.begin(), footAfter.end());
    add(t.frame,
        fixed("出    图    日    期", 51.25, 283.5, 5, h, 0),
        date("%d.%d.%d", 51.25, 278.5, 5, 2.5, 0),
        headerText(kInstitute, 123.5, 281, 5, 5, 0),
        fixed("第            页", 186.5, 282, 5, h, 0),
        pageNumber("%d", 186.5, 282.5, 5, v, 0),
        fixed("图  纸  目  录", 113, 268.6, 5, 4, 0),
        fixed("业    主", 39, 258.5, 5, h, 0),
        call(DataCall::CustomerName, 47, 259.5, 4, v, 0),
        fixed("电子文件号", 108, 258.5, 5, h, 0),
        fixed("工程编号", 159.5, 258.5, 5, h, 0),
        headerText(kProjectNumber, 183.5, 259.5, 5, v, 0),
        fixed("工程项目", 39, 251.5, 5, h, 0),
        call(DataCall::TopProjectName, 47, 252.5, 4, v, 0),
        fixed("子      项", 108, 251.5, 5, h, 0),
        headerText(kProjectName, 116, 252.5, 4, v, 0),
        fixed("档案编号", 159.5, 251.5, 5, h, 0),
        fixed("所", 55, 9, 5, h, 0),
        fixed("组", 79, 9, 5, h, 0),
        fixed("设计总负责人", 100, 9, 5, h, 0),
        fixed("年     月     日", 178, 9, 5, h, 0),
        date("%d   %d   %d", 170.5, 9.5, 5, v, 0));
}

// Two rows stand side by side on each line, so 40 rows make 20 lines, and 20 × 10.15 = 203 is
// exactly the depth from 235 to 32.
Table layout2() {
    Table t;
    t.number = 2;
    t.frameName = "DrawLayout2Frame";
    t.rowsName = "DrawLayout2Rows";
    t.rowsPerPage = 40;
    t.rowsPerLine = 2;
    t.pitch = 10.15;
    // The list at the right, 168.5 to 205, has its own pitch of 7.85, so its lines don't meet
    // those of the rows. It starts at 235 - 7.85 = 227.15, and its 21st line is at 227.15 - 20 ×
    // 7.85 = 70.15.
    head24(t, {thick(25, 205, 235), thick(25, 205, 32)},
           {down({50, 97, 120.5}, 247, 235), thickWidth(168.5, 247, 168.5, 32, 0.5),
            Lines{false, series(227.15, 7.85, 21), 168.5, 205}, across(51.15, 168.5, 205)});
    add(t.frame,
        fixed("图  号", 37.5, 240.5, 5, 2, 0),
        fixed("名    称", 73.375, 240.5, 5, 2, 46.75),
        fixed("图  号", 108.75, 240.5, 5, 2, 0),
        fixed("名    称", 144.625, 240.5, 5, 2, 46.75),
        fixed("通用构配件详图", 186.75, 240.5, 5, 2, 0),
        fixed("计  算  书          张", 172, 65, 4, 2, 0),
        fixed("勘 察报 告    份    张", 172, 45, 4, 2, 0),
        fixed("请照计算书          张", 172, 35, 4, 2, 0));
    t.grid.mode = GridMode::Steps;
    // The leading true makes these uprights, at the given x and between two heights. They divide
    // only the lower half of the number cell, from the middle of the line at 229.9 to the row line
    // at 224.85; the upper half holds the number.
    const Lines splitLeft{true, {45}, 229.9, 224.85}, splitRight{true, {115.75}, 229.9, 224.85};
    // Steps marked false are drawn once, over the full depth. Steps marked true give the first
    // line's coordinates and are repeated at the pitch: the row line at 224.85 reaches 224.85 - 19
    // × 10.15 = 32 on the 20th line, the foot of the table.
    t.grid.steps = {
        {{down({31.5}, 235, 32)}, false},
        {{splitLeft}, true},
        {{down({50, 96.75, 102.75}, 235, 32)}, false},
        {{splitRight}, true},
        {{down({120.75}, 235, 32)}, false},
        {{across(229.9, 31.5, 50), across(229.9, 102.75, 120.75), across(224.85, 25, 168.5)}, true},
    };
    // The middle of the first line: 235 - 10.15 / 2 = 229.925.
    t.firstTextY = 229.925;
    // Each line: the drawing type, the number in the split cell's upper half, the name.
    const double typeAt[2] = {28.25, 99.75}, numberAt[2] = {40.75, 111.75}, nameAt[2] = {52, 122.75};
    // The right half is not an exact shifted copy of the left: its type column is 6 wide instead
    // of 6.5, so the distances between the halves are 71.5, 71 and 70.75. Each half therefore
    // reads its own positions.
    for (int column : {0, 1}) {
        t.cells.push_back(at(cell(CellValue::Field, kType, typeAt[column], 5, 2), 0, column));
        // 229.925 + 2.525 = 232.45, the middle of the upper half of the cell between 229.9 and
        // 235.
        t.cells.push_back(at(cell(CellValue::Field, kNumber, numberAt[column], 5, 2.5), 2.525, column));
        t.cells.push_back(at(cell(CellValue::Field, kName, nameAt[column], 4, 3), 0, column));
    }
    return t;
}

// Takes its head from head24 but rules its own table: 24 rows of 8 fill the 192 between 222 and
// 30.
Table layout4() {
    Table t;
    t.number = 4;
    t.frameName = "DrawLayout4Frame";
    t.rowsName = "DrawLayout4Rows";
    t.rowsPerPage = 24;
    t.pitch = 8;
    // The thick line at 30 closes the table. The uprights at 148 and 156 start lower than the
    // others, at 239 and 232, because the headings from 140 to 164 are stacked in tiers.
    head24(t, {thick(25, 205, 30)},
           {across(239, 140, 164), across(232, 148, 164), across(222, 25, 205), down({33, 51, 67, 140}, 247, 222),
            down({148}, 239, 222), down({156}, 232, 222), down({164, 176}, 247, 222)});
    const double h = 2.5;
    add(t.frame,
        fixed("序\\P\\P号", 29, 234.5, 5, h, 5),
        fixed("图\\P\\P别", 42, 234.5, 5, h, 5),
        fixed("图\\P\\P号", 59, 234.5, 5, h, 5),
        fixed("图 纸 名 称", 103.5, 234.5, 5, h, 55),
        fixed("张    数", 152, 243, 5, h, 0),
        fixed("新设计", 144, 230.5, 5, h, 5),
        fixed("利用", 156, 235.5, 5, h, 0),
        fixed("旧图", 152, 227, 5, h, 5),
        fixed("标准图", 160, 227, 5, h, 8),
        fixed("图纸规格", 170, 234.5, 5, h, 5),
        fixed("备    注", 190.5, 234.5, 5, h, 27));
    // The x values continue the heading's uprights below 222, so a column moved here must also be
    // moved in the list given to head24, or its line breaks at 222.
    t.grid = wholePage({33, 51, 67, 140, 148, 156, 164, 176}, 222, 30, 25, 205, 214);
    // Half a pitch below 222; the 24th row is written at 218 - 23 × 8 = 34, between 38 and 30.
    t.firstTextY = 218;
    // The tick marks the column from 140 to 148 headed 新设计. No cell writes to the 旧图 and 标准图
    // columns beside it.
    t.cells = {field(kSeq, 29, 5),  field(kType, 42, 5), field(kNumber, 59, 5), field(kName, 72, 4),
               cell(CellValue::Tick, 0, 144, 5, 3), cell(CellValue::SizeName, 0, 170, 5, 3), field(kRemark, 178, 4)};
    return t;
}

// The 23 row lines run from 280 to 60, and the thick line at 50 closes the last band. The title
// block below starts from that line, so neither can move alone.
Table layout3() {
    Table t;
    t.number = 3;
    t.frameName = "DrawLayout3Frame";
    t.rowsName = "DrawLayout3Rows";
    t.rowsPerPage = 23;
    t.pitch = 10;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(25, 5, 205, 292, 1),
        Lines{false, series(280, 10, 23), 25, 205},
        thick(25, 205, 50),
        across(41, 185, 205),
        across(32, 25, 205),
        across(23, 25, 105), across(23, 175, 205),
        across(14, 25, 105), across(14, 175, 205),
        down({40, 120, 145, 155, 165, 175}, 292, 50),
        down({41, 65, 81}, 32, 5),
        down({105}, 50, 5),
        down({115}, 50, 32),
        down({175}, 32, 5),
        down({185}, 50, 5));
    const double h = 2.5;
    add(t.frame,
        fixed("序  号", 32.5, 285.5, 5, h, 0),
        fixed("图  纸  名  称", 80, 285.5, 5, h, 0),
        fixed("图  号", 132.5, 285.5, 5, h, 0),
        fixed("版次", 150, 286, 5, h, 5),
        fixed("图幅", 160, 286, 5, h, 5),
        fixed("页数", 170, 286, 5, h, 5),
        fixed("附    注", 190, 285.5, 5, h, 0),
        headerText(kInstitute, 65, 41, 5, 5, 0),
        fixed("工 程名 称", 110, 41, 5, h, 9),
        call(DataCall::TopProjectName, 150, 41, 5, 5, 0),
        pageCount("共 %d 页", 195, 45.5, 5, h, 0),
        pageNumber("第 %d 页", 195, 36.5, 5, h, 0),
        fixed("图  纸  目  录", 140, 18.5, 5, 5, 0),
        fixed("编  制", 33, 27.5, 5, h, 0),
        fixed("审  核", 73, 27.5, 5, h, 0),
        fixed("编 号", 180, 27.5, 5, h, 0),
        headerText(kProjectNumber, 195, 27.5, 5, 3, 0),
        fixed("设  计", 33, 18.5, 5, h, 0),
        fixed("审  定", 73, 18.5, 5, h, 0),
        fixed("图 别", 180, 18.5, 5, h, 0),
        fixed("室 主 任", 33, 9.5, 5, h, 0),
        fixed("日  期", 73, 9.5, 5, h, 0),
        date("%d.%d", 93, 9.5, 5, 3, 0),
        fixed("图 号", 180, 9.5, 5, h, 0));
    // The frame rules the whole table.
    t.grid.mode = GridMode::Steps;
    // The middle of the band between 280 and 270. The 23rd row comes to 275 - 22 × 10 = 55, above
    // the thick line at 50.
    t.firstTextY = 275;
    // A fixed text instead of a field, so the 版次 column shows 1 on each row, whatever the
    // catalogue holds.
    Cell edition = cell(CellValue::FixedText, 0, 150, 5, 4);
    edition.text = "1";
    // The order of the list does not decide the place of a cell: the number comes before the name
    // here, yet its column, 120 to 145, lies to the right of the name's.
    t.cells = {cell(CellValue::Field, kSeq, 32.5, 5, 4),   cell(CellValue::Field, kNumber, 132.5, 5, 4),
               cell(CellValue::Field, kName, 42, 4, 4),    edition,
               cell(CellValue::SizeName, 0, 160, 5, 4),    sheets(1, 170, 4),
               cell(CellValue::Field, kRemark, 180, 4, 4)};
    // The title block: the page's first drawing type, the catalogue's first number.
    t.rules = {FirstRowOfPage(at(cell(CellValue::Field, kType, 195, 5, 3), 18.5)),
               KeepFirstRowValue(at(cell(CellValue::Field, kNumber, 195, 5, 3), 9.5))};
    return t;
}

// 27 rows of 9 take up the 243 between the heading's line at 248 and the box's edge at 5, leaving
// no foot; the signers and dates stand in the head.
Table layout5() {
    Table t;
    t.number = 5;
    t.frameName = "DrawLayout5Frame";
    t.rowsName = "DrawLayout5Rows";
    t.rowsPerPage = 27;
    t.pitch = 9;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(25, 5, 205, 292, 0.5),
        across(286, 154, 205),
        across(277, 25, 72),
        across(280, 154, 205),
        across(271, 25, 205),
        across(265, 25, 72), across(265, 154, 205),
        thick(25, 205, 259),
        across(248, 25, 205),
        down({41}, 277, 248),
        down({72}, 292, 259),
        down({143}, 259, 248),
        down({154}, 292, 259),
        down({172}, 259, 248),
        down({174}, 292, 280), down({174}, 271, 259),
        down({190}, 259, 248),
        headerText(kInstitute, 48, 285, 5, 4, 47),
        fixed("编制", 33, 274, 5, 3, 29),
        fixed("校核", 33, 268, 5, 3, 29),
        fixed("日期", 33, 262, 5, 3, 29),
        date("%d.%d.%d", 56, 262, 5, 3, 50),
        fixed("图纸目录", 113, 265, 5, 4, 92),
        call(DataCall::BuilderUnit, 113, 285, 5, 4, 82),
        headerText(kProjectName, 113, 277, 5, 4, 82),
        fixed("工程号", 164, 289, 5, 3, 30),
        headerText(kProjectNumber, 189, 289, 5, 3, 40),
        fixed("主项号", 164, 283, 5, 3, 30),
        fixed("设计阶段", 164, 268, 5, 3, 29),
        headerText(kSpeciality, 189, 268, 5, 3, 29),
        pageNumber("第 %d 页", 164, 262, 5, 3, 29),
        pageCount("共 %d 页", 189, 262, 5, 3, 55),
        fixed("序 号", 33, 254, 5, 3, 0),
        fixed("名      称", 92, 254, 5, 3, 0),
        fixed("图 号", 157, 254, 5, 3, 30),
        fixed("图 幅", 181, 254, 5, 3, 35),
        fixed("张 数", 198, 254, 5, 3, 35));
    // The first row line is 248 - 9 = 239, and the 27th, at 239 - 26 × 9 = 5, coincides with the
    // box's lower edge.
    t.grid = wholePage({41, 143, 172, 190}, 248, 5, 25, 205, 239);
    t.firstTextY = 244;
    // The name starts at 48, 7 inside its column's line at 41. The sheet count goes in with a
    // default of 0, where layout 3 uses 1.
    t.cells = {field(kSeq, 33, 5), field(kNumber, 157, 5), field(kName, 48, 4),
               cell(CellValue::SizeName, 0, 181, 5, 3), sheets(0, 198, 3)};
    return t;
}

// The table's 20 rows of 8 lie between 202 and the thick line at 42. The blocks for seals and
// signers fill the space from there to the box's edge at 10.
Table layout6() {
    Table t;
    t.number = 6;
    t.frameName = "DrawLayout6Frame";
    t.rowsName = "DrawLayout6Rows";
    t.rowsPerPage = 20;
    t.pitch = 8;
    add(t.frame,
        box(0, 0, 190, 281, 0),
        box(10, 10, 180, 256, 0.5),
        thick(10, 180, 226),
        thick(10, 180, 42),
        Lines{false, {218, 202}, 10, 180},
        Lines{false, {210, 34, 26}, 148, 180},
        down({18, 50}, 202, 218),
        down({34, 148}, 202, 226),
        down({123}, 218, 226),
        down({156, 164, 172}, 202, 210),
        down({79, 148, 164}, 10, 42),
        // The institute's mark: its box and three strokes of a stylised 工.
        across(238, 22, 38), across(248, 22, 38), down({22}, 238, 248), down({38}, 238, 248),
        across(245.5, 25, 35), down({30}, 240.5, 245.5), across(240.5, 26.5, 33.5),
        fixed("图    纸    目    录", 95, 263, 5, 5, 0),
        fixed("地址：滨江路1号  电话：0000-00000000  传真：0000-00000001  邮编：000000", 22, 230, 4, 2.5, 0),
        fixed("工程名称", 22, 222, 5, 3, 82),
        fixed("设计编号", 135.5, 222, 5, 3, 30),
        fixed("{\\f黑体|b0|i0|c134|p2;专业负责人}", 156, 38, 5, 2, 0),
        fixed("{\\f黑体|b0|i0|c134|p2;设     计}", 172, 38, 5, 2, 0),
        fixed("序\\P号", 14, 210, 5, 3, 6),
        fixed("图 别", 26, 210, 5, 3, 30),
        fixed("图 号", 42, 210, 5, 3, 30),
        fixed("图    纸    名    称", 99, 210, 5, 3, 0),
        fixed("幅 面", 164, 214, 5, 3, 35),
        fixed("0#", 152, 206, 5, 3, 35),
        fixed("1#", 160, 206, 5, 3, 35),
        fixed("2#", 168, 206, 5, 3, 35),
        fixed("3#", 176, 206, 5, 3, 35),
        fixed(kBlackSeal, 12, 38, 4, 3, 0),
        fixed(kBlackEngineerSeal, 80, 38, 4, 3, 0),
        fixed("年   月   日", 150, 5, 4, 3, 0),
        headerText(kInstitute, 45, 244, 4, 6, 0),
        headerText(kProjectName, 38, 222, 4, 3, 82),
        headerText(kProjectNumber, 150, 222, 4, 3, 40),
        headerText(kStage1, 166, 32, 1, 3, 16),
        date("%d    %d   %d", 140, 5, 4, 3, 50),
        pageCount("共 %d 页", 18, 5, 5, 3, 55));
    // The first row line is 202 - 8 = 194, and the 20th, 194 - 19 × 8, lands on the thick line at
    // 42. The x values repeat the heading's uprights.
    t.grid = wholePage({18, 34, 50, 148, 156, 164, 172}, 42, 202, 10, 180, 194);
    t.firstTextY = 198;
    t.cells = {field(kSeq, 14, 5), field(kType, 26, 5), field(kNumber, 42, 5), field(kName, 56, 4)};
    // The middles of the four 8-wide columns from 148 to 180, in the order of their headings 0#,
    // 1#, 2# and 3#.
    const double tickAt[4] = {152, 160, 168, 176};
    // Each size has its own column and cell. kA0 + i relies on the constants for A0 to A3 being
    // consecutive and in that order; otherwise ticks would fall under the wrong heading.
    for (int i = 0; i < 4; ++i) t.cells.push_back(cell(CellValue::MarkTick, kA0 + i, tickAt[i], 5, 3));
    return t;
}

// The catalogue lists itself: the band from 264 to 256 is written by the frame as an A4 entry,
// with the page number as its drawing number, and the rows begin below it. The thick line at 38 is
// drawn in two pieces to leave a gap from 31 to 35.5 for the emblem at x 33.6.
Table layout7() {
    Table t;
    t.number = 7;
    t.frameName = "DrawLayout7Frame";
    t.rowsName = "DrawLayout7Rows";
    t.rowsPerPage = 17;
    t.pitch = 8;
    const double h = 2.5;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(25, 5, 205, 292, 1),
        thickWidth(25, 38, 31, 38, 1),
        thickWidth(35.5, 38, 205, 38, 1),
        Lines{false, {274, 264, 256, 112, 104, 88, 25, 12}, 25, 205},
        across(96, 51, 205),
        across(32, 135, 205),
        across(19, 25, 104), across(19, 170, 205),
        down({37, 51, 63}, 112, 274),
        down({143, 153, 165}, 104, 274),
        down({51}, 88, 104),
        down({115}, 38, 88),
        down({45, 65, 84, 104, 170, 183}, 5, 25),
        down({116, 137, 149}, 5, 12),
        down({135, 151}, 25, 38),
        Emblem{33.6, 29.8},
        fixed("图 纸 目 录", 150, 283, 4, 5, 0),
        headerText(kProjectName, 32, 283, 4, 5, 0),
        fixed("序号", 31, 269, 5, 3, 0),
        fixed("图别", 44, 269, 5, 3, 0),
        fixed("图号", 57, 269, 5, 3, 0),
        fixed("图    纸    名    称", 103, 269, 5, 3, 0),
        fixed("规格", 148, 269, 5, 3, 0),
        fixed("折A1", 159, 269, 5, 3, 0),
        fixed("备    注", 185, 269, 5, 3, 0),
        fixed("目录", 44, 260, 5, 3, 0),
        fixed("图 纸 目 录", 65, 260, 4, 3, 0),
        fixed("A4", 148, 260, 5, 3, 0),
        fixed("0.125", 159, 260, 5, 3, 0),
        fixed("第 1 版", 185, 260, 5, 3, 0),
        fixed("总计", 148, 108, 5, 3, 0),
        fixed("选用的标准图集号", 30, 96, 4, 3, 18),
        fixed(kBlackSeal, 28, 85, 4, h, 0),
        fixed(kBlackEngineerSeal, 118, 85, 4, h, 0),
        formatted(TextValue::HeaderFormat, "{\\f黑体|b0|i0|c134|p2;%s}", kInstitute, 42, 34, 4, 5, 0),
        fixed("工程号", 176.5, 22.25, 5, h, 0),
        headerText(kProjectNumber, 185, 22.25, 4, h, 40),
        fixed("专业负责人", 35, 8.75, 5, h, 0),
        headerText(kStage4, 55, 8.75, 5, h, 0),
        fixed("设   计", 74.5, 8.75, 5, h, 0),
        headerText(kStage1, 94, 8.75, 5, h, 0),
        fixed("{\\f黑体|b0|i0|c134|p2;日 期}", 176.5, 8.75, 5, h, 0),
        date("%d.%d", 194, 8.75, 5, h, 0),
        fixed("设计资质：甲级", 48, 28, 4, h, 0),
        fixed("证书编号：000000", 95, 28, 4, h, 0),
        fixed("工程名称", 143, 28.75, 5, h, 0),
        headerText(kProjectName, 154, 28.75, 4, h, 0),
        fixed("图 纸 目 录", 137, 19, 5, 4, 0),
        fixed("建设单位", 143, 35.25, 5, h, 0),
        call(DataCall::BuilderUnit, 154, 35.25, 4, h, 82),
        fixed("审   定", 35, 22.25, 5, h, 0),
        headerText(kStage5, 55, 22.25, 5, h, 0),
        fixed("审   核", 35, 15.75, 5, h, 0),
        headerText(kStage3, 55, 15.75, 5, h, 0),
        fixed("工程负责人", 74.5, 22.25, 5, h, 0),
        headerText(kOrganizer, 94, 22.25, 5, h, 0),
        fixed("校   对", 74.5, 15.75, 5, h, 0),
        headerText(kStage2, 94, 15.75, 5, h, 0),
        fixed("图 别", 110, 8.75, 5, h, 0),
        fixed("目 录", 126.5, 8.75, 5, h, 0),
        fixed("图 号", 143, 8.75, 5, h, 0),
        pageNumber("%d", 57, 260, 5, 3, 0),
        pageNumber("%d", 159.5, 8.75, 5, h, 0),
        fixed("版 本", 176.5, 15.75, 5, h, 0),
        fixed("第1.00版", 194, 15.75, 5, h, 0));
    // No columns, and so zeros for their ends, because the frame already draws the uprights from
    // 274 down to 112 or 104. Only row lines are asked for, the first at 256 - 8 = 248.
    t.grid = wholePage({}, 0, 0, 25, 205, 248);
    // The first row below the catalogue's own entry. The 17th is written at 252 - 16 × 8 = 124,
    // clear of the total's band from 112 to 104.
    t.firstTextY = 252;
    t.cells = {field(kSeq, 31, 5),   field(kType, 44, 5), field(kNumber, 57, 5), field(kName, 65, 4),
               cell(CellValue::SizeName, 0, 148, 5, 3), a1(2, 159, 0), field(kRemark, 185, 5)};
    // The catalogue's own A4 row counts a quarter on every page.
    t.rules = {PageTotal(a1(2, 159, 108), 0.25)};
    return t;
}

// There is no column for row numbers: the table opens with the drawing number. The frame draws the
// uprights but no level line at 32, where the rows end and the signers' band begins.
Table layout8() {
    Table t;
    t.number = 8;
    t.frameName = "DrawLayout8Frame";
    t.rowsName = "DrawLayout8Rows";
    t.rowsPerPage = 21;
    t.pitch = 10;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        Lines{false, {272, 262, 252, 242, 22}, 20, 200},
        across(12, 110, 200),
        across(282, 152, 200),
        down({20, 40}, 22, 272),
        down({200}, 12, 282),
        down({152}, 32, 252),
        down({167, 182}, 32, 262),
        down({110, 130}, 252, 272),
        down({152, 167}, 272, 282),
        down({70, 90, 120, 135, 175}, 22, 32),
        down({160}, 12, 32),
        down({110, 180}, 12, 22),
        headerText(kInstitute, 115, 282, 5, 4, 0),
        fixed("工程编号", 160, 277, 5, 3, 29),
        headerText(kProjectNumber, 176.5, 277, 5, 3, 29),
        fixed("图纸目录", 50, 282, 5, 6, 92),
        fixed("业  主", 30, 267, 5, 3, 29),
        call(DataCall::BuilderUnit, 75, 267, 5, 4, 82),
        fixed("项目名称", 120, 267, 5, 3, 29),
        headerText(kProjectName, 165, 267, 5, 4, 82),
        fixed("工程名称", 30, 257, 5, 3, 29),
        call(DataCall::ParentProjectName, 75, 257, 5, 4, 82),
        fixed("设计阶段", 120, 257, 5, 3, 29),
        fixed("施工图", 148.5, 257, 5, 3, 29),
        fixed("专 业", 174.5, 257, 5, 3, 35),
        headerText(kSpeciality, 191, 257, 5, 3, 29),
        fixed("图 号", 30, 247, 5, 3, 30),
        fixed("图                    名", 96, 247, 5, 3, 0),
        fixed("版本号", 160, 247, 5, 3, 35),
        fixed("图 幅", 174.5, 247, 5, 3, 35),
        fixed("备 注", 191, 247, 5, 3, 35),
        fixed("工程负责人", 30, 27, 5, 3, 0),
        fixed("专业负责人", 80, 27, 5, 3, 0),
        fixed("校对人", 127.5, 27, 5, 3, 0),
        fixed("填写人", 167.5, 27, 5, 3, 0),
        fixed("版本 2K2.0", 35, 17, 5, 3, 50),
        date("%d年 %d月 %d日", 135, 17, 5, 3, 50),
        pageNumber("第 %d 页", 190, 17, 5, 3, 29),
        pageCount("共 %d 页", 170, 17, 5, 3, 55));
    // The first row line is 242 - 10 = 232. At this pitch the 21st falls at 232 - 20 × 10 = 32,
    // the top of the signers' band.
    t.grid = wholePage({}, 0, 0, 20, 200, 232);
    // Half a pitch below 242; the 21st row is written at 37. The 备注 column, 182 to 200, gets no
    // cell, as the remark goes elsewhere.
    t.firstTextY = 237;
    // The remark holds the drawing's edition, shown under "版本号".
    t.cells = {field(kNumber, 30, 5), field(kName, 70, 4), cell(CellValue::SizeName, 0, 174.5, 5, 3),
               field(kRemark, 159.5, 5)};
    return t;
}

// Layouts 9, 10 and 11 differ only in their logos and the line under the
// institute's name.
Table layout9(int variant) {
    Table t;
    // The variant becomes the table's number and is the only thing that sets the three apart by
    // name, since the frame and rows names below are the same for all of them.
    t.number = variant;
    t.frameName = "DrawLayout9Frame";
    t.rowsName = "DrawLayout9Rows";
    t.rowsPerPage = 29;
    t.pitch = 8;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(25, 5, 205, 292, 0.5),
        thick(25, 205, 252),
        across(237, 25, 205),
        across(276, 83, 205),
        Lines{false, {284, 268, 260}, 148, 205},
        across(245, 163, 193),
        down({83, 148}, 237, 292),
        down({33, 163, 193}, 237, 252),
        down({173, 183}, 237, 245),
        down({177}, 252, 260));
    // Only 9 and 10 are tested, so any other number would get layout 11's head.
    if (variant == 9) {
        add(t.frame, Logo{54.0385, 274.8007, "stamp10_logo1"}, fixed("（原 滨江建筑设计所）", 54, 257, 5, 3, 58));
    } else if (variant == 10) {
        add(t.frame, Logo{54.0385, 275.6263, "stamp10_logo2"}, fixed("（滨江建筑设计研究院）", 54, 257, 5, 3, 58));
    } else {
        // The two logos of the other variants stand side by side, moved from x 54 to 43 and 66
        // while keeping their own heights, and there is no line under the institute's name.
        add(t.frame, Logo{43, 275.6263, "stamp10_logo2"}, Logo{66, 274.8007, "stamp10_logo1"});
    }
    add(t.frame,
        headerText(kInstitute, 54, 265, 5, 4, 55),
        fixed("图 纸 目 录", 115.5, 284, 5, 4, 65),
        fixed("图        号", 176.5, 288, 5, 3, 29),
        pageNumber("第 %d 页", 191, 256, 5, 3, 29),
        pageCount("共 %d 页", 162.5, 256, 5, 3, 55),
        callFormat(DataCall::ProjectArea, "建筑面积：%s m2", 150, 272, 4, 3, 57),
        callFormat(DataCall::ProjectCost, "工程造价(万)元：%s", 150, 264, 4, 3, 57),
        headerText(kProjectName, 115.5, 264, 5, 4, 65),
        fixed("序\\P号", 29, 244.5, 5, 3, 6),
        fixed("图        号", 58, 244.5, 5, 3, 50),
        fixed("图 名 或 设 计 项 目 名 称", 115.5, 244.5, 5, 3, 65),
        fixed("图 幅", 155.5, 248.5, 5, 3, 35),
        fixed("折合甲1", 155.5, 241, 5, 3, 35),
        fixed("图 纸 页 数", 178, 248.5, 5, 3, 35),
        fixed("新图", 168, 241, 5, 3, 35),
        fixed("旧图", 178, 241, 5, 3, 35),
        fixed("标准", 188, 241, 5, 3, 35),
        fixed("附注", 199, 244.5, 5, 3, 35),
        date("%d 年 %d 月 %d 日", 205, 2.5, 6, 3, 50));
    // 29 rows of 8 reach from 237 to the box's edge at 5. The first row line is 237 - 8 = 229, and
    // the 29th is 229 - 28 × 8 = 5.
    t.grid = wholePage({33, 83, 148, 163, 173, 183, 193}, 237, 5, 25, 205, 229);
    t.firstTextY = 233;
    // The sheet count goes under 新图, at 168 between 163 and 173; the columns headed 旧图 and 标准 have
    // no cell and stay blank. The A1 equivalent takes three decimals here, against two in layout
    // 7.
    t.cells = {field(kSeq, 29, 5),  field(kNumber, 35, 4), field(kName, 85, 4), sheets(0, 168, 3),
               a1(3, 155.5, 0),     field(kRemark, 199, 5)};
    // Fills the 图号 box at the top right. The 280 is a height on the page, the middle of the band
    // from 284 to 276, so it does not move with the rows.
    t.rules = {KeepFirstRowValue(at(cell(CellValue::Field, kNumber, 176.5, 5, 3), 280))};
    return t;
}

}  // namespace

// The list is in the order of the layout numbers, not of the functions above, where layout 4 comes
// before layout 3. The last three entries come from one function called with 9, 10 and 11, and the
// tables are built anew on each call.
std::vector<Table> TablesOfLayouts2To11() {
    return {layout2(), layout3(), layout4(), layout5(), layout6(), layout7(), layout8(),
            layout9(9), layout9(10), layout9(11)};
}

}  // namespace folio::layout
