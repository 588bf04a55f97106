// System frames: their block names, paper sizes, composite values, the scan
// of a drawing, the frame box and the writing of values back into a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "cad/entities/polylines.h"
#include "cad/entities/text.h"
#include "cad/operations.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "module.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

using sigil::FrameRecord;
using sigiltest::FrameText;
using sigiltest::InsertFrame;

// Parsing and building are checked as a pair: the numbers 12, 3, 84100 and 59400 come out of the
// same name they are put into below. The match is case-sensitive, needs the underscore after the
// prefix and all four numbers, and takes a minus sign.
TEST(FrameNames, ParseTakesThePrefixExactlyAndFourNumbers) {
    struct Case {
        const char* name;
        bool frame;
        long a = 0, b = 0, c = 0, d = 0;
    } cases[] = {
        {"_TOLVA_12_3_84100_59400", true, 12, 3, 84100, 59400},
        {"_TOLVA_1_-2_0_7", true, 1, -2, 0, 7},
        {"_tolva_12_3_84100_59400", false},
        {"_TOLVA12_3_84100_59400", false},
        {"_TOLVA_12_3_84100", false},
        {"_TOLVA_", false},
        {"_TSEAL_12_3", false},
        {"TOLVA_12_3_1_1", false},
    };
    for (const Case& k : cases) {
        long a = 0, b = 0, c = 0, d = 0;
        EXPECT_EQ(sigil::ParseFrameBlockName(k.name, &a, &b, &c, &d), k.frame) << k.name;
        // The numbers are compared only for a name that parses, so what the four outputs hold
        // after a refusal is left open here.
        if (k.frame) {
            EXPECT_EQ(std::vector<long>({a, b, c, d}), std::vector<long>({k.a, k.b, k.c, k.d})) << k.name;
        }
    }
    EXPECT_EQ(sigil::FrameBlockName(12, 3, 84100, 59400), "_TOLVA_12_3_84100_59400");
    EXPECT_EQ(sigil::SealBlockName(12, 3), "_TSEAL_12_3");
}

