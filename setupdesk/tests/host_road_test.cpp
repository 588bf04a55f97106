// The installer's road into the CAD host: the driver presents the host's
// releases and registers the modules, menus and toolbars; the host started
// as each release shows the system's pull-down and toolbar from the user's
// profile, and "盖图签" loads the stamp module of that release and runs STAMP.
#include <pwd.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>

#include "cad/modules.h"
#include "host.h"
#include "host_window.h"
#include "support.h"
#include "testing/child_process.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win::reg;
using Strings = std::vector<std::string>;

class HostRoad : public ::testing::Test {
protected:
    void SetUp() override {
        zt::IsolateProcess(dir.path());
        fs::create_directories(dir.file("proc"));
        ::setenv("ZUNRO_PROC_DIR", dir.file("proc").c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
        ui::EnsureApplication();
    }
    void TearDown() override {
        ::unsetenv("ZUNRO_PROC_DIR");
        ::unsetenv("XDG_DATA_HOME");
    }
    zt::TempDir dir{"zunro-hostroad"};
};

QAction* actionOf(QWidget* container, const QString& text) {
    for (QAction* a : container->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QMenu* menuTitled(cad::DraftWindow& w, const QString& title) {
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// make run registers without a person at hand: with a host of this
// installation running, the installer prints its refusal once, naming that
// host, instead of showing it, registers nothing and says so by its status;
// another installation's host does not stop it, and a later run registers.
TEST_F(HostRoad, AnUnattendedInstallWithTheHostRunningPrintsWhyAndRegistersNothing) {
    const std::string install = zt::BuildDir();
    auto hostProcess = [&](int pid, const std::string& program) {
        const std::string folder = dir.file("proc/" + std::to_string(pid));
        fs::create_directories(folder);
        std::ofstream(folder + "/comm") << "drafthost\n";
        fs::create_symlink(program, folder + "/exe");
    };
    hostProcess(4242, zt::BinDir() + "drafthost");
    hostProcess(4343, dir.file("elsewhere/bin/drafthost"));
    std::string out;
    EXPECT_EQ(zt::RunProgram({zt::BinDir() + "setupdesk-install", "--unattended", "--install", install}, &out), 3)
        << out;
    const std::string refusal = "AutoCAD 正在运行,请先退出 AutoCAD 再加载!\n进程 4242: " + zt::BinDir() + "drafthost\n";
    ASSERT_NE(out.find(refusal), std::string::npos) << out;
    EXPECT_EQ(out.find(refusal), out.rfind(refusal)) << out;
    EXPECT_EQ(out.find("4343"), std::string::npos) << out;
    EXPECT_EQ(out.find("registered\n"), std::string::npos) << out;
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, cad::versionKey(cad::Release::R2000) + "\\Applications"));

    fs::remove_all(dir.file("proc/4242"));
    EXPECT_EQ(zt::RunProgram({zt::BinDir() + "setupdesk-install", "--unattended", "--install", install}, &out), 0)
        << out;
    EXPECT_NE(out.find("release 15: registered"), std::string::npos) << out;
}

// The build's modules and menu files, linked into an installation's bin/.
void linkModulesAndMenus(const std::string& bin) {
    for (const char* m : {"FolioArx.so", "FolioArx2000.so", "FolioArx2004.so", "Sigil.so", "Sigil2000.so", "Sigil2004.so"})
        fs::create_symlink(zt::BinDir() + m, bin + m);
    for (const auto& e : fs::directory_iterator(zt::BinDir())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("Zunro.") || (name.starts_with("tol_") && name.ends_with(".bmp")))
            fs::create_symlink(e.path(), bin + name);
    }
}

// A machine-wide installation: another user's host of it has loaded its
// modules from the same registry store, so it stops the installation as the
// installer's own user's host does, and the refusal names that host and its
// user; once it has ended, the installation goes ahead.
TEST_F(HostRoad, AnotherUsersHostOfAMachineWideInstallationStopsTheInstall) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run a host as another user";
    const std::string install = dir.file("inst");
    const std::string bin = install + "/bin/";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string unreachable = sdtest::CopyForAnotherUser(bin, {"setupdesk-install", "drafthost", "Setupdesk.so"});
    if (!unreachable.empty()) GTEST_SKIP() << "the host cannot run as another user: " << unreachable;
    linkModulesAndMenus(bin);
    constexpr uid_t kNobody = 65534;
    const passwd* nobody = ::getpwuid(kNobody);
    const std::string user = nobody ? nobody->pw_name : "uid 65534";
    zt::ChildProcess host;
    ASSERT_TRUE(host.Start({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", bin + "drafthost"},
                           {"QT_QPA_PLATFORM=offscreen", "HOME=/nonexistent", "XDG_RUNTIME_DIR=",
                            "ZUNRO_REGISTRY_DIR=" + reg::StoreDir()}));
    const std::string exe = "/proc/" + std::to_string(host.pid()) + "/exe";
    std::error_code ec;
    ASSERT_TRUE(zt::PollUntil([&] { return fs::read_symlink(exe, ec) == bin + "drafthost" || !host.Running(); }, 30000));
    ASSERT_TRUE(host.Running());
    const std::string marker = bin + "Velmfiles.so";
    std::string out;
    const Strings installer = {bin + "setupdesk-install", "--unattended", "--install", install};
    // The real process list, not the test's own.
    EXPECT_EQ(zt::RunProgram(installer, &out, {"ZUNRO_PROC_DIR=/proc"}), 3) << out;
    EXPECT_NE(out.find("AutoCAD 正在运行,请先退出 AutoCAD 再加载!\n进程 " + std::to_string(host.pid()) + " (用户 " + user +
                       "): " + bin + "drafthost\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("registered\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, cad::versionKey(cad::Release::R2000) + "\\Applications"));
    host.Stop();
    EXPECT_EQ(zt::RunProgram(installer, &out, {"ZUNRO_PROC_DIR=/proc"}), 0) << out;
    EXPECT_NE(out.find("release 15: registered"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(marker));
}

// The installer as make run calls it, from an installation of the test's own
// (the installer, the host and the library copied, the modules and menu files
// of the build beside them), so that the host's support folder is its own
// too: a folder it cannot complete gets no entries and no marker, and it says
// what failed; the removal takes the marker, so the folder is no installation
// any more.
TEST_F(HostRoad, TheInstallerWritesNothingItCannotCompleteAndTheRemovalTakesTheMarker) {
    const std::string install = dir.file("inst");
    const std::string bin = install + "/bin/";
    const std::string marker = bin + "Velmfiles.so";
    fs::create_directories(bin);
    for (const char* program : {"setupdesk-install", "drafthost", "Setupdesk.so"})
        fs::copy_file(zt::BinDir() + program, bin + program);
    linkModulesAndMenus(bin);
    auto entries = [] {
        int n = 0;
        for (cad::Release r : {cad::Release::R14, cad::Release::R2000, cad::Release::R2004})
            n += int(reg::EnumSubKeys(reg::Hive::LocalMachine, cad::versionKey(r) + "\\Applications").size());
        return n;
    };
    auto installer = [&](std::vector<std::string> more, std::string& out) {
        std::vector<std::string> args = {bin + "setupdesk-install", "--unattended", "--install", install};
        args.insert(args.end(), more.begin(), more.end());
        return zt::RunProgram(args, &out);
    };
    sdtest::Exports x{sdtest::Library()};
    std::string out;

    // The marker cannot be written (a folder stands in its place, which stops
    // root too): nothing is registered.
    fs::create_directories(marker);
    EXPECT_EQ(installer({}, out), 1) << out;
    EXPECT_NE(out.find("the installation marker " + marker + " could not be written"), std::string::npos) << out;
    EXPECT_EQ(entries(), 0) << out;
    fs::remove(marker);

    // The host's support folder cannot take the menu files (a file stands in
    // its place): no release is registered, each says so, no marker stays.
    zt::WriteFile(bin + "Support", "not a folder");
    EXPECT_EQ(installer({}, out), 1) << out;
    EXPECT_NE(out.find("AutoCAD R14 命令集加载失败！\n无法写入菜单文件: " + bin + "Support"), std::string::npos) << out;
    EXPECT_NE(out.find("release 16: not registered"), std::string::npos) << out;
    EXPECT_EQ(out.find(": registered"), std::string::npos) << out;
    EXPECT_EQ(entries(), 0) << out;
    EXPECT_FALSE(fs::exists(marker));
    fs::remove(bin + "Support");

    // A module of one release is not there: that release gets nothing and the
    // message names the file; with no release served no marker stays either.
    fs::remove(bin + "Sigil2000.so");
    const std::string missing = "AutoCAD 2000 命令集加载失败！\n找不到模块文件: " + bin + "Sigil2000.so";
    EXPECT_EQ(installer({"--release", "15"}, out), 1) << out;
    EXPECT_NE(out.find(missing), std::string::npos) << out;
    EXPECT_NE(out.find("release 15: not registered"), std::string::npos) << out;
    EXPECT_EQ(entries(), 0) << out;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(x.hasInstall(install.c_str()), -1);
    // The other releases are served, and say so.
    EXPECT_EQ(installer({}, out), 1) << out;
    EXPECT_NE(out.find(missing), std::string::npos) << out;
    EXPECT_NE(out.find("release 14: registered"), std::string::npos) << out;
    EXPECT_NE(out.find("release 16: registered"), std::string::npos) << out;
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, cad::versionKey(cad::Release::R2000) + "\\Applications\\SIGILARX"));
    fs::create_symlink(zt::BinDir() + "Sigil2000.so", bin + "Sigil2000.so");

