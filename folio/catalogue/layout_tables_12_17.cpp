// The tables of built-in layouts 12 to 17. Coordinates are offsets in drawing
// units from the page's origin; layout 12's origin lies 8 left of its table,
// the others' at the lower-left corner of a portrait A4 sheet. The
// institute's English line, qualification and certificate texts and the
// logo drawings are this system's own neutral artwork.
#include "catalogue/layout_build.h"

namespace folio::layout {

namespace {

// The -1 fills the slot where other texts name a header field, since these values come from the
// paging. The %d order must match the value: CountThenPage goes with formats such as "共 %d 页  第 %d
// 页", total first and page second.
Text pageText(TextValue v, std::string f, double dx, double dy, int a, double h, double w) {
    return formatted(v, std::move(f), -1, dx, dy, a, h, w);
}
// Takes the cell by value, so the caller's copy is untouched. In a row cell dy is measured from
// the row's text line, not from the page: layout 15's 1.5 on its first line at 235 writes at
// 236.5.
Cell shifted(Cell c, double dy) {
    c.dy = dy;
    return c;
}
// One cell for two fields: the drawing type is the main field and the drawing number goes into
// second. Layouts 13 and 14 use it because their tables have a single column for both.
Cell pair(double dx, int a, double h) {
    Cell c = cell(CellValue::FieldPair, kType, dx, a, h);
    c.second = kNumber;
    return c;
}
// The frame rules the table; the rows only write texts.
Grid frameRuled() { return Grid{GridMode::Steps, {}, 0, 0, 0, 0, 0, {}}; }
// The false marks a step drawn once for the page, so the lines passed in must already cover every
// row. A step marked true is instead repeated for each line of the table, which would draw such a
// full set over and over.
Grid ruledOnce(std::vector<Lines> lines) {
    Grid g = frameRuled();
    g.steps = {{std::move(lines), false}};
    return g;
}

// The body runs from 227 down to 17.2, which 26 rows of 8.08 fill to within 0.3 (210.08 against
// 209.8). A change of pitch or row count therefore also moves the row lines and the first text
// line.
Table layout12() {
    Table t;
    t.number = 12;
    t.frameName = "DrawLayout12Frame";
    t.rowsName = "DrawLayout12Rows";
    t.rowsPerPage = 26;
    t.pitch = 8.08;
    t.originDx = -8;
    const double h = 2.5;
    add(t.frame,
        down({0}, 285, 297), across(297, 0, 13),
        box(8, 0, 202, 268, 0),
        Lines{false, {260, 251.5, 227, 17.2, 8.6}, 8, 202},
        across(244, 125, 149), across(237.5, 133, 149),
        down({28, 55, 75}, 251.5, 268),
        down({133, 153}, 260, 268),
        down({99.5, 119.5, 144, 164}, 251.5, 260),
        down({16.5, 37.5, 61.5, 125, 149, 162.5}, 227, 251.5),
        down({133}, 227, 244),
        down({141}, 227, 237.5),
        down({39.5, 73, 97.5, 141.5, 165}, 0, 17.2),
        Logo{60, 280, "stamp13_logo"},
        headerText(kInstitute, 75, 288, 4, 5, 0),
        fixed("RIVERSIDE ARCHITECTURAL DESIGN INSTITUTE", 77, 282, 4, 3, 0),
        fixed("图纸目录表", 104, 274, 5, 5, 0),
        pageText(TextValue::Page, "第 %d 页 共 %d 页", 202, 270, 9, h, 0),
        fixed("设计号", 18, 264, 5, h, 0),
        headerText(kProjectNumber, 41.5, 264, 5, h, 0),
        fixed("建设单位", 65.5, 264, 5, h, 0),
        call(DataCall::BuilderUnit, 77, 264, 4, h, 82),
        fixed("项目名称", 143, 264, 5, h, 0),
        headerText(kProjectName, 155, 264, 4, h, 0),
        fixed("工  种", 18, 256, 5, h, 0),
        headerText(kSpeciality, 42, 256, 5, h, 0),
        fixed("设计阶段", 65, 256, 5, h, 0),
        fixed("施工", 87.5, 256, 5, h, 0),
        fixed("结构类别", 109.5, 256, 5, h, 0),
        fixed("完成日期", 154, 256, 5, h, 0),
        date("%d年%d月%d日", 182.5, 256, 5, h, 0),
        fixed("序\\P\\P号", 12, 240, 5, h, 5),
        fixed("图\\P\\P别", 27, 240, 5, h, 5),
        fixed("图 号", 49.5, 240, 5, h, 0),
        fixed("图 纸 名 称", 93, 240, 5, h, 55),
        fixed("张    数", 137.5, 248, 5, h, 0),
        fixed("新设计", 129, 236, 5, h, 5),
        fixed("利用", 141.5, 241, 5, h, 0),
        fixed("旧图", 137, 232, 5, h, 3),
        fixed("标准图", 145, 230.5, 5, h, 5),
        fixed("图纸规格", 156, 240, 5, h, 5),
        fixed("备    注", 182, 240, 5, h, 27),
        fixed("项目负责人", 24, 12.5, 5, h, 0),
        fixed("审      定", 24, 4.5, 5, h, 0),
        fixed("工种负责人", 85, 12.5, 5, h, 0),
        fixed("制  表  人", 85, 4.5, 5, h, 0),
        fixed("归档接收人", 153, 12.534, 5, h, 0),
        fixed("归 档 日 期", 153, 4.5, 5, h, 0),
        fixed("年  月  日", 198, 4.5, 6, h, 0));
    // Every page: the column lines, then 25 row lines, whatever its rows.
    t.grid = frameRuled();
    // The frame's column lines stop at 227 and these carry them down to 17.2, so the x values must
    // agree in both places. The first row line is 227 - 8.08 = 218.92 and the 25th is 218.92 - 24
    // × 8.08 = 25; the 26th row is closed below by the frame's line at 17.2.
    t.grid.steps = {{{down({16.5, 37.5, 61.5, 125, 133, 141, 149, 162.5}, 17.2, 227)}, false},
                    {{Lines{false, series(218.92, 8.08, 25), 8, 202}}, false}};
    // Half a pitch below the top of the body: 227 - 4.04 = 222.96. The 26th row lands at 222.96 -
    // 25 × 8.08 = 20.96, inside the last band.
    t.firstTextY = 222.96;
    // The tick stands at 129, the middle of the column from 125 to 133 headed 新设计; no cell writes
    // to the two columns from 133 to 149. Name and remark start 1.5 inside their left lines, while
    // the others sit at their columns' middles.
    t.cells = {cell(CellValue::Field, kSeq, 12.25, 5, 3),     cell(CellValue::Field, kType, 27, 5, 3),
               cell(CellValue::Field, kNumber, 49.5, 5, 3),   cell(CellValue::Field, kName, 63, 4, 3),
               cell(CellValue::Tick, 0, 129, 5, 3),           cell(CellValue::SizeName, 0, 155.75, 5, 3),
               cell(CellValue::Field, kRemark, 164, 4, 3)};
    return t;
}

// The columns end at 27.5, where the 28th row ends (223.5 - 28 × 7), and leave the band from there
// to the box's edge at 21.5 undivided for the page total.
Table layout13() {
    Table t;
    t.number = 13;
    t.frameName = "DrawLayout13Frame";
    t.rowsName = "DrawPageRows13";
    t.rowsPerPage = 28;
    t.pitch = 7;
    const double h = 2.5;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(13.5, 21.5, 198.5, 267.5, 1),
        Polyline{{{13.5, 237.5}, {198.5, 237.5}}, 1},
        Lines{false, {260, 252.5, 245}, 151.5, 198.5},
        Lines{false, {257.5, 247.5}, 63.5, 151.5},
        across(230.5, 121.5, 168.5),
        Lines{false, series(223.5, 7, 29), 13.5, 198.5},
        down({63.5, 81.5, 151.5}, 237.5, 267.5),
        down({166}, 237.5, 260),
        down({23, 53.5, 121.5, 168.5}, 27.5, 237.5),
        down({133.5, 145.5, 157.5}, 27.5, 230.5),
        Logo{38.5, 253.5, "stamp14_logo"},
        headerText(kInstitute, 38.5, 245, 5, 3, 33),
        fixed("图  纸  目  录", 106, 277, 5, 5, 0),
        pageText(TextValue::CountThenPage, "本表共 %d 页  第 %d 页", 175.2, 263.8, 5, h, 0),
        fixed("工程编号", 72.7, 242.5, 5, h, 0),
        headerText(kProjectNumber, 116.7, 242.5, 5, h, 0),
        fixed("工程名称", 72.7, 262.5, 5, h, 0),
        call(DataCall::TopProjectName, 83, 262.5, 4, h, 0),
        fixed("单项工程", 72.7, 252.5, 5, h, 0),
        headerText(kProjectName, 83, 252.5, 4, h, 0),
        fixed("图 别", 159, 256.3, 5, h, 0),
        headerText(kSpeciality, 182.4, 256.3, 5, h, 0),
        fixed("版 次", 159, 248.8, 5, h, 0),
        fixed("日 期", 159, 241.3, 5, h, 0),
        date("%d.%d", 182.4, 241.3, 5, h, 0),
        fixed("序\\P号", 18.3, 230.5, 5, h, 5),
        fixed("图 号", 38.4, 230.5, 5, h, 0),
        fixed("图 纸 名 称", 87.8, 230.5, 5, h, 0),
        fixed("幅 面", 145.2, 234, 5, h, 0),
        fixed("A0", 127.6, 227, 5, h, 0),
        fixed("A1", 139.4, 227, 5, h, 0),
        fixed("A2", 151, 227, 5, h, 0),
        fixed("A4", 162.8, 227, 5, h, 0),
        fixed("备    注", 183.7, 230.5, 5, h, 0),
        fixed("校对：", 42, 13, 4, h, 0),
        fixed("填表：", 124, 13, 4, h, 0));
    // The frame already holds the 29 row lines, 223.5 down to 27.5, so a page with few rows still
    // shows all 28 bands.
    t.grid = frameRuled();
    // The last row is written at 220.5 - 27 × 7 = 31.5, between the lines at 34.5 and 27.5, so it
    // stays clear of the total below.
    t.firstTextY = 220.5;
    // No A3 column: a sheet of A3 is counted but not shown.
    t.cells = {pair(38.38, 5, h),
               cell(CellValue::Field, kName, 55, 4, h),
               cell(CellValue::FilledField, kA0, 127.63, 5, h),
               cell(CellValue::FilledField, kA1, 139.63, 5, h),
               cell(CellValue::FilledField, kA2, 151.63, 5, h),
               cell(CellValue::FilledField, kA4, 163.63, 5, h),
               cell(CellValue::Field, kRemark, 183.63, 4, h)};
    // Here dy is a height on the page, not an offset from a row: 25 lies in the band between 27.5
    // and 21.5. The text takes the sheet count as a number and then the A1 equivalent as a string,
    // so the order of %d and %s must stay. The bracketed part has no placeholder and prints as it
    // stands.
    Cell total = cell(CellValue::FixedText, 0, 23.7, 4, h);
    total.dy = 25;
    total.text = "本页合计 %d 张 (折A1 %s 张) [其中复用图    张 (折A1    张)]";
    // The row numbers come from a rule instead of a kSeq cell. Without it the first column, 13.5
    // to 23, would stay empty, because t.cells begins with the pair in the column after it.
    t.rules = {RowNumbers(cell(CellValue::FixedText, 0, 18.3, 5, h)), PageSheetTotal(total)};
    return t;
}

// The body is exactly 27 rows of 8, from 228 down to the box's lower edge at 12, so another row
// needs a smaller pitch or a lower head.
Table layout14() {
    Table t;
    t.number = 14;
    t.frameName = "DrawPageFrame14";
    t.rowsName = "DrawPageRows14";
    t.rowsPerPage = 27;
    t.pitch = 8;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(17, 12, 198, 289, 0),
        across(274, 62, 153), across(262, 62, 153), across(258, 153, 198),
        across(250, 17, 198), across(228, 17, 198),
        down({62}, 289, 250), down({92}, 274, 250), down({153}, 289, 250),
        down({25, 45, 109, 162, 170}, 250, 12),
        headerText(kInstitute, 40, 275, 5, 5.5, 45),
        date("%d年%d月", 40, 256, 5, 4, 50),
        fixed("图  纸  目  录", 108, 281, 5, 8, 92),
        fixed("工程名称", 77, 268, 5, 4, 30),
        call(DataCall::TopProjectName, 123, 268, 5, 4, 60),
        fixed("项    目", 77, 256, 5, 4, 30),
        headerText(kSpeciality, 123, 256, 5, 4, 60),
        fixed("设  计  号", 176, 280, 5, 4, 30),
        headerText(kProjectNumber, 176, 267, 5, 4, 40),
        pageText(TextValue::CountThenPage, "共 %d 页   第 %d 页", 176, 254, 5, 3, 29),
        fixed("序\\P号", 21, 239, 5, 4, 10),
        fixed("图别图号", 35, 239, 5, 4, 30),
        fixed("图 纸 名 称", 77, 239, 5, 4, 94),
        fixed("采用标准图或重复使用图", 135, 239, 5, 4, 94),
        fixed("图\\P纸\\P幅\\P面", 166, 239, 5, 3, 5),
        fixed("备注", 184, 239, 5, 4, 29),
        fixed("审 核", 20, 8, 4, 4, 0),
        fixed("工程负责人", 85, 8, 4, 4, 0),
        fixed("填表人", 152, 8, 4, 4, 0));
    // Only the row lines are left to the grid, as the frame draws the columns from 250 to 12. They
    // start at 228 - 8 = 220, and the 27th, at 220 - 26 × 8 = 12, falls on the box's lower edge.
    t.grid = ruledOnce({Lines{false, series(220, 8, 27), 17, 198}});
    t.firstTextY = 224;
    // The pair fills the one column headed 图别图号. No cell writes to the column from 109 to 162, so
    // it stays blank on each row.
    t.cells = {cell(CellValue::Field, kSeq, 21, 5, 3), pair(26.5, 4, 3), cell(CellValue::Field, kName, 47, 4, 3),
               cell(CellValue::SizeName, 0, 166, 5, 3), cell(CellValue::Field, kRemark, 172, 4, 3)};
    return t;
}

