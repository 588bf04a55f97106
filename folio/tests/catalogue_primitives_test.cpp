// The maker's primitives on a new drawing: which texts become single-line
// texts, which stay mtexts, the shape-font texts, the catalogue text style
// found again under any letter case, and logo blocks read once.
#include <gtest/gtest.h>

#include <filesystem>

#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/tables.h"
#include "catalogue/maker.h"
#include "catalogue_support.h"
#include "folio_support.h"
#include "shell/module.h"
#include "testing/fixtures.h"

namespace {

// A text entity reduced to what the tests compare. For an mtext the width factor and the
// alignments stay 0, as they are not read from it.
struct Drawn {
    std::string type, text, style;
    double widthFactor = 0;
    int hAlign = 0, vAlign = 0;
};

// Keeps the order of the ids, so the results can be compared with a list in drawing order. An id
// that is neither kind of text adds nothing, and the result may be shorter than the ids.
std::vector<Drawn> drawnTexts(const cad::Database& db, const std::vector<cad::ObjectId>& ids) {
    std::vector<Drawn> out;
    for (cad::ObjectId id : ids) {
        if (auto* t = db.get<cad::Text>(id)) out.push_back({"TEXT", t->text, t->style, t->widthFactor, t->hAlign, t->vAlign});
        else if (auto* m = db.get<cad::MText>(id)) out.push_back({"MTEXT", m->contents, m->style, 0, 0, 0});
    }
    return out;
}

TEST(CataloguePrimitives, TextsTakeTheShapeFontTheMtextOrTheSingleLineWay) {
    // A code of the shape font goes out unchanged under the ZUNRO_SHX style, while %%200 is not
    // one of its codes and takes the ordinary style. A text with a font switch stays one mtext
    // with its codes. "A\PB" breaks at the paragraph mark into two single-line texts, and an empty
    // text draws nothing but still reports 1.
    struct Case {
        const char* text;
        int attachment;
        std::vector<std::string> expected;  // type:style:text per entity
    } cases[] = {
        {"%%130", 5, {"TEXT:ZUNRO_SHX:%%130"}},
        {"\\U+0080", 4, {"TEXT:ZUNRO_SHX:\\U+0080"}},
        {"%%200", 5, {"TEXT:zList:%%200"}},
        {"{\\f华文彩云|b0|i0|c134|p2;图纸目录}", 5, {"MTEXT:zList:{\\f华文彩云|b0|i0|c134|p2;图纸目录}"}},
        {"{\\f黑体|b0|i0|c134|p2;目录}", 5, {"MTEXT:zList:{\\f黑体|b0|i0|c134|p2;目录}"}},
        {"A\\PB", 5, {"TEXT:zList:A", "TEXT:zList:B"}},
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        cad::Database db;
        folio::CDwgListMaker maker(&db);
        ASSERT_EQ(maker.AddText({10, 20, 0}, c.attachment, 1, 2, c.text, 3, 0), 1) << c.text;
        std::vector<std::string> got;
        for (const auto& d : drawnTexts(db, maker.createdIds)) {
            got.push_back(d.type + ":" + d.style + ":" + d.text);
            if (d.type == "TEXT") {
                EXPECT_DOUBLE_EQ(d.widthFactor, 0.75) << c.text;
            }
        }
        EXPECT_EQ(got, c.expected) << c.text;
        // The model space may still list handles of erased objects, so the count skips these. For
        // "A\PB" two live entities must be left, not three.
        int live = 0;
        for (cad::Handle h : db.modelSpace()->entities) live += db.object(h) && !db.object(h)->erased;
        EXPECT_EQ(live, static_cast<int>(c.expected.size())) << "the broken-up mtext is gone: " << c.text;
    }
}

TEST(CataloguePrimitives, ShapeFontTextsAlignByTheAttachment) {
    // Attachments 4, 5 and 6 are the middle row, left, centre and right, and carry over to the
    // single-line text's alignment. The corners 1 and 9 stand for the rest and leave both values
    // at 0.
    struct Case {
        int attachment, hAlign, vAlign;
    } cases[] = {{4, cad::kTextLeft, cad::kTextVMid}, {5, cad::kTextCenter, cad::kTextVMid},
                 {6, cad::kTextRight, cad::kTextVMid}, {1, 0, 0}, {9, 0, 0}};
    for (const auto& c : cases) {
        cad::Database db;
        folio::CDwgListMaker maker(&db);
        maker.AddText({0, 0, 0}, c.attachment, 5, 6, "%%131", 2.5, 0);
        const auto drawn = drawnTexts(db, maker.createdIds);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].hAlign, c.hAlign) << c.attachment;
        EXPECT_EQ(drawn[0].vAlign, c.vAlign) << c.attachment;
        auto* t = db.get<cad::Text>(maker.createdIds[0]);
        // The alignment point is the base point plus the two offsets, here (0, 0) plus (5, 6).
        EXPECT_EQ(t->alignmentPoint, (cad::Point3d{5, 6, 0}));
    }
}

