/*
 * Turns catalogue row files, held as lists of lines, into drawings and then into things a test can
 * compare: texts, a DXF dump or a picture. DrawCatalogue is the common step, running the maker
 * over the lines in a new in-memory database that the caller then owns. LayoutDumpTest points the
 * global module path at the plug-ins for one test and puts the old value back afterwards.
 * CatalogueDataTest empties and refills the tables before it logs in.
 */
#include "catalogue_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QWidget>

#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/view.h"
#include "catalogue/dwg_list_style_dlg.h"
#include "folio_support.h"
#include "shell/module.h"
#include "ui/app.h"

namespace foliotest {

std::vector<std::string> HeaderLines(int layoutNo) {
    // The layout number is the twelfth of exactly 20 entries; DrawCatalogue takes everything after
    // the twentieth as rows.
    return {"901", "华东设计院", "0", "0", "0", "一期住宅", "12", "BJ-01", "建筑", "3", "张三",
            std::to_string(layoutNo), "", "", "", "", "", "0", "1", "100.00"};
}

std::string RowLine(int k) {
    // The 0 is put in front whatever the length of k, so row 1 is numbered 01 and row 12 is
    // numbered 012.
    const std::string n = std::to_string(k);
    return n + "$建施$0" + n + "$图纸" + n + "$ $1$ $ $ $ ";
}

std::vector<std::string> Catalogue(int layoutNo, int rows) {
    auto lines = HeaderLines(layoutNo);
    for (int k = 1; k <= rows; ++k) lines.push_back(RowLine(k));
    return lines;
}

DrawnCatalogue DrawCatalogue(int layoutNo, const std::vector<std::string>& lines, const cad::Point3d& base,
                             FixedData* data) {
    DrawnCatalogue out;
    out.db = std::make_unique<cad::Database>();
    // Declared before the maker, which is handed its address, so the stand-by values are still
    // alive while DrawPages asks for them.
    FixedData own;
    folio::CDwgListMaker maker(out.db.get());
    maker.SetData(data ? data : &own);
    maker.lines = lines;
    // 20 is the length of HeaderLines: 65 lines give 45 rows. A shorter list would make the count
    // negative.
    maker.rowCount = static_cast<int>(lines.size()) - 20;
    out.result = maker.DrawPages(layoutNo, base);
    out.created = maker.createdIds;
    return out;
}

zt::DxfDump SaveAndDump(cad::Database& db, const std::string& path) {
    cad::writeDxfFile(db, path);
    return zt::DumpDxf(path);
}

void KeepImage(const QImage& img, const std::string& name) {
    if (const char* out = std::getenv("ZUNRO_ARTIFACT_DIR")) {
        std::filesystem::create_directories(out);
        img.save(QString::fromStdString(std::string(out) + "/" + name));
    }
}

void LayoutDumpTest::SetUp() {
    saved = folio::State().modulePath;
    // The plug-ins' folder, where the build copies the logo drawings.
    folio::State().modulePath = zt::BinDir() + "FolioArx2000.so";
}

void LayoutDumpTest::TearDown() { folio::State().modulePath = saved; }

zt::DxfDump LayoutDumpTest::dump(int layoutNo, const std::vector<std::string>& lines, FixedData* data,
                                 const cad::Point3d& base) {
    auto drawn = DrawCatalogue(layoutNo, lines, base, data);
    result = drawn.result;
    // Taken from the database in memory, so these texts do not depend on the save and read that
    // follow.
    texts = TextsOf(*drawn.db);
    auto d = SaveAndDump(*drawn.db, dir.file("layout" + std::to_string(layoutNo) + ".dxf"));
    EXPECT_EQ(d.auditErrors, 0) << d.error;
    return d;
}

int KeepPicture(const cad::Database& db, const cad::Extents3d& part, const std::string& name) {
    cad::RenderOptions opts;
    opts.background = cad::Background::White;
    const QImage img = cad::renderImage(db, {660, 1851}, part, opts);
    int ink = 0;
    // One pixel in nine is looked at, 220 columns by 617 rows, so the count cannot exceed 135740.
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) ink += img.pixelColor(x, y) != QColor(Qt::white);
    KeepImage(img, name);
    return ink;
}

int KeepLayoutPicture(int layoutNo, int rows, const cad::Extents3d& part) {
    auto drawn = DrawCatalogue(layoutNo, Catalogue(layoutNo, rows));
    char name[32];
    std::snprintf(name, sizeof name, "layout-%02d.png", layoutNo);
    return KeepPicture(*drawn.db, part, name);
}

