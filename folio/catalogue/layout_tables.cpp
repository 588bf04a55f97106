// The tables of the built-in layouts. Coordinates are offsets in drawing
// units from the page's lower-left corner; pages of layouts 0 and 1 are
// portrait A4.
#include "catalogue/layout_build.h"

namespace folio::layout {

namespace {

// Portrait page with 28 rows, a combined type and number column and one count column for each size
// from A0 to A4.
Table layout0() {
    Table t;
    t.number = 0;
    t.frameName = "DrawLayout0Frame";
    t.rowsName = "DrawLayout0Rows";
    // Rows fill the space between the rules at 240 and 16: 224 units at a pitch of 8 make 28.
    // Changing the pitch or either rule means changing this count too.
    t.rowsPerPage = 28;
    t.pitch = 8;
    // Labels are placed by the middle of their box: "工程名称" at 70, 269 lies between the lines at 55
    // and 85 and the rules at 264 and 274. Moving a line therefore means moving its texts.
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(5, 5, 205, 292, 0.5),
        across(240, 5, 205),
        across(247, 141, 176),
        across(254, 5, 205),
        across(264, 55, 205),
        across(274, 55, 205),
        across(16, 5, 205),
        down({15}, 254, 240),
        down({47}, 254, 240),
        down({55}, 292, 254),
        down({85}, 274, 254),
        down({141}, 254, 240),
        down({147}, 292, 254),
        down({148, 155, 162, 169}, 247, 240),
        down({176}, 274, 240),
        headerText(kInstitute, 30, 277, 5, 6, 45),
        formatted(TextValue::Date, "%d年%d月", -1, 30, 260, 5, 3, 50),
        fixed("{\\f华文彩云|b0|i0|c134|p2;图纸目录}", 101, 283, 5, 8, 92),
        fixed("工程名称", 70, 269, 5, 3, 30),
        call(DataCall::TopProjectName, 116, 269, 5, 3, 60),
        fixed("子项名称", 70, 259, 5, 3, 30),
        headerText(kProjectName, 116, 259, 5, 3, 60),
        fixed("工程编号", 149, 286, 4, 3, 30),
        headerText(kProjectNumber, 166, 278, 4, 3, 40),
        fixed("图纸张数", 161.5, 269, 5, 3, 29),
        formatted(TextValue::HeaderNumber, "总共 %d 张", kSheetTotal, 190.5, 269, 5, 3, 29),
        fixed("专业部门", 161.5, 259, 5, 3, 29),
        headerText(kSpeciality, 190.5, 259, 5, 3, 29),
        fixed("序\\P号", 10, 247, 5, 3, 10),
        fixed("图纸编号", 31, 247, 5, 3, 30),
        fixed("图纸名称", 94, 247, 5, 3, 94),
        fixed("张数", 158.5, 250.5, 5, 3, 35));
    // The size headings sit in the middle of columns 7 wide: A0 at 144.5 between 141 and 148, A4
    // at 172.5 between 169 and 176.
    for (int i = 0; i < 5; ++i) t.frame.push_back(fixed("A" + std::to_string(i), 144.5 + 7 * i, 243.5, 5, 3, 7));
    t.frame.push_back(fixed("备注", 190.5, 247, 5, 3, 29));
    t.frame.push_back(formatted(TextValue::HeaderFormat, "设计人: %s", kStage1, 150, 10.5, 4, 2, 55));
    t.frame.push_back(formatted(TextValue::Page, "第 %d 页(共 %d 页)", -1, 7, 10.5, 4, 2, 55));
    // The column positions repeat the vertical lines of the heading above, so that both join at
    // 240. The last value, 232, is one pitch below that.
    t.grid = Grid{GridMode::PresentRows, {15, 47, 141, 148, 155, 162, 169, 176}, 240, 0, 5, 205, 232};
    // Half a pitch below 240, the middle of the first row. The 28th row comes to 236 - 27 * 8 =
    // 20, midway between 24 and 16.
    t.firstTextY = 236;
    // Centred cells (attachment 5) give the middle of their column, left-aligned ones (4) a point
    // a little right of its left line. The pair puts type and number into the single column from
    // 15 to 47.
    t.cells = {field(kSeq, 10, 5), Cell{CellValue::FieldPair, kType, kNumber, 18, 4, 3, 0, 0},
               field(kName, 54, 4)};
    // Relies on kA0 to kA4 being consecutive; the positions are those of the headings.
    for (int i = 0; i < 5; ++i) t.cells.push_back(field(kA0 + i, 144.5 + 7 * i, 5));
    t.cells.push_back(field(kRemark, 177, 4));
    return t;
}

// Portrait page with 23 rows, separate type and number columns and a signature block below the
// table.
Table layout1() {
    Table t;
    t.number = 1;
    t.frameName = "DrawLayout1Frame";
    t.rowsName = "DrawLayout1Rows";
    t.rowsPerPage = 23;
    t.pitch = 8;
    // One text height shared by the whole frame apart from the title, which is 5.
    const double h = 2.5;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(30, 20, 190, 267, 0.5),
        across(258, 30, 190),
        thick(30, 190, 249),
        across(241, 127, 151),
        across(234, 135, 151),
        across(224, 30, 190),
        thick(30, 190, 40),
        across(30, 30, 190),
        down({10}, 248.5, 48.5),
        down({38}, 249, 224),
        down({46}, 267.5, 249),
        down({56}, 249, 224),
        down({71}, 267, 249),
        down({72}, 249, 224),
        down({87}, 267, 249),
        down({110}, 258, 249),
        down({126}, 258, 249),
        down({127}, 249, 224),
        down({135}, 241, 224),
        down({143}, 234, 224),
        down({143}, 267, 258),
        down({149}, 258, 249),
        down({151}, 249, 224),
        down({159}, 267, 258),
        down({163}, 249, 224),
        down({165}, 258, 249),
        down({53, 83, 106, 136, 159}, 40, 20),
        formatted(TextValue::HeaderFormat, "%s图纸目录表", kInstitute, 105, 277, 5, 5, 0),
        formatted(TextValue::Page, "第 %d 页 共 %d 页", -1, 190, 268, 9, h, 0),
        fixed("设计号", 38, 262.5, 5, h, 0),
        headerText(kProjectNumber, 58.5, 262.5, 5, h, 0),
        fixed("工程名称", 79, 262.5, 5, h, 0),
        call(DataCall::TopProjectName, 115, 262.5, 5, h, 0),
        fixed("单项名称", 151, 262.5, 5, h, 0),
        headerText(kProjectName, 174.5, 262.5, 5, h, 0),
        fixed("工  种", 38, 253.5, 5, h, 0),
        headerText(kSpeciality, 58.5, 253.5, 5, h, 0),
        fixed("设计阶段", 79, 253.5, 5, h, 0),
        fixed("施工", 98.5, 253.5, 5, h, 0),
        fixed("结构类别", 118, 253.5, 5, h, 0),
        fixed("完成日期", 157, 253.5, 5, h, 0),
        formatted(TextValue::Date, "%d年%d月%d日", -1, 177.5, 253.5, 5, h, 0),
        fixed("序\\P\\P号", 34, 236.5, 5, h, 5),
        fixed("图\\P\\P别", 47, 236.5, 5, h, 5),
        fixed("图 号", 64, 236.5, 5, h, 0),
        fixed("图 纸 名 称", 99.5, 236.5, 5, h, 55),
        fixed("张    数", 139, 245, 5, h, 0),
        fixed("新设计", 131, 232.5, 5, h, 5),
        fixed("利用", 143, 237.5, 5, h, 0),
        fixed("旧图", 139, 229, 5, h, 5),
        fixed("标准图", 147, 229, 5, h, 8),
        fixed("图纸规格", 157, 236.5, 5, h, 5),
        fixed("备    注", 176.5, 236.5, 5, h, 27),
        fixed("项目负责人", 41.5, 34, 5, h, 0),
        fixed("审      定", 41.5, 25, 5, h, 0),
        fixed("工种负责人", 94.5, 34, 5, h, 0),
        fixed("制  表  人", 94.5, 25, 5, h, 0),
        fixed("归档接收人", 147.5, 34, 5, h, 0),
        fixed("归 档 日 期", 147.5, 25, 5, h, 0),
        fixed("年  月  日", 188, 23.5, 9, h, 0));
    // The rows lie between 224 and the thick line at 40: 184 units at a pitch of 8 make the 23
    // rows. The columns continue the heading's vertical lines, and 216 is the first rule under the
    // heading.
    t.grid = Grid{GridMode::WholePage, {38, 56, 72, 127, 135, 143, 151, 163}, 224, 40, 30, 190, 216};
    t.firstTextY = 220;
    // Unlike layout 0 there are no columns per size: one tick column in the middle of 127 to 135
    // and one size column in the middle of 151 to 163.
    t.cells = {field(kSeq, 34, 5), field(kType, 47, 5), field(kNumber, 64, 5), field(kName, 75, 4),
               Cell{CellValue::Tick, 0, -1, 131, 5, 3, 0, 0}, Cell{CellValue::SizeName, 0, -1, 157, 5, 3, 0, 0},
               field(kRemark, 165, 4)};
    return t;
}

}  // namespace

std::vector<Table> TablesOfLayouts0And1() { return {layout0(), layout1()}; }

// Finds a table by its own number, not by its place in the list, and gives null for a number no
// table has. Callers use that null as the test whether a layout exists, for instance to disable
// its radio button.
const Table* BuiltIn(int n) {
    // Built once at the first call and not changed afterwards, so the returned pointers stay valid
    // until the program ends. A further source of tables has to be added to this list to be found.
    static const std::vector<Table> tables = [] {
        std::vector<Table> all;
        for (auto* source : {TablesOfLayouts0And1, TablesOfLayouts2To11, TablesOfLayouts12To17})
            for (Table& t : source()) all.push_back(std::move(t));
        return all;
    }();
    // The first match wins, so a second table with the same number would not be reached.
    for (const Table& t : tables)
        if (t.number == n) return &t;
    return nullptr;
}

}  // namespace folio::layout
