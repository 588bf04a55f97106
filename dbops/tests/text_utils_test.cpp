// Wildcards, quote doubling, number text, file names and the copy into the temp folder.
#include "dbops/settings/workstation.h"
#include "dbops/text/file_names.h"
#include "dbops/text/line_files.h"
#include "dbops/text/matching.h"
#include "dbops/text/numbers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "testing/fixtures.h"
#include "win/gbk.h"

namespace {

// The row file both CAD modules share: what an older installation wrote in
// GBK reads as the same lines as UTF-8, and a value cannot add a line.
TEST(TextUtils, LineFilesReadGbkAndUtf8AlikeAndWriteOneValueALine) {
    const std::vector<std::string> lines{"42", "图号$图名 ", "", "  A1"};
    const std::vector<std::string> trimmed{"42", "图号$图名", "", "A1"};
    const std::string utf8 = "42\n图号$图名 \n\n  A1\n";
    EXPECT_EQ(dbops::LinesOfText(utf8), trimmed);
    EXPECT_EQ(dbops::LinesOfText(win::utf8ToGbk(utf8)), trimmed);
    EXPECT_EQ(dbops::LinesOfText("42\r\n图号$图名\r\n\r\nA1"), trimmed);
    EXPECT_TRUE(dbops::LinesOfText("").empty());
    EXPECT_EQ(dbops::TextOfLines(lines), utf8);
    EXPECT_EQ(dbops::TextOfLines({"a\nb", "c\r"}), "a b\nc \n");
    EXPECT_EQ(dbops::LinesOfText(dbops::TextOfLines({"a\nb", "c"})), (std::vector<std::string>{"a b", "c"}));
}

TEST(TextUtils, WildcmpMatchesTheWholeText) {
    struct Case {
        const char* wild;
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"*.dwg", "a.dwg", 1},   {"*.dwg", ".dwg", 1},     {"*.dwg", "a.DWG", 0},
        {"*.dwg", "a.dwgx", 0},  {"a?c", "abc", 1},        {"a?c", "ac", 0},
        {"*", "", 1},            {"a*b*c", "aXbYbc", 1},   {"", "", 1},
        {"", "a", 0},            {"a*", "a", 1},           {"**a", "ba", 1},
        {"a*c", "abcbd", 0},     {"?", "", 0},             {"图*.dwg", "图纸1.dwg", 1},
        {"??", "图", 1},          {"?", "图", 0},  // a Chinese character is two bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbops::wildcmp(c.wild, c.text), c.expected) << c.wild << " ~ " << c.text;
}

TEST(TextUtils, RepSpecCharDoublesQuotesAndCutsWholeUnits) {
    const std::pair<std::string, std::string> cases[] = {
        {"it''s", "it''''s"}, {"plain", "plain"}, {"'", "''"}, {"", ""}, {"张'三", "张''三"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(dbops::repSpecChar(in), out) << in;

    // 1022 bytes then a quote: the doubled quote does not fit, and is not split.
    const std::string cut = dbops::repSpecChar(std::string(1022, 'a') + "'b");
    EXPECT_EQ(cut, std::string(1022, 'a'));
    EXPECT_EQ(dbops::repSpecChar(std::string(2000, 'x')).size(), 1023u);
    // 511 hanzi are 1022 code-page bytes; the 512th does not fit.
    std::string han;
    for (int i = 0; i < 600; ++i) han += "图";
    EXPECT_EQ(dbops::repSpecChar(han).size(), 511u * 3);
}

TEST(TextUtils, TrimZeroToStr) {
    const std::pair<double, const char*> cases[] = {
        {1.5, "1.5"}, {2.0, "2"},     {10.25, "10.25"}, {10, "10"},       {0, "0"},
        {-2.5, "-2.5"}, {3.0004, "3"}, {100, "100"},     {0.125, "0.125"}, {1e6, "1000000"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(dbops::trimZeroToStr(v), text) << v;
}

TEST(TextUtils, GetShortName) {
    struct Case {
        const char* path;
        const char* expected;  // "=" when the name stays as it was
    };
    const Case cases[] = {
        {"C:\\dir\\a.dwg", "a.dwg"}, {"dir/a.dwg", "a.dwg"},      {"a.dwg", "="},
        {"/a.dwg", "="},             {"\\a.dwg", "="},            {"C:\\dir/a.dwg", "dir/a.dwg"},
        {"/x/y/z.txt", "z.txt"},     {"dir\\", ""},
    };
    for (const Case& c : cases) {
        std::string name = "=";
        dbops::GetShortName(c.path, name);
        EXPECT_EQ(name, c.expected) << c.path;
    }
}

TEST(TextUtils, CopyFile2LocalCopiesIntoTheTempFolder) {
    zt::TempDir dir("dbops-copy");
    setenv("ZUNRO_TEMP_DIR", dir.file("tmp").c_str(), 1);
    std::filesystem::create_directories(dir.file("tmp"));
    std::string target = "untouched";
    EXPECT_EQ(dbops::CopyFile2Local(dir.file("missing.dwg"), target), 0);
    EXPECT_EQ(target, "untouched");
    EXPECT_EQ(dbops::CopyFile2Local(dir.path(), target), 0);  // a folder is no file
    EXPECT_EQ(target, "untouched");

    std::ofstream(dir.file("a.dwg")) << "first";
    ASSERT_EQ(dbops::CopyFile2Local(dir.file("a.dwg"), target), 1);
    EXPECT_EQ(target, dir.file("tmp") + "/tolvar/a.dwg");
    std::ofstream(dir.file("a.dwg")) << "second";
    ASSERT_EQ(dbops::CopyFile2Local(dir.file("a.dwg"), target), 1);  // replaces the copy
    std::ifstream in(target);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "second");
}

}  // namespace
