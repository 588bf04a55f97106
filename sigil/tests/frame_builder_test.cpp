// The frame builder on template files written in code: the block and its
// reference, the upright placement by base corner, the fitting of the title
// block, the seal and borders, the three rulers, and the refusals, on both
// engines (margins, positions and the ruler setting come from the catalog).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/operations.h"
#include "frame_builder.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "messages.h"
#include "module.h"
#include "sigil_support.h"
#include "template_files.h"
#include "ui/test_driver.h"

namespace {

using sigil::FrameRequest;
using sigil::StampRect;

// The title block of template 12 in template units: its box is S, its texts
// those the template's grab lists count on.
constexpr sigil::ExtentsBox kTitleBox{0, 18000, 0, 5000};
// The first test uses these two lengths again: it takes 2000 and 3000 off the inner border's upper
// left corner to get the seal's insertion point.
constexpr sigil::ExtentsBox kSealBox{0, 2000, 0, 3000};

// The line goes into the model space and belongs to the database from then on. With z at 0 the
// tests need to compare x and y alone.
void addLine(cad::Database& db, double x1, double y1, double x2, double y2) {
    auto l = std::make_unique<cad::Line>();
    l->start = {x1, y1, 0};
    l->end = {x2, y2, 0};
    db.appendEntity(std::move(l));
}

// The outline of the box as four lines (no polyline, so the frame box stays
// the builder's border).
void addOutline(cad::Database& db, const sigil::ExtentsBox& b) {
    // The edges run counterclockwise from the lower left corner, each starting where the one
    // before ended, so the extents of the four lines are exactly the box.
    addLine(db, b.minX, b.minY, b.maxX, b.minY);
    addLine(db, b.maxX, b.minY, b.maxX, b.maxY);
    addLine(db, b.maxX, b.maxY, b.minX, b.maxY);
    addLine(db, b.minX, b.maxY, b.minX, b.minY);
}

// The template files of one paper; texts (the grabbed ones by default) and
// a block the title-block drawing brings along may be given.
void writeTemplateFiles(int series, const sigil::ExtentsBox& title, const std::string& scale,
                        const std::vector<sigiltest::FrameText>& texts = sigiltest::TemplateTwelveTexts("", "", ""),
                        const std::string& ownBlock = {}) {
    // A call writes both drawings and both records of the series anew, so a test can call it again
    // to change the title block or to repair files that an earlier case spoiled.
    const std::string folder = sigiltest::TempFolder();
    cad::Database s;
    addOutline(s, title);
    // An empty definition is enough, because what matters is the name: it arrives with the
    // title-block drawing and can then collide with a name the builder wants for itself.
    if (!ownBlock.empty()) s.addBlock(ownBlock);
    // The texts stand 700 apart, starting 500 above the bottom edge, so six of them end at 4000
    // and stay within the 5000 of kTitleBox. They are appended in list order, and the grab indices
    // of the template count in that order, so reordering the list changes which text receives
    // which value.
    double y = title.minY + 500;
    for (const auto& t : texts) {
        if (t.multiLine) {
            auto mt = std::make_unique<cad::MText>();
            mt->contents = t.text;
            mt->location = {title.maxX - 5000, y, 0};
            mt->height = 350;
            s.appendEntity(std::move(mt));
        } else {
            // A single-line text reads back as TEXT and a multi-line one does not. The ruler test
            // depends on this when it counts five texts in a title block that holds six.
            auto tx = std::make_unique<cad::Text>();
            tx->text = t.text;
            tx->position = {title.maxX - 5000, y, 0};
            tx->height = 350;
            s.appendEntity(std::move(tx));
        }
        y += 700;
    }
    const std::string k = std::to_string(series);
    cad::writeDxfFile(s, folder + "S12_" + k + ".stp");
    char line[160];
    // The record holds the box as minX maxX minY maxY and then the scale as denominator and
    // numerator, for example "0 18000 0 5000 100 1" with the numbers printed as decimals. The
    // scale is passed as text so that a test can choose both of its numbers.
    std::snprintf(line, sizeof line, "%f %f %f %f %s\n", title.minX, title.maxX, title.minY, title.maxY, scale.c_str());
    // The stream is a temporary that ends with the statement, so the record is flushed and closed
    // before the builder opens it.
    std::ofstream(folder + "S12_" + k + ".pt") << line;
    cad::Database l;
    addOutline(l, kSealBox);
    cad::writeDxfFile(l, folder + "L12_" + k + ".stp");
    // The seal's record has the same layout, with the values of kSealBox written out. A change of
    // that box has to be made here as well.
    std::ofstream(folder + "L12_" + k + ".pt") << "0 2000 0 3000 100 1\n";
}

// World extents of a block's entities of one type under the reference.
cad::Extents3d extentsOf(const cad::Database& db, const cad::BlockReference& ref, const std::string& type) {
    const auto* block = db.block(ref.name);
    // The matrix needs the block's base point because the entities keep template coordinates. For
    // the A1 frame at its default point the base (-65100, -1000) has to land on (1000, 2000).
    const cad::Matrix3d m = ref.transformFor(block->basePoint);
    cad::Extents3d out;
    for (cad::Handle h : block->entities) {
        auto* e = db.get<cad::Entity>(h);
        // Entities of other types are left out, so that the result for "LWPOLYLINE" is the outline
        // of the borders, whatever the title block or the seal would add.
        if (!e || e->dxfName() != type) continue;
        // An entity without extents adds nothing. If none of the type is found, the result stays a
        // default box, so callers ask for types they know to be there.
        if (auto ext = cad::geometricExtents(db, *e)) {
            ext->transformBy(m);
            out.add(*ext);
        }
    }
    return out;
}

// Collects the entities of type T in the order the block lists them, which is why callers may take
// the first border as the outer and the second as the inner one. The DXF name is compared besides
// the cast, so that just T itself counts. The block must exist. The pointers stay owned by the
// database.
template <class T>
std::vector<T*> blockEntities(const cad::Database& db, const std::string& block) {
    std::vector<T*> out;
    for (cad::Handle h : db.block(block)->entities)
        if (auto* e = db.get<T>(h); e && e->dxfName() == T::classSpec().dxfName) out.push_back(e);
    return out;
}

// Gives a test an empty drawing, template 12 with files for papers 1 and 4, and fresh module
// state. The frame list, the serial and the template list are shared by the whole process, so they
// are set here and not trusted from the test before.
class FrameBuilderTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base class ends just the base's SetUp, so this one has to return by itself
        // before it touches the engine.
        if (IsSkipped()) return;
        ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
        db = host.editor().database();
        sigil::ModuleTemplateList() = {sigiltest::TemplateTwelve()};
        // These defaults show up in the finished block: "S-00" fills one grabbed text, while the
        // bracketed list is split and puts its two names into two texts.
        sigil::ModuleTemplateList()[0].attributeValues = {"默认工程", "S-00", "[甲],[乙]"};
        sigil::State().framesCollected = true;
        sigil::ClearFrameList();
        // The serial is part of the block name, so the names the tests expect, such as
        // "_TOLVA_12_1_84100_59400", hold only when counting starts at 1.
        sigil::NextFrameSerial() = 1;
        sql("DELETE FROM stemplates");
        sql("DELETE FROM stconfig");
        // The sfid of 40 ties the template to its settings row. That table starts empty, and the
        // position test adds a row with the same sfid.
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (12, 'T', 'd', 1, 40, 10)");
        // The number is the request's sizeGroup: a1() reads the files of series 1, and the A4 test
        // reads those of series 4.
        writeTemplateFiles(1, kTitleBox, "100 1");
        writeTemplateFiles(4, kTitleBox, "100 1");
    }
    void TearDown() override {
        // The module lists outlive the fixture, so they are emptied here while the host and its
        // drawing still exist.
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
        zt::DataLayerTest::TearDown();
    }
    // An A1 request at 1 : 100 with the catalog's default margins.
    static FrameRequest a1(double x = 1000, double y = 2000) {
        FrameRequest r;
        r.sizeCode = 10;
        r.sizeGroup = 1;
        // In a lying frame the height runs along x and the width along y. At 1 : 100 that gives
        // 84100 by 59400, the order in which the block name carries them.
        r.height = 841;
        r.width = 594;
        r.x = x;
        r.y = y;
        r.scale = 100;
        r.baseCorner = 1;
        // The order is left, right, top, bottom, then the line widths of the inner and the outer
        // border. At 100 template units to the sheet millimetre, 2500 is a margin of 25 mm.
        r.margins = {2500, 1000, 1000, 1000, 100, 0};
        return r;
    }
    // Builds with the shared template list and turns the returned id into the reference. The
    // database owns it, and tests assert the pointer before they use it.
    cad::BlockReference* build(const FrameRequest& r) {
        const cad::ObjectId id = sigil::BuildFrameBlock(sigil::ModuleTemplateList(), r);
        return db->get<cad::BlockReference>(id);
    }
    size_t modelCount() const { return db->modelSpace()->entities.size(); }

    // Members are destroyed in reverse order, so the driver goes before the host, whose document
    // db points into.
    cad::Host host{cad::HostOptions{}};
    cad::Database* db = nullptr;
    ui::TestDriver driver;
};