TEST(CataloguePrimitives, TheCatalogueStyleIsFoundUnderAnyCaseAndMadeOnce) {
    // The empty name stands for a drawing without such a style, in which the first maker has to
    // create it.
    for (const char* existing : {"zlist", "ZList", ""}) {
        cad::Database db;
        if (*existing) db.addTextStyle(existing)->widthFactor = 1;
        // Constructing a maker is enough to find or create the style. The second one must settle
        // on the first one's record instead of adding another.
        folio::CDwgListMaker first(&db);
        folio::CDwgListMaker second(&db);
        std::vector<std::string> names;
        ASSERT_EQ(folio::ListTextStyles(db, names), 1);
        const std::string expected = *existing ? existing : "zList";
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) {
                      std::string u = n;
                      // The cast to unsigned char is needed because toupper is undefined for
                      // negative values, which bytes of non-ASCII style names can be.
                      for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                      return u == "ZLIST";
                  }),
                  1);
        EXPECT_EQ(first.textStyleId, second.textStyleId);
        EXPECT_EQ(db.get<cad::TextStyleTableRecord>(first.textStyleId)->name, expected);
    }
    cad::Database db;
    folio::CDwgListMaker maker(&db);
    auto* style = db.get<cad::TextStyleTableRecord>(maker.textStyleId);
    EXPECT_DOUBLE_EQ(style->widthFactor, 0.75);
    EXPECT_TRUE(style->isTrueType());
    // The name is matched with blanks and letter case set aside, so "FANGSONG" finds " Fangsong "
    // and the record keeps its own spelling.
    db.addTextStyle(" Fangsong ");
    EXPECT_EQ(maker.SetTextStyleByName("FANGSONG"), 1);
    EXPECT_EQ(db.get<cad::TextStyleTableRecord>(maker.textStyleId)->name, " Fangsong ");
    // An unknown name also returns 1 and leaves the style chosen before in force, so the return
    // value does not tell whether a style was found.
    EXPECT_EQ(maker.SetTextStyleByName("none such"), 1);
    EXPECT_EQ(db.get<cad::TextStyleTableRecord>(maker.textStyleId)->name, " Fangsong ") << "unchanged";
}