// Two kinds of cell are split by a diagonal. The one in the head runs from (172.5, 250) to (195,
// 260), with the page number above it at (177, 256) and the page count below it at (188, 253). The
// other kind is the number cell of each row.
Table layout15() {
    Table t;
    t.number = 15;
    t.frameName = "DrawPageFrame15";
    t.rowsName = "DrawPageRows15";
    t.rowsPerPage = 23;
    t.pitch = 10;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(15, 10, 195, 270, 0),
        Polyline{{{81, 279}, {129, 279}}, 1},
        Segment{172.5, 250, 195, 260},
        Lines{false, {260, 250, 240}, 15, 195});
    // Each row line with the diagonal of that row's split number cell.
    for (double y : series(230, 10, 23)) add(t.frame, across(y, 15, 195), Segment{135, y, 165, y + 10});
    // The height of the labels and of the row texts. The title is 6 high, and the page number and
    // page count, which share one split cell, are 2.5.
    const double h = 3;
    add(t.frame,
        down({37.5, 105, 127.5}, 270, 250),
        down({60, 82.5, 150, 172.5}, 260, 250),
        down({30, 135, 165}, 250, 10),
        fixed("图  纸  目  录", 104, 285, 5, 6, 0),
        fixed("工程项目", 26.25, 265, 5, h, 0),
        call(DataCall::TopProjectName, 39, 265, 4, h, 0),
        fixed("子项名称", 116.25, 265, 5, h, 0),
        headerText(kProjectName, 129, 265, 4, h, 0),
        fixed("设计号", 26.25, 255, 5, h, 0),
        headerText(kProjectNumber, 48.75, 255, 5, h, 0),
        fixed("图 别", 71.25, 255, 5, h, 0),
        headerText(kSpeciality, 93.75, 255, 5, h, 0),
        fixed("日 期", 116.25, 255, 5, h, 0),
        date("%d.%d", 138.75, 255, 5, h, 0),
        fixed("页  次", 161.25, 255, 5, h, 0),
        pageText(TextValue::Page, "%d", 177, 256, 5, 2.5, 0),
        pageText(TextValue::PageCount, "%d", 188, 253, 5, 2.5, 0),
        fixed("序  号", 22.5, 245, 5, h, 0),
        fixed("图  纸  名  称", 82.5, 245, 5, h, 0),
        fixed("图 号", 150, 245, 5, h, 0),
        fixed("备  注", 180, 245, 5, h, 0));
    // The loop above has put all 23 row lines and their diagonals into the frame, the last line at
    // 230 - 22 × 10 = 10, on the box's edge.
    t.grid = frameRuled();
    // The middle of the first band, 240 to 230. Its diagonal rises from (135, 230) to (165, 240):
    // at x 142 it is at about 232.3, so the row number at 236.5 stays above it; at x 155 it is at
    // about 236.7, so the row count at 233.5 stays below.
    t.firstTextY = 235;
    // The split number cell: the row's number over the catalogue's row count.
    t.cells = {cell(CellValue::Field, kSeq, 22.5, 5, h), shifted(cell(CellValue::Field, kSeq, 142, 5, h), 1.5),
               cell(CellValue::Field, kName, 32, 4, h), shifted(cell(CellValue::RowCount, 0, 155, 4, h), -1.5),
               cell(CellValue::Field, kRemark, 183.63, 4, h)};
    return t;
}

