/*
 * Checks a registry kept in two files: machine.reg, and user.reg, which holds the current user's
 * hive and an overlay over the machine's. Reads of the machine hive look in the overlay first, and
 * writes go to the overlay unless the caller asks for the machine file. A writer takes the lock
 * file beside its store and replaces the data file, so several tests use a second process to hold
 * the lock or write at the same time. The fixture gives each test an empty store through an
 * environment variable; the last tests do without it and check how the folders are chosen.
 */
#include "win/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"
#include "testing/child_process.h"

namespace {

using namespace win::reg;
using wintest::TempDir;

const std::string kZunro = "SOFTWARE\\Tolvar\\Zunro";

// Links are followed here. A path that can't be read gives 0, which none of the expected modes
// equals.
mode_t storeModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Sorted because a directory is listed in no set order, while the tests compare with a fixed list.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Registry : public ::testing::Test {
protected:
    // Only the path is set; the folder doesn't exist until the first write makes it. The mode
    // check relies on that, and so does the test that makes the folder itself with another mode.
    void SetUp() override {
        store = dir / "registry";
        ::setenv("ZUNRO_REGISTRY_DIR", store.c_str(), 1);
    }
    TempDir dir;
    std::string store;
};

TEST_F(Registry, OverlayIsReadBeforeTheMachineFile) {
    const std::string key = kZunro + "\\localWorkPath";
    ASSERT_TRUE(SetString(Hive::LocalMachine, key, "", "/srv/machine", Store::Machine));
    EXPECT_EQ(QueryString(Hive::LocalMachine, key, ""), "/srv/machine");
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, key));

    // Without a store argument the write goes to the overlay, and so does the deletion below.
    ASSERT_TRUE(SetString(Hive::LocalMachine, key, "", "/home/me/work"));
    EXPECT_EQ(QueryString(Hive::LocalMachine, key, ""), "/home/me/work");

    // The machine file still holds its own value; dropping the overlay's shows it again.
    ASSERT_TRUE(DeleteValue(Hive::LocalMachine, key, ""));
    EXPECT_EQ(QueryString(Hive::LocalMachine, key, ""), "/srv/machine");
    // The overlay's value is already gone. The machine's is still visible to reads, yet a deletion
    // in the overlay doesn't reach it and reports that it found nothing.
    EXPECT_FALSE(DeleteValue(Hive::LocalMachine, key, ""));

    // A key only the overlay has exists too.
    ASSERT_TRUE(CreateKey(Hive::LocalMachine, kZunro + "\\OnlyHere"));
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, kZunro + "\\OnlyHere"));
}

TEST_F(Registry, HivesAreSeparate) {
    ASSERT_TRUE(SetString(Hive::CurrentUser, kZunro + "\\UID", "", "5"));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, kZunro + "\\UID"));
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\UID", ""), std::nullopt);
    // A current-user write never lands in the machine file, whatever it asks.
    ASSERT_TRUE(SetString(Hive::CurrentUser, kZunro, "x", "1", Store::Machine));
    // The file isn't even created, so the request for the machine store was turned to the user's
    // file and not written to both.
    EXPECT_FALSE(std::filesystem::exists(MachineFilePath()));
    EXPECT_EQ(QueryString(Hive::CurrentUser, kZunro, "x"), "1");
}

// Three states have to stay apart: no key, a key whose default value was never set, and a default
// value that is the empty string. The first two both query as nullopt, so KeyExists is what
// separates them. An empty name stands for the default value.
TEST_F(Registry, MissingKeyMissingValueAndEmptyValueDiffer) {
    const std::string key = kZunro + "\\UID";
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, key));
    EXPECT_EQ(QueryValue(Hive::LocalMachine, key, ""), std::nullopt);

    ASSERT_TRUE(CreateKey(Hive::LocalMachine, key));
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, key));
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, kZunro));  // the keys above come with it
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, "software\\TOLVAR"));
    EXPECT_EQ(QueryValue(Hive::LocalMachine, key, ""), std::nullopt);

    ASSERT_TRUE(SetString(Hive::LocalMachine, key, "", ""));
    EXPECT_EQ(QueryString(Hive::LocalMachine, key, ""), std::string());
    // The default value is not a named one.
    EXPECT_EQ(QueryString(Hive::LocalMachine, key, "UID"), std::nullopt);
}

