// Standard layers: the colour texts and swatches, dialog 195 run by mkLayers
// in a headless host (the layers it creates in the drawing, its header
// clicks, a second opening), the check list's press test, dialog 176 and the
// colour button's message.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <filesystem>

#include "cad/editor.h"
#include "dbops/templates/layer_colors.h"
#include "folio_support.h"
#include "host.h"
#include "layers/color_button.h"
#include "layers/layer_check_list.h"
#include "layers/layer_type_dlg.h"
#include "layers/make_layers_dlg.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

using Names = std::vector<std::string>;

// Checks the colour tables alone, then dialogs over seeded categories and layers, and last the
// colour button. MakeLayersTest loads the module into a headless cad::Host with a drawing open;
// its tests register a callback with the driver, run mkLayers, and work the dialog from inside
// that callback. What the dialog shows is checked there, what it did to the drawing after
// runCommand returns. The category dialog is opened directly, without the command.
TEST(LayerColours, TextsAndSwatchesFollowTheColourIndex) {
    // The swatches are turned into pixmaps below, and Qt needs an application object for those.
    ui::EnsureApplication();
    // The swatches of the colours from 10 on lie in rows of 24 after the first nine. Colour 248 is
    // 9 + 0 * 24 + 23 = 32, colour 16 is 9 + 1 * 24 = 33, colour 10 is 9 + 4 * 24 = 105 and colour
    // 15 is 9 + 7 * 24 = 177. Colour 0 has a text but no swatch.
    struct Case {
        int color;
        const char* text;
        int swatch;
    } cases[] = {
        {1, "红色", 0}, {3, "绿色", 2},   {7, "白色", 6},     {8, "8", 7},       {9, "9", 8},       {10, "10", 105},
        {15, "15", 177}, {16, "16", 33}, {248, "248", 32}, {249, "249", 248}, {250, "250", 249}, {0, "0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dbops::LayerColorText(c.color), c.text) << c.color;
        EXPECT_EQ(dbops::LayerSwatchIndex(c.color), c.swatch) << c.color;
        EXPECT_EQ(dbops::LayerColorFromText(c.text), c.color) << c.text;
    }
    // Every colour has a swatch of its own, drawn in the host's colour.
    std::set<int> seen;
    for (int c = 1; c <= 255; ++c) EXPECT_TRUE(seen.insert(dbops::LayerSwatchIndex(c)).second) << c;
    ui::ImageList images;
    folio::AddColorSwatches(images);
    // That is 256 images, one more than the 255 colours tried above.
    EXPECT_EQ(images.GetImageCount(), 9 + 10 * 24 + 7);
    const QImage green = images.icon(2).pixmap(14, 16).toImage();
    // Swatch 2 belongs to colour 3, green; the point lies near the middle of the 14 by 16 image.
    EXPECT_EQ(green.pixelColor(6, 8), QColor(0, 255, 0));
}

// Each test gets its own host, drawing and rows: categories 1 结构 and 2 建筑 with two layers each.
// The host is built last in SetUp, when the login, the folders and the drawing are in place, and
// is the first thing dropped in TearDown.
class MakeLayersTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (901, '王五', 'w5', 0, 1)");
        sql("INSERT INTO xr_layertype (id, name, remark) VALUES (1, '结构', 's')");
        sql("INSERT INTO xr_layertype (id, name, remark) VALUES (2, '建筑', 'a')");
        // AXIS is stored with a blank on each side: the dialog shows the blanks, the layer made in
        // the drawing has none. The colours cover both kinds of text, a name such as 红色 for 1 and
        // plain digits for 15 and 250.
        const struct {
            int id;
            const char* name;
            int type, color;
        } layers[] = {{1, " AXIS ", 2, 1}, {2, "WALL", 2, 3}, {3, "BEAM", 1, 15}, {4, "COL", 1, 250}};
        for (const auto& l : layers)
            exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (?, ?, ?, ?)",
                 {l.id, l.name, l.type, l.color});
        drawing = dir.path() + "/plan.dxf";
        foliotest::WriteDrawing(drawing, 1);
        foliotest::MakeBackupFolder();
        foliotest::LogIn(901);
        host = std::make_unique<cad::Host>(cad::HostOptions{});
        ASSERT_EQ(host->modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM);
        ASSERT_EQ(host->editor().openDocument(drawing), cad::RTNORM);
        // WALL is in the drawing beforehand with colour 5, while its table row says 3, so a layer
        // that was overwritten can be told from one that was kept.
        host->editor().database()->addLayer("WALL")->color = 5;
    }
    void TearDown() override {
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
        // Destroyed explicitly, so that the host is gone before the base tears down the data
        // layer.
        host.reset();
        zt::DataLayerTest::TearDown();
    }
    // Keeps the order of the list, which the sorting test needs; shown sorts its result instead.
    static Names texts(const ui::ListCtrl& list, int col = 0) {
        Names out;
        for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, col));
        return out;
    }
    // Rows are looked up by the id stored with them, because the order of the rows is the
    // server's: data 2 finds 建筑 wherever it stands.
    static int rowOf(const ui::ListCtrl& list, int data) { return list.FindItemByData(data); }
    // Each row as name=colour text/swatch/check, sorted (the rows come in the
    // server's order).
    static Names shown(const ui::ListCtrl& list) {
        // A checked BEAM reads "BEAM=15/177/x", an unchecked one lacks the "/x".
        Names out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out.push_back(list.GetItemText(r, 0) + "=" + list.GetItemText(r, 1) + "/" +
                          std::to_string(list.GetItemImage(r, 1)) + (list.GetCheck(r) ? "/x" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }
    zt::TempDir dir{"folio-layers"};
    std::string drawing;
    ui::TestDriver driver;
    std::unique_ptr<cad::Host> host;
};

TEST_P(MakeLayersTest, LayersChosenInTwoCategoriesAreCreatedAndAnExistingOneIsKept) {
    auto& ed = host->editor();
    driver.OnDialog("CMakeLayersDlg", [&](ui::Dialog& d) {
        auto* categories = d.Item<folio::CLayerCheckListCtrl>(1126);
        auto* layers = d.Item<folio::CLayerCheckListCtrl>(1012);
        ASSERT_TRUE(categories && layers);
        ASSERT_EQ(categories->GetItemCount(), 2);
        EXPECT_TRUE(categories->GetSortArrowAscending());
        // Checking 建筑 takes both its layers; 结构 then shows its own.
        categories->UserCheck(rowOf(*categories, 2), true);
        // A click only changes which category is listed. The layers of 结构 come up unchecked,
        // although those of 建筑 were just taken.
        categories->UserClick(rowOf(*categories, 1));
        EXPECT_EQ(shown(*layers), (Names{"BEAM=15/177", "COL=250/249"}));
        // Id 3 is BEAM; COL in the same category is left unchecked.
        layers->UserCheck(rowOf(*layers, 3), true);
        d.PressButton(1120);  // 选中图层
        // The button lists the chosen layers of both categories together, and COL is missing
        // because it was not checked.
        EXPECT_EQ(shown(*layers), (Names{" AXIS =红色/0/x", "BEAM=15/177/x", "WALL=绿色/2/x"}));
        d.PressButton(ui::IDOK);
    });
    // The callback has run to its end when this returns, so the drawing can be examined straight
    // away.
    ASSERT_EQ(ed.runCommand("mkLayers"), cad::RTNORM) << ed.history();
    cad::Database& db = *ed.database();
    ASSERT_TRUE(db.layer("AXIS"));  // created without its blanks
    EXPECT_FALSE(db.layer(" AXIS "));
    EXPECT_EQ(db.layer("AXIS")->color, 1);
    // The colour it had before, not the 3 of the table.
    EXPECT_EQ(db.layer("WALL")->color, 5);
    ASSERT_TRUE(db.layer("BEAM"));
    EXPECT_EQ(db.layer("BEAM")->color, 15);
    EXPECT_FALSE(db.layer("COL"));

    // The module keeps its list, but a new opening starts with nothing chosen.
    driver.OnDialog("CMakeLayersDlg", [&](ui::Dialog& d) {
        auto* layers = d.Item<folio::CLayerCheckListCtrl>(1012);
        auto* categories = d.Item<folio::CLayerCheckListCtrl>(1126);
        d.PressButton(1120);
        EXPECT_EQ(layers->GetItemCount(), 0);
        categories->UserClick(rowOf(*categories, 2));
        // The boxes are clear again, although both layers were chosen in the first opening.
        EXPECT_EQ(shown(*layers), (Names{" AXIS =红色/0", "WALL=绿色/2"}));
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("mkLayers"), cad::RTNORM) << ed.history();
}

TEST_P(MakeLayersTest, HeaderClicksKeepTheServersOrderOnceThenAlternateByName) {
    auto& ed = host->editor();
    driver.OnDialog("CMakeLayersDlg", [&](ui::Dialog& d) {
        auto* categories = d.Item<folio::CLayerCheckListCtrl>(1126);
        auto* layers = d.Item<folio::CLayerCheckListCtrl>(1012);
        // Picks 结构, so the layer list holds BEAM and COL during the steps.
        categories->UserClick(rowOf(*categories, 1));
        // One entry for each click, made on both lists. The arrow starts ascending, so the first
        // click turns it to descending without sorting by name; the second sorts ascending, the
        // third descending, the fourth ascending again. 建 comes before 结 by pinyin and by code
        // point alike.
        struct Step {
            bool ascending;
            Names categories, layers;  // empty: the server's order, not compared
        } steps[] = {{false, {}, {}}, {true, {"建筑", "结构"}, {"BEAM", "COL"}}, {false, {"结构", "建筑"}, {"COL", "BEAM"}},
                     {true, {"建筑", "结构"}, {"BEAM", "COL"}}};
        for (const Step& s : steps) {
            categories->UserClickHeader(0);
            layers->UserClickHeader(0);
            EXPECT_EQ(categories->GetSortArrowAscending(), s.ascending);
            EXPECT_EQ(layers->GetSortArrowAscending(), s.ascending);
            Names c = texts(*categories), l = texts(*layers);
            // The server's order is not known, so the names are sorted before comparing: this step
            // shows only that no row was lost.
            if (s.categories.empty()) {
                std::sort(c.begin(), c.end());
                std::sort(l.begin(), l.end());
                EXPECT_EQ(l, (Names{"BEAM", "COL"}));
                EXPECT_EQ(c.size(), 2u);
            } else {
                EXPECT_EQ(c, s.categories);
                EXPECT_EQ(l, s.layers);
            }
        }
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("mkLayers"), cad::RTNORM) << ed.history();
}

TEST_P(MakeLayersTest, ThePressOnACheckBoxIsRememberedAndOnTheTextIsNot) {
    auto& ed = host->editor();
    driver.OnDialog("CMakeLayersDlg", [&](ui::Dialog& d) {
        auto* categories = d.Item<folio::CLayerCheckListCtrl>(1126);
        auto* layers = d.Item<folio::CLayerCheckListCtrl>(1012);
        // The tree needs to be laid out before the rectangles of its cells can be used to aim a
        // press.
        d.widget()->show();
        QApplication::processEvents();
        QTreeWidget* t = categories->tree();
        // Presses dx pixels right of the cell's left edge, halfway down the row. With 4 the press
        // lands on the check box, with 80 on the text.
        auto press = [&](int row, int dx) {
            const ui::Rect r = categories->GetSubItemRect(row, 0);
            // The event goes to the viewport, so the point is converted from the tree's
            // coordinates to the viewport's.
            const QPoint at = t->viewport()->mapFrom(t, QPoint(r.left + dx, (r.top + r.bottom) / 2));
            QMouseEvent down(QEvent::MouseButtonPress, at, t->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                             Qt::NoModifier);
            // sendEvent delivers before it returns, so the remembered row can be read at once and
            // the event may live on the stack.
            QApplication::sendEvent(t->viewport(), &down);
        };
        press(1, 4);
        EXPECT_EQ(categories->GetLastCheckedItem(), 1);
        press(1, 80);
        // The press on the text does more than leave the old value: it replaces the remembered row
        // 1 with -1.
        EXPECT_EQ(categories->GetLastCheckedItem(), -1);
        // Sorting the layer list only moves its arrow.
        categories->UserClick(rowOf(*categories, 1));
        const Names before = texts(*layers);
        layers->Sort(0, false, false);
        EXPECT_EQ(texts(*layers), before);
        EXPECT_EQ(layers->SortColumn(), 0);
        EXPECT_FALSE(layers->GetSortArrowAscending());
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("mkLayers"), cad::RTNORM) << ed.history();
}

TEST_P(MakeLayersTest, PictureOfTheDialogWithEverySwatch) {
    auto& ed = host->editor();
    driver.OnDialog("CMakeLayersDlg", [&](ui::Dialog& d) {
        auto* categories = d.Item<folio::CLayerCheckListCtrl>(1126);
        categories->UserCheck(rowOf(*categories, 1), true);
        categories->UserClick(rowOf(*categories, 1));
        d.widget()->show();
        QApplication::processEvents();
        const QPixmap dialog = d.widget()->grab();
        // Beside the dialog, its swatch images as the list draws them.
        ui::ImageList images;
        folio::AddColorSwatches(images);
        const int perRow = 24, cell = 18;
        // Rounds up: 256 images at 24 to a row give (256 + 23) / 24 = 11 rows.
        const int rows = (images.GetImageCount() + perRow - 1) / perRow;
        // Leaves ten pixels on either side of the swatches, and is as high as the taller of the
        // dialog and the swatch block.
        QImage sheet(dialog.width() + perRow * cell + 20, std::max(dialog.height(), rows * cell + 20),
                     QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        p.drawPixmap(0, 0, dialog);
        for (int i = 0; i < images.GetImageCount(); ++i)
            p.drawPixmap(dialog.width() + 10 + (i % perRow) * cell, 10 + (i / perRow) * cell,
                         images.icon(i).pixmap(14, 16));
        // Painting has to be finished before the image is saved.
        p.end();
        EXPECT_FALSE(sheet.isNull());
        // Without the variable the picture is drawn but not written anywhere.
        if (const char* out = std::getenv("ZUNRO_ARTIFACT_DIR")) {
            std::filesystem::create_directories(out);
            sheet.save(QString::fromStdString(std::string(out) + "/mklayers_dialog195.png"));
        }
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("mkLayers"), cad::RTNORM) << ed.history();
}

TEST_P(MakeLayersTest, TheCategoryDialogReturnsTheChosenName) {
    ui::TestDriver& drv = driver;
    std::string chosen;
    drv.OnDialog("CLayerTypeDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(1121);
        // By name, without the unknown category.
        EXPECT_EQ(texts(*list, 1), (Names{"建筑", "结构"}));
        // The first column is a running number, not the id: 建筑 has id 2 but stands first and shows
        // 1.
        EXPECT_EQ(texts(*list, 0), (Names{"1", "2"}));
        // Row 1 is the second row, 结构; the double click both chooses it and ends the dialog with
        // OK.
        list->UserDoubleClick(1);
    });
    folio::CLayerTypeDlg dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.ChosenName(), "结构");

    exec("DELETE FROM xr_layertype");
    drv.OnDialog("CLayerTypeDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.Item<ui::ListCtrl>(1121)->GetItemCount(), 0);
        // With nothing to choose, OK must leave the dialog open, so Cancel is needed to end it.
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    folio::CLayerTypeDlg empty;
    EXPECT_EQ(empty.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(empty.ChosenName().empty());
}

ZT_INSTANTIATE_ENGINES(MakeLayersTest);

TEST(ColorButton, AClickReachesTheTargetWithItsValue) {
    ui::EnsureApplication();
    ui::Dialog owner("Owner");
    ASSERT_TRUE(owner.Create());
    auto& button = owner.Add<folio::CColorButton>(77, "颜色");
    std::vector<std::pair<unsigned, std::uintptr_t>> got;
    ui::Wnd target;
    target.SetMessageHook([&](unsigned msg, std::uintptr_t w, std::intptr_t l) {
        EXPECT_EQ(l, 0);
        got.emplace_back(msg, w);
        return 1L;
    });
    button.SetTarget(&target);
    button.SetValue(42);
    owner.widget()->show();
    button.widget()->show();
    ASSERT_TRUE(button.Click());
    // Comparing the whole list also shows that one click sends one message, with the button's
    // value as its first parameter.
    EXPECT_EQ(got, (std::vector<std::pair<unsigned, std::uintptr_t>>{{0x503u, 42u}}));
}

}  // namespace
