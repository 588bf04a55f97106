// Redline annotation walked in drafthost as IntelliCAD: MKAUDIT on a review
// drawing, the leader's points through the input queue, dialog 164 driven,
// then the saved drawing read back by an independent reader; MDAUDIT on what
// was drawn; and dialog 163 making a review drawing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/view.h"
#include "draft_window.h"
#include "cad/sds.h"
#include "frame_drawing.h"
#include "tessel_support.h"
#include "testing/python.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "win/profile.h"

namespace {

// Width of the arrowhead at its base, about 410.08 for text of height 1250.
constexpr double kHeadWidth = 1250 * 0.32806324110671936;

// Has a Python script read the saved drawing and print JSON. Output that does not parse gives an
// empty object, so the lists looked up in it are empty.
QJsonObject dumpAnnotations(const std::string& path) {
    std::string out;
    zt::RunPython({zt::SourcePath("tessel/tests") + "/annotation_dump.py", path}, &out);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// [x, y, start width, end width] of every vertex.
std::vector<std::vector<double>> points(const QJsonValue& polyline) {
    std::vector<std::vector<double>> out;
    for (const QJsonValue& p : polyline.toObject()["points"].toArray()) {
        std::vector<double> v;
        for (const QJsonValue& x : p.toArray()) v.push_back(x.toDouble());
        out.push_back(v);
    }
    return out;
}

// The value of the first extended-data item of the code.
QJsonValue xdataItem(const QJsonValue& entity, int code) {
    // Items are [code, value] pairs. A missing code gives a null value, which reads as 0 through
    // toInt and as an empty list through toArray.
    for (const QJsonValue& item : entity.toObject()["xdata"].toArray())
        if (item.toArray()[0].toInt() == code) return item.toArray()[1];
    return {};
}

std::vector<double> numbers(const QJsonValue& v) {
    std::vector<double> out;
    for (const QJsonValue& x : v.toArray()) out.push_back(x.toDouble());
    return out;
}

// Each test gets the module installed and an almost empty design file on disk. reviewDrawing,
// setStyle and annotate prepare a session, run plays it, and saved reads the result back.
class Redline : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before anything is installed.
        if (IsSkipped() || HasFatalFailure()) return;
        module = installModule(tt::Beside::Vaultdb);
        design = dir.file("design.dxf");
        // The reference that reviewDrawing adds names this file. With no file there the load would
        // show a message, and tests here expect none.
        std::ofstream(design) << "0\nEOF\n";
    }

    // Writes one AUDITPARAM key of config.ini in the folder that ZUNRO_CONFIG_DIR names. The
    // variable must be set, since a std::string cannot be built from a null pointer.
    void setStyle(const std::string& key, const std::string& value) {
        win::WritePrivateProfileString("AUDITPARAM", key, value, std::string(std::getenv("ZUNRO_CONFIG_DIR")) + "/config.ini");
    }

    // A review drawing: the design drawing as its one whole-drawing reference.
    void reviewDrawing() {
        // The sds calls below name no database and act on the current document, so the new host
        // has to come first.
        newHost();
        tt::AddReviewReference(*ed().database(), 25, 999, design, 0);
        cad::sds::EntityName nod, xr;
        ASSERT_EQ(cad::sds::namedobjdict(nod), cad::RTNORM);
        ASSERT_EQ(cad::sds::entmakex(cad::sds::ResBuf{cad::sds::Item(0, "XRECORD"), cad::sds::Item(2, "9")}, xr), cad::RTNORM);
        ASSERT_EQ(cad::sds::dictadd(nod, "REQUIRED", xr), cad::RTNORM);
    }