// The cells layouts 16 and 17 share: number, type, drawing number, name, size.
std::vector<Cell> sizedRows(double seq, double type, double number, double name, double size) {
    // The name's position is passed before the size's, although the size column stands to the left
    // of the name on both pages: layout 16 gives 87 and then 77.5. All five are doubles, so a swap
    // would compile and put the names in the size column.
    return {cell(CellValue::Field, kSeq, seq, 5, 3), cell(CellValue::Field, kType, type, 5, 3),
            cell(CellValue::Field, kNumber, number, 5, 3), cell(CellValue::Field, kName, name, 4, 3),
            cell(CellValue::SizeName, 0, size, 5, 3)};
}

// 35 row lines bound the 34 bands: 244.2 - 34 × 7 = 6.2, just above the box's lower edge at 6.
Table layout16() {
    Table t;
    t.number = 16;
    t.frameName = "DrawPageFrame16";
    t.rowsName = "DrawPageRows16";
    t.rowsPerPage = 34;
    t.pitch = 7;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(25, 6, 204, 291, 1),
        Polyline{{{25, 257}, {204, 257}}, 1},
        across(276, 80, 155), across(266.5, 80, 204),
        Lines{false, series(244.2, 7, 35), 25, 204},
        down({80, 155}, 291, 257), down({100}, 276, 257),
        down({40, 55, 70, 85}, 257, 6),
        Logo{51.07, 285.58, "stamp17_logo"},
        headerText(kInstitute, 52.5, 277, 5, 4, 55),
        fixed("资质：建筑行业(建筑工程)甲级", 38, 270.5, 4, 2.5, 55),
        fixed("证书编号：A000000000", 38, 265, 4, 2.5, 55),
        date("%d年%d月%d日", 38, 260.5, 4, 2.5, 55),
        fixed("图  纸  目  录", 117.5, 283.5, 5, 6, 0),
        fixed("建设单位", 90, 271.25, 5, 3, 0),
        call(DataCall::BuilderUnit, 102.5, 271.25, 4, 3, 55),
        fixed("工程名称", 90, 261.75, 5, 3, 0),
        headerText(kProjectName, 102.5, 261.75, 4, 3, 0),
        fixed("设 计 号", 179.5, 281, 5, 5, 0),
        headerText(kProjectNumber, 179.5, 273, 5, 6, 0),
        pageText(TextValue::CountThenPage, "共 %d 页  第 %d 页", 179.5, 261.5, 5, 3, 0),
        fixed("序号", 32.5, 250.6, 5, 3.5, 0),
        fixed("图 别", 47.5, 250.6, 5, 3.5, 0),
        fixed("图 号", 62.5, 250.6, 5, 3.5, 0),
        fixed("幅 面", 77.5, 250.6, 5, 3.5, 0),
        fixed("图 纸 内 容", 95, 250.6, 4, 3.5, 0));
    t.grid = frameRuled();
    // 3 below the body's top line at 244.2. The 34th row is written at 241.2 - 33 × 7 = 10.2,
    // between 13.2 and 6.2.
    t.firstTextY = 241.2;
    // The name starts 2 inside the line at 85; the other four are the middles of 15-wide columns,
    // such as 32.5 between 25 and 40.
    t.cells = sizedRows(32.5, 47.5, 62.5, 87, 77.5);
    return t;
}

