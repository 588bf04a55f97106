// The bar code made from a kind, a day and a serial.
#include <gtest/gtest.h>

#include "dbops/drawings/bar_codes.h"

namespace {

win::DateTime day(int y, int m, int d) {
    win::DateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    return t;
}

// The four digits before the last are the serial: 37 gives 0037, and 10037 keeps only 0037, so it
// ends in the same code. The thirteenth is the check digit, which must equal what
// BarCodeCheckDigit gives for the finished code.
TEST(BarCodeText, KindDaySerialAndCheckDigit) {
    struct Case {
        int kind;
        win::DateTime date;
        long long serial;
        const char* code;
    } cases[] = {
        {0, day(2006, 3, 5), 37, "0200640600372"},  // the worked example
        {5, day(2010, 1, 1), 0, "0200011000002"},
        {4, day(2008, 12, 31), 9999, "0103660899990"},
        {1, day(2006, 3, 5), 10037, "0200640600372"},  // wraps to four digits
    };
    for (const auto& c : cases) {
        std::string code;
        ASSERT_TRUE(dbops::ComposeBarCode(c.kind, c.date, c.serial, code)) << c.code;
        ASSERT_EQ(code.size(), 13u);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(code[12], dbops::BarCodeCheckDigit(code));
    }
    // Kinds 6 and -1 lie just outside the accepted ones; a refusal must leave the caller's string
    // as it was.
    std::string untouched = "x";
    EXPECT_FALSE(dbops::ComposeBarCode(6, day(2006, 3, 5), 1, untouched));
    EXPECT_FALSE(dbops::ComposeBarCode(-1, day(2006, 3, 5), 1, untouched));
    EXPECT_EQ(untouched, "x");
}

}  // namespace