TEST_F(Registry, StringAndDwordKeepTheirTypes) {
    // The largest 32-bit value; it would come back changed if it passed through a signed or
    // narrower type on its way.
    ASSERT_TRUE(SetDWord(Hive::LocalMachine, kZunro + "\\AutoSave", "ZunroSaveTime", 4294967295u));
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\AutoSave", "bAutoSave", "1"));
    auto v = QueryValue(Hive::LocalMachine, kZunro + "\\AutoSave", "ZunroSaveTime");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->type, Type::DWord);
    EXPECT_EQ(QueryDWord(Hive::LocalMachine, kZunro + "\\AutoSave", "ZunroSaveTime"), 4294967295u);
    // A query for the other type gives nullopt instead of converting, in both directions: the
    // string "1" isn't read as a number either.
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\AutoSave", "ZunroSaveTime"), std::nullopt);
    EXPECT_EQ(QueryDWord(Hive::LocalMachine, kZunro + "\\AutoSave", "bAutoSave"), std::nullopt);

    // Writing another type replaces the value and its type.
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\AutoSave", "ZunroSaveTime", "10"));
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\AutoSave", "ZunroSaveTime"), "10");
    // The value that changed its type is still listed first, so it was replaced in its place and
    // not removed and added again.
    EXPECT_EQ(EnumValueNames(Hive::LocalMachine, kZunro + "\\AutoSave"),
              (std::vector<std::string>{"ZunroSaveTime", "bAutoSave"}));
}

TEST_F(Registry, NamesCompareWithoutCase) {
    ASSERT_TRUE(SetString(Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\SPECIALTY", "", "3"));
    EXPECT_EQ(QueryString(Hive::LocalMachine, "software\\tolvar\\zunro\\specialty", ""), "3");
    // A backslash at the end of the path adds no empty key below it.
    EXPECT_EQ(QueryString(Hive::LocalMachine, "Software\\Tolvar\\Zunro\\Specialty\\", ""), "3");
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro, "SaveAs", "0"));
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro, "SAVEAS", "1"));
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro, "saveas"), "1");
    // One value, keeping the name it was made with.
    EXPECT_EQ(EnumValueNames(Hive::LocalMachine, kZunro), std::vector<std::string>{"SaveAs"});
    // Subkeys are listed by their last part, in the spelling they were created with and not in
    // that of the request.
    EXPECT_EQ(EnumSubKeys(Hive::LocalMachine, "SOFTWARE\\TOLVAR\\ZUNRO"),
              std::vector<std::string>{"SPECIALTY"});
}

TEST_F(Registry, AnyTextSurvivesTheFile) {
    // Line breaks, tabs, percent signs, a backslash at the end and outer blanks could each be
    // mistaken for part of a text file's layout. "100%25 %" also shows that text which already
    // looks escaped isn't unescaped once too often.
    const std::string texts[] = {"设计院\t图纸", "line1\nline2\r\n", "100%25 %", "", "tail\\", " x "};
    const std::string key = kZunro + "\\TypedValues\\图号%\n";
    int i = 0;
    for (const auto& t : texts) {
        // The counter gives each text a value of its own, "0\t名", "1\t名" and so on, so that none
        // replaces the one before. The tab puts the names to the same test as the texts.
        std::string name = std::to_string(i++);
        name += "\t名";
        ASSERT_TRUE(SetString(Hive::CurrentUser, key, name, t));
        EXPECT_EQ(QueryString(Hive::CurrentUser, key, name), t);
    }
    // The key's own percent sign and line break must survive too, and must not split it into two
    // keys.
    EXPECT_EQ(EnumSubKeys(Hive::CurrentUser, kZunro + "\\TypedValues"),
              std::vector<std::string>{"图号%\n"});
}