// The code is ten times the series plus the step, so 11 is "A1-1". The nearest size wins on each
// side. For 500 x 700, 500 is 80 from 420 and 94 from 594, which gives A2; then 700 is 43 from 743
// and 106 from 594, which gives step 1 and code 21. A long side past the last step keeps that
// step.
TEST(PaperSize, TheShortSideChoosesTheSeriesAndTheLongSideItsStep) {
    struct Case {
        int shortSide, longSide, code;
        const char* name;
    } cases[] = {
        {594, 1000, 11, "A1-1"},   // 1051 beats 841
        {500, 700, 21, "A2-1"},    // A2 series, then 743 beats 594
        {507, 594, 20, "A2-0"},    // equally far from 594 and 420: the smaller sheet
        {841, 1189, 0, "A0-0"},
        {841, 2000, 3, "A0-3"},    // beyond the last step
        {594, 841, 10, "A1-0"},
        {420, 594, 20, "A2-0"},
        {297, 5000, 32, "A3-2"},
        {297, 420, 30, "A3-0"},
        {210, 297, 40, "A4-0"},
        {100, 100, 40, "A4-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sigil::PaperSizeCode(c.shortSide, c.longSide), c.code) << c.shortSide << "x" << c.longSide;
        EXPECT_EQ(sigil::PaperSizeName(c.code), c.name);
    }
    // Codes outside the table, a step 5 of A1 and a series 5, give an empty name and no
    // neighbouring size.
    EXPECT_EQ(sigil::PaperSizeName(15), "");
    EXPECT_EQ(sigil::PaperSizeName(50), "");
}

// A comma inside a part counts as well: "[a,b],[c]" has two commas and so three parts. Text
// without brackets, even empty text, is one part.
TEST(BracketParts, CountAndNextPart) {
    struct Count {
        const char* text;
        int parts;
    } counts[] = {{"", 1}, {"abc", 1}, {"[a],[b]", 2}, {"[a,b],[c]", 3}};
    for (const Count& c : counts) EXPECT_EQ(sigil::CountBracketParts(c.text), c.parts) << c.text;

    // One call of a walk through a composite value: pos is where to start, next where the
    // following call goes on. "[ab],[cd]" gives "ab" and 5, the second opening bracket, then "cd"
    // and 9, the end of the text. Only a call that starts at the end returns nullopt, so a caller
    // has to stop on nullopt or on reaching the end.
    struct Next {
        std::string text;
        size_t pos;
        // The most characters taken in one call. With 3, "[abcdef]" yields "abc" and position 4,
        // the "d", so a long part comes in pieces instead of being lost.
        size_t size;
        const char* part;
        std::optional<size_t> next;
    } nexts[] = {
        {"[ab],[cd]", 0, 512, "ab", 5},
        {"[ab],[cd]", 5, 512, "cd", 9},
        {"[[a]],[b]", 0, 512, "[a", 4},  // continues at the closing bracket that follows
        {"plain", 0, 512, "plain", 5},
        {"[abcdef],[g]", 0, 3, "abc", 4},  // the rest of the part comes next
        {"", 0, 512, "", std::nullopt},
        {"[a]", 3, 512, "", std::nullopt},
    };
    for (const Next& n : nexts) {
        // Starts with old content so that the rows that end in nullopt show the output being
        // emptied, not left as it was.
        std::string out = "old";
        EXPECT_EQ(sigil::NextBracketPart(n.text, n.pos, out, n.size), n.next) << n.text << " at " << n.pos;
        EXPECT_EQ(out, n.part) << n.text << " at " << n.pos;
    }
}

// The decimal and the hexadecimal form follow one set of codes: 251 is FB and needs the font in
// both, 135 is 87 and needs it in neither. The hexadecimal digits must be upper case, and the
// usual %%d and %%c do not count.
TEST(SpecialFont, TheFiftySevenCodesInBothForms) {
    struct Case {
        const char* text;
        bool special;
    } cases[] = {
        {"%%130", true},        {"A%%251B", true},   {"%%126", false},  {"%%135", false},
        {"%%d%%c", false},      {"\\U+0080", true},  {"\\U+00FB", true}, {"\\U+00fb", false},
        {"\\U+0087", false},    {"", false},         {"100%", false},   {"x%%169y", true},
    };
    for (const Case& c : cases) EXPECT_EQ(sigil::TextNeedsSpecialFont(c.text), c.special) << c.text;
}

// Gives each test a new drawing, template 12 as the sole entry of the template list, an empty
// frame list, serial 1 and a placement record at 1 : 100. The template list, the frame list and
// the serial belong to the module and not to the fixture, so they outlive a test and have to be
// set again for the next one.
class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sigiltest::UseFolders(dir.path());
        ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
        db = host.editor().database();
        // With one entry, template id 12 sits at index 0. Frame names carry the id, while records
        // and calls such as PrepareFrameRecord take the index.
        sigil::ModuleTemplateList() = {sigiltest::TemplateTwelve()};
        sigil::State().framesCollected = true;  // the template files are here already
        sigil::ClearFrameList();
        sigil::NextFrameSerial() = 1;
        writePlacement("0 84100 0 59400 100 1\n");
    }
    // The lists are emptied while the host still exists, because the members are destroyed only
    // after this. The serial needs no reset here, since SetUp sets it again.
    void TearDown() override {
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
    }
    // Replaces the placement record of template 12, which the scan reads for the scale. The stream
    // is a temporary, so the file is flushed and closed when the statement ends and the next scan
    // sees the whole line.
    void writePlacement(const std::string& line) {
        std::ofstream(sigiltest::TempFolder() + "S12_0.pt") << line;
    }
    // Adds a block whose border runs from the base point to size, then one reference to it. A null
    // space means model space. The scale goes to the reference alone; the block keeps its full
    // size.
    cad::BlockReference* frame(const std::string& name, cad::Point3d size, cad::Point3d at,
                               std::vector<std::pair<std::string, std::string>> attributes,
                               cad::BlockTableRecord* space = nullptr, double scale = 1,
                               std::vector<FrameText> texts = sigiltest::TemplateTwelveTexts("S-01", "张三", "李四")) {
        sigiltest::AddFrameBlock(*db, name, {0, 0, 0}, size, texts);
        return InsertFrame(*db, space ? space : db->modelSpace(), name, at, attributes, 0, scale);
    }
    // Declared before the host so that it is destroyed after it: the folder is still there while
    // the host shuts down.
    zt::TempDir dir{"sigil-frames"};
    cad::Host host{cad::HostOptions{}};
    cad::Database* db = nullptr;
    ui::TestDriver driver;
};

