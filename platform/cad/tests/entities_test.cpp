// Text metrics, string coding, numbers, and reading files of other versions and writers.
#include <gtest/gtest.h>

#include <cmath>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/metrics.h"
#include "win/gbk.h"

using namespace cad;

// The width is half the height for each GBK byte, times the width factor. "图号A1" has 2 + 2 + 1 + 1
// = 6 bytes, so at height 2.5 and factor 0.7 it is 6 * 1.25 * 0.7 = 5.25 wide.
TEST(Metrics, WidthCountsGbkBytes) {
    struct Case {
        const char* text;
        double height, factor, width;
    };
    const Case cases[] = {
        {"", 3, 1, 0},          {"AB", 3, 1, 3},       {"图号", 3, 1, 6},
        {"图号A1", 2.5, 0.7, 5.25}, {"한", 2, 1, 4},  // outside GBK: its four GB18030 bytes
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(textWidth(c.text, c.height, c.factor), c.width) << c.text;
    // The step is five thirds of the text height times the spacing factor: 3 * 1.5 * 5 / 3 = 7.5.
    EXPECT_DOUBLE_EQ(mtextLineStep(3, 1.5), 7.5);
}

TEST(Metrics, MtextFormatCodesLeaveThePlainText) {
    struct Case {
        const char* contents;
        std::vector<std::string> paragraphs;
    };
    // Codes with an argument are dropped up to their semicolon, or to the end of the text if there
    // is none, as with "\fSimSun". "\L" and "\l" have no argument, so the "u" between them stays.
    // The stack "1^2" reads as 1/2, which between 1 and 3 gives "11/23". A "\P" at the end opens
    // one more, empty paragraph.
    const Case cases[] = {
        {"{\\f宋体|b0|i0|c134|p0;甲\\P乙}", {"甲", "乙"}},
        {"\\A1;\\H2.5x;big\\W0.8;\\Q15;\\T1.1;\\C1;red\\Lu\\l", {"bigredu"}},
        {"a\\\\b\\{c\\}d\\~e", {"a\\b{c}d e"}},
        {"1\\S1^2;3", {"11/23"}},
        {"\\fArial;x\\fSimSun", {"x"}},
        {"one\\Ptwo\\P", {"one", "two", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(mtextParagraphs(c.contents), c.paragraphs) << c.contents;
}

TEST(Metrics, TextBoxFollowsTheAlignment) {
    struct Case {
        int h, v;
        Point3d min, max;
    };
    // "AB" at height 2: 2 wide; alignment point (10, 10).
    const Case cases[] = {
        {kTextCenter, kTextBase, {9, 10, 0}, {11, 12, 0}},   {kTextRight, kTextTop, {8, 8, 0}, {10, 10, 0}},
        {kTextMiddle, kTextBase, {9, 9, 0}, {11, 11, 0}},    {kTextLeft, kTextVMid, {10, 9, 0}, {12, 11, 0}},
    };
    for (const Case& c : cases) {
        Text t;
        t.text = "AB";
        t.height = 2;
        // Set apart from the alignment point, so that a box measured from the wrong one of the two
        // would be 10 units off.
        t.position = {0, 0, 0};
        t.alignmentPoint = {10, 10, 0};
        t.hAlign = c.h;
        t.vAlign = c.v;
        auto e = t.extents();
        ASSERT_TRUE(e);
        EXPECT_TRUE(isEqual(e->min, c.min) && isEqual(e->max, c.max)) << c.h << "/" << c.v;
    }
    // With default alignment the box starts from the position. A quarter turn carries the 2 by 2
    // box at the origin over to x -2 to 0.
    Text t;
    t.text = "AB";
    t.height = 2;
    t.rotation = kPi / 2;
    auto e = t.extents();
    EXPECT_TRUE(isEqual(e->min, {-2, 0, 0}) && isEqual(e->max, {0, 2, 0}));
}

TEST(DxfStrings, WrittenInGbkWithEscapesAndReadBack) {
    struct Case {
        const char* utf8;
        std::string file;
    };
    // What GBK lacks is written as UTF-16 units in hex, so the emoji takes a surrogate pair. A
    // newline becomes "^J"; a literal caret gets a blank after it where the next character would
    // make it a control code, as before "J" or a backslash, but not in "a^b".
    const Case cases[] = {
        {"plain", "plain"},
        {"图框", win::utf8ToGbk("图框")},
        {"한", "\\U+D55C"},
        {"😀", "\\U+D83D\\U+DE00"},
        {"a\nb", "a^Jb"},
        {"x^Jy", "x^ Jy"},
        {"a^b", "a^b"},
        {"^한", "^ \\U+D55C"},
        {"\\U+000A", "\\U+005CU+000A"},  // a literal backslash-U is not read as an escape
        {"C:\\dir\\file", "C:\\dir\\file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeDxfString(c.utf8), c.file) << c.utf8;
        // A file that says so carries the same text back.
        std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + c.file +
                          "\n0\nENDSEC\n0\nEOF\n";
        auto db = readDxf(dxf);
        auto* t = db->get<Text>(db->modelSpace()->entities.at(0));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text, c.utf8);
    }
}

// Compared for exact equality, without a tolerance. The values include 1/3, which has no finite
// decimal form, and 5e-324, the smallest positive double.
TEST(DxfNumbers, WrittenSoThatTheyReadBackEqual) {
    const double values[] = {0.1, 1.0 / 3.0, 1e-300, -123456789.123456789, 6.02214076e23, 2.0, 5e-324};
    for (double v : values) {
        Group g = Group::real(40, v);
        EXPECT_EQ(g.asReal(), v) << g.value;
    }
    // Angles in degrees as the file has them.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n33.3\n51\n271\n0\nENDSEC\n0\nEOF\n";
    auto db = readDxf(dxf);
    std::string out = writeDxf(*db);
    // The angle has to survive reading and writing without picking up rounding digits such as
    // 33.299999. A whole number gains ".0", and codes are padded to three places.
    EXPECT_NE(out.find(" 50\n33.3\n"), std::string::npos);
    EXPECT_NE(out.find(" 51\n271.0\n"), std::string::npos);
}

TEST(DxfRead, OlderAndNewerVersionsAndCodePages) {
    // R12: no handles, no subclass markers, no block records, $MODEL_SPACE-less blocks.
    std::string r12 =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_936\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n" + win::utf8ToGbk("墙") +
        "\n70\n4\n62\n-2\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nBOX\n70\n2\n10\n1\n20\n1\n30\n0\n0\nATTDEF\n8\n0\n10\n0\n20\n0\n40\n1\n1\n\n3\nPrompt\n2\nTAG\n70\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n" + win::utf8ToGbk("墙") +
        "\n66\n1\n2\nBOX\n10\n5\n20\n5\n0\nATTRIB\n8\n0\n10\n5\n20\n5\n40\n1\n1\nV\n2\nTAG\n70\n0\n0\nSEQEND\n8\n0\n"
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n0\nVERTEX\n8\n0\n10\n0\n20\n0\n42\n1\n0\nVERTEX\n8\n0\n10\n1\n20\n0\n0\nSEQEND\n8\n0\n"
        "0\nENDSEC\n0\nEOF\n";
    auto db = readDxf(r12);
    EXPECT_EQ(db->readVersion, 1009);
    ASSERT_NE(db->layer("墙"), nullptr);
    EXPECT_EQ(db->layer("墙")->flags, 4);
    // A negative color number, here -2, marks the layer as off. This is separate from the flags,
    // where 4 means locked.
    EXPECT_TRUE(db->layer("墙")->isOff());
    ASSERT_NE(db->block("BOX"), nullptr);
    EXPECT_EQ(db->block("BOX")->basePoint, (Point3d{1, 1, 0}));
    const auto& ents = db->modelSpace()->entities;
    // The attribute, the vertices and the SEQEND records belong to the insert and the polyline, so
    // they do not count as entities of model space.
    ASSERT_EQ(ents.size(), 2u);
    auto* ref = db->get<BlockReference>(ents[0]);
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(db->attributes(*ref).size(), 1u);
    EXPECT_EQ(db->attributes(*ref)[0]->text, "V");
    auto* pl = db->get<Polyline2d>(ents[1]);
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(db->vertices(*pl).size(), 2u);
    EXPECT_DOUBLE_EQ(db->vertices(*pl)[0]->bulge, 1);
    // The file carries no handles, so the reader has to assign them.
    for (Handle h : ents) EXPECT_NE(h, 0u);
    // Written as R2000 it reads again the same.
    std::string out = writeDxf(*db);
    // Compares the text of a second pass with the first, so that whatever the writer adds to the
    // old file must be read back and written identically.
    EXPECT_EQ(writeDxf(*readDxf(out)), out);

    // AC1021 and later are UTF-8 whatever the code page says; ANSI_1252 is converted.
    std::string r2007 = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\nAB\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n40\n1\n1\n图号\n100\nAcDbText\n0\nENDSEC\n0\nEOF\n";
    auto d7 = readDxf(r2007);
    // Handles in the file are hexadecimal: "AB" is 0xAB.
    EXPECT_EQ(d7->get<Text>(0xAB)->text, "图号");
    std::string latin = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n"
                        "0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\nAB\n8\n0\n10\n0\n20\n0\n40\n1\n1\nCaf\xE9\n0\nENDSEC\n0\nEOF\n";
    // The byte E9 is é in ANSI_1252. On its own it is not valid UTF-8, so the code page has to be
    // applied.
    EXPECT_EQ(readDxf(latin)->get<Text>(0xAB)->text, "Café");
}

TEST(DxfRead, UnmodelledObjectsAreWrittenBackUnchanged) {
    std::string dxf =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nWIPEOUT\n5\n50\n330\n1F\n100\nAcDbEntity\n8\nW\n100\nAcDbWipeout\n90\n0\n10\n1.50\n20\n2\n340\n51\n"
        "0\nLINE\n5\n52\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
        "100\nAcDbFutureThing\n999\ncomment\n77\n5\n"
        "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nACME\n350\n51\n"
        "0\nACME_DATA\n5\n51\n330\nC\n100\nAcmeData\n1\nkept\n340\n50\n0\nENDSEC\n0\nEOF\n";
    auto db = readDxf(dxf);
    // A type without a class of its own is kept as raw groups under its original handle, which the
    // object 51 refers to.
    auto* raw = db->get<RawObject>(0x50);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->isEntity());
    EXPECT_EQ(raw->className(), "WIPEOUT");
    std::string out = writeDxf(*db);
    // "1.50" keeps its last zero, since raw values are written as they were read and not formatted
    // again as numbers.
    EXPECT_NE(out.find("AcDbWipeout\n 90\n0\n 10\n1.50\n 20\n2\n340\n51\n"), std::string::npos);
    // The LINE itself is a known type; the groups of its unknown subclass travel with it. The 999
    // comment in between is not carried over.
    EXPECT_NE(out.find("AcDbFutureThing\n 77\n5\n"), std::string::npos) << "groups of an unknown subclass stay";
    EXPECT_NE(out.find("ACME_DATA\n  5\n51\n330\nC\n100\nAcmeData\n  1\nkept\n340\n50\n"), std::string::npos);
}

TEST(DxfRead, MalformedFilesGiveAClearError) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc\n0\nENDSEC\n0\nEOF\n", "line 7: invalid number 'abc'"},
        {"0\nSECTION\n2\nENTITIES\nxx\nLINE\n", "line 5: invalid group code 'xx'"},
        {"0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n", "line 7: group 8 without a value"},
        {"0\nSECTION\n2\nENTITIES\n0\nLINE\n", "section ENTITIES is not closed"},
        {"0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1006\n0\nENDSEC\n0\nEOF\n", "unsupported DXF version"},
        {"0\nSECTION\n2\nENTITIES\n0\nHATCH\n100\nAcDbHatch\n91\n1\n92\n2\n72\n0\n73\n1\n93\n5\n10\n0\n20\n0\n0\nENDSEC\n", "hatch boundary"},
        {"0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n0\nENDSEC\n", "block B is not closed"},
        {"AutoCAD Binary DXF\r\n\x1a", "binary DXF"},
        {"0\nLINE\n", "expected SECTION"},
    };
    for (const Case& c : cases) {
        // Caught by hand because the message matters as well as the type. An exception of another
        // type is not caught here and fails the test.
        try {
            readDxf(c.text);
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const DxfError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
