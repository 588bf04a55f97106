// The modules' registration in the host's releases, their removal, and the
// process test that stops both while the host runs.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support.h"
#include "testing/child_process.h"
#include "win/registry.h"

namespace {

namespace reg = win::reg;
namespace fs = std::filesystem;
using reg::Hive;
using Strings = std::vector<std::string>;

// Order and letter case both matter: the lists are compared with the stored values as they come,
// so a command added to a module belongs at the position where the installation writes it.
const Strings kFolioCommands = {"ZADD",    "ZMSG",    "ZINTER",  "ZLIST",   "ZARC",    "zarchive",
                                "FILESTAMP", "ZDOC",  "mkLayers", "mkAudit", "AUSTYLE", "SHAUDIT",
                                "COMXREF", "mdAudit", "auStamp", "updateDwg", "COSTAMP", "FOSTAMP"};
const Strings kSigilCommands = {"CSTAMP", "STAMP", "FSTAMP", "MSTAMP", "ZUNROER", "FOLIO", "ZCOPY"};

using Registration = sdtest::Machine;

// Puts "<missing>" in place of an absent value, so that a failed comparison prints what happened
// instead of reading an empty optional.
std::string str(const std::string& key, const std::string& name) {
    return reg::QueryString(Hive::LocalMachine, key, name).value_or("<missing>");
}

// Every value under the key, as name=data, in stored order.
Strings valuesOf(Hive hive, const std::string& key) {
    Strings out;
    for (const auto& n : reg::EnumValueNames(hive, key)) {
        auto v = reg::QueryValue(hive, key, n);
        // A DWORD is written as "#" and its decimal number, which keeps it apart from text: the
        // number 4 gives "LOADCTRLS=#4", the string "4" would give "LOADCTRLS=4". The optional can
        // be read unchecked because the name was just listed from the same key.
        out.push_back(n + "=" + (v->type == reg::Type::DWord ? "#" + std::to_string(v->dword) : v->str));
    }
    return out;
}

// Each command is registered under its own name with that name as data, so "STAMP" becomes
// "STAMP=STAMP".
Strings commandValues(const Strings& names) {
    Strings out;
    for (const auto& n : names) out.push_back(n + "=" + n);
    return out;
}

// Checks the scheme in which the loader path stands directly under Applications. The lists are
// compared whole, so a surplus subkey or value fails as well as a missing one. bin must end with a
// separator, since the module name is appended to it as it is.
void expectDemandLoadKeys(const std::string& vk, const std::string& bin) {
    const std::string apps = vk + "\\Applications";
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, vk), (Strings{"Profiles", "Applications"}));
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, apps), (Strings{"FOLIOARX", "SIGILARX"}));
    EXPECT_EQ(valuesOf(Hive::LocalMachine, apps + "\\FOLIOARX"),
              (Strings{"LOADCTRLS=#4", "DESCRIPTION=FolioArx Command Module", "LOADER=" + bin + "FolioArx2004.so"}));
    EXPECT_EQ(valuesOf(Hive::LocalMachine, apps + "\\SIGILARX"),
              (Strings{"LOADCTRLS=#4", "DESCRIPTION=SigilArx Command Module", "LOADER=" + bin + "Sigil2004.so"}));
    EXPECT_EQ(valuesOf(Hive::LocalMachine, apps + "\\FOLIOARX\\Commands"), commandValues(kFolioCommands));
    EXPECT_EQ(valuesOf(Hive::LocalMachine, apps + "\\SIGILARX\\Commands"), commandValues(kSigilCommands));
    EXPECT_EQ(valuesOf(Hive::LocalMachine, apps + "\\FOLIOARX\\Groups"), Strings{"FOLIOARX_2004=FOLIOARX_2004"});
    EXPECT_EQ(valuesOf(Hive::LocalMachine, apps + "\\SIGILARX\\Groups"), Strings{"SIGILARX_2004=SIGILARX_2004"});
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, apps + "\\FOLIOARX"), (Strings{"Commands", "Groups"}));
}

TEST_F(Registration, DemandLoadSchemeIsWrittenOnceIntoTheMachineFile) {
    presentRelease(16);
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 1);
    expectDemandLoadKeys(versionKey(16), installBin());
    // The second run opens the keys again and overwrites their values.
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 1);
    // The same exact lists must hold after the second run, which rules out doubled values and a
    // changed order.
    expectDemandLoadKeys(versionKey(16), installBin());
    EXPECT_TRUE(messages().empty());
    // The registration lies in the machine file, readable by every user.
    const std::string machine = zt::ReadFile(reg::MachineFilePath());
    EXPECT_NE(machine.find("SIGILARX_2004"), std::string::npos);
    // The reads above go by hive and key and do not tell which file holds the data, so the files
    // themselves are searched. An entry in the overlay would not be part of the shared
    // registration.
    EXPECT_EQ(zt::ReadFile(reg::OverlayFilePath()).find("SIGILARX"), std::string::npos);
}