TEST_P(FrameBuilderTest, AnA1FrameAtOneToHundredIsNamedBySizeAndInsertedAtScaleOne) {
    auto* ref = build(a1());
    ASSERT_TRUE(ref) << (driver.MessageTexts().empty() ? "" : driver.MessageTexts().front());
    EXPECT_EQ(ref->name, "_TOLVA_12_1_84100_59400");
    EXPECT_EQ(ref->scale, (cad::Vector3d{1, 1, 1}));
    EXPECT_EQ(ref->rotation, 0);
    EXPECT_EQ(ref->position, (cad::Point3d{1000, 2000, 0}));
    // One frame uses up one serial. The seal takes its number from the same one, as its name
    // "_TSEAL_12_1" shows.
    EXPECT_EQ(sigil::NextFrameSerial(), 2);
    EXPECT_TRUE(driver.Messages().empty());

    // The lying frame in template units: outer right 19000, left 19000 - 84100,
    // bottom -1000, top -1000 + 59400; the inner border keeps the title block
    // in its lower right corner.
    const auto borders = blockEntities<cad::LwPolyline>(*db, ref->name);
    // The size is asserted before indexing, since the checks below read both elements.
    ASSERT_EQ(borders.size(), 2u);
    using V = cad::LwPolyline::Vertex;
    // Both borders start at the lower left and run clockwise. The inner one is the outer one less
    // the margins: -65100 + 2500 = -62600 on the left and 58400 - 1000 = 57400 at the top. All
    // values are whole numbers, so exact comparison works.
    EXPECT_EQ(borders[0]->points, (std::vector<V>{{-65100, -1000}, {-65100, 58400}, {19000, 58400}, {19000, -1000}}));
    EXPECT_EQ(borders[1]->points, (std::vector<V>{{-62600, 0}, {-62600, 57400}, {18000, 57400}, {18000, 0}}));
    EXPECT_TRUE(borders[0]->closed() && borders[1]->closed());
    EXPECT_EQ(borders[0]->constantWidth, 0);
    EXPECT_EQ(borders[1]->constantWidth, 100);
    // Base corner 1: the outer lower left corner lies on the point.
    EXPECT_EQ(db->block(ref->name)->basePoint, (cad::Point3d{-65100, -1000, 0}));

    // The seal stands against the inner border's upper left corner, outside it.
    const auto seals = blockEntities<cad::BlockReference>(*db, ref->name);
    ASSERT_EQ(seals.size(), 1u);
    EXPECT_EQ(seals[0]->name, "_TSEAL_12_1");
    // With its base at the origin the seal covers x from -64600 to -62600 and y from 54400 to
    // 57400. It thus fits into the left margin of 2500 and is level with the inner border's top.
    EXPECT_EQ(seals[0]->position, (cad::Point3d{-62600 - 2000, 57400 - 3000, 0}));
    EXPECT_EQ(db->block("_TSEAL_12_1")->basePoint, (cad::Point3d{0, 0, 0}));

    // Recorded with the template's defaults in its texts and attributes.
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    const auto& rec = sigil::FrameList()[0];
    EXPECT_EQ(rec.blockRefId, ref->id());
    EXPECT_EQ(rec.sizeCode, 10);
    // The recorded box is in world coordinates, not in block units: the point (1000, 2000) plus
    // 84100 and 59400. The order is minX, maxX, minY, maxY.
    EXPECT_EQ(std::vector<double>({rec.box.minX, rec.box.maxX, rec.box.minY, rec.box.maxY}),
              std::vector<double>({1000, 85100, 2000, 61400}));
    EXPECT_EQ(sigiltest::BlockTexts(*db, ref->name), (std::vector<std::string>{"图号:", "设计:", "S-00", "甲", "乙", "说明"}));

    // The next frame takes the next serial.
    auto* second = build(a1(0, 0));
    ASSERT_TRUE(second);
    // Both frames have the same size, so the serial alone keeps the second definition from taking
    // the first one's name.
    EXPECT_EQ(second->name, "_TOLVA_12_2_84100_59400");
}

