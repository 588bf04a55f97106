// Standard layers walked in drafthost as IntelliCAD: MKLAYERS, dialog 174
// driven through both lists, then the layers of the saved drawing read back
// by an independent reader.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "cad/entities.h"
#include "cad/tables.h"
#include "tessel_support.h"
#include "testing/python.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace {

// Maps layer name to colour number as ezdxf reads them. A missing layer reads as 0 through
// toInt(), so a match with a nonzero colour also proves that the layer exists. Output that is not
// JSON gives an empty object.
QJsonObject layerColours(const std::string& path) {
    std::string out;
    zt::RunPython({"-c",
                   "import ezdxf, json, sys\n"
                   "doc = ezdxf.readfile(sys.argv[1])\n"
                   "print(json.dumps({l.dxf.name: l.dxf.color for l in doc.layers}))\n",
                   path},
                  &out);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// Reads the rows in the order shown, so comparing the result checks the sorting as well as the
// content.
std::vector<std::string> column(const ui::ListCtrl& l, int col) {
    std::vector<std::string> v;
    for (int r = 0; r < l.GetItemCount(); ++r) v.push_back(l.GetItemText(r, col));
    return v;
}

// Gives each test the same catalogue of two categories with two layers each, and an installed
// module to run.
class StandardLayers : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Ids run against the alphabet, here and in the layers of each category: Struct is 1 and
        // Arch 2, A-WALL is 11 and A-DOOR 12. A list in id order would therefore fail the order
        // checks.
        sql("INSERT INTO xr_layertype (id, name, remark) VALUES (1, 'Struct', 's')");
        sql("INSERT INTO xr_layertype (id, name, remark) VALUES (2, 'Arch', 'a')");
        sql("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (11, 'A-WALL', 2, 7)");
        sql("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (12, 'A-DOOR', 2, 8)");
        sql("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (13, 'S-COL', 1, 10)");
        sql("INSERT INTO xr_layermanager (id, layername, layertype, layercolor) VALUES (14, 'S-BEAM', 1, 250)");
        module = installModule(tt::Beside::Vaultdb);
    }
    std::string module;
};

