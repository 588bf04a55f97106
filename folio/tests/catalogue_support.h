#pragma once
// What the catalogue's tests share: row files made in code, a catalogue drawn
// into a new drawing with fixed frame values, and the drawing as ezdxf reads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/geom.h"
#include "catalogue/maker.h"
#include "testing/data_layer_test.h"
#include "testing/dxf_dump.h"
#include "testing/fixtures.h"

class QImage;
class QWidget;
namespace folio {
class CDwgListStyleDlg;
}
namespace ui {
class Dialog;
}

namespace foliotest {

// Frame values without a database; a failing top-project call on request.
class FixedData : public folio::CatalogueData {
public:
    bool topProjectName(int, std::string& name) override {
        name = "滨江新城";
        return !failTopProject;
    }
    bool builderUnit(int, std::string& unit) override {
        unit = builder;
        return !failBuilderUnit;
    }
    std::string customerName(int) override { return "滨江置业"; }
    std::string parentProjectName(int) override { return parent; }
    void areaAndCost(int, std::string& area, std::string& cost) override {
        area = "1200";
        cost = "350";
    }
    bool serverDate(win::DateTime& date) override {
        date.year = 2024;
        date.month = 3;
        date.day = 9;
        return hasDate;
    }
    bool failTopProject = false;
    bool failBuilderUnit = false;
    bool hasDate = true;
    std::string builder = "建设单位";
    std::string parent = "滨江花园";
};

// The 20 header lines of a row file for the layout.
std::vector<std::string> HeaderLines(int layoutNo);
// Row line k (1-based) of a sheet of size A1: "k$建施$0k$图纸k$ $1$ $ $ $ ".
std::string RowLine(int k);

// The header lines and rows 1..rows of RowLine.
std::vector<std::string> Catalogue(int layoutNo, int rows);

// Draws the lines (header and rows) in the layout at base, unscaled.
struct DrawnCatalogue {
    std::unique_ptr<cad::Database> db;
    int result = 0;
    std::vector<cad::ObjectId> created;
};
DrawnCatalogue DrawCatalogue(int layoutNo, const std::vector<std::string>& lines, const cad::Point3d& base = {},
                             FixedData* data = nullptr);
// The drawing saved and read back by ezdxf.
zt::DxfDump SaveAndDump(cad::Database& db, const std::string& path);
// The texts of the drawing's model space, in drawing order.
std::vector<std::string> TextsOf(const cad::Database& db);
// The part of the drawing as the drawing view shows it on white, 660 by 1851,
// kept as the named picture when an artifact folder is set; the number of
// inked points of a 3 by 3 sampling.
int KeepPicture(const cad::Database& db, const cad::Extents3d& part, const std::string& name);
// Two pages of the layout's catalogue of rows 1..rows as KeepPicture shows the
// part, kept as "layout-NN.png"; the inked points KeepPicture counts.
int KeepLayoutPicture(int layoutNo, int rows, const cad::Extents3d& part);
// The image kept as the named picture when an artifact folder is set.
void KeepImage(const QImage& img, const std::string& name);
// The widget as it shows, kept as the named picture when an artifact folder is set.
void KeepScreenshot(QWidget* widget, const std::string& name);
// Presses the layout's button in the shown dialog 128 (d, its window; dlg, the
// dialog) and checks the preview is the layout's sample page with its rows;
// the preview's texts added to shown, the dialog kept as
// "dialog128-layout-NN.png". Call under ASSERT_NO_FATAL_FAILURE.
void ShowSamplePage(ui::Dialog& d, const folio::CDwgListStyleDlg& dlg, int layoutNo,
                    std::vector<std::vector<std::string>>& shown);

// Layout drawings saved and read back, with the module's logo drawings
// read from beside the plug-ins.
class LayoutDumpTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The catalogue drawn at base, saved and read back; result and texts kept.
    zt::DxfDump dump(int layoutNo, const std::vector<std::string>& lines, FixedData* data = nullptr,
                     const cad::Point3d& base = {});
    // Page k of n stands 310 (n - k) above the base point, dx to its right.
    static zt::Box onPage(zt::Box b, int k, int n, double dx = 0) {
        const double up = 310.0 * (n - k);
        return {b.x0 + dx, b.y0 + up, b.x1 + dx, b.y1 + up};
    }
    zt::TempDir dir{"folio-layouts"};
    std::string saved;
    int result = -1;
    std::vector<std::string> texts;
};

}  // namespace foliotest

namespace foliotest {

// A catalogue project as the administration program leaves it: 一期住宅 (11),
// a sub-project of 滨江花园 (10); 王工 (901) designs in two specialities and
// drew 01 (A1), 02 (a3) and 03 (A3) and a fourth drawing now in file state 4;
// 李工 (902) checks and organizes; one catalogue template. 王工 is logged in.
class CatalogueDataTest : public zt::DataLayerTest {
protected:
    void SetUp() override;
    // The lines OK writes for 王工's first catalogue after the first row was
    // given three sheets.
    static std::vector<std::string> ExpectedRowFile();
};

}  // namespace foliotest
