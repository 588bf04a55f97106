// The template files' INI store: what a file reads as (sections, entries,
// comments, refusals), what the store writes back, and the atomic write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ini/ini_store.h"
#include "testing/fixtures.h"
#include "win/gbk.h"

namespace ht {
namespace {

using helm::CIniStore;

// Binary mode keeps every CR and LF as given, which the line-ending cases depend on. The stream is
// a temporary, so the file is flushed and closed before the next statement reads it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads without newline translation, so comparisons are byte for byte. A file that cannot be
// opened comes back as an empty string, not as an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each case goes through a real file: the bytes are written, read by a store and, where the file
// is accepted, compared with the store's normalized text. That text uses LF alone and ends each
// section with an empty line.
TEST(IniStore, ReadsFilesAsTheirLinesSay) {
    struct Case {
        const char* what;
        std::string file;
        bool read;
        // The store written back ("" when nothing is checked).
        std::string written;
    } cases[] = {
        {"empty file", "", false, ""},
        {"only comments", ";one\n# two\n", false, ""},
        {"a tab at the start", "[a]\n\tx=1\n", false, ""},
        {"a non-ASCII first byte", "[a]\n\xe4\xb8\xad=1\n", false, ""},
        {"plain", "[7]\nChecked=1\n\n[8]\nChecked=0\n", true, "[7]\nChecked=1\n\n[8]\nChecked=0\n\n"},
        {"CR LF, CR CR LF and LF alike", "[a]\r\nx=1\r\r\ny=2\n", true, "[a]\nx=1\ny=2\n\n"},
        {"a comment ending in several CRs, and one at the file's end", "[a]\n;c\r\r\r\n;d\r\r", true,
         "[a]\n;c\n;d\n\n"},
        {"blanks around = stay", "[a]\nname = value\n", true, "[a]\nname = value\n\n"},
        {"a value keeps = ; #", "[a]\nk=v=w;x#y\n", true, "[a]\nk=v=w;x#y\n\n"},
        {"bracket before = opens a section", "text [b] = 3\nk=1\n", true, "[b]\nk=1\n\n"},
        {"a bracket never closed is skipped", "[a]\n[open\nk=1\n", true, "[a]\nk=1\n\n"},
        {"entries before any section", "k=1\n[a]\n", true, "[]\nk=1\n\n[a]\n\n"},
        {"header and section comments, text before ; dropped", ";head\n[a]\nabc # note\nk=1\n", true,
         ";head\n\n[a]\n; note\nk=1\n\n"},
        {"a repeated entry keeps the last value", "[a]\nk=1\nk=2\n", true, "[a]\nk=2\n\n"},
        {"a repeated section stays empty, its entries go to the first", "[7]\nChecked=1\n[7]\nChecked=0\nx=5\n",
         true, "[7]\nChecked=0\nx=5\n\n[7]\n\n"},
        {"lines without a mark are skipped", "[a]\njust text\nk=1\n", true, "[a]\nk=1\n\n"},
        {"GBK text is read", "[a]\nname=" + win::utf8ToGbk("建筑") + "\n", true, "[a]\nname=建筑\n\n"},
    };
    zt::TempDir dir;
    const std::string path = dir.path() + "/t.rrt";
    // One path serves all cases because each write truncates the file, and a new store per round
    // keeps sections of one case out of the next.
    for (const Case& c : cases) {
        writeBytes(path, c.file);
        CIniStore store(path);
        EXPECT_EQ(store.ReadFile(), c.read) << c.what;
        // A refused file can leave the store partly filled, so its text is not held against the
        // empty placeholder.
        if (c.read) {
            EXPECT_EQ(store.Text(), c.written) << c.what;
        }
    }
    // What came before a refused line stays in the store.
    writeBytes(path, "[a]\nk=1\n\tbad\n[b]\n");
    CIniStore partial(path);
    EXPECT_FALSE(partial.ReadFile());
    // A key here is a section. Reading stops at the line with the tab, so [a] with k=1 is kept and
    // [b] is never reached, which gives one section.
    EXPECT_EQ(partial.KeyCount(), 1);
    EXPECT_EQ(partial.GetValue("a", "k"), "1");
    EXPECT_FALSE(CIniStore(dir.path() + "/missing.rrt").ReadFile());
    EXPECT_FALSE(CIniStore(dir.path()).ReadFile());  // a folder is no file
}

// One store is carried through all steps, so their order matters: Sec becomes section 0 and n
// section 1, and n gets its entries i, f and s at positions 0, 1 and 2.
TEST(IniStore, LooksUpByNameWithoutLatinCaseAndByPosition) {
    CIniStore store;
    EXPECT_EQ(store.AddKeyName("Sec"), 0);
    EXPECT_TRUE(store.SetValue("sec", "Checked", "1"));
    EXPECT_EQ(store.GetValue("SEC", "checked"), "1");
    // Only letter case is ignored. The trailing blank counts as part of the name, so the lookup
    // misses and returns the given default.
    EXPECT_EQ(store.GetValue("sec", "checked ", "none"), "none");
    // With false as the last argument nothing is created: the first call lacks the section, the
    // second only the entry. The count of 1 below shows that no section "other" was left behind.
    EXPECT_FALSE(store.SetValue("other", "k", "v", false));
    EXPECT_FALSE(store.SetValue("sec", "k", "v", false));
    EXPECT_EQ(store.KeyCount(), 1);
    EXPECT_TRUE(store.SetValueI("n", "i", -42));
    EXPECT_TRUE(store.SetValueF("n", "f", 1.5));
    EXPECT_TRUE(store.SetValueFormat("n", "s", "%d-%s", 7, "x"));
    EXPECT_EQ(store.GetValue("n", "f"), "1.500000");
    EXPECT_EQ(store.GetValueI("n", "i"), -42);
    // The stored text is "7-x"; the number is taken from its leading digits and ends at the dash.
    EXPECT_EQ(store.GetValueI("n", "s"), 7);
    EXPECT_EQ(store.GetValueI("n", "missing", 9), 9);
    int a = 0;
    char b[8] = {};
    // The width 7 leaves room for the terminating zero in the 8 bytes of b. The result is the
    // number of fields converted, as with sscanf.
    EXPECT_EQ(store.GetValueScan("n", "s", "%d-%7s", &a, b), 2);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(std::string(b), "x");
    EXPECT_EQ(store.GetValueScan("n", "missing", "%d", &a), 0);
    EXPECT_EQ(store.FindEntryIndex(1, "F"), 1);
    EXPECT_EQ(store.EntryName("n", 2), "s");
    // A position outside the store gives an empty name, just as GetValueAt below falls back to its
    // default.
    EXPECT_EQ(store.EntryName(5, 0), "");
    // Entry 0 of section 1 is i, so this replaces the -42 set above.
    EXPECT_TRUE(store.SetValueAt(1, 0, "3"));
    EXPECT_EQ(store.GetValueAt(1, 0), "3");
    EXPECT_EQ(store.GetValueAt(1, 9, "d"), "d");
    EXPECT_TRUE(store.AddKeyComment("N", "c1"));
    EXPECT_FALSE(store.AddKeyComment("none", "c"));
    EXPECT_EQ(store.KeyCommentCount(1), 1);
    EXPECT_TRUE(store.DeleteKeyComment("n", 0));
    EXPECT_FALSE(store.DeleteKeyComment("n", 0));
    store.AddHeaderComment("h");
    EXPECT_EQ(store.HeaderCommentText(0), "h");
    EXPECT_TRUE(store.DeleteHeaderComment(0));
    // Removes i from n, whatever the case of the names, and leaves f and s.
    EXPECT_TRUE(store.DeleteEntry("N", "I"));
    EXPECT_EQ(store.EntryCount("n"), 2);
    EXPECT_TRUE(store.DeleteKey("SEC"));
    EXPECT_EQ(store.FindKeyIndex("sec"), -1);
    // Section n is still there, so the miss for N comes from the case setting alone.
    store.m_bCaseInsensitive = false;
    EXPECT_EQ(store.FindKeyIndex("N"), -1);
    store.Erase();
    EXPECT_EQ(store.KeyCount(), 0);
}

// Whatever is handed to the store, the file it writes reads back as the same
// sections and entries: a line break would start sections or entries of its
// own, and an entry name holding the file's marks would read as another line.
TEST(IniStore, EveryLineItWritesStaysOneLine) {
    struct Case {
        const char* what;
        std::function<bool(CIniStore&)> add;
    };
    // Each edit runs on a store that already holds Design_Task in Work1, so a refusal comes from
    // the text handed in and not from a missing target. SetValueAt(0, 0) relies on that entry too.
    const Case refused[] = {
        {"a value with LF", [](CIniStore& s) { return s.SetValue("Work1", "Design_Task", "A\n[Work2]\nDesign_Task=B"); }},
        {"a value with CR", [](CIniStore& s) { return s.SetValue("Work1", "Remarks", "A\rB"); }},
        {"a value set by position", [](CIniStore& s) { return s.SetValueAt(0, 0, "A\nB"); }},
        {"a formatted value", [](CIniStore& s) { return s.SetValueFormat("Work1", "x", "%s", "1\n2"); }},
        {"a section name", [](CIniStore& s) { return s.SetValue("W\n[X]", "k", "v"); }},
        {"a new section", [](CIniStore& s) { return s.AddKeyName("W\nk=v") >= 0; }},
        {"an entry name with a line break", [](CIniStore& s) { return s.SetValue("Work1", "a\nb", "v"); }},
        {"an entry name with =", [](CIniStore& s) { return s.SetValue("Work1", "a=b", "v"); }},
        {"an entry name with ;", [](CIniStore& s) { return s.SetValue("Work1", "a;b", "v"); }},
        {"an entry name opening a section", [](CIniStore& s) { return s.SetValue("Work1", "[b]", "v"); }},
        {"an entry name of a non-ASCII first byte", [](CIniStore& s) { return s.SetValue("Work1", "任务", "v"); }},
        {"a header comment", [](CIniStore& s) { return s.AddHeaderComment("c\n[X]"); }},
        {"a section comment", [](CIniStore& s) { return s.AddKeyComment("Work1", "c\rk=v"); }},
    };
    for (const Case& c : refused) {
        CIniStore store;
        ASSERT_TRUE(store.SetValue("Work1", "Design_Task", "方案"));
        // Comparing the whole text catches half-done edits, such as a new section left behind
        // after its entry was refused.
        const std::string before = store.Text();
        EXPECT_FALSE(c.add(store)) << c.what;
        EXPECT_EQ(store.Text(), before) << c.what;
        CIniStore back;
        ASSERT_TRUE(back.ReadText(store.Text())) << c.what;
        // Had the first case been taken, its value would have written a [Work2] line and two
        // sections would be read back.
        EXPECT_EQ(back.KeyCount(), 1) << c.what;
    }
    // What a line holds besides a line break is taken and read back as it was.
    CIniStore store;
    // The header is written as [a]b], so the name must run to the last closing bracket. In the
    // entry line the first = ends the name, and the later marks belong to the value.
    EXPECT_TRUE(store.SetValue("a]b", "k x", "v=w;#[y]"));
    // Written as a line that starts with =, which must read back as an entry with an empty name.
    EXPECT_TRUE(store.SetValue("a]b", "", "empty name"));
    CIniStore back;
    ASSERT_TRUE(back.ReadText(store.Text()));
    EXPECT_EQ(back.KeyCount(), 1);
    EXPECT_EQ(back.GetValue("a]b", "k x"), "v=w;#[y]");
    EXPECT_EQ(back.GetValue("a]b", ""), "empty name");
}

TEST(IniStore, WriteReplacesTheFileWholeAndReportsFailure) {
    zt::TempDir dir;
    const std::string path = dir.path() + "/t.rrt";
    // The old content is longer than the new, so writing over it in place without truncating would
    // leave a tail that the comparison below shows.
    writeBytes(path, "old content that is longer than the new one\n");
    CIniStore store(path);
    store.SetValueI("12", "Checked", 1);
    ASSERT_TRUE(store.WriteFile());
    EXPECT_EQ(readBytes(path), "[12]\nChecked=1\n\n");
    // No stray temp file beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    // The parent folders do not exist, so the file cannot be created, and the failure has to
    // arrive as a false result.
    store.SetPath(dir.path() + "/no/such/folder/t.rrt");
    EXPECT_FALSE(store.WriteFile());
}

}  // namespace
}  // namespace ht
