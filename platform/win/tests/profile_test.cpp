/*
 * Checks reading and writing of INI files through functions modelled on the Win32 profile calls.
 * Reads match names without case, take the first match and fall back to a default; a size limit is
 * counted in GBK bytes although the strings passed are UTF-8. Writes and deletions produce the
 * whole text anew, in UTF-8 with LF line ends, and a write puts a new file in place of the old
 * one. Each test works on a file in its own temp folder, so the tests don't depend on each other's
 * order, and most compare the complete file text to show that the other lines survived.
 */
#include "win/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "temp_dir.h"

namespace {

using wintest::readFile;
using wintest::TempDir;
using wintest::writeFile;

// Shared by the string and the integer test, so a changed line can move expectations in both. The
// second [database] at the end has to stay behind the first: it shows that a repeated section
// isn't merged into the earlier one.
const char* kConfig =
    "; database settings\r\n"
    "[DATABASE]\r\n"
    "server = db-host \r\n"
    "  dbname=zunro\r\n"
    "Title=设计院图纸管理\r\n"
    "quoted = \"  padded  \"\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "bare\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "\r\n"
    "[ AuditParam ]\r\n"
    "TextHeight=3.5mm\r\n"
    "LineWidth= -12abc\r\n"
    "ArrowSize=abc\r\n"
    "Big=99999999999\r\n"
    "Plus=+7\r\n"
    "[database]\r\n"
    "extra=from the second copy\r\n";

TEST(Profile, ReadsWithWin32Semantics) {
    TempDir dir;
    std::string ini = dir / "config.ini";
    writeFile(ini, kConfig);

    struct Case {
        const char* section;
        const char* key;
        const char* def;
        // The caller's buffer size with its terminator included, so size-1 GBK bytes are left for
        // text; 0 means no limit. Size 4 cuts "db-host" to "db-", and size 1 leaves nothing.
        size_t size;
        const char* want;
    } cases[] = {
        {"DATABASE", "server", "x", 0, "db-host"},
        {"database", "SERVER", "x", 0, "db-host"},      // names without case
        {"  Database ", " dbname  ", "x", 0, "zunro"},  // names trimmed
        {"DATABASE", "Title", "", 0, "设计院图纸管理"},
        {"DATABASE", "Title", "", 7, "设计院"},   // 6 GBK bytes fit in 7-1
        {"DATABASE", "Title", "", 8, "设计院"},   // 7 bytes: not half a character
        {"DATABASE", "Title", "", 9, "设计院图"},
        {"DATABASE", "Title", "", 1, ""},
        {"DATABASE", "server", "x", 4, "db-"},
        {"DATABASE", "quoted", "", 0, "  padded  "},  // one pair of quotes stripped
        {"DATABASE", "half", "", 0, "\"open"},
        {"DATABASE", "empty", "x", 0, ""},  // present but empty is not missing
        {"DATABASE", "bare", "x", 0, ""},   // a key without '='
        {"DATABASE", "dup", "", 0, "first"},
        {"DATABASE", "extra", "none", 0, "none"},  // only the first copy of a section counts
        {"DATABASE", "missing", "fallback", 0, "fallback"},
        {"DATABASE", "missing", "fallback  ", 0, "fallback"},  // default loses trailing blanks
        {"DATABASE", "missing", "默认值", 5, "默认"},            // the default is cut too
        {"NOSECTION", "server", "d", 0, "d"},
        {"auditparam", "textheight", "", 0, "3.5mm"},
        {"DATABASE", "; database settings", "c", 0, "c"},  // comments are no keys
    };
    for (const auto& c : cases) {
        // The hanzi in these cases take two bytes each in GBK. Size 8 leaves 7 bytes, which hold
        // three of them, and the odd byte is dropped; size 9 leaves 8 and the fourth fits. Their
        // length in UTF-8, three bytes each, plays no part.
        EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, c.def, ini, c.size), c.want)
            << "[" << c.section << "] " << c.key << " size " << c.size;
    }
    EXPECT_EQ(win::GetPrivateProfileString("DATABASE", "server", "gone", dir / "none.ini"), "gone");
    // A folder in place of the file acts like a missing file: the default comes back.
    EXPECT_EQ(win::GetPrivateProfileString("DATABASE", "server", "gone", dir.path()), "gone");
}

