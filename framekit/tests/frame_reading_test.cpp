// A frame read alike whichever module placed it: the stamp module's texts in
// the frame block with "A<id>" values and a remark in "Desc", the IntelliCAD
// module's nested title block with "orientation,corner" in "Desc".
#include "framekit/frame_reading.h"
#include "framekit/source_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/objects.h"
#include "cad/tables.h"

namespace {

TEST(FrameReading, DescIsALayoutOnlyInItsOwnForm) {
    const struct {
        const char* desc;
        bool layout;
        int orientation, corner;
    } cases[] = {
        {"0,1", true, 0, 1},   {"1,4", true, 1, 4},  {" 1, 3", true, 1, 3}, {"", false, 0, 0},
        {"1,5", false, 0, 0},  {"2,1", false, 0, 0}, {"1,2,3", false, 0, 0}, {"见说明,2", false, 0, 0},
        {"1,2 楼", false, 0, 0}, {"1,", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto l = framekit::LayoutOfDesc(c.desc);
        EXPECT_EQ(l.has_value(), c.layout) << c.desc;
        if (l && c.layout) {
            EXPECT_EQ(l->orientation, c.orientation) << c.desc;
            EXPECT_EQ(l->corner, c.corner) << c.desc;
        }
    }
}

TEST(FrameReading, AFrameNameIsFourWholeNumbers) {
    const struct {
        const char* name;
        bool frame;
        long parts[4];
    } cases[] = {
        {"_TOLVA_5_1_84100_59400", true, {5, 1, 84100, 59400}},
        {"_tolva_12_3_42000_29700", true, {12, 3, 42000, 29700}},
        {"_TOLVA_A_1_84100_59400", false, {}},
        {"_TOLVA_5_x_84100_59400", false, {}},
        {"_TOLVA_5_1_84100_", false, {}},
        {"_TOLVA__1_84100_59400", false, {}},
        {"_TOLVA_5_1_841mm_59400", false, {}},
        {"_TOLVA_5_1_84100", false, {}},
        {"TOLVA_5_1_84100_59400", false, {}},
    };
    for (const auto& c : cases) {
        long p[4] = {-1, -1, -1, -1};
        EXPECT_EQ(framekit::SplitFrameName(c.name, p[0], p[1], p[2], p[3]), c.frame) << c.name;
        if (!c.frame) continue;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p[k], c.parts[k]) << c.name << " part " << k;
    }
}

void addText(cad::BlockTableRecord& b, cad::Database& db, const std::string& text) {
    auto t = std::make_unique<cad::Text>();
    t->text = text;
    db.appendEntity(&b, std::move(t));
}

void addBox(cad::BlockTableRecord& b, cad::Database& db, double x0, double y0, double x1, double y1) {
    auto pl = std::make_unique<cad::LwPolyline>();
    pl->points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    pl->setClosed(true);
    db.appendEntity(&b, std::move(pl));
}

cad::BlockReference& insert(cad::Database& db, const std::string& name, cad::Point3d at, double rotation,
                            cad::BlockTableRecord* into = nullptr) {
    auto r = std::make_unique<cad::BlockReference>();
    r->name = name;
    r->position = at;
    r->rotation = rotation;
    return *static_cast<cad::BlockReference*>(db.appendEntity(into ? into : db.modelSpace(), std::move(r)));
}

void attribute(cad::Database& db, cad::BlockReference& ref, const std::string& tag, const std::string& text) {
    auto a = std::make_unique<cad::Attribute>();
    a->tag = tag;
    a->text = text;
    db.appendAttribute(&ref, std::move(a));
}

TEST(FrameReading, EachModulesFrameByWhereItsMakerPutIt) {
    cad::Database db;
    // The stamp module's lying A1 frame: the texts in the frame block, the
    // lower right corner at the insertion point, a remark in "Desc".
    auto* sigil = db.addBlock("_TOLVA_5_1_84100_59400");
    ASSERT_TRUE(sigil);
    addBox(*sigil, db, -84100, 0, 0, 59400);
    addText(*sigil, db, "一层平面图");
    addText(*sigil, db, "JS-01");
    cad::BlockReference& s = insert(db, sigil->name, {84100, 0, 0}, 0);
    attribute(db, s, "Desc", "3,1");
    attribute(db, s, "A6", "建施");
    attribute(db, s, "Abc", "no id");

    framekit::FrameReading f;
    ASSERT_TRUE(framekit::ReadFrame(db, s, f));
    EXPECT_EQ(f.problem, framekit::FrameProblem::None);
    EXPECT_EQ(f.titleBlock, sigil->name);
    EXPECT_EQ(f.textValues, (std::vector<std::string>{"一层平面图", "JS-01"}));
    EXPECT_EQ(framekit::CarriedValue(f, 6, -1).value_or("none"), "建施");
    EXPECT_EQ(framekit::CarriedValue(f, 3, 1).value_or("none"), "JS-01");
    EXPECT_FALSE(framekit::CarriedValue(f, 4, 7));
    EXPECT_FALSE(f.descLayout);
    EXPECT_EQ(framekit::FrameRemark(f), "3,1") << "a remark the layout form does not take";
    EXPECT_EQ(f.layout.orientation, 1);
    EXPECT_EQ(f.layout.corner, 1);
    EXPECT_DOUBLE_EQ(f.border.min.x, 0);
    EXPECT_DOUBLE_EQ(f.border.max.x, 84100);
    EXPECT_DOUBLE_EQ(f.border.max.y, 59400);

    // The IntelliCAD module's upright frame: turned a quarter, its title
    // block nested, "Desc" saying how it lies.
    auto* title = db.addBlock("_TSEAS_5_2_1");
    addText(*title, db, "图名");
    auto* tessel = db.addBlock("_TOLVA_5_2_84100_59400");
    addBox(*tessel, db, 0, 0, 84100, 59400);
    addBox(*tessel, db, 2500, 1000, 83100, 58400);
    insert(db, title->name, {0, 0, 0}, 0, tessel);
    cad::BlockReference& t = insert(db, tessel->name, {200000, 0, 0}, -M_PI / 2);
    attribute(db, t, "Desc", "0,4");
    ASSERT_TRUE(framekit::ReadFrame(db, t, f));
    EXPECT_EQ(f.titleBlock, "_TSEAS_5_2_1");
    EXPECT_EQ(f.textValues, std::vector<std::string>{"图名"});
    EXPECT_TRUE(f.descLayout);
    EXPECT_EQ(framekit::FrameRemark(f), "");
    EXPECT_EQ(f.layout.orientation, 0);
    EXPECT_EQ(f.layout.corner, 4);
    EXPECT_NEAR(f.border.max.x - f.border.min.x, 59400, 1e-6) << "the turned border stands upright";

    // No border and no layout: the window cannot be read; no size either.
    auto* bare = db.addBlock("_TOLVA_5_3_0_59400");
    addText(*bare, db, "x");
    ASSERT_TRUE(framekit::ReadFrame(db, insert(db, bare->name, {}, 0), f));
    EXPECT_EQ(f.problem, framekit::FrameProblem::Size);
    auto* noBorder = db.addBlock("_TOLVA_5_4_84100_59400");
    addText(*noBorder, db, "x");
    ASSERT_TRUE(framekit::ReadFrame(db, insert(db, noBorder->name, {}, 0), f));
    EXPECT_EQ(f.problem, framekit::FrameProblem::Window);
    EXPECT_EQ(framekit::RefusalText(f.blockName, f.problem), "图框_TOLVA_5_4_84100_59400的图框范围无法完整读取，该图框未入库！");

    EXPECT_FALSE(framekit::ReadFrame(db, insert(db, title->name, {}, 0), f)) << "no frame";
}

// The sheet of a frame from its block at the block's own scale: the stamp
// module's block drawn at its template's placement scale, the IntelliCAD
// module's (nesting its title block) at 1 : 100 whatever the template says.
TEST(FrameReading, TheSheetOfAFrameIsItsBorderAtItsBlocksScale) {
    cad::Database db;
    auto* title = db.addBlock("_TSEAS_5_2_3");
    const struct {
        const char* name;
        double width, height;  // the outer border in block units
        bool nests;
        long numerator, denominator;
        int shortSide, longSide;
    } cases[] = {
        {"_TOLVA_5_1_59400_42000", 59400, 42000, false, 1, 100, 420, 594},
        {"_TOLVA_5_2_29700_21000", 59400, 42000, false, 1, 100, 420, 594},  // at 1 : 50, the name the drawn sides
        {"_TOLVA_5_3_594_420", 594, 420, false, 1, 1, 420, 594},
        {"_TOLVA_5_4_1189_841", 118.9, 84.1, false, 10, 1, 841, 1189},
        {"_TOLVA_5_5_0_0", 5940, 4200, false, 0, 0, 42, 59},  // no scale: 1 : 100
        {"_TOLVA_5_6_42000_29700", 42000, 29700, true, 1, 1, 297, 420},
        {"_TOLVA_5_7_42000_29700", 29700, 42000, true, 1, 50, 297, 420},
    };
    for (const auto& c : cases) {
        auto* b = db.addBlock(c.name);
        ASSERT_TRUE(b) << c.name;
        addBox(*b, db, 0, 0, c.width, c.height);
        addBox(*b, db, 10, 10, c.width / 2, c.height / 2);  // a title block drawn as a box decides nothing
        if (c.nests) insert(db, title->name, {0, 0, 0}, 0, b);
        int s = 0, l = 0;
        EXPECT_TRUE(framekit::FrameSheetSides(db, c.name, c.numerator, c.denominator, s, l)) << c.name;
        EXPECT_EQ(s, c.shortSide) << c.name;
        EXPECT_EQ(l, c.longSide) << c.name;
    }
    auto* none = db.addBlock("_TOLVA_5_8_59400_42000");
    addText(*none, db, "x");
    int s = 0, l = 0;
    EXPECT_FALSE(framekit::FrameSheetSides(db, none->name, 1, 100, s, l)) << "no border";
    EXPECT_FALSE(framekit::FrameSheetSides(db, "_TOLVA_5_9_1_1", 1, 100, s, l)) << "no block";
}

// The record naming the source drawing: written once whatever the number of
// writes, read back from the file, taken out with its dictionary.
TEST(SourceRecord, OneRecordWithTheLastIdAndNoneOnceRemoved) {
    cad::Database db;
    EXPECT_EQ(framekit::ReadMotherId(db), -1);
    framekit::WriteMotherId(db, 12);
    framekit::WriteMotherId(db, 14);
    EXPECT_EQ(framekit::ReadMotherId(db), 14);
    auto* dict = db.get<cad::Dictionary>(db.namedObjects()->find(framekit::kDalvecDict));
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->entries.size(), 1u);
    const std::string path = ::testing::TempDir() + "framekit_source_record.dxf";
    cad::writeDxfFile(db, path);
    ASSERT_TRUE(framekit::WriteMotherIdToFile(path, 21));
    EXPECT_EQ(framekit::ReadMotherId(*cad::readDxfFile(path)), 21);
    EXPECT_FALSE(framekit::WriteMotherIdToFile(path + ".missing", 21));
    framekit::RemoveMotherId(db);
    EXPECT_EQ(framekit::ReadMotherId(db), -1);
    EXPECT_EQ(db.namedObjects()->find(framekit::kDalvecDict), 0u) << "the dictionary went with its one record";
    cad::writeDxfFile(db, path);
    EXPECT_EQ(framekit::ReadMotherId(*cad::readDxfFile(path)), -1);
}

}  // namespace