// The install path is passed with a "/" at its end, yet the MODULE values must equal installBin()
// plus the file name exactly. A path joined without regard to the separator would show up here as
// a doubled one.
TEST_F(Registration, ApplicationFolderSchemeWithATrailingSeparator) {
    for (int code : {14, 15}) {
        SCOPED_TRACE(code);
        presentRelease(code);
        ASSERT_EQ(x.ConfigAutoCAD((install + "/").c_str(), code), 1);
        const std::string vk = versionKey(code);
        // The module file depends on the release: code 14 takes the plain names, code 15 those
        // with 2000 in them.
        const std::string folio = code == 14 ? "FolioArx.so" : "FolioArx2000.so";
        const std::string sigil = code == 14 ? "Sigil.so" : "Sigil2000.so";
        EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, vk), (Strings{"Profiles", "Applications", "ZunroApps"}));
        // Here the key under Applications holds no loader path. REGPATH leads to
        // ZunroApps\FOLIOARX in the same release, and the Loader, Commands and Name subkeys lie
        // there, so the two places must agree.
        EXPECT_EQ(valuesOf(Hive::LocalMachine, vk + "\\Applications\\FOLIOARX"),
                  (Strings{"LOADCTRLS=#4", "REGPATH=\\\\HKEY_LOCAL_MACHINE\\" + vk + "\\ZunroApps\\FOLIOARX"}));
        EXPECT_EQ(str(vk + "\\ZunroApps\\FOLIOARX\\Loader", "MODULE"), installBin() + folio);
        EXPECT_EQ(str(vk + "\\ZunroApps\\SIGILARX\\Loader", "MODULE"), installBin() + sigil);
        EXPECT_EQ(valuesOf(Hive::LocalMachine, vk + "\\ZunroApps\\SIGILARX\\Commands"), commandValues(kSigilCommands));
        EXPECT_EQ(valuesOf(Hive::LocalMachine, vk + "\\ZunroApps\\FOLIOARX\\Name"), Strings{"FOLIOARX=FOLIOARX"});
        // The host's own pull-down 16 joins the menu bar after the system's.
        EXPECT_EQ(valuesOf(Hive::CurrentUser, menusKey(code)),
                  (Strings{"GROUP1=ZUNRO " + acad + "/Support/Zunro", "Pop1=ZUNRO POP16", "Pop2=ACAD pop16"}));
        // The machine's profile, which every user's host reads, has the
        // system's entries and nothing of this user's.
        const std::string machine = vk + "\\Profiles\\<<Machine Profile>>";
        EXPECT_EQ(valuesOf(Hive::LocalMachine, machine + "\\Menus"),
                  (Strings{"GROUP1=ZUNRO " + acad + "/Support/Zunro", "Pop1=ZUNRO POP16"}));
        EXPECT_EQ(valuesOf(Hive::LocalMachine, machine + "\\Toolbars"), Strings{"ZUNRO.Zunro=show float 658 87 1"});
        // The machine profile must not end up in the overlay file, even though the user's own menu
        // entries are written in the same run.
        EXPECT_EQ(zt::ReadFile(reg::OverlayFilePath()).find("Machine Profile"), std::string::npos);
    }
}

// The return value is 0 as for a refusal, but no message appears: a release that is absent or
// incompletely described is not treated as a failure to report.
TEST_F(Registration, AReleaseThatIsNotThereIsPassedOverSilently) {
    struct Case {
        const char* what;
        int code;
        // Runs on the fixture before the call. The cases share one machine and build on each
        // other, as nothing is reset between them.
        std::function<void(Registration&)> prepare;
    };
    const Case cases[] = {
        {"no keys at all", 161, [](Registration&) {}},
        {"a code outside the five", 17, [](Registration& t) { t.presentRelease(16); }},
        {"no ProductName", 16,
         [](Registration& t) {
             // The release is presented complete and then loses one value, so that value alone
             // decides the outcome.
             t.presentRelease(16);
             reg::DeleteValue(Hive::LocalMachine, t.versionKey(16), "ProductName");
         }},
        {"no AcadLocation", 15,
         [](Registration& t) {
             t.presentRelease(15);
             reg::DeleteValue(Hive::LocalMachine, t.versionKey(15), "AcadLocation");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), c.code), 0);
        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(reg::KeyExists(Hive::LocalMachine, versionKey(16) + "\\Applications"));
    }
    // Removal where nothing is installed.
    EXPECT_EQ(x.UnConfigAutoCAD(install.c_str()), 1);
    EXPECT_TRUE(messages().empty());
}