TEST_P(FrameBuilderTest, TheReferenceScaleIsTheDrawingScaleOverTheTemplateUnitsPerMillimetre) {
    struct Case {
        const char* record;  // denominator numerator
        double scale;
        const char* name;
        double factor;
    };
    // The factor is scale * numerator / denominator: 100 * 1 / 50 = 2, 50 * 1 / 100 = 0.5 and 200
    // * 2 / 200 = 2. The sizes in the name follow the drawing scale alone, for example 841 * 50 =
    // 42050. The cases share one drawing, so each takes the next serial and their order matters.
    for (const Case& c : {Case{"100 1", 100, "_TOLVA_12_1_84100_59400", 1}, Case{"50 1", 100, "_TOLVA_12_2_84100_59400", 2},
                          Case{"100 1", 50, "_TOLVA_12_3_42050_29700", 0.5}, Case{"200 2", 200, "_TOLVA_12_4_168200_118800", 2}}) {
        SCOPED_TRACE(c.record);
        writeTemplateFiles(1, kTitleBox, c.record);
        FrameRequest r = a1();
        r.scale = c.scale;
        auto* ref = build(r);
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->name, c.name);
        EXPECT_DOUBLE_EQ(ref->scale.x, c.factor);
        EXPECT_DOUBLE_EQ(ref->scale.z, c.factor);
    }
}

