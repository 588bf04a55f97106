// Redline annotations in a headless host with the module loaded: mkAudit
// draws each leader shape from scripted points and makes the text in dialog
// 200, mdAudit edits one, AUSTYLE keeps the style in config.ini, SHAUDIT
// switches annotations, auStamp checks the review copy in. Each step checks
// the drawing as an independent reader finds it once saved, or the rows.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <regex>

#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/entities/polylines.h"
#include "cad/entities/text.h"
#include "cad/metrics.h"
#include "cad/tables.h"
#include "cad/view.h"
#include "dbops/settings/config_file.h"
#include "folio_support.h"
#include "redline_support.h"
#include "host.h"
#include "review/annotations.h"
#include "review/audit_style.h"
#include "review/redline_dlg.h"
#include "review/review_marks.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "ui/color_list_ctrl.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "win/gbk.h"

namespace {

namespace fs = std::filesystem;
using cad::Point3d;

// Runs the annotation commands with queued points and scripted dialog answers, then compares
// geometry, text and attached data with values worked out here. A typical test writes the style,
// starts the host, queues input, registers the dialog handler and runs the command, in that order,
// because the command consumes what is already waiting. Results are read either from the live
// database or from the saved drawing through a Python script that returns JSON. The expected
// leader ends depend on the measured text width, so the constants below and cad::textWidth have to
// agree with the module.
constexpr const char* kText = "尺寸缺失";  // 8 GBK bytes: 4 x 1250 wide
// Drawing units: text height, distance between stroke and text (half the height), line width, and
// length of the arrow head.
constexpr double kHeight = 1250, kGap = 625, kLine = 50, kArrow = 1250;

// Output that does not parse gives an empty object, which the callers notice as missing entities.
QJsonObject readBack(const std::string& path) {
    std::string out;
    zt::RunPython({zt::SourcePath("folio/tests") + "/redline_check.py", path}, &out);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// One row per vertex: x and y first, then at indexes 2 and 3 the start and end width of the
// segment that begins there.
std::vector<std::vector<double>> pointsOf(const QJsonObject& e) {
    std::vector<std::vector<double>> out;
    for (const QJsonValue& p : e["points"].toArray()) {
        std::vector<double> v;
        for (const QJsonValue& c : p.toArray()) v.push_back(c.toDouble());
        out.push_back(v);
    }
    return out;
}

// The vertices the host's PELLIPSE 1 ellipse has: sixteen at equal steps of
// the parameter from the axis end.
std::vector<Point3d> ellipseVertices(const Point3d& centre, const Point3d& axisEnd, double other) {
    // u is the unit vector towards the axis end and v is u turned a quarter left in the drawing
    // plane. With centre (1500, 1000), axis end (0, 1000) and other 1000, u is (-1, 0) and v is
    // (0, -1), so vertex 0 is (0, 1000) and vertex 4 is (1500, 0).
    const Point3d major = axisEnd - centre;
    const double a = major.length();
    const Point3d u = major * (1 / a);
    const Point3d v = Point3d{0, 0, 1}.cross(u).normal();
    std::vector<Point3d> out;
    for (int i = 0; i < 16; ++i) {
        const double t = 2 * cad::kPi * i / 16;
        out.push_back(centre + u * (a * std::cos(t)) + v * (other * std::sin(t)));
    }
    return out;
}

// The list must not be empty, since the search starts from front(). On equal distances the earlier
// point stays, because the comparison is strict.
Point3d nearest(const std::vector<Point3d>& pts, const Point3d& p) {
    Point3d best = pts.front();
    for (const Point3d& q : pts)
        if ((q - p).length() < (best - p).length()) best = q;
    return best;
}

// Adds to the review copy fixture the steps these tests share: setting a style key, answering the
// text dialog, running mkAudit, and reading the saved result.
class RedlineRoadTest : public foliotest::ReviewCopyTest {
protected:
    // Writes the section the commands take their style from. A result other than 1 fails the test
    // here, before a wrong style can confuse the geometry checks.
    static void setStyle(const char* key, const std::string& value) {
        ASSERT_EQ(dbops::SetConfigInfo("AUDITPARAM", key, value), 1);
    }
    // The text typed into dialog 200 and OK pressed.
    void answerText(const std::string& text) {
        // Only registers the handler; it runs later, when the command opens the dialog. That is
        // why the text is captured by value and why this call has to come before runCommand.
        driver.OnDialog("CRedlineDlg", [text](ui::Dialog& d) {
            // Both lists carry their captions, as in the other host.
            QStringList captions;
            for (const QLabel* label : d.widget()->findChildren<QLabel*>()) captions << label->text();
            EXPECT_TRUE(captions.contains(QString::fromUtf8("批注术语类型"))) << captions.join('|').toStdString();
            EXPECT_TRUE(captions.contains(QString::fromUtf8("规范批注术语"))) << captions.join('|').toStdString();
            d.SetDlgItemText(folio::CRedlineDlg::IDC_TEXT, text);
            d.PressButton(ui::IDOK);
        });
    }
    // mkAudit with the points queued; the annotation text typed.
    void annotate(cad::Editor& ed, const std::vector<std::optional<Point3d>>& points,
                  const std::string& text = kText) {
        // An empty optional stands for pressing Enter at the prompt, which is how a caller
        // declines the text point.
        for (const auto& p : points) {
            if (p) ed.input().pushPoint(*p);
            else ed.input().pushEnter();
        }
        answerText(text);
        ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM) << ed.history();
    }
    // Saves the drawing and returns its entities in stored order, without block references, so
    // counts and indexes refer to the annotation parts. The full document, with its groups, goes
    // to the optional pointer. EXPECT is used because ASSERT cannot return from a function that
    // has a result.
    std::vector<QJsonObject> savedEntities(cad::Editor& ed, QJsonObject* all = nullptr) {
        EXPECT_EQ(ed.save(), cad::RTNORM);
        const QJsonObject doc = readBack(drawing);
        EXPECT_TRUE(doc["errors"].toArray().isEmpty()) << QJsonDocument(doc).toJson().toStdString();
        std::vector<QJsonObject> out;
        for (const QJsonValue& e : doc["entities"].toArray())
            if (e.toObject()["type"].toString() != "INSERT") out.push_back(e.toObject());
        if (all) *all = doc;
        return out;
    }
    // The pointer refers into the caller's vector and is invalid once that vector is reassigned.
    static const QJsonObject* textOf(const std::vector<QJsonObject>& es) {
        for (const QJsonObject& e : es)
            if (e["type"].toString() == "MTEXT") return &e;
        return nullptr;
    }
};

// What a shape leaves, from P1, P2 and the text point p3 at (6000, 4000).
struct ShapeCase {
    int shape;
    Point3d p1, p2;
    // Number of entities expected after saving, the text included.
    size_t entities;
    // The leader's vertices before p3 and T.
    std::function<std::vector<Point3d>()> leaderStart;
    int leaderIndex;  // among the drawn entities, in drawing order
};

TEST_P(RedlineRoadTest, EachShapeDrawsItsLeaderAndTextGroupedWithOneStamp) {
    const Point3d p3{6000, 4000, 0};
    // Middle of the box from P1 to P2; the half sizes 1500 and 1000 become the semi-axes of the
    // ellipse.
    const Point3d centre{1500, 1000, 0};
    auto ellipse = [&] { return ellipseVertices(centre, {0, 1000, 0}, 1000); };
    // The entity count and the leader index follow from what precedes the leader: nothing for
    // shapes 0 to 2, the ellipse for 3, the ellipse and two cross strokes for 4, two strokes for
    // 5. With the text last, shape 4 has five entities and its leader at index 3.
    const ShapeCase cases[] = {
        {0, {0, 0, 0}, {3000, 2000, 0}, 2, [] {
             // The arrow head ends 1250 along the line from P1 to P2: the angle is about 33.69
             // degrees, which puts the second vertex near (1040.1, 693.4).
             const double a = std::atan2(2000.0, 3000.0);
             return std::vector<Point3d>{{0, 0, 0}, {kArrow * std::cos(a), kArrow * std::sin(a), 0}, {3000, 2000, 0}};
         }, 0},
        {1, {0, 0, 0}, {3000, 2000, 0}, 2, [] {
             // The rectangle starts and ends at P2, so the same polyline can go on to the text
             // point.
             return std::vector<Point3d>{{3000, 2000}, {3000, 0}, {0, 0}, {0, 2000}, {3000, 2000}};
         }, 0},
        {2, {0, 0, 0}, {3000, 2000, 0}, 2, [] {
             // Four sides and two diagonals in one stroke. Three lines meet at each corner, so the
             // figure cannot be drawn without a repeat; the diagonal between (3000, 0) and (0,
             // 2000) is drawn twice so that the path ends at P2.
             return std::vector<Point3d>{{0, 0}, {3000, 0}, {0, 2000}, {0, 0}, {3000, 2000}, {3000, 0}, {0, 2000}, {3000, 2000}};
         }, 0},
        {3, {0, 0, 0}, {3000, 2000, 0}, 3, [] { return std::vector<Point3d>{{1500, 2000}}; }, 1},
        {4, {0, 0, 0}, {3000, 2000, 0}, 5, [&] { return std::vector<Point3d>{nearest(ellipse(), {3000, 2000})}; }, 3},
        {5, {0, 0, 0}, {3000, 2000, 0}, 4, [] { return std::vector<Point3d>{{3000, 2000}}; }, 2},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        // A fresh copy for each shape keeps the annotations of earlier rounds out of the counts
        // and the group.
        writeReviewCopy();
        setStyle("PictureType", std::to_string(c.shape));
        auto host = start();
        auto& ed = host->editor();
        // Set to a known value first, so the check after the command shows that mkAudit leaves the
        // echo as it found it.
        ed.sysvars().set("CMDECHO", 1);
        annotate(ed, {c.p1, c.p2, p3});
        EXPECT_EQ(ed.sysvars().getInt("CMDECHO"), 1);
        QJsonObject doc;
        const std::vector<QJsonObject> es = savedEntities(ed, &doc);
        ASSERT_EQ(es.size(), c.entities);
        const QJsonObject* text = textOf(es);
        ASSERT_TRUE(text);
        // Extended data is a list of code and value pairs; the first value of the text is its time
        // stamp.
        const QString stamp = (*text)["xdata"].toArray()[0].toArray()[1].toString();
        EXPECT_TRUE(std::regex_match(stamp.toStdString(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
        QStringList handles;
        for (const QJsonObject& e : es) {
            EXPECT_EQ(e["layer"].toString(), "0");
            // Colour index 1 is red, which the picture test further down relies on.
            EXPECT_EQ(e["color"].toInt(), 1);
            const QJsonArray x = e["xdata"].toArray();
            ASSERT_FALSE(x.isEmpty()) << e["type"].toString().toStdString();
            EXPECT_EQ(x[0].toArray()[0].toInt(), 1000);
            // The parts carry the same stamp as the text, so they can be recognised as one
            // annotation.
            EXPECT_EQ(x[0].toArray()[1].toString(), stamp);
            handles << e["handle"].toString();
            // Compares addresses to leave out the leader, whose widths vary when it has an arrow
            // head. This works because the loop takes its elements by reference.
            if (e["type"].toString() == "LWPOLYLINE" && &e != &es[c.leaderIndex])
                for (const auto& v : pointsOf(e)) {
                    EXPECT_DOUBLE_EQ(v[2], kLine);
                    EXPECT_DOUBLE_EQ(v[3], kLine);
                }
        }
        // One unnamed group of them all.
        const QJsonArray groups = doc["groups"].toArray();
        ASSERT_EQ(groups.size(), 1);
        QStringList grouped;
        for (const QJsonValue& h : groups[0].toObject()["handles"].toArray()) grouped << h.toString();
        grouped.sort();
        // Both handle lists are sorted because the order of members inside the group is not
        // checked.
        handles.sort();
        EXPECT_EQ(grouped, handles);
        EXPECT_TRUE(groups[0].toObject()["name"].toString().startsWith("*A"));

        // The leader: its start, p3 and the stroke's end fitted to the text width.
        std::vector<Point3d> leader = c.leaderStart();
        const double width = cad::textWidth(kText, kHeight);
        leader.push_back(p3);
        // The stroke begins one text height long and is then extended to the width of the text:
        // 6000 + 1250 + (5000 - 1250) = 11000.
        leader.push_back({p3.x + kHeight + (width - kHeight), p3.y, 0});
        const auto got = pointsOf(es[c.leaderIndex]);
        ASSERT_EQ(got.size(), leader.size());
        for (size_t i = 0; i < leader.size(); ++i) {
            EXPECT_NEAR(got[i][0], leader[i].x, 1e-6) << i;
            EXPECT_NEAR(got[i][1], leader[i].y, 1e-6) << i;
            EXPECT_DOUBLE_EQ(got[i][4], 0.0);
        }
        // The head is a single tapered segment: width 0 at the tip and about 410.08 at its base,
        // 1250 x 0.32806. From there the line continues at its normal width.
        if (c.shape == 0) {
            EXPECT_DOUBLE_EQ(got[0][2], 0.0);
            EXPECT_DOUBLE_EQ(got[0][3], kArrow * 0.32806324110671936);
            EXPECT_DOUBLE_EQ(got[1][2], kLine);
        }
        // The text above the stroke, from p3, with its prefix and data.
        EXPECT_EQ((*text)["contents"].toString().toStdString(), std::string("{\\f宋体|b0|i0|c134|p0;") + kText + "}");
        // Attachment 7 is bottom left: the text grows up and to the right from its insertion
        // point.
        EXPECT_EQ((*text)["attachment"].toInt(), 7);
        EXPECT_EQ((*text)["style"].toString(), "Strakvel");
        EXPECT_DOUBLE_EQ((*text)["height"].toDouble(), kHeight);
        const QJsonArray x = (*text)["xdata"].toArray();
        ASSERT_EQ(x.size(), 5);
        // The order of the groups is part of the format: stamp, an integer, the text's insertion
        // point, the direction, and the end of the stroke.
        const int codes[] = {1000, 1070, 1010, 1071, 1011};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(x[i].toArray()[0].toInt(), codes[i]);
        EXPECT_EQ(x[1].toArray()[1].toInt(), 0);
        // The insertion point lies one gap above p3: (6000, 4000) gives (6000, 4625).
        EXPECT_EQ(x[2].toArray()[1].toArray(), (QJsonArray{p3.x, p3.y + kGap, 0.0}));
        EXPECT_EQ(x[3].toArray()[1].toInt(), 0);
        // This is the end after fitting, x = 11000, so the stored point must match the stroke as
        // finally drawn.
        EXPECT_EQ(x[4].toArray()[1].toArray(), (QJsonArray{leader.back().x, p3.y, 0.0}));
        if (c.shape == 4) {
            // The cross inside the ellipse: its vertices nearest the corners.
            const auto e = ellipse();
            // One stroke of the cross joins the vertices nearest P1 and P2, the other those
            // nearest the two remaining corners. For corner (3000, 2000) that is the vertex at 225
            // degrees, about (2560.7, 1707.1).
            const auto s1 = pointsOf(es[1]), s2 = pointsOf(es[2]);
            ASSERT_EQ(s1.size(), 2u);
            EXPECT_NEAR(s1[0][0], nearest(e, {0, 0}).x, 1e-6);
            EXPECT_NEAR(s1[1][1], nearest(e, {3000, 2000}).y, 1e-6);
            EXPECT_NEAR(s2[0][0], nearest(e, {0, 2000}).x, 1e-6);
            EXPECT_NEAR(s2[1][0], nearest(e, {3000, 0}).x, 1e-6);
        }
        if (c.shape == 3 || c.shape == 4) {
            const auto got = pointsOf(es[0]);
            const auto want = ellipse();
            // Sixteen vertices, with the first one not repeated at the end.
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i][0], want[i].x, 1e-6);
            // Drawing the ellipse as a polyline needs PELLIPSE at 1; the command has to leave the
            // variable at 0 again.
            EXPECT_EQ(ed.sysvars().getInt("PELLIPSE"), 0);
        }
    }
}

TEST_P(RedlineRoadTest, AnArrowNoLongerThanItsHeadHasNone) {
    auto host = start();
    auto& ed = host->editor();
    // P1 and P2 are exactly 1250 apart, the length of the head. Equality already counts as too
    // short.
    annotate(ed, {Point3d{0, 0, 0}, Point3d{kArrow, 0, 0}, Point3d{3000, 0, 0}});
    const auto es = savedEntities(ed);
    ASSERT_EQ(es.size(), 2u);
    const auto got = pointsOf(es[0]);
    // With a head there would be five vertices; the one at the base of the head is missing.
    ASSERT_EQ(got.size(), 4u);  // P1, P2, p3, T
    // The first segment has the normal line width where a head would start at 0.
    EXPECT_DOUBLE_EQ(got[0][2], kLine);
    EXPECT_DOUBLE_EQ(got[1][0], kArrow);
}

// The 2004 build in the 2004 host: the same leader and text, and mdAudit
// refits the stroke to a longer text.
TEST_P(RedlineRoadTest, TheBuildOf2004DrawsAndEditsTheSameAnnotation) {
    setStyle("PictureType", "1");
    auto host = start("FolioArx2004.so");
    auto& ed = host->editor();
    // Confirms that the host really runs as the 2004 release, without which the rest would say
    // nothing about that build.
    ASSERT_EQ(ed.release(), cad::Release::R2004);
    ed.sysvars().set("CMDECHO", 1);
    const Point3d p3{6000, 4000, 0};
    annotate(ed, {Point3d{0, 0, 0}, Point3d{3000, 2000, 0}, p3});
    EXPECT_EQ(ed.sysvars().getInt("CMDECHO"), 1);
    QJsonObject doc;
    auto es = savedEntities(ed, &doc);
    ASSERT_EQ(es.size(), 2u);
    const QJsonObject* text = textOf(es);
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)["contents"].toString().toStdString(), std::string("{\\f宋体|b0|i0|c134|p0;") + kText + "}");
    EXPECT_EQ((*text)["style"].toString(), "Strakvel");
    EXPECT_EQ(doc["groups"].toArray().size(), 1);
    const auto leader = pointsOf(es[0]);
    // Five vertices for the closed rectangle, then p3 and the end of the stroke.
    ASSERT_EQ(leader.size(), 7u);
    EXPECT_NEAR(leader.back()[0], p3.x + cad::textWidth(kText, kHeight), 1e-6);
    for (const QJsonObject& e : es) EXPECT_EQ(e["color"].toInt(), 1);