// The table's columns end at 21, and below it a separate set divides the two signers' bands, 21 to
// 13 and 13 to 5. Moving the table's foot means changing both sets.
Table layout17() {
    Table t;
    t.number = 17;
    t.frameName = "DrawPageFrame17";
    t.rowsName = "DrawPageRows17";
    t.rowsPerPage = 32;
    t.pitch = 7;
    add(t.frame,
        box(0, 0, 210, 297, 0),
        box(5, 5, 205, 292, 1),
        Polyline{{{5, 260}, {205, 260}}, 1},
        across(276, 87, 167), across(268, 87, 167),
        across(282, 167, 205), across(271, 167, 205),
        across(21, 5, 205), across(13, 5, 205),
        // 31 bands of 7, the last band of 8 down to the signers' line at 21.
        Lines{false, series(246, 7, 32), 5, 205},
        down({87, 167}, 292, 260), down({107}, 276, 260), down({186}, 292, 271),
        down({20, 35, 50, 65}, 260, 21),
        down({25, 35, 55, 75, 85, 105, 125, 135, 155, 175, 185}, 21, 5),
        Logo{13.76, 284.1, "stamp18_logo"},
        headerText(kInstitute, 50, 278.5, 5, 7, 60),
        fixed("设计证书编号：000000-sj", 8, 264, 4, 2.5, 55),
        date("%d年%d月%d日", 58, 264, 4, 2.5, 55),
        fixed("图  纸  目  录", 127, 284, 5, 6, 0),
        fixed("建设单位", 97, 272, 5, 3, 0),
        call(DataCall::BuilderUnit, 109, 272, 4, 3, 55),
        fixed("工程名称", 97, 264, 5, 3, 0),
        headerText(kProjectName, 109, 264, 4, 3, 0),
        fixed("工程编号", 176.5, 287, 5, 3, 0),
        headerText(kProjectNumber, 195.5, 287, 5, 6, 0),
        fixed("专     业", 176.5, 276.5, 5, 3, 0),
        headerText(kSpeciality, 195.5, 276.5, 5, 3, 0),
        pageText(TextValue::CountThenPage, "共 %d 页  第 %d 页", 186, 265.5, 5, 3, 0),
        fixed("序 号", 12.5, 253, 5, 3.5, 0),
        fixed("图 别", 27.5, 253, 5, 3.5, 0),
        fixed("图 号", 42.5, 253, 5, 3.5, 0),
        fixed("幅 面", 57.5, 253, 5, 3.5, 0),
        fixed("图 纸 内 容", 75, 253, 4, 3.5, 0),
        fixed("项目负责人", 15, 17, 5, 3.5, 0),
        fixed("审      核", 15, 9, 5, 3.5, 0),
        fixed("设      计", 65, 17, 5, 3.5, 0),
        fixed("审      定", 65, 9, 5, 3.5, 0),
        fixed("制      图", 115, 17, 5, 3.5, 0),
        fixed("校      对", 165, 17, 5, 3.5, 0));
    t.grid = frameRuled();
    // Rows keep the pitch of 7 even in the deeper last band: the 32nd is written at 243 - 31 × 7 =
    // 26, between 29 and 21.
    t.firstTextY = 243;
    t.cells = sizedRows(12.5, 27.5, 42.5, 68, 57.5);
    return t;
}

}  // namespace

// Builds the six tables anew on each call and returns them by value, in rising order of their
// numbers. A layout function has no effect until it is listed here.
std::vector<Table> TablesOfLayouts12To17() {
    return {layout12(), layout13(), layout14(), layout15(), layout16(), layout17()};
}

}  // namespace folio::layout
