// What a template's items read and draw without a database: the ObjData
// texts both ways and the values and entities of page and row cells.
#include <gtest/gtest.h>

#include "cad/entities.h"
#include "catalogue/maker.h"
#include "catalogue/template_format.h"
#include "catalogue_support.h"

namespace {

using folio::MTextItemData;
using folio::TextItemData;

TEST(TemplateObjData, TextsGoBothWaysAndKeepTheirOwnSeparators) {
    // The stored text follows the order of the struct's fields. Heights carry two decimals, points
    // four, and the z value is not written.
    const TextItemData t{"图号", 3.5, 0, 0, {0, 0, 0}, {25, 12, 0}};
    EXPECT_EQ(folio::TextObjData(t), "图号^^3.50^^0^^0^^0.0000,0.0000^^25.0000,12.0000");
    const MTextItemData m{"设计", 3, 5, {40.5, 8, 0}, 20};
    EXPECT_EQ(folio::MTextObjData(m), "设计^^3.00^^5^^40.5000,8.0000^^20.0000");

    TextItemData back;
    // Seven pieces where six are normal: the last five are the numeric fields, so whatever stands
    // before them, separator included, has to come back as the text.
    ASSERT_TRUE(folio::ParseTextItemData("a^^b^^2.50^^1^^2^^10.0000,-3.5000^^1.0000,2.0000", back));
    EXPECT_EQ(back.text, "a^^b");
    EXPECT_DOUBLE_EQ(back.height, 2.5);
    EXPECT_EQ(back.hMode, 1);
    EXPECT_EQ(back.vMode, 2);
    EXPECT_DOUBLE_EQ(back.alignment.y, -3.5);
    EXPECT_DOUBLE_EQ(back.position.x, 1);
    MTextItemData mback;
    ASSERT_TRUE(folio::ParseMTextItemData(folio::MTextObjData(m), mback));
    EXPECT_EQ(mback.contents, "设计");
    EXPECT_EQ(mback.attachment, 5);
    EXPECT_DOUBLE_EQ(mback.width, 20);
    // In turn: nothing, a lone text, a missing position, a height that is no number, and a point
    // with a semicolon for its comma.
    for (const char* broken : {"", "x", "x^^1^^0^^0^^0,0", "x^^h^^0^^0^^0,0^^0,0", "x^^1^^0^^0^^0;0^^0,0"})
        EXPECT_FALSE(folio::ParseTextItemData(broken, back)) << broken;
    EXPECT_FALSE(folio::ParseMTextItemData("x^^1^^5^^0,0", mback));
}

// The maker's fields are filled by hand and no page is drawn, so each cell method is called alone
// against known state.
class TemplateCellsTest : public ::testing::Test {
protected:
    void SetUp() override {
        maker.SetData(&data);
        maker.lines = foliotest::HeaderLines(0);
        // The 3 stands in the A2 column. Two A2 sheets make one A1, hence the 1.5 that attribute
        // 15 gives for this row; the second row has no sheets at all.
        maker.lines.push_back("1$建施$01$总平面图$ $ $3$ $ $备注一");
        maker.lines.push_back("2$建施$02$立面图$ $ $ $ $ $ ");
        maker.rowCount = 2;
        maker.pageNumber = 2;
        maker.pageCount = 3;
        maker.pageSheetsA1 = 1.625;
        maker.pageSheetCount = 4;
    }
    std::string row(int id, int r, const char* type = "AcDbText") {
        // A start value that no case expects, so a call that leaves the text alone shows up, also
        // for the unknown attributes 9 and -7.
        std::string text = "unchanged";
        maker.GetRowCellText(id, r, type, "自有", text);
        return text;
    }
    cad::Database db;
    foliotest::FixedData data;
    folio::CDwgListMaker maker{&db};
};

TEST_F(TemplateCellsTest, RowValuesByAttribute) {
    // Rows count from 0, yet the running number drawn counts from 1: attribute 43 of row 1 reads
    // 2. Attribute 36 hands back the item's own text.
    struct Case {
        int id, row;
        const char* text;
    } cases[] = {{7, 0, "1"},      {8, 0, "建施"}, {10, 0, "总平面图"}, {11, 0, "01"},  {13, 0, "A2"},
                 {13, 1, ""},      {15, 0, "1.5"}, {16, 0, ""},         {18, 0, "3"},   {21, 0, "备注一"},
                 {35, 0, "建施 01"}, {36, 0, "自有"}, {37, 0, "3"},       {37, 1, ""},    {38, 0, ""},
                 {40, 0, "√"},     {43, 1, "2"},   {9, 0, ""},          {-7, 0, ""}};
    for (const auto& c : cases) EXPECT_EQ(row(c.id, c.row), c.text) << c.id << " row " << c.row;
}

TEST_F(TemplateCellsTest, AMultiLineRowTextIsWrappedInTheCatalogueFontUnlessItHasNoValue) {
    // Only values taken from the row get the font wrapper. An item's own text stays bare and an
    // empty value stays empty, but the single space in the second row's remark counts as a value
    // and is wrapped.
    EXPECT_EQ(row(10, 0, "AcDbMText"), "{\\f宋体|b0|i0|c134|p54;总平面图}");
    EXPECT_EQ(row(36, 0, "AcDbMText"), "自有");
    EXPECT_EQ(row(16, 0, "AcDbMText"), "");
    EXPECT_EQ(row(38, 0, "AcDbMText"), "");
    EXPECT_EQ(row(21, 1, "AcDbMText"), "{\\f宋体|b0|i0|c134|p54; }");
}

TEST_F(TemplateCellsTest, PageValuesByAttribute) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {{1, "华东设计院"}, {2, "滨江新城"}, {5, "滨江置业"}, {14, "1.625"}, {29, "2024年3月"},
                 {30, "2024年3月9日"}, {31, "2024.3"}, {32, "2024.3.9"}, {33, "2"}, {34, "3"}, {36, "自有"},
                 {44, "1200"}, {45, "350"}, {46, "2"}, {47, "2024"}, {48, "3"}, {49, "9"}, {51, "4"}, {28, ""}};
    for (const auto& c : cases) EXPECT_EQ(maker.GetPageCellText(c.id, "自有"), c.text) << c.id;
    // FixedData still fills in the date when it returns false, so the empty texts show that the
    // return value is obeyed.
    data.hasDate = false;
    for (int id : {29, 30, 31, 32, 47, 48, 49}) EXPECT_EQ(maker.GetPageCellText(id, ""), "") << id;
}