    // MKAUDIT with the points of the script and the text typed into dialog 164.
    void annotate(const std::string& points, const std::string& text, int pictureType) {
        // The style is written at once, but the command only waits in the queue until run. Two
        // calls with different picture types therefore need a run between them.
        setStyle("PictureType", std::to_string(pictureType));
        driver->QueueDialog("CRedlineDlg", [text](ui::Dialog& d) {
            d.Item<ui::Edit>(1122)->SetWindowText(text);
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("MKAUDIT\n" + points);
    }

    QJsonObject saved(const std::string& name) {
        const std::string path = dir.file(name);
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(ed().saveAs(path), cad::RTNORM);
        return dumpAnnotations(path);
    }

    std::string module, design;
};

struct LeaderCase {
    const char* name;
    int type;
    const char* points;  // after MKAUDIT
    // An ellipse with cross gives 4: outline, two cross lines, leader. A rectangle, its cross and
    // its leader are one polyline, so that case gives 1.
    size_t polylines;
    // The leader polyline (its index), vertices expected exactly; empty: checked by rule.
    int leader;
    std::vector<std::vector<double>> vertices;
    // Half the text height above the leader's text point: 4000 + 625 = 4625.
    std::vector<double> insert;
    // MTEXT attachment point: 7 is bottom left, 8 bottom centre, 9 bottom right.
    int attachment;
    // 1 when the underline runs left from the text point, as in the case with its text at -3000;
    // otherwise 0.
    int direction;
};

// Draws types 0 to 5 in turn, the arrow once long and once short, each in a new host, and compares
// the saved polylines, text, extended data and group with the case's row.
TEST_P(Redline, TheSixLeadersAndTheirTextAsTheRuleGivesThem) {
    // "ABC": three half-width characters of height 1250 are 1875 wide.
    const double w = 50;
    // The long arrow runs 5000 from 0,0 to 3000,4000. Its head takes the first 1250, a quarter,
    // and so ends at 750,1000; the shoulder runs from 6000 to 6000 + 1875 = 7875. The short arrow
    // is 1000 long, less than a head. Enter at the text point puts the text at the second corner,
    // so 2000,1000 comes twice in a row before the shoulder.
    const LeaderCase cases[] = {
        {"arrow with its head", 0, "0,0\n3000,4000\n6000,4000\n", 1, 0,
         {{0, 0, 0, kHeadWidth}, {750, 1000, w, w}, {3000, 4000, w, w}, {6000, 4000, w, w}, {7875, 4000, w, w}},
         {6000, 4625}, 7, 0},
        {"a short arrow has no head", 0, "0,0\n600,800\n3000,800\n", 1, 0,
         {{0, 0, w, w}, {600, 800, w, w}, {3000, 800, w, w}, {4875, 800, w, w}}, {3000, 1425}, 7, 0},
        {"rectangle, Enter at the text point", 1, "0,0\n2000,1000\n\n", 1, 0,
         {{2000, 1000, w, w}, {2000, 0, w, w}, {0, 0, w, w}, {0, 1000, w, w}, {2000, 1000, w, w},
          {2000, 1000, w, w}, {3875, 1000, w, w}},
         {2000, 1625}, 7, 0},
        {"rectangle with cross, text to the left", 2, "0,0\n2000,1000\n-3000,1000\n", 1, 0,
         {{0, 0, w, w}, {2000, 0, w, w}, {0, 1000, w, w}, {0, 0, w, w}, {2000, 1000, w, w}, {2000, 0, w, w},
          {0, 1000, w, w}, {2000, 1000, w, w}, {-3000, 1000, w, w}, {-4875, 1000, w, w}},
         {-3000, 1625}, 9, 1},
        {"ellipse", 3, "0,0\n4000,2000\n6000,5000\n", 2, 1, {}, {6000, 5625}, 7, 0},
        {"ellipse with cross", 4, "0,0\n4000,2000\n6000,5000\n", 4, 3, {}, {6000, 5625}, 7, 0},
        {"cross, text straight above", 5, "0,0\n1000,1000\n1000,4000\n", 3, 2,
         {{1000, 1000, w, w}, {1000, 4000, w, w}, {2875, 4000, w, w}}, {1000, 4625}, 8, 0},
    };
    for (const LeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        reviewDrawing();
        annotate(c.points, "ABC", c.type);
        ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
        EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
        // Both arrow cases save as leader0.dxf; each file is read before the next case overwrites
        // it.
        const std::string file = std::string("leader") + std::to_string(c.type) + ".dxf";
        const QJsonObject out = saved(file);
        // The host reads the colours back where it wrote them.
        auto back = cad::readDxfFile(dir.file(file));
        for (cad::Handle h : back->modelSpace()->entities)
            if (auto* pl = dynamic_cast<cad::LwPolyline*>(back->object(h))) {
                EXPECT_EQ(pl->color, 1);
            }
        EXPECT_TRUE(out["errors"].toArray().isEmpty());
        const QJsonArray pls = out["polylines"].toArray();
        const QJsonArray texts = out["mtexts"].toArray();
        ASSERT_EQ(static_cast<size_t>(pls.size()), c.polylines);
        ASSERT_EQ(texts.size(), 1);
        const QJsonValue text = texts[0];
        const QJsonValue stamp = xdataItem(text, 1000);
        // Two missing stamps would compare equal as null values, so the text must carry a real one
        // before the polylines are compared with it.
        ASSERT_TRUE(stamp.isString());
        for (const QJsonValue& pl : pls) {
            EXPECT_EQ(pl.toObject()["color"].toInt(), 1);
            EXPECT_EQ(xdataItem(pl, 1000), stamp) << "one stamp binds the annotation";
            for (const auto& v : points(pl)) {
                // The arrow is left out because its head widens from 0 to kHeadWidth; its widths
                // are checked vertex by vertex below.
                if (c.type != 0) {
                    EXPECT_EQ(v[2], w);
                    EXPECT_EQ(v[3], w);
                }
            }
        }
        const auto leader = points(pls[c.leader]);
        // The table does not list an ellipse's outline, so its rows leave vertices empty and the
        // leader is checked against the outline that was drawn.
        if (!c.vertices.empty()) {
            ASSERT_EQ(leader.size(), c.vertices.size());
            for (size_t k = 0; k < leader.size(); ++k)
                for (size_t j = 0; j < 4; ++j) EXPECT_NEAR(leader[k][j], c.vertices[k][j], 1e-6) << k << "," << j;
        } else {
            // From the ellipse's vertex nearest the second corner, to the text
            // point and on under the text.
            const auto ellipse = points(pls[0]);
            ASSERT_GT(ellipse.size(), 4u);
            auto d2 = [](const std::vector<double>& v, double x, double y) {
                return (v[0] - x) * (v[0] - x) + (v[1] - y) * (v[1] - y);
            };
            // Linear search by squared distance; of two equally near vertices the earlier one
            // stays.
            std::vector<double> nearest = ellipse[0];
            for (const auto& v : ellipse)
                if (d2(v, 4000, 2000) < d2(nearest, 4000, 2000)) nearest = v;
            ASSERT_EQ(leader.size(), 3u);
            EXPECT_EQ(leader[0][0], nearest[0]);
            EXPECT_EQ(leader[0][1], nearest[1]);
            EXPECT_EQ(leader[1], (std::vector<double>{6000, 5000, w, w}));
            EXPECT_EQ(leader[2], (std::vector<double>{7875, 5000, w, w}));
            if (c.type == 4) {
                EXPECT_EQ(points(pls[1]).size(), 2u);
                EXPECT_EQ(points(pls[2]).size(), 2u);
                EXPECT_EQ(points(pls[1])[1][0], nearest[0]) << "a cross line ends at the nearest vertex";
            }
        }
        const QJsonObject t = text.toObject();
        EXPECT_EQ(t["text"].toString().toStdString(), "ABC");
        EXPECT_EQ(t["color"].toInt(), 1);
        EXPECT_EQ(t["layer"].toString().toStdString(), "0");
        EXPECT_EQ(t["style"].toString().toStdString(), "Strakvel");
        EXPECT_EQ(t["height"].toDouble(), 1250);
        EXPECT_EQ(t["attachment"].toInt(), c.attachment);
        EXPECT_EQ(numbers(t["insert"]), (std::vector<double>{c.insert[0], c.insert[1], 0}));
        EXPECT_EQ(xdataItem(text, 1070).toInt(), 0);
        // The extended data repeats the insertion point under 1010 and keeps the underline's far
        // end under 1011, the value that a later change of the text has to move.
        EXPECT_EQ(numbers(xdataItem(text, 1010)), (std::vector<double>{c.insert[0], c.insert[1], 0}));
        EXPECT_EQ(xdataItem(text, 1071).toInt(), c.direction);
        const auto end = leader.back();
        EXPECT_EQ(numbers(xdataItem(text, 1011)), (std::vector<double>{end[0], end[1], 0}))
            << "the underline ends where the shoulder ends";
        // One unnamed group holds every entity of the annotation.
        const QJsonArray groups = out["groups"].toArray();
        ASSERT_EQ(groups.size(), 1);
        // A leading asterisk marks an anonymous group in DXF.
        EXPECT_TRUE(groups[0].toObject()["name"].toString().startsWith("*"));
        EXPECT_EQ(groups[0].toObject()["handles"].toArray().size(), pls.size() + 1);
    }
}

// Two commands in one run: the first dialog refuses two texts and stays open until the third, the
// second takes a text of two lines.
TEST_P(Redline, TheTextIsCheckedAndTwoAnnotationsOfOneSecondStayApart) {
    reviewDrawing();
    setStyle("PictureType", "0");
    std::vector<std::string> refused;
    // 500 bytes: 498 ASCII and one hanzi; 499: 497 and one hanzi.
    const std::string at500 = std::string(498, 'a') + "中", at499 = std::string(497, 'a') + "中";
    driver->QueueDialog("CRedlineDlg", [&](ui::Dialog& d) {
        auto* e = d.Item<ui::Edit>(1122);
        e->SetWindowText("   ");
        d.PressButton(ui::IDOK);
        e->SetWindowText(at500);
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        e->SetWindowText(at499);
        d.PressButton(ui::IDOK);
    });
    // The second annotation is drawn within the same second.
    driver->QueueDialog("CRedlineDlg", [&](ui::Dialog& d) {
        d.Item<ui::Edit>(1122)->SetWindowText("第一行\r\n" + std::string(300, 'b'));
        d.PressButton(ui::IDOK);
    });
    ed().input().pushScript("MKAUDIT\n0,0\n3000,4000\n6000,4000\nMKAUDIT\n0,-9000\n3000,-5000\n6000,-5000\n");
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    EXPECT_EQ(driver->MessageTexts(), (std::vector<std::string>{"批注内容不能为空", "批注内容不能超过500个字！"}));
    const QJsonObject out = saved("two.dxf");
    const QJsonArray texts = out["mtexts"].toArray();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].toObject()["text"].toString().toStdString(), at499);
    // A line longer than any fixed buffer comes whole.
    EXPECT_EQ(texts[1].toObject()["text"].toString().toStdString(), "第一行\\P" + std::string(300, 'b'));
    // Stamps taken from the second alone would be equal here and tie both annotations together.
    EXPECT_NE(xdataItem(texts[0], 1000), xdataItem(texts[1], 1000));
    EXPECT_EQ(out["groups"].toArray().size(), 2);
}

