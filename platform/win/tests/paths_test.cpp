/*
 * Exercises path handling: finding the running program and its modules, splitting paths, cleaning
 * file names, and choosing the config and temp folders. The lookups take their places from
 * environment variables, which belong to the whole process, so a test sets or clears what it
 * depends on before it calls. The temp folder tests share a fixture that points the runtime folder
 * at a fresh directory. They then check the returned path together with what lies on disk, since
 * asking for the temp folder also creates it, tightens its mode or refuses it with an empty
 * string.
 */
#include "win/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "temp_dir.h"
#include "testing/fixtures.h"
#include "win/gbk.h"

namespace {

using wintest::TempDir;

// Uses lstat, so a link reports its own mode and not its target's. A missing path gives 0, which
// can't pass for 0700. The mask keeps the setuid, setgid and sticky bits, so a folder with one of
// them set doesn't compare equal to 0700 either.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// False for a link to a folder, because lstat doesn't follow it; that is what lets the tests tell
// a folder from a link in its place.
bool isRealDir(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Points the temp folder lookup at places of this test only.
class TempPath : public ::testing::Test {
protected:
    // An explicit ZUNRO_TEMP_DIR wins over the runtime folder, so one inherited from the caller's
    // environment has to go first.
    void SetUp() override {
        ::unsetenv("ZUNRO_TEMP_DIR");
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    }
    TempDir dir;
};

// Only its address matters: it is compiled into the test program, so looking that address up must
// lead to the executable.
int localFunction() { return 7; }

TEST(Paths, ExecutableAndModules) {
    std::string exe = win::ExecutablePath();
    EXPECT_EQ(win::BaseName(exe), "win_tests");
    EXPECT_EQ(exe.front(), '/');

    // An address in the program gives the program; one in the library its .so.
    EXPECT_EQ(win::ModulePathOf(reinterpret_cast<const void*>(&localFunction)), exe);
    std::string lib = win::ModulePathOf(reinterpret_cast<const void*>(&win::gbkLength));
    EXPECT_EQ(win::BaseName(lib), "libzunro_win.so");
    EXPECT_EQ(lib.front(), '/');
    // The library lies in bin/, as installed; the test program beside it.
    EXPECT_EQ(win::FolderOf(lib), zt::BinDir());

    // Modules are matched by file name without regard to case, and a folder in the request is
    // ignored. The extension is part of the name, so "libzunro_win" finds nothing, and neither
    // does an empty name.
    EXPECT_EQ(win::FindLoadedModule("libzunro_win.so"), lib);
    EXPECT_EQ(win::FindLoadedModule("LibZunro_Win.SO"), lib);
    EXPECT_EQ(win::FindLoadedModule("/elsewhere/LIBZUNRO_WIN.so"), lib);
    EXPECT_EQ(win::FindLoadedModule("WIN_TESTS"), exe);
    EXPECT_EQ(win::FindLoadedModule("libzunro_win"), "");
    EXPECT_EQ(win::FindLoadedModule("Vaultdb.so"), "");
    EXPECT_EQ(win::FindLoadedModule(""), "");
}

// The cut falls after the last separator of either kind, so folder plus base gives the path back
// in each case: "mixed/dir\" and "file.txt". The folder keeps its separator, and a path that ends
// in one has an empty base.
TEST(Paths, FolderAndBaseName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
    } cases[] = {
        {"/opt/zunro/bin/Vaultdb.so", "/opt/zunro/bin/", "Vaultdb.so"},
        {"D:\\Drawings\\A-01.dxf", "D:\\Drawings\\", "A-01.dxf"},
        {"mixed/dir\\file.txt", "mixed/dir\\", "file.txt"},
        {"file.txt", "", "file.txt"},
        {"/", "/", ""},
        {"", "", ""},
        {"/opt/zunro/", "/opt/zunro/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(win::BaseName(c.path), c.base) << c.path;
    }
}

// The name is cut to its last part first and judged after that, which is why "a/.." is refused
// just like "..". Control characters refuse the whole name instead of being dropped from it. "..."
// is an ordinary name and stays.
TEST(Paths, SafeFileName) {
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"F12_3.dxf", "F12_3.dxf"},
        {"图纸 目录.txt", "图纸 目录.txt"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Windows\\evil.dll", "evil.dll"},
        {"..", ""},
        {".", ""},
        {"a/..", ""},
        {"dir/", ""},
        {"", ""},
        {"bad\nname", ""},
        {"tab\tname", ""},
        {"del\x7F", ""},
        {"...", "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(win::SafeFileName(c.name), c.want) << c.name;
}

// The result ends in one slash whether or not the input did. A variable set to an empty string
// counts as unset.
TEST(Paths, ConfigDirMovesOnlyWithTheVariable) {
    ::unsetenv("ZUNRO_CONFIG_DIR");
    EXPECT_EQ(win::ConfigDirFor("/opt/zunro/bin"), "/opt/zunro/bin/");
    EXPECT_EQ(win::ConfigDirFor("/opt/zunro/bin/"), "/opt/zunro/bin/");
    ::setenv("ZUNRO_CONFIG_DIR", "/srv/test-config", 1);
    EXPECT_EQ(win::ConfigDirFor("/opt/zunro/bin/"), "/srv/test-config/");
    ::setenv("ZUNRO_CONFIG_DIR", "", 1);
    EXPECT_EQ(win::ConfigDirFor("/opt/zunro/bin/"), "/opt/zunro/bin/");
    ::unsetenv("ZUNRO_CONFIG_DIR");
}

TEST_F(TempPath, UnderTheRuntimeDirPrivate) {
    std::string t = win::GetTempPath();
    EXPECT_EQ(t.rfind(dir.path() + "/zunro/tree-", 0), 0u) << t;
    // "/zunro/" is 7 characters, so the search starts at the "t" of "tree-"; the next slash must
    // then be the closing one.
    EXPECT_EQ(t.find('/', dir.path().size() + 7), t.size() - 1) << "one folder below zunro: " << t;
    EXPECT_TRUE(isRealDir(t));
    EXPECT_EQ(modeOf(dir / "zunro"), 0700u);
    EXPECT_EQ(modeOf(t), 0700u);
    std::string tolvar = win::GetTolvarTempDir();
    EXPECT_EQ(tolvar, t + "tolvar/");
    EXPECT_EQ(modeOf(tolvar), 0700u);

    // A folder of ours that others could enter is closed again.
    ::chmod((dir / "zunro").c_str(), 0755);
    ::chmod(t.c_str(), 0755);
    // The call itself repairs the modes, so it has to come before the two mode checks.
    EXPECT_EQ(win::GetTempPath(), t);
    EXPECT_EQ(modeOf(dir / "zunro"), 0700u);
    EXPECT_EQ(modeOf(t), 0700u);
}

// Two trees of one user (two clones, each with its own config.ini and
// catalog) never meet in one temp folder, whose files are named by ids both
// catalogs have; the programs of one tree share theirs.
TEST_F(TempPath, EachTreeHasAFolderOfItsOwn) {
    TempDir a, b;
    ::setenv("ZUNRO_CONFIG_DIR", a.path().c_str(), 1);
    const std::string first = win::GetTempPath();
    EXPECT_EQ(win::GetTempPath(), first);
    // The same folder by another spelling is the same tree.
    ::setenv("ZUNRO_CONFIG_DIR", (a.path() + "/./").c_str(), 1);
    EXPECT_EQ(win::GetTempPath(), first);
    ::setenv("ZUNRO_CONFIG_DIR", b.path().c_str(), 1);
    const std::string second = win::GetTempPath();
    ::unsetenv("ZUNRO_CONFIG_DIR");
    EXPECT_NE(second, first);
    // The closing slash is taken off first, since FolderOf would otherwise return the path
    // unchanged. For "/r/zunro/tree-1" it gives "/r/zunro/", the parent both trees share.
    EXPECT_EQ(win::FolderOf(second.substr(0, second.size() - 1)), win::FolderOf(first.substr(0, first.size() - 1)));
    EXPECT_TRUE(isRealDir(first));
    EXPECT_TRUE(isRealDir(second));
}

// Neither "given" nor "temp" exists yet, so missing parents are made too. No "tree-" level is
// added below an explicit folder, and a slash already at its end isn't doubled.
TEST_F(TempPath, ExplicitFolderIsCreated) {
    std::string wanted = dir / "given/temp";
    ::setenv("ZUNRO_TEMP_DIR", wanted.c_str(), 1);
    EXPECT_EQ(win::GetTempPath(), wanted + "/");
    EXPECT_EQ(modeOf(wanted), 0700u);
    EXPECT_EQ(win::GetTolvarTempDir(), wanted + "/tolvar/");
    ::setenv("ZUNRO_TEMP_DIR", (wanted + "/").c_str(), 1);
    EXPECT_EQ(win::GetTempPath(), wanted + "/");
}

TEST_F(TempPath, FallsBackToTmpWithoutARuntimeDir) {
    ::setenv("XDG_RUNTIME_DIR", (dir / "not-there").c_str(), 1);
    // For user id 1000 this is "/tmp/zunro-1000/". A runtime folder that doesn't exist and one
    // that isn't set lead to the same place.
    std::string want = "/tmp/zunro-" + std::to_string(::geteuid()) + "/";
    const std::string t = win::GetTempPath();
    EXPECT_EQ(t.rfind(want + "tree-", 0), 0u) << t;
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(win::GetTempPath(), t);
    EXPECT_TRUE(isRealDir(want.substr(0, want.size() - 1)));
    EXPECT_TRUE(isRealDir(t));
}

TEST_F(TempPath, RefusesALinkInItsPlace) {
    // Someone plants a link where our folder would be, aiming at their own.
    TempDir target;
    ASSERT_EQ(::symlink(target.path().c_str(), (dir / "zunro").c_str()), 0);
    EXPECT_EQ(win::GetTempPath(), "");
    EXPECT_EQ(win::GetTolvarTempDir(), "");
    EXPECT_FALSE(isRealDir(target / "tolvar"));

    std::string explicitLink = dir / "link";
    ASSERT_EQ(::symlink(target.path().c_str(), explicitLink.c_str()), 0);
    ::setenv("ZUNRO_TEMP_DIR", (explicitLink + "/").c_str(), 1);
    // With a slash at its end the path resolves to the folder behind the link, even for lstat. The
    // refusal therefore depends on looking at the name without that slash.
    EXPECT_EQ(win::GetTempPath(), "");
}

TEST_F(TempPath, RefusesAFileOrAFolderOfAnotherUser) {
    wintest::writeFile(dir / "zunro", "");
    EXPECT_EQ(win::GetTempPath(), "");
    ::unlink((dir / "zunro").c_str());

    // Root owns /usr, so for root that folder would not be foreign; it hands a folder to another
    // id instead, which other users have no right to do.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir((dir / "zunro").c_str(), 0700), 0);
        ASSERT_EQ(::chown((dir / "zunro").c_str(), 65534, 65534), 0);
        EXPECT_EQ(win::GetTempPath(), "");
    } else {
        // /usr is root's.
        ::setenv("ZUNRO_TEMP_DIR", "/usr", 1);
        EXPECT_EQ(win::GetTempPath(), "");
    }
    // A link planted in place of tolvar inside our folder is refused as well.
    ::unsetenv("ZUNRO_TEMP_DIR");
    ::setenv("XDG_RUNTIME_DIR", (dir / "own").c_str(), 1);
    // A new runtime folder is needed because, run as root, the foreign "zunro" still lies in dir.
    ASSERT_EQ(::mkdir((dir / "own").c_str(), 0700), 0);
    const std::string own = win::GetTempPath();
    // Has to stop the test: with an empty path the link below would be made in the working
    // directory.
    ASSERT_FALSE(own.empty());
    TempDir other;
    ASSERT_EQ(::symlink(other.path().c_str(), (own + "tolvar").c_str()), 0);
    EXPECT_EQ(win::GetTolvarTempDir(), "");
}

}  // namespace