TEST_F(Registry, DeleteKeyTakesEverythingBelow) {
    const std::string app = "SOFTWARE\\Autodesk\\AutoCAD\\R15.0\\Applications";
    ASSERT_TRUE(SetString(Hive::LocalMachine, app + "\\FolioArx2000", "LOADER", "/opt/a.so", Store::Machine));
    ASSERT_TRUE(SetDWord(Hive::LocalMachine, app + "\\FolioArx2000\\Commands", "ZADD", 1, Store::Machine));
    ASSERT_TRUE(SetString(Hive::LocalMachine, app + "\\Sigil2000", "LOADER", "/opt/s.so", Store::Machine));
    // The name begins like the key deleted below without lying under it; a deletion that compared
    // bare beginnings would take it along.
    ASSERT_TRUE(SetString(Hive::LocalMachine, app + "\\FolioArxTools", "x", "keep", Store::Machine));
    ASSERT_TRUE(SetString(Hive::LocalMachine, app + "\\Tessel", "x", "user", Store::Overlay));
    // "Tessel" was written last but comes first, because the overlay's subkeys are listed before
    // the machine's. Within the machine file the order is that of creation.
    EXPECT_EQ(EnumSubKeys(Hive::LocalMachine, app),
              (std::vector<std::string>{"Tessel", "FolioArx2000", "Sigil2000", "FolioArxTools"}));

    ASSERT_TRUE(DeleteKey(Hive::LocalMachine, app + "\\folioarx2000", Store::Machine));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, app + "\\FolioArx2000"));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, app + "\\FolioArx2000\\Commands"));
    EXPECT_EQ(QueryString(Hive::LocalMachine, app + "\\FolioArxTools", "x"), "keep");
    EXPECT_EQ(EnumSubKeys(Hive::LocalMachine, app),
              (std::vector<std::string>{"Tessel", "Sigil2000", "FolioArxTools"}));
    EXPECT_FALSE(DeleteKey(Hive::LocalMachine, app + "\\FolioArx2000", Store::Machine));
    // An empty path means the root of the hive, which can't be deleted and exists in any case.
    EXPECT_FALSE(DeleteKey(Hive::LocalMachine, ""));
    EXPECT_TRUE(KeyExists(Hive::LocalMachine, ""));
}

TEST_F(Registry, DeleteEmptyKeyLeavesAKeyWithSubkeys) {
    const std::string apps = "SOFTWARE\\Autodesk\\AutoCAD\\R15.0\\ZunroApps";
    ASSERT_TRUE(SetString(Hive::LocalMachine, apps + "\\FOLIOARX\\Loader", "MODULE", "/opt/f.so", Store::Machine));
    ASSERT_TRUE(SetString(Hive::LocalMachine, apps + "\\FOLIOARX", "kept", "v", Store::Machine));

    // The subkey alone is the reason for the refusal, and the key's own value has to be there
    // afterwards. The name says empty, but what counts is having no subkeys, as the case with
    // values further down shows.
    EXPECT_FALSE(DeleteEmptyKey(Hive::LocalMachine, apps + "\\FOLIOARX", Store::Machine));
    EXPECT_EQ(QueryString(Hive::LocalMachine, apps + "\\FOLIOARX", "kept"), "v");
    EXPECT_TRUE(DeleteEmptyKey(Hive::LocalMachine, apps + "\\foliOARX\\Loader", Store::Machine));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, apps + "\\FOLIOARX\\Loader"));
    // A key with values but no subkey goes with its values.
    EXPECT_TRUE(DeleteEmptyKey(Hive::LocalMachine, apps + "\\FOLIOARX", Store::Machine));
    EXPECT_FALSE(KeyExists(Hive::LocalMachine, apps + "\\FOLIOARX"));
    // Removing the last subkey doesn't take the parent with it, so this key is still there to
    // delete. The second try finds no key and returns false.
    EXPECT_TRUE(DeleteEmptyKey(Hive::LocalMachine, apps, Store::Machine));
    EXPECT_FALSE(DeleteEmptyKey(Hive::LocalMachine, apps, Store::Machine));
    EXPECT_FALSE(DeleteEmptyKey(Hive::LocalMachine, ""));
}

TEST_F(Registry, FilesArePrivateAndReplacedWithoutLeftovers) {
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\UID", "", "17"));
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "1", Store::Machine));
    // Repeated writes to one file, so that a temporary file left by any of them would show in the
    // listing below.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(SetDWord(Hive::CurrentUser, kZunro, "n", i));
    EXPECT_EQ(storeModeOf(store), 0700u);
    EXPECT_EQ(storeModeOf(OverlayFilePath()), 0600u);
    // The two files differ on purpose: the machine's may be read by other users, while the overlay
    // is its owner's alone.
    EXPECT_EQ(storeModeOf(MachineFilePath()), 0644u);
    // Readable by all, the machine file's lock is still its owner's alone.
    EXPECT_EQ(storeModeOf(MachineFilePath() + ".lock"), 0600u);
    EXPECT_EQ(storeModeOf(OverlayFilePath() + ".lock"), 0600u);
    // The lock files stay after the writes; they are part of the store and not leftovers.
    EXPECT_EQ(filesIn(store), (std::vector<std::string>{"machine.reg", "machine.reg.lock", "user.reg",
                                                        "user.reg.lock"}));
}

