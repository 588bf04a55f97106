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
        {"建施-1", "A-1", 1},  // the longer listed number: a letter against a digit decides
        {"AB", "A", -1},      // no rule decides: less
        {"", "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sign(dbops::CompareDrawingNumbers(c.listed, c.arriving)), c.result)
            << c.listed << " vs " << c.arriving;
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