TEST_P(StandardLayers, TicksOfTwoCategoriesAreMadeWithTheirColours) {
    newHost();
    // A layer the drawing has keeps its colour.
    ed().database()->addLayer("A-WALL")->color = 3;
    // The handler has to be queued before the command runs, because the command opens the dialog.
    // Its expectations build on each other: row numbers depend on the category clicked and the
    // sort direction at that moment.
    driver->QueueDialog("CMakeLayersDlg", [](ui::Dialog& d) {
        auto* categories = d.Item<ui::ListCtrl>(1010);
        auto* layers = d.Item<ui::ListCtrl>(1011);
        EXPECT_EQ(column(*categories, 0), (std::vector<std::string>{"Arch", "Struct"}));
        categories->UserClick(0);
        EXPECT_EQ(column(*layers, 0), (std::vector<std::string>{"A-DOOR", "A-WALL"}));
        // Colour 7 is listed by name, 8 by its number.
        EXPECT_EQ(column(*layers, 1), (std::vector<std::string>{"8", "白色"}));
        // The image index is one less than the colour for 8, 7 and 250, but colour 10 is expected
        // at image 105.
        EXPECT_EQ(layers->GetItemImage(0, 1), 7);
        EXPECT_EQ(layers->GetItemImage(1, 1), 6);
        // Ticking a category ticks all its layers, as the next two checks show.
        categories->UserCheck(0, true);
        EXPECT_TRUE(layers->GetCheck(0));
        EXPECT_TRUE(layers->GetCheck(1));
        categories->UserClick(1);
        EXPECT_EQ(column(*layers, 0), (std::vector<std::string>{"S-BEAM", "S-COL"}));
        EXPECT_EQ(column(*layers, 1), (std::vector<std::string>{"250", "10"}));
        EXPECT_EQ(layers->GetItemImage(0, 1), 249);
        EXPECT_EQ(layers->GetItemImage(1, 1), 105);
        // Row 1 is S-COL in ascending order. S-BEAM stays unticked and must be absent from the
        // saved drawing.
        layers->UserCheck(1, true);
        // The colour header does not sort; the name header does, down then up.
        layers->UserClickHeader(1);
        EXPECT_EQ(column(*layers, 0), (std::vector<std::string>{"S-BEAM", "S-COL"}));
        EXPECT_EQ(layers->GetSortArrowColumn(), 0);
        layers->UserClickHeader(0);
        EXPECT_EQ(column(*layers, 0), (std::vector<std::string>{"S-COL", "S-BEAM"}));
        EXPECT_FALSE(layers->GetSortArrowAscending());
        // S-COL has moved from row 1 to row 0, and its tick with it.
        EXPECT_TRUE(layers->GetCheck(0)) << "the tick stays with its layer";
        // Back in the first category its ticks are still there.
        categories->UserClick(0);
        EXPECT_TRUE(layers->GetCheck(0));
        // Button 1108 lists the ticked layers of both categories together. The expected order is
        // not alphabetical in either direction, so it cannot be replaced by a plain sort by name.
        d.PressButton(1108);
        EXPECT_EQ(column(*layers, 0), (std::vector<std::string>{"A-WALL", "A-DOOR", "S-COL"}));
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(run("MKLAYERS\n", module), cad::RTNORM) << ed().history();
    EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
    const std::string path = dir.file("layers.dxf");
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
    const QJsonObject colours = layerColours(path);
    // The catalogue says 7; 3 is the colour the drawing had before the command.
    EXPECT_EQ(colours["A-WALL"].toInt(), 3);
    EXPECT_EQ(colours["A-DOOR"].toInt(), 8);
    EXPECT_EQ(colours["S-COL"].toInt(), 10);
    EXPECT_FALSE(colours.contains("S-BEAM"));
}

// Layer colours run from 1 to 255. 0 and 256 stand for ByBlock and ByLayer, which a layer itself
// cannot have, and both are expected to become 7, white.
TEST_P(StandardLayers, ACatalogColourThatIsNoLayerColourMakesAWhiteLayer) {
    sql("UPDATE xr_layermanager SET layercolor = 256 WHERE id = 13");
    sql("UPDATE xr_layermanager SET layercolor = 0 WHERE id = 14");
    newHost();
    driver->QueueDialog("CMakeLayersDlg", [](ui::Dialog& d) {
        auto* categories = d.Item<ui::ListCtrl>(1010);
        categories->UserClick(1);
        // Row 1 is Struct, so this ticks S-COL and S-BEAM. OK follows directly, without listing
        // the ticked layers through button 1108 first.
        categories->UserCheck(1, true);
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(run("MKLAYERS\n", module), cad::RTNORM) << ed().history();
    const std::string path = dir.file("layers256.dxf");
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
    const QJsonObject colours = layerColours(path);
    EXPECT_EQ(colours["S-COL"].toInt(), 7);
    EXPECT_EQ(colours["S-BEAM"].toInt(), 7);
}

TEST_P(StandardLayers, NothingTickedShowsAndMakesNothing) {
    newHost();
    // Counted after newHost(), so layers that a new drawing already has are not mistaken for
    // created ones.
    const size_t before = ed().database()->table(cad::TableKind::Layer)->records.size();
    driver->QueueDialog("CMakeLayersDlg", [](ui::Dialog& d) {
        auto* layers = d.Item<ui::ListCtrl>(1011);
        d.Item<ui::ListCtrl>(1010)->UserClick(0);
        // A failed ASSERT leaves only this handler, not the test, so the button presses below
        // would be skipped.
        ASSERT_EQ(layers->GetItemCount(), 2);
        d.PressButton(1108);
        EXPECT_EQ(layers->GetItemCount(), 0);
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(run("MKLAYERS\n", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(ed().database()->table(cad::TableKind::Layer)->records.size(), before);
}

// TEST_P bodies run only once their suite is instantiated, so the tests above depend on this line.
ZT_INSTANTIATE_ENGINES(StandardLayers);

}  // namespace