// Template 12 grabs texts 2, 3 and 4, counted from zero, so a block needs at least five. The
// second frame has three. The first frame is complete, and still the scan as a whole reports
// failure.
TEST_F(FramesTest, AFrameWithTooFewTextsForItsGrabListsIsRefusedByName) {
    frame("_TOLVA_12_1_84100_59400", {84100, 59400}, {0, 0}, {});
    frame("_TOLVA_12_40_84100_59400", {84100, 59400}, {0, 0}, {}, nullptr, 1, {{"图号:"}, {"S-9"}, {"张"}});
    // Queued before the scan, because the scan itself brings up the message that needs this
    // answer.
    driver.Answer(ui::IDOK);
    // The scan returns true for failure, which is why the successful scans in this file stand in
    // ASSERT_FALSE.
    EXPECT_TRUE(sigil::ScanFramesInDatabase(*db)) << "no command works on a frame it cannot read whole";
    EXPECT_EQ(driver.MessageTexts(),
              std::vector<std::string>{"图框_TOLVA_12_40_84100_59400的属性值无法完整读取，该图框未入库！"});
}

TEST_F(FramesTest, TheScanReadsEachFrameWithItsAttributesGrabbedValuesSizeAndLayout) {
    // Tags are matched without regard to case: "a501" fills attribute 501, and the next frame's
    // "FILE" and "VERTICAL" are read like "File" and "vertical". A999 belongs to no attribute of
    // the template and turns up in no value.
    auto* first = frame("_TOLVA_12_1_84100_59400", {84100, 59400}, {1000, 2000},
                        {{"Flag", "7"}, {"File", "33"}, {"Box", "1,2,3,4"}, {"Desc", "备注"}, {"vertical", "1"},
                         {"PaperStyAndEnglish", "施工,图,3,Plan"}, {"a501", "某工程"}, {"A999", "其他"}});
    auto* second = frame("_TOLVA_12_7_59400_42000", {59400, 42000}, {0, -100000},
                         // Tags as the IntelliCAD module writes them.
                         {{"Flag", "0"}, {"FILE", "44"}, {"A501", "二号"}, {"VERTICAL", "yes"}},
                         nullptr, 1, sigiltest::TemplateTwelveTexts("S-02", "王五", "赵六"));
    // The reference is scaled by 0.01 in paper space, yet its size code below is 30. The code
    // follows from 42000 x 29700 divided by the placement scale of 100, which is 420 x 297, and
    // the reference's own scale does not enter.
    auto* third = frame("_TOLVA_12_3_42000_29700", {42000, 29700}, {0, 0}, {{"Flag", "4"}}, db->paperSpace(), 0.01);
    // Not frames of the list: a template it does not hold, a switched-off
    // layer, a name in lower case, a block.
    frame("_TOLVA_99_20_84100_59400", {84100, 59400}, {0, 0}, {});
    // A negative colour number marks a layer as switched off.
    db->addLayer("hidden")->color = -7;
    frame("_TOLVA_12_30_84100_59400", {84100, 59400}, {0, 0}, {})->layer = "hidden";
    frame("_tolva_12_50_84100_59400", {84100, 59400}, {0, 0}, {});
    frame("TITLE", {100, 100}, {0, 0}, {});

    // A fatal check, as is the count below, because the lines after them index into the list.
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    const auto& frames = sigil::FrameList();
    ASSERT_EQ(frames.size(), 3u);
    // This and b refer into the module's own list, which the second scan below changes, so they
    // are read only before it.
    const FrameRecord& a = frames[0];
    EXPECT_EQ(a.blockRefId, first->id());
    EXPECT_EQ(a.templateId, 12);
    EXPECT_EQ(a.templateIndex, 0);
    EXPECT_EQ(a.fid, 33u);
    // 7 is 4 + 2 + 1; without the part worth 2 it leaves 5. The third frame's 4 has no such part
    // and stays 4.
    EXPECT_EQ(a.flags, 5u);  // read without bit 1
    EXPECT_EQ(a.vertical, 1);
    EXPECT_EQ(a.desc, "备注");
    EXPECT_EQ(a.sizeCode, 10);  // A1 at 1 : 100
    EXPECT_EQ(a.layoutName, "Model");
    EXPECT_EQ(a.box.minX, 1);
    EXPECT_EQ(a.box.maxY, 4);
    // One value per template attribute, in the template's order: the reference's own attribute,
    // text 2 of the block, and texts 3 and 4 joined as bracketed parts.
    EXPECT_EQ(a.values, (std::vector<std::string>{"某工程", "S-01", "[张三],[李四]"}));
    const auto attrs = db->attributes(*first);
    // A value remembers where it came from. The first holds the id of the seventh attribute of the
    // reference, a501; the others hold ids of block texts, separated by a comma where two texts
    // make up one value.
    EXPECT_EQ(a.textIds[0], sigil::ObjectIdText(attrs[6]->id()));
    const auto& texts = db->block("_TOLVA_12_1_84100_59400")->entities;
    EXPECT_EQ(a.textIds[1], sigil::ObjectIdText(db->idOf(texts[2])));
    EXPECT_EQ(a.textIds[2], sigil::ObjectIdText(db->idOf(texts[3])) + "," + sigil::ObjectIdText(db->idOf(texts[4])));
    EXPECT_DOUBLE_EQ(a.textHeights[2], 3.5);  // the multi-line text's metrics
    EXPECT_DOUBLE_EQ(a.lineSpacings[2], 1.2);
    EXPECT_DOUBLE_EQ(a.widths[2], 40);
    EXPECT_EQ(a.flagAttrId, attrs[0]->id());
    EXPECT_EQ(a.fileAttrId, attrs[1]->id());
    EXPECT_EQ(a.descAttrId, attrs[3]->id());
    // The file state from the right: the name keeps its comma; without a
    // stored drawing to read, the template entry's state.
    EXPECT_EQ(a.hasFileState, 1u);
    EXPECT_EQ(a.fileStateName, "施工,图");
    EXPECT_EQ(a.fileStateId, 3);
    EXPECT_EQ(a.englishName, "Plan");
    EXPECT_EQ(sigil::ModuleTemplateList()[0].paperStyleName, "施工,图");

    const FrameRecord& b = frames[1];
    EXPECT_EQ(b.blockRefId, second->id());
    EXPECT_EQ(b.fid, 44u);
    EXPECT_EQ(b.fileAttrId, db->attributes(*second)[1]->id());
    EXPECT_EQ(b.sizeCode, 20);
    // The tag is found, but its text "yes" is no number and reads as 0.
    EXPECT_EQ(b.vertical, 0);
    EXPECT_EQ(b.hasFileState, 0u);
    EXPECT_EQ(b.values, (std::vector<std::string>{"二号", "S-02", "[王五],[赵六]"}));
    EXPECT_EQ(frames[2].blockRefId, third->id());
    EXPECT_EQ(frames[2].sizeCode, 30);
    EXPECT_EQ(frames[2].layoutName, "Layout1");
    EXPECT_EQ(frames[2].flags, 4u);
    // One above the highest serial taken, 7. The frames left out carry 20, 30 and 50 and do not
    // raise it.
    EXPECT_EQ(sigil::NextFrameSerial(), 8);  // serials 1, 7 and 3

    // The serial is never lowered; switched-off layers count when the
    // workstation says so.
    sigil::NextFrameSerial() = 100;
    // With this setting the frame on the switched-off layer joins the other three. Its serial 30
    // lies below 100, so the next serial stays.
    win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\Config", "a_FstampOnlayer", "-1");
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    EXPECT_EQ(sigil::FrameList().size(), 4u);
    EXPECT_EQ(sigil::NextFrameSerial(), 100);
    EXPECT_TRUE(driver.Messages().empty());
}