// A release the installation cannot serve whole gets nothing: no entries that
// name module files which are not there, no menu entries without their files;
// the refusal says what failed.
TEST_F(Registration, AReleaseThatCannotBeServedWholeGetsNothingAndIsToldWhy) {
    struct Case {
        const char* what;
        int code;
        // Called after the release has been presented, so it damages a machine that could
        // otherwise be served.
        std::function<void(Registration&)> spoil;
        // Begins with a line break because it is appended to the message: the user gets one text
        // whose second line names the file or folder at fault.
        std::string detail;
        const char* message;
    };
    const Case cases[] = {
        {"the stamp module missing", 16, [](Registration& t) { fs::remove(t.installBin() + "Sigil2004.so"); },
         "\n找不到模块文件: " + installBin() + "Sigil2004.so", "AutoCAD 2004 命令集加载失败！"},
        {"the catalogue module a folder", 14,
         [](Registration& t) {
             // A folder now bears the module's name. The path still exists, so a test for mere
             // existence would accept it; the installation has to insist on a file.
             fs::remove(t.installBin() + "FolioArx.so");
             fs::create_directories(t.installBin() + "FolioArx.so");
         },
         "\n找不到模块文件: " + installBin() + "FolioArx.so", "AutoCAD R14 命令集加载失败！"},
        // A file where the support folder should be stops even root.
        {"the support folder cannot be written", 15,
         [](Registration& t) { zt::WriteFile(t.acad + "/Support", "not a folder"); },
         "\n无法写入菜单文件: " + acad + "/Support", "AutoCAD 2000 命令集加载失败！"},
        {"the customisation folder cannot be written", 162,
         [](Registration& t) {
             // The parent is a real folder and just its Support entry is a file, so creating the
             // folder fails at the last step of the path.
             fs::create_directories(t.acad + "/UserDataCache");
             zt::WriteFile(t.acad + "/UserDataCache/Support", "not a folder");
         },
         "\n无法写入菜单文件: " + acad + "/UserDataCache/Support", "AutoCAD 2006 命令集加载失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presentRelease(c.code);
        c.spoil(*this);
        driver.ClearMessages();
        EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), c.code), 0);
        EXPECT_EQ(messages(), Strings{c.message + c.detail});
        // No subkey at all may exist, neither Applications nor the Profiles key that a successful
        // run writes. Module files and folders therefore have to be checked before the first
        // registry entry is made.
        EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, versionKey(c.code)), Strings{});
        EXPECT_EQ(valuesOf(Hive::CurrentUser, menusKey(c.code)), Strings{});
        // Asks for a regular file, because in one case Support is itself a file and nothing can
        // lie below it.
        EXPECT_FALSE(fs::is_regular_file(acad + "/Support/Zunro.mns"));
        EXPECT_FALSE(fs::exists(acad + "/UserDataCache/Support/Zunro.cui"));
        // Mended for the next case.
        fs::remove_all(acad);
        // The folder is emptied as a whole, which also takes away the file that stood in place of
        // Support, and is then put back for the next release.
        fs::create_directories(acad);
        // These are the two modules the cases above damage. remove_all is needed since one of them
        // may now be a folder, and an empty file will do because the installation looks for the
        // file, not for its content. Left unmended, they could make a later case fail for the
        // wrong reason.
        for (const char* m : {"FolioArx.so", "Sigil2004.so"}) {
            fs::remove_all(installBin() + m);
            zt::WriteFile(installBin() + m, "");
        }
    }
}