// A process that holds the lock (another program of the owner's, or one that
// opened a lock file when others still could): the writer gives up after its
// wait, names the holder and changes nothing; once the lock is free it writes.
TEST_F(Registry, AWriterGivesUpOnAHeldLockAndSaysWhoHoldsIt) {
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "1", Store::Machine));
    zt::FileLockHolder holder(MachineFilePath() + ".lock");
    // Without a lock that is really held, the write below would succeed and the test would say
    // nothing about waiting.
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "2", Store::Machine));
    // The text is matched up to the opening bracket so that the whole number has to agree: for
    // holder 42, a message naming process 421 would not match.
    EXPECT_NE(LastWriteError().find("machine.reg.lock is held by process " + std::to_string(holder.pid()) + " ("),
              std::string::npos)
        << LastWriteError();
    // Reading works while another process holds the lock, and it still finds the old value.
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\Config", ""), "1");
    // The overlay has a lock of its own.
    EXPECT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\UID", "", "7"));

    holder.Release();
    EXPECT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "2", Store::Machine));
    // A write that succeeds clears the message, so an empty string means that the latest write
    // went through.
    EXPECT_EQ(LastWriteError(), "");
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\Config", ""), "2");
}

// The voluntary context switches of this thread so far: each pause of a
// writer waiting for a lock is one.
long pausesSoFar() {
    // Counted for the calling thread alone, so other threads can't disturb the figure. The total
    // has no meaning by itself; the test compares two readings taken around one write.
    rusage u {};
    ::getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

// One bound for a run of writes: once a writer has waited it out on a holder
// that writes nothing, the later writes of the process give up on that holder
// at once, each naming it, until it lets go.
TEST_F(Registry, TheWaitForAHeldLockIsBoundOnceForTheWholeProcess) {
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "1", Store::Machine));
    zt::FileLockHolder holder(MachineFilePath() + ".lock");
    ASSERT_TRUE(holder.held());
    const std::string who = "machine.reg.lock is held by process " + std::to_string(holder.pid()) + " (";
    // This first write uses up the whole wait, and the ones below are measured against that.
    EXPECT_FALSE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "2", Store::Machine));
    EXPECT_NE(LastWriteError().find(who), std::string::npos) << LastWriteError();
    struct Write {
        const char* what;
        std::function<bool()> write;
    };
    // Different kinds of writes, because the used-up wait has to count for all of them and not
    // only for the call that ran into it.
    const Write later[] = {
        {"a value", [] { return SetString(Hive::LocalMachine, kZunro + "\\Config", "", "3", Store::Machine); }},
        {"a number", [] { return SetDWord(Hive::LocalMachine, kZunro + "\\Config", "n", 4, Store::Machine); }},
        {"a key", [] { return CreateKey(Hive::LocalMachine, kZunro + "\\Other", Store::Machine); }},
        {"a deletion", [] { return DeleteKey(Hive::LocalMachine, kZunro + "\\Config", Store::Machine); }},
    };
    for (const auto& w : later) {
        SCOPED_TRACE(w.what);
        // Read again for each write, so that the pauses of one aren't charged to the next.
        const long before = pausesSoFar();
        EXPECT_FALSE(w.write());
        // A wait of its own would pause about a thousand times.
        EXPECT_LT(pausesSoFar() - before, 50);
        EXPECT_NE(LastWriteError().find(who), std::string::npos) << LastWriteError();
    }
    // The refused writes include a deletion of this very key, so the old value shows that none of
    // them took effect.
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\Config", ""), "1");
    holder.Release();
    // Giving up at once must end with the lock: once it is free, the same process can write again.
    EXPECT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "2", Store::Machine));
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\Config", ""), "2");
}