// The same frame is scanned under different placement records. At 100 it measures 841 x 594, which
// is A1-0 or code 10. At 50 it measures 1682 x 1188, so the short side picks A0 and the long side
// its step 2, code 2. Scales of 0 and -5 give the result of 100, and so does a record whose last
// number is missing.
TEST_F(FramesTest, ThePlacementScaleDecidesTheSizeCodeAndAScaleBelowOneReadsAsOneToHundred) {
    frame("_TOLVA_12_1_84100_59400", {84100, 59400}, {0, 0}, {});
    struct Case {
        const char* record;
        int code;
    } cases[] = {
        {"0 84100 0 59400 100 1\n", 10}, {"0 84100 0 59400 50 1\n", 2},  {"0 84100 0 59400 100\n", 10},
        {"0 84100 0 59400 100 0\n", 10}, {"0 84100 0 59400 0 1\n", 10},  {"0 84100 0 59400 -5 -1\n", 10},
    };
    for (const Case& c : cases) {
        // Written anew before each scan, so the changing codes also show that the scan reads the
        // record each time and keeps no earlier scale.
        writePlacement(c.record);
        ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
        ASSERT_EQ(sigil::FrameList().size(), 1u);
        EXPECT_EQ(sigil::FrameList()[0].sizeCode, c.code) << c.record;
    }
}