    // mdAudit picks the text and refits the stroke to the longer one.
    const std::string longer = std::string(kText) + "请核对";
    // mkAudit adds the text last, so lastEntity is the text that mdAudit has to be given. The
    // Enter after it ends the selection.
    ed.input().push(cad::InputItem::selection({ed.lastEntity()->id()}));
    ed.input().pushEnter();
    answerText(longer);
    ASSERT_EQ(ed.runCommand("mdAudit"), cad::RTNORM) << ed.history();
    es = savedEntities(ed);
    // Looked up again because es was reassigned, which invalidated the earlier pointer.
    text = textOf(es);
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)["contents"].toString().toStdString(), std::string("{\\f宋体|b0|i0|c134|p0;") + longer + "}");
    EXPECT_NEAR(pointsOf(es[0]).back()[0], p3.x + cad::textWidth(longer, kHeight), 1e-6);
}

TEST(RedlineLayout, TheAngleRuleWithItsSevenDecimalBounds) {
    struct Case {
        double angle;
        int flag;
        int attachment, direction;
    } cases[] = {
        {0, 0, 7, 0},           {0, 1, 4, 0},           {cad::kPi / 2, 0, 9, 1}, {cad::kPi / 2, 1, 6, 1},
        {3 * cad::kPi / 2, 0, 7, 0}, {3 * cad::kPi / 2, 1, 4, 0}, {1.5707963, 0, 8, 0}, {4.7123889, 1, 5, 0},
        {6.2831853, 0, 8, 0},   {cad::kPi, 0, 9, 1},    {6.2831852, 1, 4, 0},    {1.0, 2, 3, 0},
    };
    for (const Case& c : cases) {
        // The starting values reveal what gets written: with flag 2 the attachment stays 3, while
        // the direction still changes from -1 to 0.
        int attachment = 3, direction = -1;
        folio::CRedlineDlg::LayoutByAngle(c.angle, c.flag, attachment, direction);
        EXPECT_EQ(attachment, c.attachment) << c.angle << " " << c.flag;
        EXPECT_EQ(direction, c.direction) << c.angle << " " << c.flag;
    }
}

