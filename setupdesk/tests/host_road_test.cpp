// The installer's road into the CAD host: the driver presents the host's
// releases and registers the modules, menus and toolbars; the host started
// as each release shows the system's pull-down and toolbar from the user's
// profile, and "盖图签" loads the stamp module of that release and runs STAMP.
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
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win::reg;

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

// make run registers without a person at hand: with a host running, the
// installer prints its refusal once instead of showing it, registers nothing
// and says so by its status, and a later run registers.
TEST_F(HostRoad, AnUnattendedInstallWithTheHostRunningPrintsWhyAndRegistersNothing) {
    const std::string install = zt::BuildDir();
    fs::create_directories(dir.file("proc/4242"));
    std::ofstream(dir.file("proc/4242/comm")) << "drafthost\n";
    std::string out;
    EXPECT_EQ(zt::RunProgram({zt::BinDir() + "setupdesk-install", "--unattended", "--install", install}, &out), 3)
        << out;
    const std::string refusal = "AutoCAD 正在运行,请先退出 AutoCAD 再加载!";
    ASSERT_NE(out.find(refusal), std::string::npos) << out;
    EXPECT_EQ(out.find(refusal), out.rfind(refusal)) << out;
    EXPECT_EQ(out.find("registered\n"), std::string::npos) << out;
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, cad::versionKey(cad::Release::R2000) + "\\Applications"));

    fs::remove_all(dir.file("proc/4242"));
    EXPECT_EQ(zt::RunProgram({zt::BinDir() + "setupdesk-install", "--unattended", "--install", install}, &out), 0)
        << out;
    EXPECT_NE(out.find("release 15: registered"), std::string::npos) << out;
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
    // A second installation into the same folder replaces the first one's
    // entries: one menu group and one pull-down per release.
    ASSERT_EQ(zt::RunProgram({zt::BinDir() + "setupdesk-install", "--install", install}, &out), 0) << out;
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
    for (const Case& c : {Case{cad::Release::R2004, "Sigil2004.so", false}, Case{cad::Release::R14, "Sigil.so", true},
                          Case{cad::Release::R2000, "Sigil2000.so", true}}) {
        SCOPED_TRACE(c.module);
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

}  // namespace