// Each reference stands at (1000, 2000) with scale 2. The turn by -90 degrees takes (x, y) to (y,
// -x). In the first row y from -300 to 0 becomes x from -600 to 0, thus 400 to 1000, and x from 0
// to 400 becomes y from -800 to 0, thus 1200 to 2000. The unturned row is scaled and moved only.
TEST_F(FramesTest, TheFrameBoxOfEachQuarterTurnRowMatchesTheTurnedBorder) {
    struct Case {
        cad::Point3d lo, hi;
        double rotation;
        sigil::ExtentsBox box;
    } cases[] = {
        {{0, -300}, {400, 0}, -cad::kPi / 2, {400, 1000, 1200, 2000}},
        {{0, 0}, {400, 300}, -cad::kPi / 2, {1000, 1600, 1200, 2000}},
        {{-400, 0}, {0, 300}, -cad::kPi / 2, {1000, 1600, 2000, 2800}},
        {{-400, -300}, {0, 0}, -cad::kPi / 2, {400, 1000, 2000, 2800}},
        {{10, 20}, {410, 320}, 0, {1020, 1820, 2040, 2640}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The name gives a size of 1 x 1, which fits none of the borders, so a box taken from the
        // name instead of the border would fail.
        const std::string name = "_TOLVA_12_" + std::to_string(++n) + "_1_1";
        sigiltest::AddFrameBlock(*db, name, c.lo, c.hi, {});
        auto* ref = InsertFrame(*db, db->modelSpace(), name, {1000, 2000}, {}, c.rotation, 2);
        sigil::ExtentsBox box;
        ASSERT_FALSE(sigil::FrameBoxFromBlock(box, *ref)) << n;
        // The box is compared exactly; the tolerance further down is for the host's extents alone.
        EXPECT_EQ(std::vector<double>({box.minX, box.maxX, box.minY, box.maxY}),
                  std::vector<double>({c.box.minX, c.box.maxX, c.box.minY, c.box.maxY}))
            << "row " << n;
        // The host turns the border the same way.
        auto ext = cad::geometricExtents(*db, ref->id());
        ASSERT_TRUE(ext);
        EXPECT_NEAR(ext->min.x, box.minX, 1e-6) << n;
        EXPECT_NEAR(ext->max.y, box.maxY, 1e-6) << n;
        sigil::ExtentsBox cut;
        ASSERT_FALSE(sigil::FrameBoxForCut(cut, ref->id()));
        EXPECT_EQ(cut.minX, box.minX);
        EXPECT_EQ(cut.maxY, box.maxY);
    }
    // This block has a closed border like the others but no frame name. It is refused, and the
    // caller's box keeps the values it had.
    sigiltest::AddFrameBlock(*db, "BORDER", {0, 0}, {10, 10}, {});
    auto* other = InsertFrame(*db, db->modelSpace(), "BORDER", {0, 0});
    sigil::ExtentsBox untouched{7, 7, 7, 7};
    EXPECT_TRUE(sigil::FrameBoxFromBlock(untouched, *other));
    EXPECT_EQ(untouched.minX, 7);
}

// A title block drawn as a closed rectangle lies in the frame block beside
// the borders, before them (as the builder leaves it) or after them; the cut
// always takes the outer border, as the frame's own box does.
TEST_F(FramesTest, ATitleBlockRectangleNeverBecomesTheCutBox) {
    // Title block and borders are all drawn as the same closed four-vertex polyline, so neither
    // the kind of entity nor its vertex count tells them apart.
    const auto rectangle = [](double x0, double y0, double x1, double y1) {
        auto pl = std::make_unique<cad::LwPolyline>();
        pl->points = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        pl->setClosed(true);
        return pl;
    };
    struct Case {
        const char* order;
        std::vector<int> pieces;  // 0 title block, 1 outer border, 2 inner border
        double rotation;
        // The base point (42000, 0) lands on the insertion point (0, 0), so the outer border runs
        // from -42000 to 0 in x and 0 to 29700 in y. Turned by -90 degrees, it runs from 0 to
        // 29700 in x and 0 to 42000 in y.
        sigil::ExtentsBox box;
    } cases[] = {
        {"title block first", {0, 1, 2}, 0, {-42000, 0, 0, 29700}},
        {"borders first", {1, 2, 0}, 0, {-42000, 0, 0, 29700}},
        {"inner, title block, outer", {2, 0, 1}, 0, {-42000, 0, 0, 29700}},
        {"title block first, upright", {0, 1, 2}, -cad::kPi / 2, {0, 29700, 0, 42000}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Based on the outer lower right corner, as base corner 3 builds it.
        const std::string name = "_TOLVA_12_" + std::to_string(++n) + "_42000_29700";
        auto* block = db->addBlock(name);
        block->basePoint = {42000, 0, 0};
        // Entities are appended in the order of the row, and that order is what the rows vary;
        // picking the first or the last rectangle would fail in one of them.
        for (int piece : c.pieces) {
            if (piece == 0) db->appendEntity(block, rectangle(24000, 1000, 41000, 6000));
            if (piece == 1) db->appendEntity(block, rectangle(0, 0, 42000, 29700));
            if (piece == 2) db->appendEntity(block, rectangle(2500, 1000, 41000, 28700));
        }
        auto* ref = InsertFrame(*db, db->modelSpace(), name, {0, 0}, {}, c.rotation);
        sigil::ExtentsBox cut, own;
        ASSERT_FALSE(sigil::FrameBoxForCut(cut, ref->id())) << c.order;
        ASSERT_FALSE(sigil::FrameBoxFromBlock(own, *ref)) << c.order;
        EXPECT_EQ(std::vector<double>({cut.minX, cut.maxX, cut.minY, cut.maxY}),
                  std::vector<double>({c.box.minX, c.box.maxX, c.box.minY, c.box.maxY}))
            << c.order;
        EXPECT_EQ(std::vector<double>({own.minX, own.maxX, own.minY, own.maxY}),
                  std::vector<double>({cut.minX, cut.maxX, cut.minY, cut.maxY}))
            << c.order;
    }
}

TEST_F(FramesTest, ValuesWrittenBackReachTheirTextsAndTheScanReadsThemAgain) {
    auto* ref = frame("_TOLVA_12_1_84100_59400", {84100, 59400}, {0, 0},
                      {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}, {"A501", "某工程"}});
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    // A copy, so that the edits below leave the list as scanned and the second scan cannot pick
    // the new values up from there.
    FrameRecord rec = sigil::FrameList()[0];
    rec.values = {"新工程", "S-%%130", "[王五],[赵六]"};
    rec.flags = 1;
    rec.desc = "改过";
    sigil::WriteFrameTextValues(rec);
    sigil::WriteFrameAttributeValues(rec);
    // The composite value is taken apart again, one part per grabbed text. The two labels and the
    // last text are in no grab list and stay as they were.
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_1_84100_59400"),
              (std::vector<std::string>{"图号:", "设计:", "S-%%130", "王五", "赵六", "说明"}));
    // The special character brought its text style along.
    auto* styled = db->get<cad::Text>(db->block("_TOLVA_12_1_84100_59400")->entities[2]);
    EXPECT_EQ(styled->style, "ZUNRO_SHX");
    ASSERT_TRUE(db->textStyle("ZUNRO_SHX"));
    EXPECT_EQ(db->textStyle("ZUNRO_SHX")->bigFont, "HZTXT");
    // The style changes only for the text that holds the special code; its neighbour keeps its
    // own.
    EXPECT_EQ(db->get<cad::Text>(db->block("_TOLVA_12_1_84100_59400")->entities[3])->style, "Standard");
    const auto attrs = db->attributes(*ref);
    EXPECT_EQ(attrs[0]->text, "1");
    EXPECT_EQ(attrs[2]->text, "改过");
    EXPECT_EQ(attrs[3]->text, "新工程");

    // Scanning again reads the values from the drawing, which closes the circle: what was written
    // must come back in the same form, brackets included.
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    EXPECT_EQ(sigil::FrameList()[0].values, rec.values);
    EXPECT_EQ(sigil::FrameList()[0].desc, "改过");
}