// Parsing skips leading blanks, takes an optional sign and digits, and stops at the first other
// character: "3.5mm" gives 3 and " -12abc" gives -12. A value without leading digits gives 0 and
// not the default, which is kept for a missing or empty value. 99999999999 is held at the largest
// int instead of wrapping.
TEST(Profile, IntTakesTheLeadingNumber) {
    TempDir dir;
    std::string ini = dir / "config.ini";
    writeFile(ini, kConfig);
    struct Case {
        const char* key;
        int def;
        int want;
    } cases[] = {
        {"TextHeight", 9, 3}, {"LineWidth", 9, -12}, {"ArrowSize", 9, 0},   {"Plus", 9, 7},
        {"Big", 9, 2147483647}, {"missing", 9, 9},   {"missing", -4, -4},
    };
    for (const auto& c : cases) {
        // The file spells this section "[ AuditParam ]", so both the case and the blanks inside
        // the brackets have to be ignored.
        EXPECT_EQ(win::GetPrivateProfileInt("AUDITPARAM", c.key, c.def, ini), c.want) << c.key;
    }
    // An empty value counts as none, as with the original call.
    EXPECT_EQ(win::GetPrivateProfileInt("DATABASE", "empty", 5, ini), 5);
    EXPECT_EQ(win::GetPrivateProfileInt("DATABASE", "x", 42, dir / "none.ini"), 42);
}

TEST(Profile, ReadsAnOldGbkFile) {
    TempDir dir;
    std::string ini = dir / "template.wst";
    // [计划] / 名称=方案设计 / 天数=12, written in GBK with CRLF.
    writeFile(ini,
              "[\xBC\xC6\xBB\xAE]\r\n"
              "\xC3\xFB\xB3\xC6=\xB7\xBD\xB0\xB8\xC9\xE8\xBC\xC6\r\n"
              "\xCC\xEC\xCA\xFD=12\r\n");
    // The names are asked for in UTF-8 while the file holds GBK, so its text must be converted
    // before names are compared.
    EXPECT_EQ(win::GetPrivateProfileString("计划", "名称", "", ini), "方案设计");
    // Size 5 leaves 4 bytes, two characters, the same count as for a UTF-8 file.
    EXPECT_EQ(win::GetPrivateProfileString("计划", "名称", "", ini, 5), "方案");
    EXPECT_EQ(win::GetPrivateProfileInt("计划", "天数", 0, ini), 12);
    EXPECT_EQ(win::GetPrivateProfileSectionNames(ini), std::vector<std::string>{"计划"});

    // A write turns the file into UTF-8 and keeps what was there.
    ASSERT_TRUE(win::WritePrivateProfileString("计划", "阶段", "施工图", ini));
    // The old lines were converted along with the new one, and their CRLF ends became LF; a file
    // with two encodings would be unreadable.
    EXPECT_EQ(readFile(ini), "[计划]\n名称=方案设计\n天数=12\n阶段=施工图\n");
}