// The reference turns about its insertion point, and the turn moves the base corner to another
// corner of the sheet. With corner 1 the lying frame's lower left becomes the upright frame's
// upper left, so the insertion point must be 84100 above the asked point for the lower left to lie
// on it. The other corners are shifted by the same reasoning.
TEST_P(FrameBuilderTest, AnUprightFrameTurnsAQuarterClockwiseWithTheChosenCornerOnThePoint) {
    struct Case {
        int corner;
        cad::Point3d position;
        cad::Point3d cornerAt;  // which corner of the frame's extents lies on (1000, 2000)
    };
    // W = 594, H = 841, s = 100.
    const Case cases[] = {
        {0, {1000 + 59400, 2000, 0}, {0, 1, 0}},
        {1, {1000, 2000 + 84100, 0}, {0, 0, 0}},
        {2, {1000, 2000 - 84100, 0}, {1, 1, 0}},
        {3, {-58400, 2000, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        FrameRequest r = a1();
        r.upright = 1;
        r.baseCorner = c.corner;
        auto* ref = build(r);
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->position, c.position);
        EXPECT_DOUBLE_EQ(ref->rotation, -cad::kPi / 2);
        // The borders alone are measured, as they are the sheet's outline. Width and height have
        // changed places compared with the lying frame.
        const cad::Extents3d ext = extentsOf(*db, *ref, "LWPOLYLINE");
        EXPECT_NEAR(ext.max.x - ext.min.x, 59400, 1e-6);
        EXPECT_NEAR(ext.max.y - ext.min.y, 84100, 1e-6);
        // cornerAt works as a selector: 1 takes the maximum of that axis and 0 the minimum, so {0,
        // 1} means the upper left corner.
        EXPECT_NEAR(c.cornerAt.x ? ext.max.x : ext.min.x, 1000, 1e-6);
        EXPECT_NEAR(c.cornerAt.y ? ext.max.y : ext.min.y, 2000, 1e-6);
    }
}

// The expected boxes are in the lying frame's units, before the reference is turned. After the
// clockwise turn the lying upper right corner is the sheet's lower right one, so position 1 puts
// the title block there. Position 0 leaves it in the corner that becomes the lower left.
TEST_P(FrameBuilderTest, TheTitleBlockOfAnUprightFrameMovesByTheTemplatesPositionCode) {
    // Inner border of the lying A1 frame: left -62600, right 18000, bottom 0, top 57400.
    struct Case {
        int position;
        cad::Extents3d title;  // the title block's lines in block units
    };
    const Case cases[] = {
        {0, {{0, 0, 0}, {18000, 5000, 0}}},
        // Turned about its lower left corner and moved into the upper right corner.
        {1, {{18000 - 5000, 57400 - 18000, 0}, {18000, 57400, 0}}},
        // Turned half round and moved into the upper left corner.
        {2, {{-62600, 57400 - 5000, 0}, {-62600 + 18000, 57400, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Every case inserts a row with id 1, so the row of the previous case has to go first. The
        // builder picks the position up from the table in each build.
        sql("DELETE FROM stconfig");
        sql("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, stposition, "
            "sttexttype) VALUES (1, 40, 1, 2500, 1000, 1000, 1000, 100, 0, " + std::to_string(c.position) + ", 0)");
        FrameRequest r = a1();
        r.upright = 1;
        auto* ref = build(r);
        ASSERT_TRUE(ref);
        cad::Extents3d lines;
        // The title block's outline is the block's only source of lines here: borders are
        // polylines, the seal sits in a nested reference, and no ruler is requested.
        for (auto* l : blockEntities<cad::Line>(*db, ref->name)) {
            lines.add(l->start);
            lines.add(l->end);
        }
        EXPECT_NEAR(lines.min.x, c.title.min.x, 1e-6);
        EXPECT_NEAR(lines.min.y, c.title.min.y, 1e-6);
        EXPECT_NEAR(lines.max.x, c.title.max.x, 1e-6);
        EXPECT_NEAR(lines.max.y, c.title.max.y, 1e-6);
    }
}

// The cases bracket the limit without fixing it: 0.95 of the inner width is stretched to the full
// 80600, while 0.85 stays at 68510.
TEST_P(FrameBuilderTest, ATitleBlockNearlyAsWideAsTheBorderIsFittedAndANarrowerOneKept) {
    // The inner width of an A1 frame is 84100 - 2500 - 1000 = 80600.
    struct Case {
        double fraction;
        double widthAfter;
    };
    for (const Case& c : {Case{0.95, 80600}, Case{0.85, 0.85 * 80600}, Case{1.0, 80600}}) {
        SCOPED_TRACE(c.fraction);
        const double w = c.fraction * 80600;
        // The right edge stays at 80000 and the width grows to the left. At 0.95 the title starts
        // at 3430, and after the fit it starts at 80000 - 80600 = -600, on the inner border's left
        // side.
        const sigil::ExtentsBox title{80000 - w, 80000, 0, 5000};
        writeTemplateFiles(1, title, "100 1");
        auto* ref = build(a1());
        ASSERT_TRUE(ref);
        cad::Extents3d lines;
        for (auto* l : blockEntities<cad::Line>(*db, ref->name)) {
            lines.add(l->start);
            lines.add(l->end);
        }
        EXPECT_NEAR(lines.max.x - lines.min.x, c.widthAfter, 1e-6);
        // Scaled about the lower right corner, which stays where it was.
        EXPECT_NEAR(lines.max.x, 80000, 1e-6);
        EXPECT_NEAR(lines.min.y, 0, 1e-6);
    }
}

TEST_P(FrameBuilderTest, ATemplateThatCannotBeReadOrHasNoScaleBuildsNothing) {
    const std::string folder = sigiltest::TempFolder();
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    // Each entry spoils one file of an otherwise good set. Opening a stream for writing empties
    // the file, so the short record replaces the good one completely. The lambdas refer to folder,
    // which lives as long as the table.
    const Case cases[] = {
        {"numerator 0", [&] { std::ofstream(folder + "S12_1.pt") << "0 18000 0 5000 100 0\n"; }},
        {"denominator 0", [&] { std::ofstream(folder + "S12_1.pt") << "0 18000 0 5000 0 1\n"; }},
        {"negative numerator", [&] { std::ofstream(folder + "S12_1.pt") << "0 18000 0 5000 100 -2\n"; }},
        {"no scale", [&] { std::ofstream(folder + "S12_1.pt") << "0 18000 0 5000\n"; }},
        {"no title drawing", [&] { std::filesystem::remove(folder + "S12_1.stp"); }},
        {"broken title drawing", [&] { std::ofstream(folder + "S12_1.stp") << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n"; }},
        {"no countersign drawing", [&] { std::filesystem::remove(folder + "L12_1.stp"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good files are restored first, because the case before may have removed or broken
        // one. Without this a later case could fail for the earlier reason.
        writeTemplateFiles(1, kTitleBox, "100 1");
        c.spoil();
        driver.ClearMessages();
        // Counting the definitions before the build shows that a refusal leaves none behind, even
        // when the title drawing was fine and the seal's drawing was the missing one.
        const size_t blocks = db->table(cad::TableKind::BlockRecord)->records.size();
        EXPECT_FALSE(sigil::BuildFrameBlock(sigil::ModuleTemplateList(), a1()));
        ASSERT_EQ(driver.Messages().size(), 1u);
        EXPECT_EQ(driver.Messages()[0].text, "图框没有被定义");
        EXPECT_EQ(driver.Messages()[0].caption, "内部错误");
        EXPECT_EQ(modelCount(), 0u);
        EXPECT_EQ(db->table(cad::TableKind::BlockRecord)->records.size(), blocks);
        EXPECT_TRUE(sigil::FrameList().empty());
        // A refused build does not use up a serial.
        EXPECT_EQ(sigil::NextFrameSerial(), 1);
    }
}

// The two failures end differently. Too few texts leave the frame in the drawing and merely
// unrecorded, while a seal that cannot be made gives a null id and no frame definition.
TEST_P(FrameBuilderTest, AFrameWithTooFewTextsStaysUnrecordedAndASealThatCannotBeMadeStopsTheBuild) {
    // Template 12 grabs texts up to index 4: two texts are too few.
    writeTemplateFiles(1, kTitleBox, "100 1", {{"图号:"}, {"设计:"}});
    auto* ref = build(a1());
    ASSERT_TRUE(ref);
    EXPECT_EQ(modelCount(), 1u);
    EXPECT_TRUE(sigil::FrameList().empty());
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "加入图签信息失败,请修复后重盖图框。");
    EXPECT_EQ(driver.Messages()[0].caption, "内部错误");

    // A title-block drawing that holds the seal's name already.
    driver.ClearMessages();
    // The first build took serial 1, so the second wants "_TSEAL_12_2", and this drawing brings a
    // block of exactly that name.
    writeTemplateFiles(1, kTitleBox, "100 1", sigiltest::TemplateTwelveTexts("", "", ""), "_TSEAL_12_2");
    EXPECT_FALSE(sigil::BuildFrameBlock(sigil::ModuleTemplateList(), a1()));
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "程序发生意外的内部错误，请与 Dalvec 技术支持联系。");
    EXPECT_EQ(driver.Messages()[0].caption, "错误");
    // The one entity is the unrecorded frame of the first build; the second has added nothing to
    // it.
    EXPECT_EQ(modelCount(), 1u);
    EXPECT_FALSE(db->block("_TOLVA_12_2_84100_59400"));
}

TEST_P(FrameBuilderTest, InAPaperSpaceViewTheFrameGoesIntoPaperSpace) {
    auto& ed = host.editor();
    // TILEMODE 0 switches to the layouts, and CVPORT 1 stands for the paper itself. Both are
    // needed, since a layout viewport leads back to model space.
    ed.sysvars().set("TILEMODE", 0);
    ed.sysvars().set("CVPORT", 1);
    std::string name;
    sigil::CurrentSpaceName(*db, name);
    EXPECT_EQ(name, "*Paper_Space");
    cad::Database side;
    sigil::CurrentSpaceName(side, name);  // only the working drawing has a current view
    EXPECT_EQ(name, "*Model_Space");
    auto* ref = build(a1());
    ASSERT_TRUE(ref);
    // The owner is checked on the reference itself, because a name lookup alone would not show
    // where the builder inserted it.
    EXPECT_EQ(ref->owner, db->paperSpace()->handle);
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    EXPECT_NE(sigil::FrameList()[0].layoutName, "Model");

    ed.sysvars().set("CVPORT", 2);  // a viewport of the layout: model space
    sigil::CurrentSpaceName(*db, name);
    EXPECT_EQ(name, "*Model_Space");
}

TEST_P(FrameBuilderTest, TheNinetyDegreeA4KeepsItsExchangedSizesAndIsMarkedVertical) {
    FrameRequest r;
    r.sizeCode = 40;
    r.sizeGroup = 4;
    // The sizes arrive already exchanged and must not be swapped again: 210 * 100 comes first in
    // the name, then 297 * 100.
    r.height = 210;  // exchanged by the dialog
    r.width = 297;
    r.scale = 100;
    r.ninetyDegree = 1;
    r.margins = {2500, 1000, 1000, 1000, 100, 0};
    auto* ref = build(r);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->name, "_TOLVA_12_1_21000_29700");
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    std::string vertical;
    // The mark is stored as an attribute of the reference, so it travels with the drawing. Copying
    // later needs it to tell a sheet built upright from one that was turned.
    for (auto* a : db->attributes(*ref))
        if (a->tag == "vertical") vertical = a->text;
    EXPECT_EQ(vertical, "1");
}

// ---- rulers

struct RulerCount {
    size_t lines = 0, texts = 0, polylines = 0;
};

// Counts by DXF name. "POLYLINE" is the old polyline with separate vertices, so the frame borders,
// which are LWPOLYLINE, would not be counted as ruler marks.
RulerCount countPieces(const cad::Database& db) {
    RulerCount n;
    for (cad::Handle h : db.modelSpace()->entities) {
        auto* e = db.get<cad::Entity>(h);
        if (e->dxfName() == "LINE") ++n.lines;
        else if (e->dxfName() == "TEXT") ++n.texts;
        else if (e->dxfName() == "POLYLINE") ++n.polylines;
    }
    return n;
}

// The side database's 2-D polylines, each as its vertices.
std::vector<std::vector<std::pair<double, double>>> polylines(const cad::Database& db) {
    // Besides collecting, this checks that every mark is open and 50 wide. EXPECT is used since
    // ASSERT cannot return from a function that has a result.
    std::vector<std::vector<std::pair<double, double>>> out;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* pl = db.get<cad::Polyline2d>(h)) {
            out.emplace_back();
            for (auto* v : db.vertices(*pl)) out.back().emplace_back(v->position.x, v->position.y);
            EXPECT_EQ(pl->defaultStartWidth, 50);
            EXPECT_EQ(pl->defaultEndWidth, 50);
            EXPECT_FALSE(pl->closed());
        }
    return out;
}

// Unknown kinds such as -1 and 7 fall back to the simple ruler. In the grid ruler a side with n
// fields has n - 1 marks and n labels, drawn on both opposite sides: group 3 has 6 columns and 4
// rows, so 2 * (5 + 3) = 16 lines and 2 * (6 + 4) = 20 texts. Groups 4 and 5 get no grid at all.
TEST(StampRuler, KindsGiveTheirMarksAndLabelsBySheet) {
    const StampRect o{0, 42000, 0, 29700}, i{2500, 41000, 1000, 28700};
    struct Case {
        int kind, sizeGroup;
        RulerCount expected;
    };
    const Case cases[] = {
        {0, 1, {9, 12, 0}},  {0, 5, {9, 12, 0}},   {-1, 3, {9, 12, 0}}, {7, 4, {9, 12, 0}},
        {2, 0, {2 * 15 + 2 * 11, 2 * 28, 0}},        {2, 1, {2 * 11 + 2 * 7, 2 * 20, 0}},
        {2, 2, {2 * 7 + 2 * 5, 2 * 14, 0}},          {2, 3, {16, 20, 0}},
        {2, 4, {0, 0, 0}},   {2, 5, {0, 0, 0}},    {1, 1, {0, 0, 13}},  {1, 4, {0, 0, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.sizeGroup));
        cad::Database db;
        FrameRequest r;
        r.sizeGroup = c.sizeGroup;
        r.sizeCode = static_cast<uint8_t>(c.sizeGroup * 10);
        sigil::DrawStampRulerOfKind(db, c.kind, o, i, 500, r);
        const RulerCount n = countPieces(db);
        EXPECT_EQ(n.lines, c.expected.lines);
        EXPECT_EQ(n.texts, c.expected.texts);
        EXPECT_EQ(n.polylines, c.expected.polylines);
    }
}

// The middle mark of a side is two gaps long, from 20000 to 18000 at the top, and the quarter
// marks are one gap long. Labels stand in the middle of their quarter and of the gap, so the first
// is at 40000 / 8 = 5000 and 19500. The left side stays empty.
TEST(StampRuler, SimpleRulerMarksThreeSidesAndLabelsRowsFromTheBottom) {
    const StampRect o{0, 40000, 0, 20000}, i{2000, 39000, 1000, 19000};
    cad::Database db;
    sigil::DrawStampRulerOfKind(db, 0, o, i, 250, FrameRequest{});
    std::vector<std::string> lines, texts;
    for (cad::Handle h : db.modelSpace()->entities) {
        char buf[96];
        if (auto* l = db.get<cad::Line>(h)) {
            std::snprintf(buf, sizeof buf, "%g,%g-%g,%g", l->start.x, l->start.y, l->end.x, l->end.y);
            lines.push_back(buf);
        } else if (auto* t = db.get<cad::Text>(h)) {
            // The alignment point is compared because the text is centred (1) and set to the
            // middle (2), and for such text that point fixes the place.
            std::snprintf(buf, sizeof buf, "%s@%g,%g", t->text.c_str(), t->alignmentPoint.x, t->alignmentPoint.y);
            texts.push_back(buf);
            EXPECT_EQ(t->height, 250);
            EXPECT_EQ(t->hAlign, 1);
            EXPECT_EQ(t->vAlign, 2);
            EXPECT_EQ(t->style, "Standard");
        }
    }
    // gaps: top 1000, bottom 1000, right 1000.
    EXPECT_EQ(lines, (std::vector<std::string>{"20000,20000-20000,18000", "10000,20000-10000,19000", "30000,20000-30000,19000",
                                               "20000,0-20000,2000", "10000,0-10000,1000", "30000,0-30000,1000",
                                               "40000,10000-38000,10000", "40000,5000-39000,5000", "40000,15000-39000,15000"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"1@5000,19500", "2@15000,19500", "3@25000,19500", "4@35000,19500",
                                               "1@5000,500", "2@15000,500", "3@25000,500", "4@35000,500",
                                               "A@39500,2500", "B@39500,7500", "C@39500,12500", "D@39500,17500"}));
}

// Here A is the top row, while the simple ruler starts its letters at the bottom. The columns are
// 42000 / 6 = 7000 wide, so the first number stands at 3500 and the sixth at 38500.
TEST(StampRuler, GridRulerLettersRunFromTheTopOnBothSides) {
    const StampRect o{0, 42000, 0, 29700}, i{2500, 41000, 1000, 28700};
    cad::Database db;
    FrameRequest r;
    r.sizeGroup = 3;  // 6 columns, 4 rows
    sigil::DrawStampRulerOfKind(db, 2, o, i, 500, r);
    std::vector<std::string> letters, numbers;
    for (cad::Handle h : db.modelSpace()->entities)
        if (auto* t = db.get<cad::Text>(h)) {
            char buf[64];
            // %g keeps six significant digits, just enough for 25987.5. Larger sheets with halves
            // would be rounded here.
            std::snprintf(buf, sizeof buf, "%s@%g,%g", t->text.c_str(), t->alignmentPoint.x, t->alignmentPoint.y);
            (std::isalpha(static_cast<unsigned char>(t->text[0])) ? letters : numbers).push_back(buf);
        }
    // Rows 29700 / 4 high, their middles from the top; left margin middle 1250.
    EXPECT_EQ(letters, (std::vector<std::string>{"A@41500,25987.5", "A@1250,25987.5", "B@41500,18562.5", "B@1250,18562.5",
                                                 "C@41500,11137.5", "C@1250,11137.5", "D@41500,3712.5", "D@1250,3712.5"}));
    ASSERT_EQ(numbers.size(), 12u);
    EXPECT_EQ(numbers[0], "1@3500,29200");
    EXPECT_EQ(numbers[1], "1@3500,500");
    EXPECT_EQ(numbers[10], "6@38500,29200");
}

// A centring mark crosses the gap and goes 500 further: 2500 + 500 = 3000 on the left, 1000 + 500
// = 1500 at the top. The graduation stands around the middle of its side with ticks 1000 apart,
// and the middle itself is skipped because the last polyline draws it longer.
TEST(StampRuler, CentringMarksStandOnFixedUnitsWithTheGraduationBelowOrRight) {
    const StampRect o{0, 42000, 0, 29700}, i{2500, 41000, 1000, 28700};
    using P = std::vector<std::pair<double, double>>;
    {
        cad::Database db;
        FrameRequest r;
        r.sizeCode = 10;
        sigil::DrawStampRulerOfKind(db, 1, o, i, 500, r);
        const auto pl = polylines(db);
        ASSERT_EQ(pl.size(), 13u);
        EXPECT_EQ(pl[0], (P{{21000, 29700}, {21000, 28200}}));
        EXPECT_EQ(pl[1], (P{{0, 14850}, {3000, 14850}}));
        EXPECT_EQ(pl[2], (P{{42000, 14850}, {40500, 14850}}));
        const double ticks[] = {17000, 18000, 19000, 20000, 22000, 23000, 24000, 25000};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(pl[3 + k], (P{{ticks[k], 1000}, {ticks[k], 500}}));
        // The two halves of the base line reach 5000 from the middle, whatever the sheet's size,
        // and each ends with a stroke up to the inner border at 1000.
        EXPECT_EQ(pl[11], (P{{21000, 500}, {26000, 500}, {26000, 1000}}));
        EXPECT_EQ(pl[12], (P{{21000, 1500}, {21000, 500}, {16000, 500}, {16000, 1000}}));
    }
    {
        // An upright A4-0 sheet.
        cad::Database db;
        FrameRequest r;
        r.sizeCode = 40;
        r.upright = 1;
        sigil::DrawStampRulerOfKind(db, 1, o, i, 500, r);
        const auto pl = polylines(db);
        ASSERT_EQ(pl.size(), 13u);
        // For an upright sheet the graduation moves to the right side, which becomes the bottom
        // when a lying frame is turned clockwise. The plain mark of that side goes to the bottom
        // edge instead.
        EXPECT_EQ(pl[1], (P{{21000, 0}, {21000, 1500}}));
        EXPECT_EQ(pl[3], (P{{41000, 14850 - 4000}, {41500, 14850 - 4000}}));
        EXPECT_EQ(pl[11], (P{{41500, 14850}, {41500, 19850}, {41000, 19850}}));
        EXPECT_EQ(pl[12], (P{{40500, 14850}, {41500, 14850}, {41500, 9850}, {41000, 9850}}));
    }
}

// The pieces are counted inside the frame's block, so the ruler moves and scales with the frame. A
// missing setting and one that is no number both give the simple ruler. The seal's own lines do
// not count, as they belong to its nested block.
TEST_P(FrameBuilderTest, TheRulerKindComesFromTheSettingAndEntersTheFrameBlock) {
    struct Case {
        const char* setting;  // nullptr: no such setting
        size_t lines, texts, polylines;
    };
    // The title block itself has four lines and five single-line texts.
    for (const Case& c : {Case{nullptr, 4 + 9, 5 + 12, 0}, Case{"2", 4 + 2 * 11 + 2 * 7, 5 + 40, 0},
                          Case{"1", 4, 5, 13}, Case{"x", 4 + 9, 5 + 12, 0}}) {
        SCOPED_TRACE(c.setting ? c.setting : "none");
        if (c.setting) setSetting("DrawStampRuler", c.setting);
        else removeSetting("DrawStampRuler");
        FrameRequest r = a1();
        r.ruler = 1;
        auto* ref = build(r);
        ASSERT_TRUE(ref);
        size_t lines = 0, texts = 0, polys = 0;
        for (cad::Handle h : db->block(ref->name)->entities) {
            const std::string type(db->get<cad::Entity>(h)->dxfName());
            lines += type == "LINE";
            texts += type == "TEXT";
            polys += type == "POLYLINE";
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(polys, c.polylines);
    }
}

// The parameterised tests above get their engines from this line and would not run without it.
ZT_INSTANTIATE_ENGINES(FrameBuilderTest);

}  // namespace
