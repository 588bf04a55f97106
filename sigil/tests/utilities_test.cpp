// Text routines and workstation values of the module.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/fixtures.h"
#include "utilities.h"
#include "local_work.h"
#include "win/registry.h"
#include "workstation.h"

namespace {

// Blanks and tabs go from both ends, those between words stay, and a text of blanks alone becomes
// empty.
TEST(TextRoutines, TrimBlanks) {
    for (auto [in, out] : {std::pair{"  ab\t ", "ab"}, {"   ", ""}, {"\t", ""}, {"a b", "a b"}, {"", ""}, {" 图框 ", "图框"}}) {
        std::string s = in;
        sigil::TrimBlanks(s);
        EXPECT_EQ(s, out) << '"' << in << '"';
    }
}

TEST(TextRoutines, NextCommaToken) {
    struct Case {
        const char* text;
        size_t limit;
        const char* token;
        size_t next;
    };
    // The result is a byte offset. After a comma it points past it: 图框 is six bytes, so the next
    // token starts at 7. When the limit ends the token, it points at the first byte not taken, as
    // 3 in abcdef,x.
    for (const Case& c : {Case{"12,7", 10, "12", 3}, Case{",7", 10, "", 1}, Case{"abc", 10, "abc", 3},
                          Case{"abcdef,x", 3, "abc", 3}, Case{"图框,1", 10, "图框", 7}, Case{"图框,1", 3, "图", 3},
                          Case{"", 5, "", 0}}) {
        // Filled beforehand to show that an empty token overwrites what the caller had.
        std::string token = "junk";
        EXPECT_EQ(sigil::NextCommaToken(c.text, 0, token, c.limit), c.next) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
    }
}

TEST(TextRoutines, MTextCodes) {
    // Only the capital code is removed; a small p and a lone backslash at the end stay.
    for (auto [in, out] : {std::pair{"A\\PB", "AB"}, {"\\P\\PA", "A"}, {"a\\pb", "a\\pb"}, {"end\\", "end\\"}}) {
        std::string s = in;
        sigil::RemoveParagraphBreaks(s);
        EXPECT_EQ(s, out) << in;
    }
    // A font code reaches to the next semicolon, or to the end of the text if there is none.
    for (auto [in, out] : {std::pair{"\\fSimSun|b0;文字", "文字"}, {"a\\fx;b\\fy;c", "abc"}, {"a\\fno end", "a"}}) {
        std::string s = in;
        sigil::StripFontCodes(s);
        EXPECT_EQ(s, out) << in;
    }
}

TEST(TextRoutines, SplitRangeAndWordLists) {
    std::vector<std::string> pieces;
    int count = 0;
    EXPECT_TRUE(sigil::IsWordInList("张三", " 李四  张三 ", pieces, count));
    // 张 is only part of a word in the list, and whole words must match.
    EXPECT_FALSE(sigil::IsWordInList("张", "李四 张三", pieces, count));
    // Positions count from 0 and the end is excluded, so 1 to 3 gives bc; an empty or reversed
    // range gives no value.
    EXPECT_EQ(sigil::CopyRange("abcdef", 1, 3), "bc");
    EXPECT_EQ(sigil::CopyRange("abcdef", 2, 2), std::nullopt);
    EXPECT_EQ(sigil::CopyRange("abcdef", 3, 1), std::nullopt);
}

TEST(Workstation, ValuesReadAsLeadingNumbersAndTheSaveAsFlagRoundTrips) {
    zt::TempDir dir("sigil-ws");
    ::setenv("ZUNRO_REGISTRY_DIR", dir.path().c_str(), 1);
    namespace reg = win::reg;
    // Leading blanks are skipped and digits are read up to the first other character; without
    // digits the value is 0.
    for (auto [text, value] : {std::pair{"12abc", 12}, {"", 0}, {"  7", 7}, {"x1", 0}}) {
        reg::SetString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SPECIALTY", "", text);
        EXPECT_EQ(sigil::ReadSpecialty(), value) << text;
    }
    EXPECT_EQ(sigil::ReadFstampOnLayer(), 0);  // no Config key
    EXPECT_EQ(sigil::ReadSaveAsFlag(), 0);
    sigil::SetSaveAsFlag(1);
    EXPECT_EQ(sigil::ReadSaveAsFlag(), 1);
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SaveAs", ""), "1");
    reg::DeleteKey(reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SaveAs");
    EXPECT_EQ(sigil::ReadSaveAsFlag(), 0);
}

TEST(LocalWork, AutoSaveNames) {
    // The name must end in .sv$ in small letters, dot included.
    for (auto [path, yes] : {std::pair{"/tmp/drawing.sv$", true}, {"C:\\dwg\\a_autosave.sv$", true},
                             {"/tmp/DRAWING.SV$", false}, {"/tmp/sv$", false}, {"/tmp/a.sv$.dxf", false},
                             {"/tmp/a.dxf", false}}) {
        EXPECT_EQ(sigil::IsAutoSaveFile(path), yes) << path;
    }
}

}  // namespace
