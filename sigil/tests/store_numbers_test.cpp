// Bar-code serial numbers and drawing numbers, and two processes drawing
// serial numbers at the same moment.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "dbops/drawings/bar_codes.h"
#include "drawing_store.h"
#include "sigil_support.h"

namespace {

TEST(DrawingNumbers, IncrementTextNumber) {
    // The digits at the end are raised by one and keep their width, so A-009 becomes A-010 and A9
    // grows to A10. Text without a trailing number comes back unchanged. The number is a 32-bit
    // one: 2147483647 wraps to -2147483648, whose minus sign follows the dash of the prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"A-009", "A-010"}, {"A-099", "A-100"}, {"A9", "A10"}, {"A-000", "A-001"}, {"12", "13"},
        {"A-105", "A-106"}, {"abc", "abc"},     {"", ""},      {"0", "1"},         {"x-2147483647", "x--2147483648"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(sigil::IncrementTextNumber(in), out) << in;
}

TEST(BarCodes, NextValue) {
    // The leading digits are read, raised by one and padded to ten places, so "12ab" counts as 12.
    // Ten is a minimum width: 9999999999 grows to eleven digits.
    const std::pair<const char*, const char*> cases[] = {{"0000000041", "0000000042"},
                                                         {"9999999999", "10000000000"},
                                                         {"7", "0000000008"},
                                                         {"", "0000000001"},
                                                         {"12ab", "0000000013"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(dbops::NextBarCodeValue(in), out) << in;
}

class BarCodeTest : public zt::DataLayerTest {};

TEST_P(BarCodeTest, TakeNextBarCode) {
    sql("DELETE FROM code_rule");
    std::string code = "untouched";
    EXPECT_FALSE(sigil::TakeNextBarCode(code));
    // With no rule row the call fails and leaves the caller's string alone.
    EXPECT_EQ(code, "untouched");
    sql("INSERT INTO code_rule (id, newvalue) VALUES (1, '0000000041')");
    ASSERT_TRUE(sigil::TakeNextBarCode(code));
    // The stored value is handed out first and then moved on, so the first call gives 41 itself,
    // not 42.
    EXPECT_EQ(code, "0000000041");
    ASSERT_TRUE(sigil::TakeNextBarCode(code));
    EXPECT_EQ(code, "0000000042");
    sql("UPDATE code_rule SET newvalue = '9999999999'");
    ASSERT_TRUE(sigil::TakeNextBarCode(code));
    ASSERT_TRUE(sigil::TakeNextBarCode(code));
    EXPECT_EQ(code, "10000000000");
}

TEST_P(BarCodeTest, TwoProcessesNeverShareANumber) {
    sql("DELETE FROM code_rule");
    sql("INSERT INTO code_rule (id, newvalue) VALUES (1, '0000000001')");
    // The process id keeps the files of simultaneous runs apart; each child adds its own index.
    const std::string out = ::testing::TempDir() + "barcodes-" + std::to_string(getpid()) + "-";
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            std::ofstream file(out + std::to_string(k));
            int failures = 0;
            for (int i = 0; i < 200; ++i) {
                std::string code;
                if (sigil::TakeNextBarCode(code)) file << code << "\n";
                else ++failures;
            }
            // Closed by hand because _exit runs no destructors and would lose buffered lines.
            // _exit also keeps the child from running the test's teardown, which belongs to the
            // parent.
            file.close();
            _exit(failures == 0 ? 0 : 1);
        }
    }
    // A set drops duplicates, so 2 x 200 draws leave 400 entries only if no number was given out
    // twice.
    std::set<std::string> codes;
    for (int k = 0; k < 2; ++k) {
        int status = 0;
        ASSERT_EQ(waitpid(children[k], &status, 0), children[k]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream file(out + std::to_string(k));
        for (std::string line; std::getline(file, line);) codes.insert(line);
        std::remove((out + std::to_string(k)).c_str());
    }
    EXPECT_EQ(codes.size(), 400u);
    // All codes have ten digits, so text order is number order. With 400 different codes starting
    // at 1, a highest of 400 means no number was skipped.
    EXPECT_EQ(*codes.rbegin(), "0000000400");
}

ZT_INSTANTIATE_ENGINES(BarCodeTest);

}  // namespace