// Type 0 draws one polyline and type 4 draws four, so the removal is tried on a single entity and
// on several.
TEST_P(Redline, ACancelledTextPointOrDialogLeavesNothing) {
    for (int type : {0, 4}) {
        SCOPED_TRACE(type);
        reviewDrawing();
        setStyle("PictureType", std::to_string(type));
        // Two points only: the cancel queued next answers the prompt for the text point. This
        // command never reaches the dialog, so one queued dialog is enough for both commands.
        ed().input().pushScript("MKAUDIT\n0,0\n4000,2000\n");
        ed().input().pushCancel();
        // The dialog closed with 关闭 removes the drawn leader.
        driver->QueueDialog("CRedlineDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
        ed().input().pushScript("MKAUDIT\n0,0\n4000,2000\n5000,5000\n");
        ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
        const QJsonObject out = saved("cancelled.dxf");
        EXPECT_TRUE(out["polylines"].toArray().isEmpty());
        EXPECT_TRUE(out["mtexts"].toArray().isEmpty());
    }
}

// Draws ABC, then has MDAUDIT replace it with ABCDEF through the remark list. The stored underline
// end and the leader's last vertex must both follow, from 7875 to 9750.
TEST_P(Redline, AModifiedTextMovesTheUnderlineEnd) {
    reviewDrawing();
    annotate("0,0\n3000,4000\n6000,4000\n", "ABC", 0);
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    cad::ObjectId text;
    for (cad::Handle h : ed().database()->modelSpace()->entities)
        if (auto* m = dynamic_cast<cad::MText*>(ed().database()->object(h))) text = m->id();
    ASSERT_TRUE(text);
    // The remark offered in the dialog comes from these rows, so they have to be there before
    // MDAUDIT opens it.
    sql("INSERT INTO mcontenttype (id, typename) VALUES (4, '尺寸')");
    sql("INSERT INTO modifycontent (id, contents, contenttype) VALUES (1, 'ABCDEF', 4)");
    // The remark clicked in modify mode replaces the whole text.
    driver->QueueDialog("CRedlineDlg", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "红线批注 —— 校对");
        EXPECT_EQ(d.GetDlgItemText(1122), "ABC");
        auto* remarks = d.Item<ui::ListCtrl>(1012);
        ASSERT_EQ(remarks->GetItemCount(), 1);
        remarks->UserClick(0, 1);
        EXPECT_EQ(d.GetDlgItemText(1122), "ABCDEF");
        d.PressButton(ui::IDOK);
    });
    // MDAUDIT asks for a selection: the text is handed over as picked, and Enter ends the picking.
    ed().input().pushScript("MDAUDIT\n");
    ed().input().push(cad::InputItem::selection({text}));
    ed().input().push(cad::InputItem::enter());
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    EXPECT_TRUE(driver->MessageTexts().empty()) << driver->MessageTexts().front();
    const QJsonObject out = saved("modified.dxf");
    const QJsonValue t = out["mtexts"].toArray()[0];
    EXPECT_EQ(t.toObject()["text"].toString().toStdString(), "ABCDEF");
    // Six half-width characters: 3750 from the insertion point.
    EXPECT_EQ(numbers(xdataItem(t, 1011)), (std::vector<double>{9750, 4000, 0}));
    const auto leader = points(out["polylines"].toArray()[0]);
    EXPECT_EQ(leader.back()[0], 9750);
    EXPECT_EQ(leader.back()[1], 4000);
}

