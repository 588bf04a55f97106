// A drawing built through the API, saved, and read back by the host and by ezdxf.
#include <gtest/gtest.h>

#include "cad/database.h"
#include "cad/dxf.h"
#include "test_util.h"
#include "win/gbk.h"

using namespace cad;

namespace {

// The tests share this drawing and the handles of the objects they look at again. Handles are kept
// rather than pointers because the database that reads the file back holds objects of its own, and
// only the handle names the same object in both. A handle stays 0 until buildDrawing() has added
// its object.
struct Fixture {
    std::unique_ptr<Database> db = std::make_unique<Database>();
    Handle insert = 0, mtext = 0, lwpoly = 0, polyline = 0, xrecord = 0, line = 0, hatch = 0;
};

// Each part of the drawing holds something a writer or reader could lose: text inside and outside
// GBK, flag bits, unusual numbers, nested owners and application data. The tests compare whole
// files as well as single values, so a change here can alter what the assertions below expect.
Fixture buildDrawing() {
    Fixture f;
    Database& db = *f.db;
    LayerTableRecord* frame = db.addLayer("图框");
    // A negative colour marks a layer as off, which isOff() is expected to report after the file
    // is read back.
    frame->color = -3;   // off
    frame->flags = 4 | 1;  // locked and frozen: every bit must survive
    // The layer refers to its linetype by name, so the DASHED record can be added after it.
    db.addLayer("TEXT")->linetype = "DASHED";
    auto dashed = std::make_unique<LinetypeTableRecord>();
    dashed->name = "DASHED";
    dashed->description = "__ __ __";
    dashed->totalLength = 0.75;
    // Positive lengths are dashes and negative ones gaps. Their absolute values, 0.5 and 0.25, add
    // up to the totalLength of 0.75.
    dashed->elements = {{0.5, 0, {}}, {-0.25, 0, {}}};
    db.addRecord(TableKind::LineType, std::move(dashed));
    TextStyleTableRecord* hz = db.addTextStyle("HZ");
    hz->font = "txt.shx";
    hz->bigFont = "gbcbig.shx";
    TextStyleTableRecord* tt = db.addTextStyle("宋体");
    tt->font = "simsun.ttf";
    tt->setXdata("ACAD", {Group::str(1000, "宋体"), Group::integer(1071, 34)});

    BlockTableRecord* blk = db.addBlock("TITLE");
    blk->basePoint = {10, 5, 0};
    auto l = std::make_unique<Line>();
    l->start = {0, 0, 0};
    l->end = {180, 0, 0};
    l->layer = "图框";
    db.appendEntity(blk, std::move(l));
    auto c = std::make_unique<Circle>();
    c->center = {20, 20, 0};
    c->radius = 5;
    db.appendEntity(blk, std::move(c));

    auto ref = std::make_unique<BlockReference>();
    ref->name = "TITLE";
    ref->position = {100, 50, 0};
    ref->layer = "图框";
    // The second value mixes GBK characters with a Hangul syllable and an emoji, neither of which
    // GBK can hold. These two have to travel as \U+ escapes, and the emoji needs two of them.
    for (auto [tag, value] : {std::pair{"图号", "ZN-2024-001"}, std::pair{"NAME", "综合楼한平面图😀"}}) {
        auto a = std::make_unique<Attribute>();
        a->tag = tag;
        a->text = value;
        a->style = "HZ";
        a->height = 3.5;
        a->position = {120, 55, 0};
        ref->addAttribute(std::move(a));
    }
    // The entity is moved into the database, so its handle is taken from the pointer appendEntity
    // returns.
    f.insert = db.appendEntity(std::move(ref))->handle;

    auto mt = std::make_unique<MText>();
    mt->location = {0, 100, 0};
    mt->height = 3;
    mt->width = 60;
    mt->attachment = kTopLeft;
    mt->style = "宋体";
    mt->layer = "TEXT";
    // Long enough to be split into several chunks in the file.
    std::string body;
    // Forty times four characters is 160, or 320 bytes in GBK, which is more than the 250 bytes
    // one chunk may hold.
    for (int i = 0; i < 40; ++i) body += "说明文字";
    mt->contents = "{\\f宋体|b0|i0|c134|p0;第一段\\P" + body + "}";
    f.mtext = db.appendEntity(std::move(mt))->handle;

    auto lw = std::make_unique<LwPolyline>();
    // Each point is x, y, start width, end width and bulge. A bulge is the tangent of a quarter of
    // the arc's angle, so 0.4142 is a 90 degree arc and -1 a clockwise half circle. The -1 sits on
    // the last point and so shapes the closing segment, which exists only because the polyline is
    // closed.
    lw->points = {{0, 0, 0, 0, 0}, {10, 0, 0.5, 1.0, 0.414213562373095}, {10, 10, 0, 0, 0}, {0, 10, 0, 0, -1}};
    lw->setClosed(true);
    lw->constantWidth = 0;
    f.lwpoly = db.appendEntity(std::move(lw))->handle;

    auto pl = std::make_unique<Polyline2d>();
    pl->flags = 1;
    for (auto p : {Point3d{0, 0}, Point3d{5, 0}, Point3d{5, 5}}) {
        auto v = std::make_unique<Vertex2d>();
        v->position = p;
        v->startWidth = 0.2;
        v->endWidth = 0.4;
        pl->addVertex(std::move(v));
    }
    f.polyline = db.appendEntity(std::move(pl))->handle;

    auto line = std::make_unique<Line>();
    line->start = {0.1, 0.2, 0.3};
    // These values strain number formatting: a tiny one, one with digits on both sides of the
    // point up to the limit of a double, and a negative zero. Fixed notation with a few decimals
    // would lose the first two.
    line->end = {1e-7, 123456789.123456789, -0.0};
    // The point is given as three separate groups, 1010, 1020 and 1030, because the xdata is later
    // compared as one list, group by group.
    line->setXdata("Zunro", {Group::str(1000, "红线批注"), Group::real(1040, 0.1), Group::integer(1070, 7),
                             Group::real(1010, 1.5), Group::real(1020, 2.5), Group::real(1030, 0)});
    f.line = db.appendEntity(std::move(line))->handle;

    auto h = std::make_unique<Hatch>();
    Hatch::Loop outer;
    // The outer loop is given by points and the inner one by edges, so both forms of hatch
    // boundary go through the file.
    outer.flags = 2 | 1;
    outer.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    Hatch::Loop inner;
    inner.flags = 0;
    Hatch::Edge e1;
    e1.type = 1;
    e1.p1 = {1, 1};
    e1.p2 = {3, 1};
    // This arc closes the inner loop. Around (2, 1) with radius 1 it runs from (3, 1) at 0 degrees
    // to (1, 1) at 180, the two ends of the line in e1.
    Hatch::Edge e2;
    e2.type = 2;
    e2.p1 = {2, 1};
    e2.radius = 1;
    e2.startAngle = 0;
    e2.endAngle = 180;
    inner.edges = {e1, e2};
    h->loops = {outer, inner};
    h->seeds = {{2, 2}};
    f.hatch = db.appendEntity(std::move(h))->handle;

    auto sp = std::make_unique<Spline>();
    sp->degree = 3;
    sp->controlPoints = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    // A spline needs as many knots as control points plus degree plus one, here 4 + 3 + 1 = 8.
    // Repeating the end knots four times makes the curve start and end on its outer control
    // points.
    sp->knots = {0, 0, 0, 0, 1, 1, 1, 1};
    db.appendEntity(std::move(sp));

    auto t = std::make_unique<Text>();
    t->text = "设计 Design";
    t->position = {0, -10};
    t->hAlign = kTextCenter;
    // Text that is not left-aligned is placed by its alignment point, so this second point has to
    // survive along with position.
    t->alignmentPoint = {20, -10};
    t->widthFactor = 0.7;
    t->style = "HZ";
    // The angle is in radians, 30 degrees here, while the hatch arc above is given in degrees.
    t->rotation = kPi / 6;
    db.appendEntity(std::move(t));

    Dictionary* nod = db.namedObjects();
    auto xr = std::make_unique<XRecord>();
    // Codes 100 and 280 also have a meaning in the DXF structure around an xrecord's data, as
    // subclass marker and cloning flag. Here they are plain data and must come back as such, in
    // the same order.
    xr->data = {Group::integer(90, 42), Group::str(1, "MOTHERID_REC"), Group::real(40, 2.5),
                Group::str(100, "not a marker"), Group::integer(280, 3)};
    DbObject* xo = db.addToDictionary(db.subDictionary(nod, "ZUNRO"), "MOTHERID_REC", std::move(xr));
    xo->setXdata("Zunro", {Group::str(1000, "源图纸")});
    f.xrecord = xo->handle;
    return f;
}

}  // namespace