TEST_F(Registration, RemovalTakesTheSystemsKeysMenusAndFilesAndLeavesOthers) {
    // Two releases are installed one by one but removed by a single call, since UnConfigAutoCAD
    // takes no release code and goes through them itself.
    for (int code : {15, 16}) presentRelease(code);
    const std::string other = versionKey(16) + "\\Applications\\OTHERAPP";
    // Another program's module is placed in the machine file beside the system's own, so that a
    // removal which deleted the whole Applications key would be noticed.
    reg::SetString(Hive::LocalMachine, other, "LOADER", "/opt/other.so", reg::Store::Machine);
    // Occupies GROUP1 beforehand; the system's group has to go elsewhere, and this entry must
    // survive the removal unchanged.
    reg::SetString(Hive::CurrentUser, menusKey(16), "GROUP1", "ACAD " + acad + "/Support/acad");
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 15), 1);
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 1);
    EXPECT_TRUE(fs::exists(acad + "/Support/Zunro.mns"));
    EXPECT_TRUE(fs::exists(acad + "/Support/tol_zdocb.bmp"));

    ASSERT_EQ(x.UnConfigAutoCAD(install.c_str()), 1);
    // The streamed text is evaluated only when the check fails, that is when there is at least one
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, versionKey(16) + "\\Applications"), Strings{"OTHERAPP"});
    // The Applications key itself is the host's.
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, versionKey(15)), Strings{"Applications"});
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, versionKey(15) + "\\Applications"), Strings{});
    EXPECT_EQ(valuesOf(Hive::CurrentUser, menusKey(16)), Strings{"GROUP1=ACAD " + acad + "/Support/acad"});
    // The host's own pull-down stays for the host.
    EXPECT_EQ(valuesOf(Hive::CurrentUser, menusKey(15)), Strings{"Pop2=ACAD pop16"});
    EXPECT_EQ(valuesOf(Hive::CurrentUser, toolbarsKey(16)), Strings{});
    EXPECT_FALSE(fs::exists(acad + "/Support/Zunro.mns"));
    EXPECT_FALSE(fs::exists(acad + "/Support/tol_zdocb.bmp"));
}

// A process folder of the test's own: each entry a process with the
// kernel's short name, and where given the program it runs (its exe) and the
// user it runs for.
void addProcess(const std::string& proc, int pid, const std::string& name, const std::string& exe = {},
                uid_t owner = ::getuid(), const std::string& environment = {}) {
    const std::string folder = proc + "/" + std::to_string(pid);
    fs::create_directories(folder);
    // Linux keeps at most 15 characters of a process name in comm, so the name is cut the same way
    // here.
    std::ofstream(folder + "/comm") << name.substr(0, 15) << "\n";
    // The link's target need not exist, which lets a case use any path, including one ending in "
    // (deleted)". With an empty exe no link is made, and the program cannot be determined.
    if (!exe.empty()) fs::create_symlink(exe, folder + "/exe");
    std::ofstream(folder + "/environ", std::ios::binary) << environment;
    // The owner of the folder tells whose process it is. A group of -1 leaves the group unchanged.
    // Handing the folder to another user needs root rights; on failure ASSERT leaves just this
    // helper, which must return void for that.
    ASSERT_EQ(::lchown(folder.c_str(), owner, static_cast<gid_t>(-1)), 0);
}