// Renders the saved file in a window and counts red pixels; the picture is also kept as an
// artifact.
TEST_P(Redline, AnAnnotatedDrawingIsDrawnInRed) {
    reviewDrawing();
    // Four shapes around a drawn part, each with its remark.
    auto line = std::make_unique<cad::Line>();
    line->start = {0, 0, 0};
    line->end = {40000, 20000, 0};
    ed().database()->appendEntity(std::move(line));
    annotate("20000,10000\n24000,16000\n30000,16000\n", "端部尺寸缺失", 0);
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    annotate("2000,-2000\n8000,3000\n12000,8000\n", "标注不清", 2);
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    annotate("30000,14000\n38000,22000\n42000,26000\n", "图例补充", 4);
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    annotate("14000,4000\n17000,7000\n19000,-4000\n", "删除", 5);
    ASSERT_EQ(run("", module), cad::RTNORM) << ed().history();
    const std::string path = dir.file("annotated.dxf");
    ASSERT_EQ(ed().saveAs(path), cad::RTNORM);
    EXPECT_EQ(dumpAnnotations(path)["mtexts"].toArray().size(), 4);

    // back is declared before the window, which holds a plain pointer to its database, and so is
    // destroyed after it.
    auto back = cad::readDxfFile(path);
    cad::DraftWindow win;
    win.resize(1000, 760);
    win.setDatabase(back.get(), "annotated.dxf");
    win.show();
    // The pending show and resize events are handled first, so that zoomExtents fits the drawing
    // to the final size of the view.
    QApplication::processEvents();
    win.view()->zoomExtents();
    QApplication::processEvents();
    const QImage view = win.view()->grab().toImage();
    int red = 0;
    // Every second pixel in both directions is tested, a quarter of the view, so 200 hits stand
    // for about 800 red pixels.
    for (int y = 0; y < view.height(); y += 2)
        for (int x = 0; x < view.width(); x += 2) {
            const QColor c = view.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(red, 200) << "the annotations are drawn in red";
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    const std::string folder = env && *env ? env : "artifacts/tessel";
    std::filesystem::create_directories(folder);
    // The engine's name keeps the picture of one engine from overwriting another's.
    EXPECT_TRUE(win.grab().save(
        QString::fromStdString(folder + "/redline_annotated_" + std::string(zt::EngineName(GetParam())) + ".png")));
}

ZT_INSTANTIATE_ENGINES(Redline);

}  // namespace