// Another user who may read the machine's store cannot take its lock, even
// of a lock file an earlier version left open to all.
TEST_F(Registry, AnotherUserCannotTakeTheLockOfAStoreItMayRead) {
    // Becoming another user needs root, so otherwise the test is skipped and not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A store readable by all, as the machine's own is.
    ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
    // The other user has to pass through this folder to reach the store; if it were closed, the
    // lock could not be opened for the wrong reason.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string lock = MachineFilePath() + ".lock";
    wintest::writeFile(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\Config", "", "1", Store::Machine));
    // The write found a lock file open to all and narrowed its mode, which is what keeps the child
    // out below.
    EXPECT_EQ(storeModeOf(lock), 0600u);

    // The child leaves through _exit on each path. Returning would run the rest of the tests a
    // second time and destroy its copy of dir, which stands for the same folder on disk.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group has to change first, as after setuid the process no longer has the right to
        // change it.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        // It still reads the store; it can neither open the lock nor write.
        if (QueryString(Hive::LocalMachine, kZunro + "\\Config", "") != "1") ::_exit(4);
        int fd = ::open(lock.c_str(), O_RDONLY);
        // LOCK_NB keeps the child from hanging here if the lock is taken, which would leave the
        // parent in waitpid.
        if (fd >= 0) ::_exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 2);
        // The refusal must be the right one as well: the message has to say that the lock could
        // not be opened, and not that someone holds it.
        if (SetString(Hive::LocalMachine, kZunro + "\\Config", "", "2", Store::Machine)) ::_exit(5);
        ::_exit(LastWriteError().find("machine.reg.lock could not be opened") != std::string::npos ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The other codes: 3 the user could not be changed, 4 the store could not be read, 5 the write
    // succeeded, 6 it failed with another message.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it took the lock, 2: it opened the lock file";
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\Config", ""), "1");
}

TEST_F(Registry, AnotherProcessesWriteIsSeenAtOnce) {
    ASSERT_TRUE(SetString(Hive::LocalMachine, kZunro + "\\UID", "", "1"));
    // This read before the fork matters: the parent has now seen "1", so an answer kept in memory
    // would still say so after the child's write.
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\UID", ""), "1");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = SetString(Hive::LocalMachine, kZunro + "\\UID", "", "2");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(QueryString(Hive::LocalMachine, kZunro + "\\UID", ""), "2");
}

// Both processes write to the same file, each value by a write of its own. If one read the file,
// the other replaced it and the first then wrote back its older copy, a value would vanish;
// holding the lock over the whole step prevents that.
TEST_F(Registry, TwoProcessesWritingTogetherLoseNothing) {
    constexpr int kWrites = 150;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Used by both processes. It stops at the first write that fails, so a lock that could not be
    // had in time shows up as a failure and not as a missing value.
    auto writer = [&](const char* who, Hive hive) {
        char c;
        // Both start when the pipe opens, so their writes interleave.
        if (::read(go[0], &c, 1) != 1) return false;
        for (int i = 0; i < kWrites; ++i) {
            std::string name = std::string(who) + std::to_string(i);
            if (!SetDWord(hive, kZunro + "\\History", name, static_cast<uint32_t>(i))) return false;
        }
        return true;
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(writer("child", Hive::CurrentUser) ? 0 : 1);
    // One byte for each process: both sit in read until now, and each takes one.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    EXPECT_TRUE(writer("parent", Hive::CurrentUser));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(go[0]);
    ::close(go[1]);

    auto names = EnumValueNames(Hive::CurrentUser, kZunro + "\\History");
    // 300 values, 150 from each side. The prefix keeps the names apart, "child0" and "parent0", so
    // neither side can hide a loss by writing the other's value.
    EXPECT_EQ(names.size(), 2u * kWrites);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(QueryDWord(Hive::CurrentUser, kZunro + "\\History", "child" + std::to_string(i)),
                  static_cast<uint32_t>(i));
        EXPECT_EQ(QueryDWord(Hive::CurrentUser, kZunro + "\\History", "parent" + std::to_string(i)),
                  static_cast<uint32_t>(i));
    }
    // No temporary file remains from the 300 replacements, and no machine file appears, since only
    // the user's hive was written.
    EXPECT_EQ(filesIn(store), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

TEST(RegistryPlaces, DefaultFolders) {
    ::unsetenv("ZUNRO_REGISTRY_DIR");
    EXPECT_EQ(StoreDir(), "/var/lib/zunro/registry/");
    EXPECT_EQ(MachineFilePath(), "/var/lib/zunro/registry/machine.reg");
    ::setenv("XDG_CONFIG_HOME", "/home/u/cfg", 1);
    ::setenv("HOME", "/home/u", 1);
    // An absolute XDG_CONFIG_HOME is used as it is, with "zunro/" below it.
    EXPECT_EQ(UserStoreDir(), "/home/u/cfg/zunro/");
    EXPECT_EQ(OverlayFilePath(), "/home/u/cfg/zunro/user.reg");
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    // A relative XDG_CONFIG_HOME is ignored, as it would mean a different folder for each working
    // directory; the result is the same as with none set.
    EXPECT_EQ(UserStoreDir(), "/home/u/.config/zunro/");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserStoreDir(), "/home/u/.config/zunro/");
    ::setenv("ZUNRO_REGISTRY_DIR", "/tmp/reg-test", 1);
    EXPECT_EQ(StoreDir(), "/tmp/reg-test/");
    // The variable moves both stores to one folder, which is how the fixture keeps the tests away
    // from the real ones.
    EXPECT_EQ(UserStoreDir(), "/tmp/reg-test/");
}

// Run by the test below in copies of this program: where the copy keeps its store.
TEST(DISABLED_RegistryProbe, PrintsTheStore) {
    // Each path ends with its line, so the test below can match up to the line break and a longer
    // path doesn't pass for the expected one.
    std::printf("store=%s\nuser=%s\n", StoreDir().c_str(), UserStoreDir().c_str());
}

// Two build trees on one machine, each with its own store beside its
// programs: each program keeps to its own, and one without a store of its
// tree (or with a link in its place) keeps to the machine's.
TEST(RegistryPlaces, AProgramKeepsToTheStoreOfItsOwnTree) {
    TempDir root;
    // The program copies itself, because the place of the executable is what decides the store;
    // the copies differ in nothing else.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* tree : {"a", "b", "c", "d"}) {
        std::filesystem::create_directories(root / tree);
        std::filesystem::copy_file(self, root / (std::string(tree) + "/probe"));
    }
    std::filesystem::create_directories(root / "a/registry");
    std::filesystem::create_directories(root / "b/registry");
    // Tree "d" gets a link to a real store, the one of "a". Following it would let two trees share
    // a store, so "d" has to act like "c", which has none.
    std::filesystem::create_symlink(root / "a/registry", root / "d/registry");
    // The set text is put directly before HOME= in the command, so it must end with a blank.
    auto storeOf = [&](const std::string& tree, const std::string& set = {}) {
        // The variables that would override the choice are removed from the copy's environment,
        // and HOME points into root so that the user's folder is known in advance.
        const std::string cmd = "env -u ZUNRO_REGISTRY_DIR -u ZUNRO_TEST_WARM -u XDG_CONFIG_HOME " + set +
                                "HOME=" + root.path() + " '" + root / tree +
                                "/probe' --gtest_also_run_disabled_tests --gtest_filter=DISABLED_RegistryProbe.* 2>&1";
        std::string out;
        if (FILE* f = ::popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, f)) out += buf;
            ::pclose(f);
        }
        // If the copy can't be started, out holds the shell's message or nothing. The searches
        // then fail and print it.
        return out;
    };
    for (const char* tree : {"a", "b"}) {
        const std::string own = root / (std::string(tree) + "/registry/");
        const std::string out = storeOf(tree);
        EXPECT_NE(out.find("store=" + own + "\n"), std::string::npos) << out;
        // In a tree with its own store the user's file lies there too and not under HOME, so two
        // trees of one user don't share an overlay.
        EXPECT_NE(out.find("user=" + own + "\n"), std::string::npos) << out;
    }
    // Naming the machine's store is no move: the installation of a tree writes it.
    EXPECT_NE(storeOf("a", "ZUNRO_REGISTRY_DIR=/var/lib/zunro/registry ").find("store=/var/lib/zunro/registry/\n"),
              std::string::npos);
    for (const char* tree : {"c", "d"}) {
        const std::string out = storeOf(tree);
        EXPECT_NE(out.find("store=/var/lib/zunro/registry/\n"), std::string::npos) << tree << ": " << out;
        // Without a store of its tree a program splits the two again: the machine's folder for the
        // one, the user's config folder under HOME for the other.
        EXPECT_NE(out.find("user=" + root.path() + "/.config/zunro/\n"), std::string::npos) << tree << ": " << out;
    }
}

}  // namespace