TEST_P(RedlineRoadTest, TheTextPointSetsTheSideAndACancelLeavesNothing) {
    struct Case {
        // The TextPosFlag style: 0 places the text above the stroke, 1 places it beyond the
        // stroke's end.
        int flag;
        std::optional<Point3d> p3;  // nullopt: Enter
        int attachment;
        double strokeEndX;  // before the fit: anchor (3000, 0) + or - one height
    } cases[] = {
        {0, Point3d{3000, 5000, 0}, 9, 3000 - kHeight}, {1, Point3d{3000, 5000, 0}, 6, 3000 - kHeight},
        {0, Point3d{3000, -5000, 0}, 7, 3000 + kHeight}, {1, Point3d{3000, -5000, 0}, 4, 3000 + kHeight},
        {0, std::nullopt, 7, 3000 + kHeight},
    };
    // P2 is (3000, 0). A text point straight above it gives the left side, one straight below it
    // the right side, and Enter uses P2 itself and the right side.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attachment));
        writeReviewCopy();
        setStyle("TextPosFlag", std::to_string(c.flag));
        auto host = start();
        auto& ed = host->editor();
        annotate(ed, {Point3d{0, 0, 0}, Point3d{3000, 0, 0}, c.p3});
        auto* text = ed.database()->get<cad::MText>(ed.lastEntity()->id());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->attachment, c.attachment);
        const double w = text->actualWidthByRule();
        // Attachments 9 and 6 are the bottom right and middle right corners, meaning the text
        // extends to the left of its insertion point.
        const bool left = c.attachment == 9 || c.attachment == 6;
        int direction = -1;
        // Group 1071 of the module's extended data holds the direction, 1 for left and 0 for
        // right. Starting from -1 makes a missing group fail the check.
        for (const cad::Group& g : text->xdataFor("Zunro"))
            if (g.code == 1071) direction = static_cast<int>(g.asInt());
        EXPECT_EQ(direction, left ? 1 : 0);
        const Point3d p3 = c.p3.value_or(Point3d{3000, 0, 0});
        cad::LwPolyline* leader = nullptr;
        for (cad::Handle h : ed.database()->modelSpace()->entities)
            if (auto* pl = dynamic_cast<cad::LwPolyline*>(ed.database()->object(h))) leader = pl;
        ASSERT_TRUE(leader);
        // Flag 0 with p3 (3000, 5000) puts the text at y 5625 and ends the stroke one text width
        // to the left. Flag 1 with the same point leaves the stroke at its first length, ending at
        // 3000 - 1250 = 1750, and puts the text at 1750 - 625 = 1125.
        if (c.flag == 0) {
            // Above the stroke from p3, the stroke running under the whole text.
            EXPECT_DOUBLE_EQ(text->location.x, p3.x);
            EXPECT_DOUBLE_EQ(text->location.y, p3.y + kGap);
            EXPECT_DOUBLE_EQ(leader->points.back().x, left ? p3.x - w : p3.x + w);
        } else {
            // Beyond the stroke's end by the gap, its middle on the stroke.
            EXPECT_DOUBLE_EQ(text->location.x, left ? c.strokeEndX - kGap : c.strokeEndX + kGap);
            EXPECT_DOUBLE_EQ(text->location.y, p3.y);
            EXPECT_DOUBLE_EQ(leader->points.back().x, c.strokeEndX);
        }
    }

    // A cancel at the text point of each shape leaves nothing and the echo as it was.
    setStyle("TextPosFlag", "0");
    // By the time of the third prompt some shapes may already have added their parts, so the
    // cancel is tried on each of the six.
    for (int shape = 0; shape < 6; ++shape) {
        writeReviewCopy();
        setStyle("PictureType", std::to_string(shape));
        auto host = start();
        auto& ed = host->editor();
        ed.sysvars().set("CMDECHO", 1);
        // The review copy already has content, so the check compares with this count and not with
        // zero.
        const size_t before = ed.database()->modelSpace()->entities.size();
        const size_t dialogs = driver.Dialogs().size();
        ed.input().pushPoint({0, 0, 0});
        ed.input().pushPoint({3000, 2000, 0});
        ed.input().pushCancel();
        ed.runCommand("mkAudit");
        EXPECT_EQ(ed.database()->modelSpace()->entities.size(), before) << shape;
        EXPECT_EQ(ed.sysvars().getInt("CMDECHO"), 1) << shape;
        // The dialog belongs after the text point, so a cancel there must not open it.
        EXPECT_EQ(driver.Dialogs().size(), dialogs) << shape;
    }
}

