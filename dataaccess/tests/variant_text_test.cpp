// Field values as text, by the regional rules the system was built with.
#include <gtest/gtest.h>

#include "dataaccess/variant_text.h"

namespace {

using adodb::Variant;
using dataaccess::PlatformVariantText;
using dataaccess::VariantToText;

// Checks the text of field values in two forms: VariantToText against a table of types and edge
// cases, and PlatformVariantText on a few values, where doubles come out differently. Both are
// called directly, without a database.
TEST(VariantText, TableOfConversions) {
    // A date at midnight drops its time, and the day 1899-12-30 drops the date; when both hold,
    // "0:00:00" remains. Hours are not padded, so nine o'clock reads "9:00:00". Decimals lose
    // needless zeros at both ends: "0120.0" gives "120".
    const struct {
        Variant v;
        const char* text;
    } rows[] = {
        {Variant(), ""},
        {Variant::Null(), ""},
        {Variant::I4(70000), "70000"},
        {Variant::I4(-3), "-3"},
        {Variant::UI1(200), "200"},
        {Variant::R8(2.5), "2.500000"},
        {Variant::R8(-0.125), "-0.125000"},
        {Variant::Str("图纸 A"), "图纸 A"},
        {Variant::I2(-5), "-5"},
        {Variant::Bool(true), "-1"},
        {Variant::Bool(false), "0"},
        {Variant::Date({2006, 3, 7, 14, 5, 9, 0}), "2006-3-7 14:05:09"},
        {Variant::Date({2006, 3, 7, 0, 0, 0, 0}), "2006-3-7"},
        {Variant::Date({2006, 12, 25, 9, 0, 0, 0}), "2006-12-25 9:00:00"},
        {Variant::Date({1899, 12, 30, 14, 5, 9, 0}), "14:05:09"},
        {Variant::Date({1899, 12, 30, 0, 0, 0, 0}), "0:00:00"},
        {Variant::Dec({"12.50"}), "12.5"},
        {Variant::Dec({"3.00"}), "3"},
        {Variant::Dec({"-0.25"}), "-0.25"},
        {Variant::Dec({"-0.00"}), "0"},
        {Variant::Dec({".5"}), "0.5"},
        {Variant::Dec({"100"}), "100"},
        {Variant::Dec({"0120.0"}), "120"},
        {Variant::Blob({1, 2, 3}), ""},
    };
    // The type number is printed on failure, since several rows share the same expected text.
    for (const auto& r : rows) EXPECT_EQ(VariantToText(r.v), r.text) << int(r.v.vt());
}

TEST(VariantText, PlatformConversionDiffersOnlyForDoubles) {
    EXPECT_EQ(PlatformVariantText(Variant::R8(2.5)), "2.5");
    // A double is cut to 15 significant digits here, without the fixed six decimals that
    // VariantToText gives.
    EXPECT_EQ(PlatformVariantText(Variant::R8(1.0 / 3)), "0.333333333333333");
    EXPECT_EQ(PlatformVariantText(Variant::Bool(true)), "-1");
    EXPECT_EQ(PlatformVariantText(Variant::Dec({"12.50"})), "12.5");
}

}  // namespace