// A new section goes to the end of the file, after a blank line if there is text before it. A new
// key follows its section's last entry, ahead of the blank line and comment that lead into the
// next section. A replaced line keeps the key as the file spells it but loses the blanks around
// "=". With duplicate keys the first is changed, the one a read finds.
TEST(Profile, WritesCreateWhatIsMissingAndKeepTheRest) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"new file", nullptr, "DATABASE", "server", "db1", "[DATABASE]\nserver=db1\n"},
        {"new section after the others", "; top\n[A]\nx=1\n", "B", "y", "2",
         "; top\n[A]\nx=1\n\n[B]\ny=2\n"},
        {"new key after the section's last entry", "[A]\nx=1\n\n; about B\n[B]\nz=3\n", "a", "y",
         "2", "[A]\nx=1\ny=2\n\n; about B\n[B]\nz=3\n"},
        {"key into an empty section", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
        {"replace keeps the file's spelling and order", "[A]\r\nFirst = 1\r\nSECOND=2\r\nthird=3\r\n",
         "a", "second", "two", "[A]\nFirst = 1\nSECOND=two\nthird=3\n"},
        {"first of duplicate keys is replaced", "[A]\nk=1\nk=2\n", "A", "K", "9", "[A]\nk=9\nk=2\n"},
        {"value with hanzi", "", "设置", "名称", "图纸", "[设置]\n名称=图纸\n"},
        {"blanks at the ends are kept by quoting", "[A]\n", "A", "pad", " x ", "[A]\npad=\" x \"\n"},
        {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        {"trimmed names", "[A]\n", " A ", " k ", "v", "[A]\nk=v\n"},
        // Written with LF ends, a line must not keep a CR of its old end, or
        // each later write would change it again.
        {"comment ending in several CRs", "[A]\r\n; note\r\r\r\nk=1\r\r\n", "A", "k", "2",
         "[A]\n; note\nk=2\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string ini = dir / "config.ini";
        // An empty string still makes a file, an empty one; only a null pointer leaves the path
        // missing.
        if (c.before) writeFile(ini, c.before);
        ASSERT_TRUE(win::WritePrivateProfileString(c.section, c.key, c.value, ini)) << c.name;
        EXPECT_EQ(readFile(ini), c.after) << c.name;
        // Reading back covers what the raw text can't show, such as that the quotes written around
        // " x " come off again and its blanks return.
        EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, "?", ini), c.value) << c.name;
    }
}

TEST(Profile, WriteRefusesLineBreaksAndBadNames) {
    TempDir dir;
    std::string ini = dir / "config.ini";
    writeFile(ini, "[A]\nk=1\n");
    // Written as it stands, this value would start a section and a key of its own on the next
    // lines.
    EXPECT_FALSE(win::WritePrivateProfileString("A", "k", "1\n[B]\nevil=1", ini));
    // The line "a=b=1" would read back as key "a" with the value "b=1", so a key may not contain
    // "=". A "]" in a section name would likewise end the header early.
    EXPECT_FALSE(win::WritePrivateProfileString("A", "a=b", "1", ini));
    EXPECT_FALSE(win::WritePrivateProfileString("A]x", "k", "1", ini));
    EXPECT_FALSE(win::WritePrivateProfileString("", "k", "1", ini));
    EXPECT_FALSE(win::WritePrivateProfileString("A", "", "1", ini));
    EXPECT_EQ(readFile(ini), "[A]\nk=1\n");
    // No folder, no file: the folder is not created.
    EXPECT_FALSE(win::WritePrivateProfileString("A", "k", "1", dir / "no/such/config.ini"));
}

TEST(Profile, SeveralKeysGoInOneReplaceOrNotAtAll) {
    TempDir dir;
    std::string ini = dir / "config.ini";
    writeFile(ini, "[DATABASE]\nserver=old\ndbname=Old\n");
    // The second entry is refused, so the first is not written either.
    EXPECT_FALSE(win::WritePrivateProfileStrings("DATABASE", {{"server", "new"}, {"dbname", "New\n[X]"}}, ini));
    EXPECT_FALSE(win::WritePrivateProfileStrings("DATABASE", {{"server", "new"}, {"a=b", "1"}}, ini));
    // Both refused entries stand second in their lists, so an unchanged "server" shows that the
    // list is checked before anything is written.
    EXPECT_EQ(readFile(ini), "[DATABASE]\nserver=old\ndbname=Old\n");
    struct stat before {};
    ::stat(ini.c_str(), &before);
    ASSERT_TRUE(win::WritePrivateProfileStrings("DATABASE", {{"server", "new"}, {"dbname", "New"}, {"extra", "1"}}, ini));
    struct stat after {};
    ::stat(ini.c_str(), &after);
    // The name now leads to another inode, so the entries arrived in a new file and not by edits
    // to the old one.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(readFile(ini), "[DATABASE]\nserver=new\ndbname=New\nextra=1\n");
}