void KeepScreenshot(QWidget* widget, const std::string& name) { KeepImage(widget->grab().toImage(), name); }

void ShowSamplePage(ui::Dialog& d, const folio::CDwgListStyleDlg& dlg, int layoutNo,
                    std::vector<std::vector<std::string>>& shown) {
    ASSERT_TRUE(d.PressButton(folio::CDwgListStyleDlg::kLayoutIds[layoutNo])) << layoutNo;
    ASSERT_NE(dlg.previewDrawing(), nullptr);
    const auto texts = TextsOf(*dlg.previewDrawing());
    EXPECT_EQ(texts, TextsOf(*folio::DrawSamplePage(layoutNo))) << layoutNo;
    // Two empty drawings would pass the comparison above; finding a known row title rules that
    // out.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "总平面图"), texts.end()) << "the sample's rows";
    shown.push_back(texts);
    char name[40];
    std::snprintf(name, sizeof name, "dialog128-layout-%02d.png", layoutNo);
    KeepScreenshot(d.widget(), name);
}

std::vector<std::string> TextsOf(const cad::Database& db) {
    std::vector<std::string> texts;
    for (cad::Handle h : db.modelSpace()->entities) {
        // Erased entities can still be listed in model space and are passed over. An MText gives
        // its raw contents, format codes included.
        if (auto* t = db.get<cad::Text>(h); t && !t->erased) texts.push_back(t->text);
        if (auto* m = db.get<cad::MText>(h); m && !m->erased) texts.push_back(m->contents);
    }
    return texts;
}

}  // namespace foliotest

namespace foliotest {

void CatalogueDataTest::SetUp() {
    zt::DataLayerTest::SetUp();
    // A skip in the base class only leaves the base's own SetUp, so it has to be asked for here
    // before any table is touched.
    if (IsSkipped()) return;
    for (const char* t : {"users", "assign", "projects", "project_levels", "drattributes", "drfiles", "drfilehistory",
                          "companyname", "dwgliststamp"})
        sql(std::string("DELETE FROM ") + t);
    sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES "
        "(901, '王工', 'wang', 1, 0), (902, '李工', 'li', 1, 0)");
    sql("INSERT INTO projects (id, name, prjnumber, pstatus, organizer, builderunit) VALUES "
        "(10, '滨江花园', 'BJ', 0, 902, ' 滨江置业 '), (11, '一期住宅', 'BJ-1', 0, 902, '')");
    sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (10, 0, ' 滨江花园 '), (11, 10, '一期住宅')");
    sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 901, 1, 1), (11, 901, 1, 2), (11, 902, 2, 1)");
    sql("INSERT INTO companyname (id, companyname, stampid) VALUES (1, '华东设计院', 0)");
    sql("INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum) VALUES (1, '院标准', '', 20, 8, 1)");
    // The state is put into the statement without quotes, so the text NULL of drawing 02 becomes a
    // database null, while sizes are quoted strings.
    struct D {
        int fid;
        const char *number, *name, *size, *state;
    } drawings[] = {{1, "01", "总平面图", "A1", "1"},
                    {2, "02", "一层平面图", "a3", "NULL"},
                    {3, "03", "立面图", "A3-1", "1"},
                    {4, "04", "作废图", "A1", "4"}};
    for (const auto& d : drawings) {
        const std::string f = std::to_string(d.fid);
        sql("INSERT INTO drattributes (fid, pid, a1, a2, a5, a6, a7, a8) VALUES (" + f +
            ", 11, '一期住宅', 'BJ-2024', '王工', '建施', '" + d.number + "', '" + d.name + "')");
        sql("INSERT INTO drfiles (fid, pid, filetype, filestateid) VALUES (" + f + ", 11, 0, " + d.state + ")");
        sql("INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (" + f + ", 0, '" + d.size + "')");
    }
    ui::EnsureApplication();
    LogIn(901);
}

std::vector<std::string> CatalogueDataTest::ExpectedRowFile() {
    // Twenty header lines, then drawings 01 to 03; 04, in state 4, does not appear. The fields
    // after the title count sheets by size: the 3 of row 1 stands under A1, and both a3 and A3-1
    // put their 1 under A3. The edited first row has empty fields where the others hold a space.
    return {"901", "华东设计院", "0", "1", "0", "一期住宅", "11", "BJ-2024", "建筑", "5", "王工", "0", "", "", "",
            "李工", "李工", "0", "1", "100.00", "1$建施$01$总平面图$$3$$$$", "2$建施$02$一层平面图$ $ $ $1$ $ ",
            "3$建施$03$立面图$ $ $ $1$ $ "};
}

}  // namespace foliotest
