// What a box takes as a typed number, and the forms of the C readers it refuses.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>

#include "ui/typed_number.h"

namespace {

// Checks by table which texts the two number readers accept for a given range. A row holds the
// text, the bounds and the expected value, where nullopt means the text is refused. Blanks around
// a number and a leading plus are accepted, while exponents, hex and trailing letters are refused
// even when their value would fit.
TEST(TypedNumber, OnlyPlainDecimalsWithinTheRange) {
    // A double near this size moves in steps of 0.125, so the constant is really
    // 922337203685477.625. The row ending in 477 lies below it and passes; the one ending in 478
    // lies above and is refused.
    constexpr double kMoney = 922337203685477.5807;
    struct Case {
        std::string text;
        double min, max;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 0, kMoney, 12.5},
        {"  7 ", 0, kMoney, 7},
        {"\t+3", 0, kMoney, 3},
        {".5", 0, kMoney, 0.5},
        {"5.", 0, kMoney, 5},
        {"-1.25", -kMoney, kMoney, -1.25},
        {"-1", 0, kMoney, std::nullopt},
        {"922337203685477", 0, kMoney, 922337203685477.0},
        {"922337203685478", 0, kMoney, std::nullopt},
        {"inf", 0, DBL_MAX, std::nullopt},
        {"-infinity", -DBL_MAX, DBL_MAX, std::nullopt},
        {"nan", -DBL_MAX, DBL_MAX, std::nullopt},
        {"1e400", 0, DBL_MAX, std::nullopt},
        {"1e3", 0, DBL_MAX, std::nullopt},
        {"1E-2", 0, DBL_MAX, std::nullopt},
        {"0x10", 0, DBL_MAX, std::nullopt},
        {"1.2.3", 0, DBL_MAX, std::nullopt},
        {"12abc", 0, DBL_MAX, std::nullopt},
        {"1 2", 0, DBL_MAX, std::nullopt},
        {"1,5", 0, DBL_MAX, std::nullopt},
        {"", 0, DBL_MAX, std::nullopt},
        {"  ", 0, DBL_MAX, std::nullopt},
        {".", 0, DBL_MAX, std::nullopt},
        {"-", -DBL_MAX, DBL_MAX, std::nullopt},
        {"+-1", -DBL_MAX, DBL_MAX, std::nullopt},
        // More digits than a double holds.
        {std::string(400, '9'), 0, DBL_MAX, std::nullopt},
    };
    for (const Case& c : cases) {
        // The text is printed in quotes so that a failing row of blanks can still be told apart.
        EXPECT_EQ(ui::ReadTypedNumber(c.text, c.min, c.max), c.value) << '"' << c.text << '"';
    }
}

// Both bounds are inclusive: with 1 to 365, 365 passes while 0 and 366 do not. 2147483648 fits a
// long long, so only the range refuses it, whereas the row of twenty nines does not even fit that
// type. A point is refused even in 2.0, whose value is whole.
TEST(TypedNumber, WholeNumbersHaveNoPointAndStayInTheirRange) {
    struct Case {
        const char* text;
        long long min, max;
        std::optional<long long> value;
    } cases[] = {
        {" 42 ", 1, 365, 42},
        {"+365", 1, 365, 365},
        {"366", 1, 365, std::nullopt},
        {"0", 1, 365, std::nullopt},
        {"-5", INT_MIN, INT_MAX, -5},
        {"2147483647", INT_MIN, INT_MAX, INT_MAX},
        {"2147483648", INT_MIN, INT_MAX, std::nullopt},
        {"-2147483649", INT_MIN, INT_MAX, std::nullopt},
        {"99999999999999999999", INT_MIN, INT_MAX, std::nullopt},
        {"2.0", INT_MIN, INT_MAX, std::nullopt},
        {"0x10", INT_MIN, INT_MAX, std::nullopt},
        {"1e3", INT_MIN, INT_MAX, std::nullopt},
        {"inf", INT_MIN, INT_MAX, std::nullopt},
        {"", INT_MIN, INT_MAX, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::ReadTypedInteger(c.text, c.min, c.max), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