TEST(DxfRoundTrip, HostReadsBackTheSameObjectsAndHandles) {
    Fixture f = buildDrawing();
    std::string first = writeDxf(*f.db);
    std::unique_ptr<Database> back = readDxf(first);

    // The second write of what was read is the first one: every object,
    // handle, value and group survived.
    EXPECT_EQ(writeDxf(*back), first);
    // New objects take their handles from the seed. A lower one after reading could give out a
    // handle already in use, and a higher one would show that reading had used some up.
    EXPECT_EQ(back->handseed(), f.db->handseed());

    auto* ref = back->get<BlockReference>(f.insert);
    // ASSERT rather than EXPECT ends the test here, before a null pointer is used below.
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->className(), "AcDbBlockReference");
    std::vector<Attribute*> atts = back->attributes(*ref);
    ASSERT_EQ(atts.size(), 2u);
    EXPECT_EQ(atts[0]->tag, "图号");
    // The reader has to turn the \U+ escapes back into characters and join the emoji's two halves
    // into one.
    EXPECT_EQ(atts[1]->text, "综合楼한平面图😀");
    EXPECT_EQ(back->block("TITLE")->basePoint, (Point3d{10, 5, 0}));

    auto* mt = back->get<MText>(f.mtext);
    ASSERT_NE(mt, nullptr);
    // The contents were split into chunks in the file, so equality shows that they were joined in
    // order with nothing dropped between them.
    EXPECT_EQ(mt->contents, f.db->get<MText>(f.mtext)->contents);
    EXPECT_EQ(mt->className(), "AcDbMText");

    auto* lw = back->get<LwPolyline>(f.lwpoly);
    ASSERT_NE(lw, nullptr);
    EXPECT_TRUE(lw->closed());
    EXPECT_EQ(lw->points, f.db->get<LwPolyline>(f.lwpoly)->points);

    auto* pl = back->get<Polyline2d>(f.polyline);
    ASSERT_NE(pl, nullptr);
    ASSERT_EQ(back->vertices(*pl).size(), 3u);
    EXPECT_DOUBLE_EQ(back->vertices(*pl)[2]->endWidth, 0.4);

    auto* line = back->get<Line>(f.line);
    EXPECT_EQ(line->end, (Point3d{1e-7, 123456789.123456789, -0.0}));
    EXPECT_EQ(line->xdataFor("Zunro"), f.db->get<Line>(f.line)->xdataFor("Zunro"));

    auto* xr = back->get<XRecord>(f.xrecord);
    ASSERT_NE(xr, nullptr);
    EXPECT_EQ(xr->data, f.db->get<XRecord>(f.xrecord)->data);
    EXPECT_EQ(xr->xdataFor("Zunro")[0].value, "源图纸");
    Dictionary* zd = back->subDictionary(back->namedObjects(), "ZUNRO", false);
    ASSERT_NE(zd, nullptr);
    // The dictionary entry is compared with the handle from the original drawing, which shows that
    // the reference still leads to the same record.
    EXPECT_EQ(zd->find("MOTHERID_REC"), f.xrecord);

    LayerTableRecord* frame = back->layer("图框");
    ASSERT_NE(frame, nullptr);
    // 5 is the 4 | 1 set in buildDrawing(), locked plus frozen.
    EXPECT_EQ(frame->flags, 5);
    EXPECT_TRUE(frame->isOff());
    EXPECT_EQ(back->textStyle("HZ")->bigFont, "gbcbig.shx");
    EXPECT_TRUE(back->textStyle("宋体")->isTrueType());
    EXPECT_EQ(back->linetype("DASHED")->elements.size(), 2u);
    // buildDrawing() adds no layout, so these two are the ones a new Database brings with it.
    EXPECT_NE(back->layout("Model"), nullptr);
    EXPECT_NE(back->layout("Layout1"), nullptr);
}