TEST_F(FramesTest, AGrabbedValueThatFillsTheBufferLosesItsHalfCharacter) {
    // Each of these letters takes one byte and the character added to them takes more, so the end
    // of the buffer falls inside that character. It is dropped whole, and the 1022 letters remain.
    const std::string full(1022, 'a');
    frame("_TOLVA_12_1_84100_59400", {84100, 59400}, {0, 0}, {}, nullptr, 1,
          sigiltest::TemplateTwelveTexts(full + "中", "b", "c"));
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    EXPECT_EQ(sigil::FrameList()[0].values[1], full);
}

// Only attribute 501 gets an attribute of its own on the reference. The values of 502 and 503 live
// in the block's texts, which is why the record sets values[0] alone and the scan still returns
// all three.
TEST_F(FramesTest, AttributesWrittenOnANewReferenceAreReadBackByTheScan) {
    sigiltest::AddFrameBlock(*db, "_TOLVA_12_5_84100_59400", {0, 0}, {84100, 59400},
                             sigiltest::TemplateTwelveTexts("S-05", "甲", "乙"));
    auto* ref = InsertFrame(*db, db->modelSpace(), "_TOLVA_12_5_84100_59400", {0, 0});
    FrameRecord rec = sigil::PrepareFrameRecord(0, false);
    rec.flags = 4;
    rec.box = {0, 84100, 0, 59400};
    rec.values[0] = "丙工程";
    // The last two distances change places when written: 1100 and 1200 in the record become 1200
    // and 1100 in stamp_dists.
    rec.stampDists[0] = 2500, rec.stampDists[1] = 1000, rec.stampDists[2] = 1100, rec.stampDists[3] = 1200;
    sigil::WriteFrameAttributes(*ref, rec, 1);
    std::vector<std::string> written;
    for (auto* a : db->attributes(*ref)) {
        written.push_back(a->tag + "=" + a->text);
        // In DXF attribute flags the bit worth 1 makes the attribute invisible, so these values
        // travel with the frame without showing in the drawing.
        EXPECT_EQ(a->attFlags & 1, 1) << a->tag;
    }
    EXPECT_EQ(written, (std::vector<std::string>{"Flag=4", "File=0", "stamp_dists=2500,1000,1200,1100",
                                                 "Box=0.00,84100.00,0.00,59400.00", "Desc=", "vertical=1",
                                                 "PaperStyAndEnglish=-1,-1,-1", "A501=丙工程"}));
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    const FrameRecord& back = sigil::FrameList()[0];
    EXPECT_EQ(back.flags, 4u);
    EXPECT_EQ(back.vertical, 1);
    EXPECT_EQ(back.values, (std::vector<std::string>{"丙工程", "S-05", "[甲],[乙]"}));
    // The record was prepared before the reference had attributes, so WriteFrameAttributes itself
    // has put the id of the new A501 attribute into it.
    EXPECT_EQ(back.textIds[0], rec.textIds[0]);
    // The written "-1,-1,-1" stands for no file state and is read back as such.
    EXPECT_EQ(back.hasFileState, 0u);
}

}  // namespace