TEST_P(RedlineRoadTest, TheTextLimitsAndItsStockRemarks) {
    auto host = start();
    auto& ed = host->editor();
    // One single-byte letter and 249 characters of two GBK bytes make 499, the longest text
    // accepted. One more letter makes 500, which is refused, so the limit counts bytes and not
    // characters.
    const std::string ok499 = std::string(1, 'a') + [] {
        std::string s;
        for (int i = 0; i < 249; ++i) s += "批";
        return s;
    }();
    ASSERT_EQ(win::gbkLength(ok499), 499u);
    // Shows that the handler ran to its end; a failed ASSERT inside the lambda leaves only the
    // lambda.
    bool checked = false;
    driver.OnDialog("CRedlineDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "红线批注 —— 校对");
        auto* types = d.Item<ui::ListCtrl>(folio::CRedlineDlg::IDC_TYPES);
        auto* stock = d.Item<ui::ListCtrl>(folio::CRedlineDlg::IDC_STOCK);
        ASSERT_TRUE(types && stock);
        ASSERT_EQ(types->GetItemCount(), 2);
        EXPECT_EQ(types->GetItemText(1, 1), "文字");
        ASSERT_EQ(stock->GetItemCount(), 2);
        EXPECT_EQ(stock->GetItemText(1, 1), "尺寸错误");
        // Choosing a type narrows the stock remarks to that type, from two rows to one.
        types->UserClick(1);
        ASSERT_EQ(stock->GetItemCount(), 1);
        // A double click puts the remark into the text box followed by a line break, so the next
        // remark starts on its own line.
        stock->UserDoubleClick(0);
        const std::string added = d.GetDlgItemText(folio::CRedlineDlg::IDC_TEXT);
        EXPECT_EQ(added.substr(0, added.find_first_of("\r\n")), "字高不对");
        EXPECT_EQ(added.back(), '\n');
        for (const std::string& refused : {std::string("   "), ok499 + "a"}) {
            // The answer is queued before the button is pressed, because the message box opens
            // during the press and needs it at once.
            driver.Answer(ui::IDOK);
            d.SetDlgItemText(folio::CRedlineDlg::IDC_TEXT, refused);
            d.PressButton(ui::IDOK);
            // A refused text leaves the dialog open, so the same dialog can be tried again with
            // the next one.
            EXPECT_FALSE(d.isEnded());
        }
        EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"批注内容不能为空", "批注内容不能超过500个字！"}));
        d.SetDlgItemText(folio::CRedlineDlg::IDC_TEXT, ok499);
        d.PressButton(ui::IDOK);
        EXPECT_TRUE(d.isEnded());
        checked = true;
    });
    for (Point3d p : {Point3d{0, 0}, Point3d{3000, 0}, Point3d{5000, 0}}) ed.input().pushPoint(p);
    ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM);
    EXPECT_TRUE(checked);
    auto* text = ed.database()->get<cad::MText>(ed.lastEntity()->id());
    ASSERT_TRUE(text);
    // The stored contents carry a font prefix, so the plain text is extracted before comparing.
    EXPECT_EQ(folio::AnnotationPlainText(text->contents), ok499);

    // Cancel in the dialog erases what was drawn.
    const size_t before = ed.database()->modelSpace()->entities.size();
    driver.OnDialog("CRedlineDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    for (Point3d p : {Point3d{0, 0}, Point3d{3000, 0}, Point3d{5000, 0}}) ed.input().pushPoint(p);
    // Cancelling in the dialog still ends the command normally; the proof is the unchanged entity
    // count, which includes the first annotation.
    ASSERT_EQ(ed.runCommand("mkAudit"), cad::RTNORM);
    EXPECT_EQ(ed.database()->modelSpace()->entities.size(), before);
}