TEST(DxfRoundTrip, WrittenFileIsGbkR2000WithEveryPartReadersExpect) {
    Fixture f = buildDrawing();
    std::string text = writeDxf(*f.db);
    // The last two entries are the escapes of the characters GBK lacks. The emoji lies beyond 16
    // bits and is written as its two UTF-16 halves, D83D and DE00.
    for (const char* part : {"AC1015", "ANSI_936", "$HANDSEED", "CLASSES", "BLOCK_RECORD", "*Model_Space",
                             "*Paper_Space", "ACAD_GROUP", "ACAD_LAYOUT", "Layout1", "AcDbDimStyleTable",
                             "Continuous", "ByLayer", "ByBlock", "\\U+D55C", "\\U+D83D\\U+DE00"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_NE(text.find(win::utf8ToGbk("综合楼")), std::string::npos);
    EXPECT_EQ(text.find("综合楼"), std::string::npos) << "strings are written in GBK, not UTF-8";
    // Mtext chunks hold at most 250 bytes and never end inside a character.
    size_t pos = 0;
    int chunks = 0;
    // Code 3 is written right-aligned in three columns. The match is five characters long, so the
    // value starts at pos + 5 and runs to the next line end.
    while ((pos = text.find("\n  3\n", pos)) != std::string::npos) {
        size_t b = pos + 5, e = text.find('\n', b);
        std::string chunk = text.substr(b, e - b);
        // The search resumes on the line end itself, not after it, because that same character
        // begins the match for a chunk that follows directly.
        pos = e;
        // Other records use code 3 as well, so values without the body text are skipped. Looking
        // for the UTF-8 form too means a chunk written in the wrong encoding is still examined.
        if (chunk.find("说明") == std::string::npos && chunk.find(win::utf8ToGbk("说明")) == std::string::npos) continue;
        ++chunks;
        EXPECT_LE(chunk.size(), 250u);
        // Half a character at either end would not survive the trip to UTF-8 and back. The next
        // check looks for U+FFFD, the replacement character a failed conversion leaves behind.
        EXPECT_EQ(win::utf8ToGbk(win::gbkToUtf8(chunk)), chunk);
        EXPECT_EQ(win::gbkToUtf8(chunk).find("\xEF\xBF\xBD"), std::string::npos) << "a character was cut";
    }
    // Without this the test would pass when the loop had found no chunk at all.
    EXPECT_GE(chunks, 1);
}

TEST(DxfRoundTrip, EzdxfReadsTheFileAndItsAuditFindsNoError) {
    Fixture f = buildDrawing();
    std::string dir = cadtest::tempDir();
    std::string path = dir + "/drawing.dxf";
    writeDxfFile(*f.db, path);
    std::string json = cadtest::ezdxfCheck(path);
    // The report is searched as plain text, so spacing and key order in these strings must match
    // what the check prints. On failure the whole report is shown.
    EXPECT_NE(json.find("\"errors\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("\"fixes\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("\"version\": \"AC1015\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"encoding\": \"gbk\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"handle\": \"" + handleToString(f.insert) + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"图号\": \"ZN-2024-001\""), std::string::npos) << json;
    // ezdxf keeps the escape of a character outside GBK as text.
    EXPECT_NE(json.find("综合楼\\\\U+D55C平面图"), std::string::npos) << json;
    EXPECT_NE(json.find("第一段"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ZUNRO\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"xdata\": [\"Zunro\"]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"layouts\": [\"Layout1\", \"Model\"]"), std::string::npos) << json;
    // The checks above are EXPECTs, which let the test run on, so the directory is removed even
    // when one of them fails.
    std::filesystem::remove_all(dir);
}

// Saved as 2004 the drawing is an AC1018 file that the host reads back to
// the same objects (written again, the same text) and ezdxf audits clean.
TEST(DxfRoundTrip, A2004FileReadsBackWholeInTheHostAndInEzdxf) {
    Fixture f = buildDrawing();
    f.db->saveVersion = kR2004FileVersion;
    const std::string text = writeDxf(*f.db);
    // Matching the variable, its group code and its value in one string ties AC1018 to $ACADVER
    // rather than to any place in the file.
    EXPECT_NE(text.find("$ACADVER\n  1\nAC1018\n"), std::string::npos);
    std::unique_ptr<Database> back = readDxf(text);
    EXPECT_EQ(back->readVersion, kR2004FileVersion);
    // The version to save as is set on the database that was read too, so that both texts are
    // written for the same release.
    back->saveVersion = kR2004FileVersion;
    EXPECT_EQ(writeDxf(*back), text);
    const std::string dir = cadtest::tempDir();
    const std::string path = dir + "/drawing.dxf";
    // ezdxf is given the very text the host has just read back, not a second write.
    cadtest::writeFile(path, text);
    const std::string json = cadtest::ezdxfCheck(path);
    for (const std::string part : {"\"errors\": []", "\"fixes\": []", "\"version\": \"AC1018\"",
                                   "\"图号\": \"ZN-2024-001\"", "\"layouts\": [\"Layout1\", \"Model\"]"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    std::filesystem::remove_all(dir);
}

// The reader keeps a section's entities in blocks of many thousand: sections
// larger than one block, with an attributed insert and a polyline across
// each boundary, come back whole and in order.
TEST(DxfRoundTrip, SectionsLongerThanTheReadersBlocksComeBackInOrder) {
    Database db;
    BlockTableRecord* big = db.addBlock("BIG");
    // A null block selects the appendEntity overload without a block. The y value differs between
    // the two targets, so lines from one cannot pass for lines of the other.
    auto addLines = [&](BlockTableRecord* into, int count, double y) {
        for (int i = 0; i < count; ++i) {
            auto l = std::make_unique<Line>();
            l->start = {double(i), y, 0};
            l->end = {double(i) + 0.5, y, 0};
            if (into) db.appendEntity(into, std::move(l));
            else db.appendEntity(std::move(l));
        }
    };
    // After 16383 lines the insert is the 16384th entity and its attribute comes just after it, so
    // the pair straddles a multiple of 16384. The polyline and its vertices do the same inside
    // BIG. The later counts carry both sections well past that size.
    for (const int count : {16383, 16384, 1}) {
        addLines(big, count, 1);
        addLines(nullptr, count, 2);
        auto ref = std::make_unique<BlockReference>();
        ref->name = "BIG";
        auto a = std::make_unique<Attribute>();
        a->tag = "N";
        // The count serves as the attribute's text, so the three inserts differ and a swap would
        // show in the second write.
        a->text = std::to_string(count);
        ref->addAttribute(std::move(a));
        db.appendEntity(std::move(ref));
        auto pl = std::make_unique<Polyline2d>();
        for (int v = 0; v < 3; ++v) {
            auto vx = std::make_unique<Vertex2d>();
            vx->position = {double(v), double(count), 0};
            pl->addVertex(std::move(vx));
        }
        db.appendEntity(big, std::move(pl));
    }
    const std::string first = writeDxf(db);
    std::unique_ptr<Database> back = readDxf(first);
    EXPECT_EQ(writeDxf(*back), first);
    ASSERT_NE(back->block("BIG"), nullptr);
    EXPECT_EQ(back->block("BIG")->entities.size(), db.block("BIG")->entities.size());
    // Comparing the lists checks order as well as number, which a size alone would not.
    EXPECT_EQ(back->modelSpace()->entities, db.modelSpace()->entities);
}