TEST(Profile, WriteReplacesTheFileAtomically) {
    TempDir dir;
    std::string ini = dir / "config.ini";
    writeFile(ini, "[A]\nk=1\n");
    ::chmod(ini.c_str(), 0640);
    struct stat before {};
    ::stat(ini.c_str(), &before);
    ASSERT_TRUE(win::WritePrivateProfileString("A", "k", "2", ini));
    struct stat after {};
    ::stat(ini.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over, not rewritten in place
    // A newly made file has a mode of its own, so the old file's 0640 has to be carried over to
    // it.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    // Nothing but the ini itself may remain; a temporary file left behind would be listed here.
    EXPECT_EQ(names, std::vector<std::string>{"config.ini"});

    // A link is read through but replaced by a file of its own: the file it
    // names is left as it was.
    std::string link = dir / "link.ini";
    ::symlink(ini.c_str(), link.c_str());
    EXPECT_EQ(win::GetPrivateProfileString("A", "k", "", link), "2");
    ASSERT_TRUE(win::WritePrivateProfileString("A", "k", "3", link));
    struct stat lst {};
    ::lstat(link.c_str(), &lst);
    // Needs the lstat above, as stat would follow a link and report a regular file either way.
    EXPECT_TRUE(S_ISREG(lst.st_mode));
    EXPECT_EQ(win::GetPrivateProfileString("A", "k", "", link), "3");
    EXPECT_EQ(readFile(ini), "[A]\nk=2\n");
}

TEST(Profile, DeletesKeysAndSections) {
    TempDir dir;
    std::string ini = dir / "plan.wst";
    writeFile(ini, "; plan\n[A]\nk=1\nK=2\nj=3\n\n[B]\nx=1\n[a]\nk=4\n");
    // Both "k" and "K" go, since leaving the second would bring an old value back to light. The
    // later [a] isn't touched.
    ASSERT_TRUE(win::DeletePrivateProfileKey("a", "k", ini));
    EXPECT_EQ(readFile(ini), "; plan\n[A]\nj=3\n\n[B]\nx=1\n[a]\nk=4\n");
    // The "k=4" in the second copy stays hidden, because reads stop at the first section of that
    // name.
    EXPECT_EQ(win::GetPrivateProfileString("A", "k", "gone", ini), "gone");

    ASSERT_TRUE(win::DeletePrivateProfileSection("A", ini));
    // Unlike deleting a key, deleting a section takes its later copies as well, or the next [a]
    // would become the one that reads find.
    EXPECT_EQ(readFile(ini), "; plan\n[B]\nx=1\n");
    // Deleting what isn't there counts as success, as the wanted state is already reached. The
    // same holds for a missing file, which isn't created for it.
    EXPECT_TRUE(win::DeletePrivateProfileKey("B", "nothing", ini));
    EXPECT_TRUE(win::DeletePrivateProfileSection("C", ini));
    EXPECT_EQ(readFile(ini), "; plan\n[B]\nx=1\n");
    EXPECT_TRUE(win::DeletePrivateProfileKey("B", "x", dir / "none.ini"));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

TEST(Profile, ListsSectionsAndTheirEntries) {
    TempDir dir;
    std::string ini = dir / "rights.rrt";
    // The first three bytes are a UTF-8 byte order mark. They must be skipped, or the first line
    // would not begin with "[" and [Roles] would be lost.
    writeFile(ini, "\xEF\xBB\xBF[Roles]\r\nadmin = 1\r\n; note\r\nuser=\"2\"\r\nflag\r\n[Other]\r\n[roles]\r\nlate=3\r\n");
    EXPECT_EQ(win::GetPrivateProfileSectionNames(ini), (std::vector<std::string>{"Roles", "Other"}));
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Entries come in file order with the same trimming and unquoting as single reads. The comment
    // is left out, "flag" has an empty value, and "late" is absent because it belongs to the
    // second copy.
    EXPECT_EQ(win::GetPrivateProfileSection("ROLES", ini),
              (Entries{{"admin", "1"}, {"user", "2"}, {"flag", ""}}));
    EXPECT_EQ(win::GetPrivateProfileSection("Other", ini), Entries{});
    // An empty section and a missing one give the same empty list; the section names are what
    // tells them apart.
    EXPECT_EQ(win::GetPrivateProfileSection("None", ini), Entries{});
    EXPECT_TRUE(win::GetPrivateProfileSectionNames(dir / "none.ini").empty());
}

}  // namespace
