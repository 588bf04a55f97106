// The registry store and profile files against what may lie in their place:
// foreign line ends, links, FIFOs, oversized files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "../src/fileio.h"
#include "temp_dir.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

using namespace win::reg;
using wintest::readFile;
using wintest::TempDir;
using wintest::writeFile;

// The hive is passed separately. The CRLF case spells this same path out in its K line, so the two
// must change together.
const std::string kKey = "SOFTWARE\\Tolvar\\Zunro";

// lstat looks at the entry itself, so a link to a FIFO does not count as one. A missing path gives
// false.
bool isFifo(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool isLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A FIFO nobody writes to: a blocking open of it would never return.
void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }

struct StoreCase {
    // Also becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(const TempDir&)> check;
};

class FileStores : public ::testing::TestWithParam<StoreCase> {};

// The temporary lives until the whole expression ends, so the folder object is valid throughout
// check, and each case gets its own.
TEST_P(FileStores, Case) { GetParam().check(TempDir()); }

// The variable has to be set before the path is asked for and before any registry call. It stays
// set for the process, so every registry case calls this first.
std::string overlayIn(const TempDir& dir) {
    ::setenv("ZUNRO_REGISTRY_DIR", dir.path().c_str(), 1);
    return OverlayFilePath();
}

const StoreCase kCases[] = {
    {"RegistryReadsCrlfAndAWriteKeepsEveryValue",
     [](const TempDir& dir) {
         std::string overlay = overlayIn(dir);
         // The raw CR before each LF belongs to the line end and must not reach a value. The
         // escaped %0D%0A in note is data and must come back as a real CR and LF.
         writeFile(overlay,
                   "zunro-registry 1\r\nK\tHKEY_CURRENT_USER\r\n"
                   "K\tHKEY_CURRENT_USER\\SOFTWARE\\Tolvar\\Zunro\r\n"
                   "S\tUID\t42\r\nD\tAutoSave\t15\r\nS\tnote\ta%0D%0Ab\r\n");
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "UID"), "42");
         EXPECT_EQ(QueryDWord(Hive::CurrentUser, kKey, "AutoSave"), 15u);
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "note"), "a\r\nb");
         // Adding one value must carry the others over, so the earlier ones are queried again
         // afterwards.
         ASSERT_TRUE(SetString(Hive::CurrentUser, kKey, "specialty", "civil"));
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "UID"), "42");
         EXPECT_EQ(QueryDWord(Hive::CurrentUser, kKey, "AutoSave"), 15u);
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "note"), "a\r\nb");
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "specialty"), "civil");
     }},
    {"RegistryWriteReplacesALinkNotItsTarget",
     [](const TempDir& dir) {
         std::string overlay = overlayIn(dir);
         TempDir elsewhere;
         std::string target = elsewhere / "victim";
         writeFile(target, "not a store\n");
         ASSERT_EQ(::symlink(target.c_str(), overlay.c_str()), 0);
         ASSERT_TRUE(SetString(Hive::CurrentUser, kKey, "UID", "7"));
         // Unchanged text shows that the write did not go through the link. The link itself gives
         // way to the new store, which then reads back.
         EXPECT_EQ(readFile(target), "not a store\n");
         EXPECT_FALSE(isLink(overlay));
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "UID"), "7");
     }},
    {"RegistryRefusesAFifoWithoutBlocking",
     [](const TempDir& dir) {
         std::string overlay = overlayIn(dir);
         makeFifo(overlay);
         EXPECT_EQ(QueryString(Hive::CurrentUser, kKey, "UID"), std::nullopt);
         EXPECT_FALSE(KeyExists(Hive::CurrentUser, kKey));
         // The write must fail too, and leave the FIFO where it is, instead of replacing it as it
         // does a link.
         EXPECT_FALSE(SetString(Hive::CurrentUser, kKey, "UID", "7"));
         EXPECT_TRUE(isFifo(overlay));
     }},
    {"ProfileRefusesAFifoWithoutBlocking",
     [](const TempDir& dir) {
         std::string ini = dir / "config.ini";
         makeFifo(ini);
         EXPECT_EQ(win::GetPrivateProfileString("db", "server", "none", ini), "none");
         // A refused file acts like one without the key: the caller's default comes back.
         EXPECT_EQ(win::GetPrivateProfileInt("db", "port", 5, ini), 5);
         EXPECT_FALSE(win::WritePrivateProfileString("db", "server", "x", ini));
         EXPECT_TRUE(isFifo(ini));
     }},
    {"ProfileIgnoresAnOversizedFileAndKeepsIt",
     [](const TempDir& dir) {
         std::string ini = dir / "config.ini";
         // 2 << 20 is 2097152 bytes of comment. The valid entry stands at the front, so a reader
         // that merely stopped at a limit would return big; getting none shows that the file is
         // ignored as a whole.
         std::string big = "[db]\nserver=big\n" + std::string(2 << 20, ';') + "\n";
         writeFile(ini, big);
         EXPECT_EQ(win::GetPrivateProfileString("db", "server", "none", ini), "none");
         EXPECT_FALSE(win::WritePrivateProfileString("db", "server", "x", ini));
         // A write based on the ignored content would have replaced the file with a tiny one, so
         // an unchanged size shows that nothing was lost.
         EXPECT_EQ(readFile(ini).size(), big.size());
         // A file of ordinary size next to it reads as usual.
         std::string small = dir / "small.ini";
         writeFile(small, "[db]\r\nserver = sqlite:data\r\n");
         EXPECT_EQ(win::GetPrivateProfileString("db", "server", "none", small), "sqlite:data");
     }},
    {"TempFolderFallsBackWhenItsNameIsTaken",
     [](const TempDir& dir) {
         // The name tried first: the prefix plus the effective user id.
         std::string usual = dir / ("zunro-" + std::to_string(::geteuid()));
         // This folder belongs to the same user, so ownership cannot be the reason for passing it
         // over; only the link can.
         TempDir theirs;
         ASSERT_EQ(::symlink(theirs.path().c_str(), usual.c_str()), 0);
         std::string got = win::detail::sharedTempFolder(dir.path());
         ASSERT_FALSE(got.empty());
         // rfind with position 0 can match only at the start, so this tests for the prefix: the
         // usual name, a dot, then some suffix.
         EXPECT_EQ(got.rfind(usual + ".", 0), 0u) << got;
         struct stat st {};
         ASSERT_EQ(::lstat(got.c_str(), &st), 0);
         EXPECT_TRUE(S_ISDIR(st.st_mode));
         // The mask keeps the setuid, setgid and sticky bits as well, so the mode must be exactly
         // owner-only.
         EXPECT_EQ(st.st_mode & 07777, 0700u);
         EXPECT_EQ(st.st_uid, ::geteuid());
         // The process keeps to its one folder.
         EXPECT_EQ(win::detail::sharedTempFolder(dir.path()), got);
         // The link in the way is left alone, neither removed nor replaced.
         EXPECT_TRUE(isLink(usual));
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, FileStores, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