TEST(CataloguePrimitives, ALogoIsReadOnceAndInsertedAgainFromTheDrawing) {
    zt::TempDir dir{"folio-logo"};
    std::filesystem::create_directories(dir.path() + "/logo");
    const std::string logo = dir.path() + "/logo/stamp13_logo.dxf";
    foliotest::WriteDrawing(logo, 2);
    const std::string saved = folio::State().modulePath;
    // Logos are looked up in the logo folder beside the module. Only the folder part of this path
    // has to exist; the test creates no module file.
    folio::State().modulePath = dir.path() + "/FolioArx2000.so";
    cad::Database db;
    folio::CDwgListMaker maker(&db);
    EXPECT_EQ(maker.InsertLogoBlock({1, 2, 0}, 3, 4, "stamp13_logo"), 1);
    // With the file gone, the second insert can succeed only through the block definition that the
    // first one left in the drawing.
    std::filesystem::remove(logo);
    EXPECT_EQ(maker.InsertLogoBlock({10, 20, 0}, 3, 4, "stamp13_logo"), 1) << "the block in the drawing serves";
    EXPECT_EQ(maker.InsertLogoBlock({0, 0, 0}, 0, 0, "stamp14_logo"), 0) << "no file";
    EXPECT_EQ(maker.InsertLogoBlock({0, 0, 0}, 0, 0, "../stamp13_logo"), 0);
    // The module path is shared by the whole program. It is put back ahead of the first ASSERT,
    // which could leave the test early and pass the temporary path on to later tests.
    folio::State().modulePath = saved;
    // The two refused names must add no id, so index 1 is the second good insert, placed at (10 +
    // 3, 20 + 4).
    ASSERT_EQ(maker.createdIds.size(), 2u);
    auto* second = db.get<cad::BlockReference>(maker.createdIds[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, "stamp13_logo");
    EXPECT_EQ(second->position, (cad::Point3d{13, 24, 0}));
}

TEST(CataloguePrimitives, TickMarksAndPolylinesAreWideTwoDimensionalPolylines) {
    cad::Database db;
    folio::CDwgListMaker maker(&db);
    // With false as its last argument AddPolyline still gives a closed polyline, as checked below;
    // the 0.5 becomes the width at the vertices.
    maker.AddPolyline({{0, 1, 0}, {5, 1, 0}}, 0.5, false);
    maker.AddTickMark({100, 200, 0}, 31, 20);
    ASSERT_EQ(maker.createdIds.size(), 2u);
    auto* thick = db.get<cad::Polyline2d>(maker.createdIds[0]);
    auto* tick = db.get<cad::Polyline2d>(maker.createdIds[1]);
    ASSERT_TRUE(thick && tick);
    EXPECT_TRUE(thick->closed());
    EXPECT_FALSE(tick->closed());
    EXPECT_DOUBLE_EQ(db.vertices(*thick)[0]->startWidth, 0.5);
    const auto v = db.vertices(*tick);
    ASSERT_EQ(v.size(), 4u);
    // The tick is built around base plus offset, (131, 220): its second vertex lies 2.0569 to the
    // left, at x = 128.9431, and its fourth 1.7002 above, at y = 221.7002.
    EXPECT_NEAR(v[1]->position.x, 131 - 2.0569, 1e-9);
    EXPECT_NEAR(v[3]->position.y, 220 + 1.7002, 1e-9);
}

TEST(CataloguePrimitives, ALockedCurrentLayerIsRefused) {
    cad::Database db;
    EXPECT_TRUE(folio::IsCurrentLayerUnlocked(db));
    // Bit 4 of a DXF layer's flags means locked. It is or-ed in so that other flags stay as they
    // are.
    db.addLayer("锁定")->flags |= 4;
    db.setHeader("$CLAYER", {cad::Group::str(8, "锁定")});
    EXPECT_FALSE(folio::IsCurrentLayerUnlocked(db));
    // A current layer that the drawing does not define is refused like a locked one.
    db.setHeader("$CLAYER", {cad::Group::str(8, "不存在")});
    EXPECT_FALSE(folio::IsCurrentLayerUnlocked(db));
}

TEST(CataloguePrimitives, SpecialCodesAreTheShapeFontsOwn) {
    // The codes form separate ranges, so the cases test near their ends: %%161 belongs, %%162 does
    // not. A code counts in the middle of a text as well, and the hexadecimal form must be in
    // capitals: 00FB is taken, 00fb is not.
    struct Case {
        const char* text;
        bool special;
    } cases[] = {{"%%127", true}, {"%%135", false}, {"%%145", true}, {"%%161", true}, {"%%162", false},
                 {"%%251", true}, {"a%%194b", true}, {"%%c", false}, {"\\U+007F", true}, {"\\U+00fb", false},
                 {"\\U+00FB", true}, {"\\U+0041", false}, {"plain", false}};
    for (const auto& c : cases) EXPECT_EQ(folio::HasSpecialCharCode(c.text), c.special) << c.text;
}

}  // namespace

namespace {

TEST(CataloguePrimitives, TheEmblemIsSixSolidRegionsAndLeavesNoBoundaryBehind) {
    cad::Database db;
    folio::CDwgListMaker maker(&db);
    ASSERT_EQ(maker.DrawEmblem({100, 200, 0}, 5, 6), 1);
    ASSERT_EQ(maker.createdIds.size(), 6u);
    // The outline curves are needed while the regions are made and erased afterwards; six live
    // entities mean that only the regions remain.
    int live = 0;
    for (cad::Handle h : db.modelSpace()->entities) live += db.object(h) && !db.object(h)->erased;
    EXPECT_EQ(live, 6) << "the curves drawn for the loops are gone";
    zt::TempDir dir{"folio-emblem"};
    const auto dump = foliotest::SaveAndDump(db, dir.file("emblem.dxf"));
    ASSERT_EQ(dump.auditErrors, 0) << dump.error;
    const auto hatches = dump.ofType("HATCH");
    ASSERT_EQ(hatches.size(), 6u);
    // The emblem's origin is base plus offset, (105, 206). Two loops are known by a spline at 3.85
    // above it, one at the same x and one 3.85 to the right. Joining the two searches with "or"
    // counts a region once at most.
    int splineLoops = 0;
    for (const auto* h : hatches) {
        EXPECT_EQ(h->get("pattern"), "SOLID");
        splineLoops += h->get("paths").find("spline:105,209.85") != std::string::npos ||
                       h->get("paths").find("spline:108.85,209.85") != std::string::npos;
    }
    EXPECT_EQ(splineLoops, 2);
}

}  // namespace