TEST_F(TemplateCellsTest, TextsStandAtThePageOriginAndCodesTakeTheShapeStyle) {
    // Everything is shifted by this origin: the position (10, 20) lands on (110, 330) and the
    // alignment point (15, 25) on (115, 335).
    maker.pageOrigin = {100, 310, 0};
    ASSERT_EQ(maker.AddText("甲", 1, 2, {10, 20, 0}, {15, 25, 0}, 3.5), 1);
    ASSERT_EQ(maker.AddMText("{\\f宋体|b0|i0|c134|p54;%%130}", 5, {1, 2, 0}, 3, 20), 1);
    ASSERT_EQ(maker.createdIds.size(), 2u);
    const auto* t = db.get<cad::Text>(maker.createdIds[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(cad::isEqual(t->position, {110, 330, 0}));
    EXPECT_TRUE(cad::isEqual(t->alignmentPoint, {115, 335, 0}));
    EXPECT_EQ(t->hAlign, 1);
    EXPECT_EQ(t->vAlign, 2);
    EXPECT_DOUBLE_EQ(t->widthFactor, 0.75);
    EXPECT_EQ(t->style, "zList");
    const auto* m = db.get<cad::MText>(maker.createdIds[1]);
    ASSERT_NE(m, nullptr);
    // The font wrapper is dropped for a bare %% code, because the named font would override the
    // shape style set on the next line.
    EXPECT_EQ(m->contents, "%%130");
    EXPECT_EQ(m->style, "ZUNRO_SHX");
    EXPECT_TRUE(cad::isEqual(m->location, {101, 312, 0}));
}

}  // namespace
