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

const Strings kFolioCommands = {"ZADD",    "ZMSG",    "ZINTER",  "ZLIST",   "ZARC",    "zarchive",
                                "FILESTAMP", "ZDOC",  "mkLayers", "mkAudit", "AUSTYLE", "SHAUDIT",
                                "COMXREF", "mdAudit", "auStamp", "updateDwg", "COSTAMP", "FOSTAMP"};
const Strings kSigilCommands = {"CSTAMP", "STAMP", "FSTAMP", "MSTAMP", "ZUNROER", "FOLIO", "ZCOPY"};

using Registration = sdtest::Machine;

std::string str(const std::string& key, const std::string& name) {
    return reg::QueryString(Hive::LocalMachine, key, name).value_or("<missing>");
}

// Every value under the key, as name=data, in stored order.
Strings valuesOf(Hive hive, const std::string& key) {
    Strings out;
    for (const auto& n : reg::EnumValueNames(hive, key)) {
        auto v = reg::QueryValue(hive, key, n);
        out.push_back(n + "=" + (v->type == reg::Type::DWord ? "#" + std::to_string(v->dword) : v->str));
    }
    return out;
}

Strings commandValues(const Strings& names) {
    Strings out;
    for (const auto& n : names) out.push_back(n + "=" + n);
    return out;
}

void expectDemandLoadKeys(const std::string& vk, const std::string& bin) {
    const std::string apps = vk + "\\Applications";
    EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, vk), Strings{"Applications"});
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
    expectDemandLoadKeys(versionKey(16), installBin());
    EXPECT_TRUE(messages().empty());
    // The registration lies in the machine file, readable by every user.
    const std::string machine = zt::ReadFile(reg::MachineFilePath());
    EXPECT_NE(machine.find("SIGILARX_2004"), std::string::npos);
    EXPECT_EQ(zt::ReadFile(reg::OverlayFilePath()).find("SIGILARX"), std::string::npos);
}

TEST_F(Registration, ApplicationFolderSchemeWithATrailingSeparator) {
    for (int code : {14, 15}) {
        SCOPED_TRACE(code);
        presentRelease(code);
        ASSERT_EQ(x.ConfigAutoCAD((install + "/").c_str(), code), 1);
        const std::string vk = versionKey(code);
        const std::string folio = code == 14 ? "FolioArx.so" : "FolioArx2000.so";
        const std::string sigil = code == 14 ? "Sigil.so" : "Sigil2000.so";
        EXPECT_EQ(reg::EnumSubKeys(Hive::LocalMachine, vk), (Strings{"Applications", "ZunroApps"}));
        EXPECT_EQ(valuesOf(Hive::LocalMachine, vk + "\\Applications\\FOLIOARX"),
                  (Strings{"LOADCTRLS=#4", "REGPATH=\\\\HKEY_LOCAL_MACHINE\\" + vk + "\\ZunroApps\\FOLIOARX"}));
        EXPECT_EQ(str(vk + "\\ZunroApps\\FOLIOARX\\Loader", "MODULE"), installBin() + folio);
        EXPECT_EQ(str(vk + "\\ZunroApps\\SIGILARX\\Loader", "MODULE"), installBin() + sigil);
        EXPECT_EQ(valuesOf(Hive::LocalMachine, vk + "\\ZunroApps\\SIGILARX\\Commands"), commandValues(kSigilCommands));
        EXPECT_EQ(valuesOf(Hive::LocalMachine, vk + "\\ZunroApps\\FOLIOARX\\Name"), Strings{"FOLIOARX=FOLIOARX"});
        // The host's own pull-down 16 joins the menu bar after the system's.
        EXPECT_EQ(valuesOf(Hive::CurrentUser, menusKey(code)),
                  (Strings{"GROUP1=ZUNRO " + acad + "/Support/Zunro", "Pop1=ZUNRO POP16", "Pop2=ACAD pop16"}));
    }
}

TEST_F(Registration, AReleaseThatIsNotThereIsPassedOverSilently) {
    struct Case {
        const char* what;
        int code;
        std::function<void(Registration&)> prepare;
    };
    const Case cases[] = {
        {"no keys at all", 161, [](Registration&) {}},
        {"a code outside the five", 17, [](Registration& t) { t.presentRelease(16); }},
        {"no ProductName", 16,
         [](Registration& t) {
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

TEST_F(Registration, RemovalTakesTheSystemsKeysMenusAndFilesAndLeavesOthers) {
    for (int code : {15, 16}) presentRelease(code);
    const std::string other = versionKey(16) + "\\Applications\\OTHERAPP";
    reg::SetString(Hive::LocalMachine, other, "LOADER", "/opt/other.so", reg::Store::Machine);
    reg::SetString(Hive::CurrentUser, menusKey(16), "GROUP1", "ACAD " + acad + "/Support/acad");
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 15), 1);
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 1);
    EXPECT_TRUE(fs::exists(acad + "/Support/Zunro.mns"));
    EXPECT_TRUE(fs::exists(acad + "/Support/tol_zdocb.bmp"));

    ASSERT_EQ(x.UnConfigAutoCAD(install.c_str()), 1);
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
// kernel's short name.
void addProcess(const std::string& proc, int pid, const std::string& name) {
    fs::create_directories(proc + "/" + std::to_string(pid));
    std::ofstream(proc + "/" + std::to_string(pid) + "/comm") << name << "\n";
}

TEST_F(Registration, TheHostRunningStopsBothInstallAndRemoval) {
    struct Case {
        const char* running;
        int lower, upper;  // IsExeRun("drafthost"), IsExeRun("DRAFTHOST")
    };
    const Case cases[] = {{"drafthost", 1, 0}, {"DRAFTHOST", 0, 1}, {"my-drafthost-2", 1, 0}};
    presentRelease(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        fs::remove_all(proc);
        addProcess(proc, 0, "drafthost");  // the idle process is never counted
        addProcess(proc, 1, "init");
        EXPECT_EQ(x.IsExeRun("drafthost"), 0);
        addProcess(proc, 4242, c.running);
        EXPECT_EQ(x.IsExeRun("drafthost"), c.lower);
        EXPECT_EQ(x.IsExeRun("DRAFTHOST"), c.upper);
        driver.ClearMessages();
        EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 0);
        EXPECT_EQ(x.UnConfigAutoCAD(install.c_str()), 0);
        EXPECT_EQ(messages(), (Strings{"AutoCAD 正在运行,请先退出 AutoCAD 再加载!",
                                       "AutoCAD 正在运行,请先退出 AutoCAD 再卸载!"}));
        EXPECT_FALSE(reg::KeyExists(Hive::LocalMachine, versionKey(16) + "\\Applications"));
    }
    fs::remove_all(proc);
    EXPECT_EQ(x.IsExeRun("drafthost"), -1);
}

TEST_F(Registration, IsExeRunSeesARealProcessByItsFileName) {
    ::unsetenv("ZUNRO_PROC_DIR");
    const std::string name = zt::UniqueName("sdprobe");
    const std::string program = dir.file(name);
    fs::copy_file("/bin/cat", program);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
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
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(x.IsExeRun(name.c_str()), 0);
}

}  // namespace
