// The order of a drawing list: how drawing numbers compare, where a new line
// goes among equal numbers, and the number taken out of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbops/templates/drawing_lists.h"

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(DrawingListOrder, NumbersCompareByTheCatalogueRules) {
    struct Case {
        const char* listed;
        const char* arriving;
        int result;  // how listed compares with arriving
    } cases[] = {
        {"2", "10", -1},      // leading digits by value
        {"10", "2", 1},
        {"12A", "12", 0},     // digits alone decide when both begin with one
        {"007", "7", 0},
        {"99999999999999999999", "100000000000000000000", -1},  // no overflow
        {"A10", "A2", -1},    // byte rules: A10 stays before A2
        {"A2", "A10", 1},
        {"a-1", "A-1", 0},    // letters without case, blanks trimmed
        {" B ", "b", 0},
        {"A", "B", -1},
        {"B", "A", 1},
        {"A", "1", 1},        // a letter before a digit compares greater
        {"建", "AB", -1},     // Chinese bytes come before ASCII
        {"AB", "建", 1},
        {"AR-01", "AR-02", -1},  // equal lengths: the first differing pair of bytes
        {"AR-10", "AS-01", -1},
        {"建施-1", "A-1", -1},  // of different lengths too: Chinese before ASCII
        {"A-1", "建施-1", 1},
        {"JS-04", "S-01", -1},
        {"S-01", "JS-01", 1},
        {"施-16", "建施-01", 1},
        {"A1", "A-", -1},     // a digit before any other byte
        {"A-", "A1", 1},
        {"A1", "A建", -1},
        {"AB", "A", 1},       // a number that begins a longer one comes first
        {"A", "AB", -1},
        {"", "A", -1},
        {"", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sign(dbops::CompareDrawingNumbers(c.listed, c.arriving)), c.result)
            << c.listed << " vs " << c.arriving;
}

// Over keys of every kind the comparison is a total order: antisymmetric
// and transitive, so no arrival order can give two different catalogues.
TEST(DrawingListOrder, NumbersCompareInOneTotalOrder) {
    const std::vector<std::string> keys{"",      "1",     "12",    "12A",   "012B", "2",     "A",    "A-",
                                        "A-1",   "A1",    "A10",   "A2",    "AB",   "JS-01", "JS-04", "S-01",
                                        "建施-01", "施-16", "总-01", "建",    "建施", " a-1 ", "-",    "!1"};
    for (const auto& a : keys)
        for (const auto& b : keys) {
            const int ab = sign(dbops::CompareDrawingNumbers(a, b));
            EXPECT_EQ(ab, -sign(dbops::CompareDrawingNumbers(b, a))) << '"' << a << "\" vs \"" << b << '"';
            for (const auto& c : keys) {
                if (ab > 0 || sign(dbops::CompareDrawingNumbers(b, c)) > 0) continue;
                EXPECT_LE(sign(dbops::CompareDrawingNumbers(a, c)), 0) << a << " <= " << b << " <= " << c;
            }
        }
}

TEST(DrawingListOrder, LinesGoBeforeGreaterAndRightAfterTheFirstEqual) {
    auto line = [](const std::string& number, const std::string& tag) {
        return "P&N&Name@Cat@" + tag + "@" + number + "&A1";
    };
    std::vector<std::string> lines;
    for (const auto& [number, tag] : std::vector<std::pair<std::string, std::string>>{
             {"10", "ten"}, {"2", "two"}, {"A2", "a2"}, {"A10", "a10"}, {"5", "a"}, {"5", "b"}, {"5", "c"}}) {
        const std::string l = line(number, tag);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(dbops::DrawingLineSlot(lines, number)), l);
    }
    std::vector<std::string> names;
    for (const auto& l : lines) names.push_back(l.substr(l.find("Cat@") + 4, l.find('@', l.find("Cat@") + 4) - l.find("Cat@") - 4));
    EXPECT_EQ(names, (std::vector<std::string>{"two", "a", "c", "b", "ten", "a10", "a2"}));
}

TEST(DrawingListOrder, TheNumberLiesBetweenTheThirdAtAndTheNextAmpersand) {
    EXPECT_EQ(dbops::DrawingNumberOfLine("P&1&N@C@Name@ 12-3 &A1&第 1 版"), " 12-3 ");
    EXPECT_EQ(dbops::DrawingNumberOfLine("P&1&N@C@Name@7"), "7");
    EXPECT_EQ(dbops::DrawingNumberOfLine("no ats"), "");
}

}  // namespace