// IsExeRun tells any process by its name; the installation is stopped only by
// the hosts of this installation that read its registry store (this user's,
// and another user's of a machine-wide installation), and the refusal names
// each with the user when it is another.
TEST_F(Registration, HostsOfThisInstallationOnItsStoreStopInstallAndRemoval) {
    const std::string ours = zt::BinDir() + "drafthost";
    // Same file name in a different folder, so just the path tells the two installations apart.
    const std::string elsewhere = dir.file("other/bin/drafthost");
    // Any uid other than the current one will do: root uses 4321, and a user with uid 1000 uses
    // 1001.
    const uid_t someoneElse = ::getuid() == 0 ? 4321 : ::getuid() + 1;
    // Laid out like the kernel's environ file, each entry ended by a zero byte. The zero is added
    // as a one-character string because a literal would end at it. LANG comes first so that the
    // store has to be found as an entry within the block, not at its start.
    const std::string onOurStore = "LANG=C" + std::string(1, '\0') + "ZUNRO_REGISTRY_DIR=" + reg::StoreDir() + std::string(1, '\0');
    struct Case {
        const char* what;
        std::string name, exe;
        bool otherUser;
        std::string environment;
        // The count goes by name alone, is sensitive to case, and accepts a name that merely
        // contains the one asked for: "my-drafthost-2" counts for "drafthost".
        int lower, upper;  // IsExeRun("drafthost"), IsExeRun("DRAFTHOST")
        // Not derived from the counts: a host of another installation gives a count of 1 and still
        // does not stop anything.
        bool stops;
    };
    const Case cases[] = {
        {"this installation's host", "drafthost", ours, false, {}, 1, 0, true},
        {"its upper-case name", "DRAFTHOST", zt::BinDir() + "DRAFTHOST", false, {}, 0, 1, true},
        {"the same host replaced while it runs", "drafthost", ours + " (deleted)", false, {}, 1, 0, true},
        {"another installation's host", "drafthost", elsewhere, false, {}, 1, 0, false},
        {"another user's host of this installation with a store of its own", "drafthost", ours, true, {}, 1, 0, false},
        {"another user's host of this installation on its store", "drafthost", ours, true, onOurStore, 1, 0, true},
        {"another user's host of another installation on this store", "drafthost", elsewhere, true, onOurStore, 1, 0,
         false},
        {"a host whose program cannot be read", "drafthost", "", false, {}, 1, 0, false},
        {"a program that only has the name in it", "my-drafthost-2", "/usr/bin/my-drafthost-2", false, {}, 1, 0, false},
    };
    presentRelease(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The process folder is built afresh, otherwise process 4242 of the previous case would
        // still be there with its old link and owner.
        fs::remove_all(proc);
        addProcess(proc, 0, "drafthost", ours);  // the idle process is never counted
        addProcess(proc, 1, "init", "/sbin/init");
        // The baseline before the case's process is added: process 0 has a matching name and
        // program, process 1 has neither, and the result must be 0.
        EXPECT_EQ(x.IsExeRun("drafthost"), 0);
        addProcess(proc, 4242, c.name, c.exe, c.otherUser ? someoneElse : ::getuid(), c.environment);
        EXPECT_EQ(x.IsExeRun("drafthost"), c.lower);
        EXPECT_EQ(x.IsExeRun("DRAFTHOST"), c.upper);
        driver.ClearMessages();
        EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), 16), c.stops ? 0 : 1);
        EXPECT_EQ(reg::KeyExists(Hive::LocalMachine, versionKey(16) + "\\Applications\\SIGILARX"), !c.stops);
        // Where nothing stops it, this removal also clears the keys, so the next case can again
        // tell from SIGILARX whether its installation went through.
        EXPECT_EQ(x.UnConfigAutoCAD(install.c_str()), c.stops ? 0 : 1);
        if (c.stops) {
            const std::string user = c.otherUser ? " (用户 uid " + std::to_string(someoneElse) + ")" : "";
            // The message shows the path without the " (deleted)" mark that Linux adds when a
            // running program's file is replaced. For other paths find gives npos and substr keeps
            // the whole string.
            const std::string found = "\n进程 4242" + user + ": " + c.exe.substr(0, c.exe.find(" (deleted)"));
            // Both refusals were collected since the clearing, the installation's first and the
            // removal's second, and they differ in their last words.
            EXPECT_EQ(messages(), (Strings{"AutoCAD 正在运行,请先退出 AutoCAD 再加载!" + found,
                                           "AutoCAD 正在运行,请先退出 AutoCAD 再卸载!" + found}));
        } else {
            EXPECT_EQ(messages(), Strings{});
            EXPECT_FALSE(reg::KeyExists(Hive::LocalMachine, versionKey(16) + "\\Applications\\SIGILARX"));
        }
    }
    // A process list that cannot be read stops both, and says so.
    fs::remove_all(proc);
    // -1 keeps "could not look" apart from 0, "not running". A caller that tests for a positive
    // count would take the unreadable list for a free machine.
    EXPECT_EQ(x.IsExeRun("drafthost"), -1);
    driver.ClearMessages();
    EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 0);
    EXPECT_EQ(messages(), Strings{"AutoCAD 正在运行,请先退出 AutoCAD 再加载!\n(无法读取进程列表)"});
}

TEST_F(Registration, IsExeRunSeesARealProcessByItsFileName) {
    ::unsetenv("ZUNRO_PROC_DIR");
    // A unique name keeps other processes, including other copies of cat, out of the count, so
    // exactly 1 can be expected.
    const std::string name = zt::UniqueName("sdprobe");
    const std::string program = dir.file(name);
    // The kernel takes the process name from the file that is executed, so a copy of cat under the
    // new name is enough to make a process called that.
    fs::copy_file("/bin/cat", program);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child closes its copy of the writing end; otherwise cat would hold its own input open
    // and not see it end. If exec fails, _exit leaves at once, so the child does not carry on with
    // the test's code.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[1]);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    // cat runs until its input ends; exec has happened once the name shows.
    EXPECT_TRUE(zt::PollUntil([&] { return x.IsExeRun(name.c_str()) == 1; }, 10000));
    ::close(in[1]);
    // Closing the writing end lets cat finish. The wait must come before the last check, because
    // an ended child that has not been waited for stays in the process list under its name and
    // could still be counted.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(x.IsExeRun(name.c_str()), 0);
}

}  // namespace