TEST_P(RedlineRoadTest, MdAuditPicksTheTextAndRefitsTheStroke) {
    auto host = start();
    auto& ed = host->editor();
    annotate(ed, {Point3d{0, 0, 0}, Point3d{3000, 0, 0}, Point3d{5000, 0, 0}}, "ab");
    cad::Database& db = *ed.database();
    const cad::ObjectId text = ed.lastEntity()->id();
    cad::LwPolyline* leader = nullptr;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* pl = dynamic_cast<cad::LwPolyline*>(db.object(h))) leader = pl;
    ASSERT_TRUE(leader);
    // Ids are kept for later lookups, so each check reads the object as it is after the command.
    const cad::ObjectId leaderId = leader->id();
    EXPECT_DOUBLE_EQ(leader->points.back().x, 5000 + cad::textWidth("ab", kHeight));
    // A line without annotation data, used as the entity that mdAudit must not accept.
    auto plain = std::make_unique<cad::Line>();
    const cad::ObjectId line = db.appendEntity(std::move(plain))->id();

    // The last picked entity decides. A plain line is refused, and a leader is refused with
    // another message because it is not the text, but either may come before the text in the
    // selection. The two-line text is fitted to its wider line: four characters, so 5000 + 5000 =
    // 10000.
    struct Case {
        std::vector<cad::ObjectId> picked;
        const char* message;  // nullptr: the dialog
        std::string newText;
        double endX;
    } cases[] = {
        {{line}, "您选中的最后一个实体不是红线批注实体", "", 0},
        {{leaderId}, "请选取红线批注进行修改！", "", 0},
        {{line, text}, nullptr, "ab", 5000 + cad::textWidth("ab", kHeight)},
        {{leaderId, text}, nullptr, "尺寸缺失\r\n第二行", 5000 + cad::textWidth("尺寸缺失", kHeight)},
    };
    for (const Case& c : cases) {
        driver.ClearMessages();
        if (c.message) driver.Answer(ui::IDOK);
        std::string shown;
        driver.OnDialog("CRedlineDlg", [&](ui::Dialog& d) {
            shown = d.GetDlgItemText(folio::CRedlineDlg::IDC_TEXT);
            d.SetDlgItemText(folio::CRedlineDlg::IDC_TEXT, c.newText);
            d.PressButton(ui::IDOK);
        });
        // Taken before the command, both to prove that a refusal changes nothing and to compare
        // with what the dialog shows at first.
        const std::string before = db.get<cad::MText>(text)->contents;
        ed.input().push(cad::InputItem::selection(c.picked));
        ed.input().pushEnter();
        ed.runCommand("mdAudit");
        if (c.message) {
            EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(db.get<cad::MText>(text)->contents, before);
            continue;
        }
        EXPECT_EQ(folio::AnnotationPlainText(before), shown);
        // Line breaks from the dialog are joined into the drawing's own form before the prefix is
        // added, so the expectation goes through the same two functions.
        EXPECT_EQ(db.get<cad::MText>(text)->contents, folio::AnnotationContents(folio::JoinAnnotationLines(c.newText)));
        EXPECT_DOUBLE_EQ(db.get<cad::LwPolyline>(leaderId)->points.back().x, c.endX);
    }

    // A drawing that is no review copy holds no annotations to edit.
    folio::RemoveReviewMark(db, folio::kReviewLevelKey);
    driver.ClearMessages();
    driver.Answer(ui::IDOK);
    // No selection is queued: without the review mark the command has to stop before it asks for
    // one.
    ed.runCommand("mdAudit");
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"图中不含批注信息，无法使用该命令！"});
    EXPECT_EQ(driver.Messages()[0].caption, "提示");
}