    ASSERT_EQ(installer({}, out), 0) << out;
    EXPECT_NE(out.find("release 15: registered"), std::string::npos) << out;
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine,
                               cad::versionKey(cad::Release::R2000) + "\\ZunroApps\\SIGILARX\\Loader", "MODULE"),
              bin + "Sigil2000.so");
    EXPECT_EQ(x.hasInstall(install.c_str()), 0);
    EXPECT_TRUE(fs::exists(bin + "Support/Zunro.mns"));

    ASSERT_EQ(installer({"--remove"}, out), 0) << out;
    EXPECT_NE(out.find("removed from " + install + ": done"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(x.hasInstall(install.c_str()), -1);
    EXPECT_EQ(entries(), 0);
    EXPECT_FALSE(fs::exists(bin + "Support/Zunro.mns"));

    // The machine store cannot be written (a folder where its lock file goes
    // stops root too): each release says so and leaves both stores, the
    // menu files and the marker as they were, whichever scheme it registers by.
    fs::remove(reg::MachineFilePath() + ".lock");
    fs::create_directories(reg::MachineFilePath() + ".lock");
    const std::string machine = zt::ReadFile(reg::MachineFilePath()), user = zt::ReadFile(reg::OverlayFilePath());
    for (const auto& [code, name] : {std::pair{"14", "AutoCAD R14"}, {"15", "AutoCAD 2000"}, {"16", "AutoCAD 2004"}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(installer({"--release", code}, out), 1) << out;
        EXPECT_NE(out.find(std::string(name) + " 命令集加载失败！\n无法写入注册表"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("release ") + code + ": not registered"), std::string::npos) << out;
        EXPECT_EQ(zt::ReadFile(reg::MachineFilePath()), machine);
        EXPECT_EQ(zt::ReadFile(reg::OverlayFilePath()), user);
        EXPECT_FALSE(fs::exists(bin + "Support/Zunro.mns"));
        EXPECT_FALSE(fs::exists(marker));
    }
    fs::remove(reg::MachineFilePath() + ".lock");
}

TEST_F(HostRoad, TheInstalledMenuRunsTheStampCommandOfEachRelease) {
    std::string out;
    // The installation is the build tree: its bin/ holds the modules.
    const std::string install = zt::BuildDir();
    ASSERT_EQ(zt::RunProgram({zt::BinDir() + "setupdesk-install", "--install", install}, &out), 0) << out;
    EXPECT_NE(out.find("release 16: registered"), std::string::npos) << out;
    // The library knows the folder for an installation.
    sdtest::Exports x{sdtest::Library()};
    EXPECT_EQ(x.hasInstall(install.c_str()), 0);
    // A second installation into the same folder, named from the folder
    // above it, replaces the first one's entries: one menu group and one
    // pull-down per release, and the modules by their full paths.
    const fs::path tree = fs::path(install).parent_path();  // install ends with "/"
    ASSERT_EQ(zt::RunProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" --install \"$3\"", "sh", tree.parent_path().string(),
                              zt::BinDir() + "setupdesk-install", tree.filename().string()},
                             &out),
              0)
        << out;
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, cad::versionKey(cad::Release::R2004) + "\\Applications\\SIGILARX",
                               "LOADER"),
              zt::BinDir() + "Sigil2004.so");
    for (cad::Release r : {cad::Release::R14, cad::Release::R2000, cad::Release::R2004}) {
        const std::string vk = cad::versionKey(r);
        const std::string profile = reg::QueryString(reg::Hive::CurrentUser, vk + "\\Profiles", "").value_or("");
        const std::string menus = vk + "\\Profiles\\" + profile + "\\Menus";
        int groups = 0, pops = 0;
        for (const auto& n : reg::EnumValueNames(reg::Hive::CurrentUser, menus)) {
            const std::string v = reg::QueryString(reg::Hive::CurrentUser, menus, n).value_or("");
            groups += n.rfind("GROUP", 0) == 0 && v.find("ZUNRO") != std::string::npos;
            pops += n.rfind("Pop", 0) == 0 && v == "ZUNRO POP16";
        }
        EXPECT_EQ(groups, 1) << vk;
        EXPECT_EQ(pops, 1) << vk;
    }

    struct Case {
        cad::Release release;
        const char* module;
        bool applicationFolder;
    };
    // The installing user's hosts, then another user's, whose own profile the
    // installation never saw: the machine's profile gives it the same menus.
    for (const bool anotherUser : {false, true}) {
        if (anotherUser) {
            fs::rename(reg::OverlayFilePath(), reg::OverlayFilePath() + ".installer");
            fs::remove(reg::OverlayFilePath() + ".lock");
        }
        for (const Case& c : {Case{cad::Release::R2004, "Sigil2004.so", false}, Case{cad::Release::R14, "Sigil.so", true},
                              Case{cad::Release::R2000, "Sigil2000.so", true}}) {
            SCOPED_TRACE(std::string(c.module) + (anotherUser ? ", another user" : ""));
            const std::string vk = cad::versionKey(c.release);
            EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, vk + "\\Applications\\SIGILARX", "REGPATH").has_value(),
                      c.applicationFolder);
            cad::HostOptions opt;
            opt.release = c.release;
            cad::Host host(opt);
            ASSERT_TRUE(host.start());
            EXPECT_EQ(host.modules().find(c.module), nullptr);  // loaded on demand only
            ui::TestDriver driver;
            driver.Answers({ui::IDOK, ui::IDOK});
            cad::HostWindow hw(host);
            cad::DraftWindow& w = hw.window();
            w.resize(1000, 700);
            if (anotherUser) {
                const std::string profile = reg::QueryString(reg::Hive::CurrentUser, vk + "\\Profiles", "").value_or("");
                EXPECT_EQ(reg::EnumValueNames(reg::Hive::CurrentUser, vk + "\\Profiles\\" + profile + "\\Menus"), Strings{});
            }

            QMenu* menu = menuTitled(w, QString::fromUtf8("Zunro工具集(&Q)"));
            ASSERT_NE(menu, nullptr);
            // The host's own pull-down 16, which R14 and 2000 list, is not carried.
            EXPECT_EQ(w.menuBar()->actions().size(), 1);
            QStringList items;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) items << a->text();
            EXPECT_EQ(items.size(), 13);
            EXPECT_EQ(items.front(), QString::fromUtf8("盖图签"));
            EXPECT_EQ(items.back(), QString::fromUtf8("原始图入库"));
            auto* bar = w.findChild<QToolBar*>("Zunro");
            ASSERT_NE(bar, nullptr);
            EXPECT_NE(actionOf(bar, QString::fromUtf8("文档入库")), nullptr);
            EXPECT_FALSE(actionOf(bar, QString::fromUtf8("盖图签"))->icon().isNull());

            QAction* stamp = actionOf(menu, QString::fromUtf8("盖图签"));
            ASSERT_NE(stamp, nullptr);
            bool ran = false;
            // Once the command has ended and the prompt waits again, the session ends.
            std::function<void()> watch = [&] {
                if (!ran) {
                    ran = true;
                    stamp->trigger();
                } else if (hw.input().waiting() && host.editor().activeCommand().empty() && !driver.Messages().empty()) {
                    if (c.release == cad::Release::R2004) {
                        w.show();
                        if (const char* art = std::getenv("ZUNRO_ARTIFACT_DIR")) {
                            fs::create_directories(art);
                            w.grab().save(QString::fromStdString(std::string(art) + "/drafthost-2004-menus.png"));
                        }
                    }
                    hw.input().close();
                    return;
                }
                QTimer::singleShot(0, watch);
            };
            QTimer::singleShot(0, watch);
            hw.run();
            const cad::LoadedModule* loaded = host.modules().find(c.module);
            ASSERT_NE(loaded, nullptr) << host.editor().history();
            EXPECT_EQ(loaded->path, zt::BinDir() + c.module);
            // STAMP of the module ran: nobody is logged in, and it says so.
            EXPECT_NE(host.editor().history().find("STAMP"), std::string::npos);
            EXPECT_FALSE(driver.Messages().empty());
            host.shutdown();
        }
    }
}

}  // namespace