namespace {

// Takes the road of a newly built frame: RecordBuiltFrame appends the record, writes the
// attributes and fills the block's empty texts from the template's defaults, all without a scan.
TEST_F(FramesTest, ABuiltFrameGetsItsAttributesAndTheTemplatesDefaultsInItsTexts) {
    auto& entry = sigil::ModuleTemplateList()[0];
    entry.attributeValues = {"默认工程", "S-00", "[甲],[乙]"};
    sigiltest::AddFrameBlock(*db, "_TOLVA_12_9_84100_59400", {0, 0}, {84100, 59400},
                             sigiltest::TemplateTwelveTexts("", "", ""));
    auto* ref = InsertFrame(*db, db->modelSpace(), "_TOLVA_12_9_84100_59400", {100, 200});
    // A record of a frame erased meanwhile is pruned first.
    sigil::FrameRecord gone;
    // An id that no entity of the drawing has. The list holds a single record after the call, so
    // this one was removed before the new one came in.
    gone.blockRefId = cad::ObjectId{987654321};
    sigil::AppendFrameRecord(gone);
    sigil::TemplateMargins margins;
    margins.left = 2500, margins.right = 1000, margins.top = 1100, margins.bottom = 1200;
    ASSERT_FALSE(sigil::RecordBuiltFrame(*ref, 0, 10, 0, margins));
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    const FrameRecord& rec = sigil::FrameList()[0];
    EXPECT_EQ(rec.blockRefId, ref->id());
    EXPECT_EQ(rec.sizeCode, 10);
    EXPECT_EQ(rec.layoutName, "Model");
    // The border moved to the insertion point: 100 + 84100 is 84200 and 200 + 59400 is 59600.
    EXPECT_EQ(std::vector<double>({rec.box.minX, rec.box.maxX, rec.box.minY, rec.box.maxY}),
              std::vector<double>({100, 84200, 200, 59600}));
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_9_84100_59400"),
              (std::vector<std::string>{"图号:", "设计:", "S-00", "甲", "乙", "说明"}));
    const auto attrs = db->attributes(*ref);
    ASSERT_EQ(attrs.size(), 8u);
    // Left, right, bottom, top: the margins' top of 1100 is written last, after the bottom of
    // 1200.
    EXPECT_EQ(attrs[2]->text, "2500,1000,1200,1100");
    EXPECT_EQ(attrs[3]->text, "100.00,84200.00,200.00,59600.00");
    EXPECT_EQ(attrs[7]->tag, "A501");
    EXPECT_EQ(attrs[7]->text, "默认工程");

    // Too few texts for the grab lists: nothing is recorded.
    sigiltest::AddFrameBlock(*db, "_TOLVA_12_10_84100_59400", {0, 0}, {84100, 59400}, {{"图号:"}});
    auto* bare = InsertFrame(*db, db->modelSpace(), "_TOLVA_12_10_84100_59400", {0, 0});
    EXPECT_TRUE(sigil::RecordBuiltFrame(*bare, 0, 10, 0, margins));
    EXPECT_EQ(sigil::FrameList().size(), 1u);
}

}  // namespace