// The six shapes side by side as the drawing view shows them, and dialog
// 197; the pictures go to the artifact folder when one is set.
TEST_P(RedlineRoadTest, PicturesOfTheSixShapesAndOfTheStyleDialog) {
    auto host = start();
    auto& ed = host->editor();
    const char* texts[6] = {"箭头引线", "矩形引线", "矩形带对角线", "类圆形引线", "类圆形带叉", "打叉引线"};
    for (int shape = 0; shape < 6; ++shape) {
        // The style changes while the host is running, so mkAudit has to read it on each run for
        // the six shapes to differ.
        setStyle("PictureType", std::to_string(shape));
        // 16000 units per shape leave room for the widest text: six characters starting at 6000
        // end at 13500.
        const double x = 16000.0 * shape;
        annotate(ed, {Point3d{x, 0, 0}, Point3d{x + 4000, 3000, 0}, Point3d{x + 6000, 6000, 0}}, texts[shape]);
    }
    // Without this variable the checks still run and no picture is written.
    const char* out = std::getenv("ZUNRO_ARTIFACT_DIR");
    if (out) fs::create_directories(out);
    cad::RenderOptions opts;
    opts.background = cad::Background::White;
    const QImage img = cad::renderImage(*ed.database(), {1600, 360}, cad::Extents3d{{-2000, -2000, 0}, {98000, 10000, 0}}, opts);
    int red = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            // Adds 1 for each clearly red pixel. Looking at every second pixel in both directions
            // is enough to show that the annotations appear in their colour; the shapes themselves
            // are not compared.
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_GT(red, 300);
    driver.OnDialog("CAuditStyleDlg", [&](ui::Dialog& d) {
        // Selects the fourth shape so the picture shows the dialog in use; leaving through Cancel
        // avoids confirming the choice.
        d.PressButton(folio::CAuditStyleDlg::kShapeButtons[3]);
        const QImage shot = d.widget()->grab().toImage();
        EXPECT_GT(shot.width(), 100);
        if (out) shot.save(QString::fromStdString(std::string(out) + "/redline_style_dialog.png"));
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(ed.runCommand("AUSTYLE"), cad::RTNORM);
    if (out) img.save(QString::fromStdString(std::string(out) + "/redline_shapes.png"));
}

// Runs the TEST_P cases above once per engine; the angle rule needs no database and is a plain
// TEST.
ZT_INSTANTIATE_ENGINES(RedlineRoadTest);

}  // namespace
