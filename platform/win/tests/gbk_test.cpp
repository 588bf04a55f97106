#include "win/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Gbk, LengthCountsGbkBytes) {
    struct Case {
        const char* text;
        size_t length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文", 4},
        {"图号A-01", 8},
        {"é", 2},        // Latin letters in GBK are two bytes
        {"€", 2},
        {"㐀", 4},       // outside GBK: GB18030's four bytes
        {"a😀b", 6},
        {"a\xFF\xE4\xB8" "b", 5},  // each malformed byte counts as one
    };
    for (const auto& c : cases) EXPECT_EQ(win::gbkLength(c.text), c.length) << c.text;
}

TEST(Gbk, ConvertsBothWays) {
    EXPECT_EQ(win::utf8ToGbk("啊阿爱"), "\xB0\xA1\xB0\xA2\xB0\xAE");
    EXPECT_EQ(win::utf8ToGbk("a中b"), "a\xD6\xD0" "b");
    EXPECT_EQ(win::gbkToUtf8("\xD6\xD0\xB9\xFA"), "中国");
    for (const char* s : {"", "plain", "设计图纸 No.3", "㐀😀€"}) {
        EXPECT_EQ(win::gbkToUtf8(win::utf8ToGbk(s)), s);
    }
    // A byte GBK does not have is not dropped silently.
    EXPECT_EQ(win::gbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(Gbk, CompareFollowsGbkByteOrder) {
    // Ordered as GBK orders them; in Unicode 爱 (U+7231) comes before 阿 (U+963F).
    std::vector<std::string> ordered = {"", "Z", "a", "ab", "㐀", "丂", "啊", "阿", "爱", "国", "一", "中"};
    for (size_t i = 0; i < ordered.size(); ++i) {
        for (size_t j = 0; j < ordered.size(); ++j) {
            int c = win::gbkCompare(ordered[i], ordered[j]);
            int want = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ((c > 0) - (c < 0), want) << ordered[i] << " vs " << ordered[j];
        }
    }
    // The first differing character decides, after a common prefix.
    EXPECT_LT(win::gbkCompare("图号阿", "图号爱"), 0);
    EXPECT_LT(win::gbkCompare("图号爱z", "图号爱中"), 0);
    EXPECT_GT(win::gbkCompare("中a", "中"), 0);
    EXPECT_LT(win::gbkCompare("ab", "a啊"), 0);

    std::vector<std::string> shuffled = {"爱", "阿", "啊", "b", "啊a"};
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return win::gbkCompare(a, b) < 0; });
    EXPECT_EQ(shuffled, (std::vector<std::string>{"b", "啊", "啊a", "阿", "爱"}));
}

TEST(Gbk, CompareAgreesWithConvertedBytes) {
    // The shortcut over the common prefix must give what comparing the whole
    // converted strings gives.
    std::vector<std::string> texts = {"A1", "A1中", "A1中国", "A1国", "A1㐀", "A1😀", "A1é", "A1z",
                                      // malformed: a cut character, stray bytes
                                      "A1\xE4\xB8", "A1\xE4\xB8z", "A1\x80", "A1\x80\x80", "A1?",
                                      "A1\xD6\xD0"};
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            int want = win::utf8ToGbk(a).compare(win::utf8ToGbk(b));
            int got = win::gbkCompare(a, b);
            EXPECT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << a << " vs " << b;
        }
    }
}

TEST(Gbk, TruncateNeverCutsACharacter) {
    struct Case {
        const char* text;
        size_t max;
        const char* want;
    } cases[] = {
        {"abcdef", 3, "abc"},
        {"中文字", 4, "中文"},
        {"中文字", 5, "中文"},   // half a character is dropped
        {"中文字", 1, ""},
        {"a中b", 2, "a"},
        {"a中b", 3, "a中"},
        {"ab㐀c", 5, "ab"},      // a four-byte character
        {"ab㐀c", 6, "ab㐀"},
        {"中", 0, ""},
        {"中文", 100, "中文"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::gbkTruncate(c.text, c.max), c.want) << c.text << " / " << c.max;
    }
}

TEST(Gbk, Utf8ValidityAndLenientReading) {
    EXPECT_TRUE(win::isValidUtf8(""));
    EXPECT_TRUE(win::isValidUtf8("中文 abc 😀"));
    EXPECT_FALSE(win::isValidUtf8("\xD6\xD0\xCE\xC4"));  // 中文 in GBK
    EXPECT_FALSE(win::isValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(win::isValidUtf8("\xED\xA0\x80"));      // a surrogate
    EXPECT_FALSE(win::isValidUtf8("\xE4\xB8"));          // cut short
    EXPECT_FALSE(win::isValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF

    EXPECT_EQ(win::toUtf8Lenient("中文"), "中文");
    EXPECT_EQ(win::toUtf8Lenient("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(win::toUtf8Lenient("server=\xB7\xFE\xCE\xF1\xC6\xF7"), "server=服务器");
}

TEST(Gbk, ThreadsConvertIndependently) {
    // Each thread has its own converter state.
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                if (win::gbkLength("设计院图纸" + std::to_string(i)) != 10 + std::to_string(i).size() ||
                    win::gbkCompare("阿", "爱") >= 0) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(Gbk, CodePageToUtf8) {
    struct Case {
        const char* page;
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {"CP1252", "caf\xE9 \x80", "café €"},
        {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"SHIFT_JIS", "\x93\xFA\x96\x7B", "日本"},
        {"CP1252", "", ""},
        // A byte the code page does not have, or a character cut off at the
        // end, becomes U+FFFD; the rest is kept.
        {"CP1252", "a\x81" "b", "a\xEF\xBF\xBD" "b"},
        {"SHIFT_JIS", "\x93\xFA\x96", "日\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        auto got = win::codePageToUtf8(c.bytes, c.page);
        ASSERT_TRUE(got.has_value()) << c.page;
        EXPECT_EQ(*got, c.utf8) << c.page << " " << c.bytes;
    }
    EXPECT_FALSE(win::codePageToUtf8("abc", "NO-SUCH-PAGE").has_value());
}

}  // namespace
