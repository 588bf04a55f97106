// The installer's stand-in, setupdesk-install, run as a person runs it: its
// steps call the library's exports, and the set-up pages are walked on a
// display of their own, by keys, down to the rows they store.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "odbc/installer.h"
#include "support.h"
#include "testing/child_process.h"
#include "testing/engine_test.h"
#include "testing/system_catalog.h"
#include "testing/virtual_display.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win::reg;
using Strings = std::vector<std::string>;

constexpr const char* kInformation = "SOFTWARE\\Tolvar\\Zunro\\Information";
// A start under a loaded machine can take long; a broken one must still end.
constexpr int kWindowWait = 60000;

std::string installer() { return zt::BinDir() + "setupdesk-install"; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A step the installer refuses: what it is, its arguments, and what the
// output says of the step and of its cause.
struct Refusal {
    const char* what;
    Strings step;
    std::string said, why;
};

// The installer run unattended in install with the refused step: it fails
// and says both.
void expectRefused(const std::string& install, const Refusal& c, const Strings& env, std::string& out) {
    Strings args = {installer(), "--unattended", "--install", install};
    args.insert(args.end(), c.step.begin(), c.step.end());
    EXPECT_EQ(zt::RunProgram(args, &out, env), 1) << out;
    EXPECT_TRUE(contains(out, c.said)) << out;
    EXPECT_TRUE(contains(out, c.why)) << out;
}

// The small exports as steps of the installer, without a database.
class InstallerSteps : public sdtest::Machine {
protected:
    int run(Strings args, std::string& out) {
        args.insert(args.begin(), {installer(), "--install", install});
        return zt::RunProgram(args, &out, {"QT_QPA_PLATFORM=offscreen"});
    }
    // What the registration step leaves behind: the host's releases and the
    // installation marker.
    bool registrationRan() const {
        return reg::KeyExists(reg::Hive::LocalMachine, "SOFTWARE\\Autodesk\\AutoCAD\\R14.0") ||
               fs::exists(installBin() + "Velmfiles.so");
    }
};

TEST_F(InstallerSteps, EachSmallExportIsAStepAndNoneOfThemRegisters) {
    std::string out;
    // No marker yet: no installation, and the status says so.
    EXPECT_EQ(run({"--check"}, out), 1) << out;
    EXPECT_TRUE(contains(out, "installation in " + install + ": not found")) << out;
    EXPECT_FALSE(registrationRan());

    // An update: the old program files go, every other file stays.
    const Strings gone = {"FolioArx.so", "FolioArx2000.so", "Sigil.so", "Sigil2000.so", "zBar", "Folio", "zTask", "Zunroer"};
    const Strings kept = {"FolioArx2004.so", "Sigil2004.so", "config.ini", "Zunro.mns"};
    for (const auto& f : gone) zt::WriteFile(installBin() + f, "old");
    for (const auto& f : kept) zt::WriteFile(installBin() + f, "keep");
    zt::WriteFile(installBin() + "Velmfiles.so", "");
    EXPECT_EQ(run({"--remove-old-files", "--check"}, out), 0) << out;
    EXPECT_TRUE(contains(out, "installation in " + install + ": found\nold program files of " + install + "/bin: removed"))
        << "the check comes before the removal\n" << out;
    for (const auto& f : gone) EXPECT_FALSE(fs::exists(installBin() + f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(installBin() + f)) << f;
    fs::remove(installBin() + "Velmfiles.so");

    // Installation values, each written, the later one of a name kept.
    EXPECT_EQ(run({"--info", "Version=2.1", "--info", "InstallPath=" + install, "--info", "Version=2.2"}, out), 0) << out;
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, kInformation, "Version"), "2.2");
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, kInformation, "InstallPath"), install);
    // A value the library refuses is a failed step, and the earlier value stays.
    EXPECT_EQ(run({"--info", "Version=" + std::string(2049, 'v')}, out), 1) << out;
    EXPECT_TRUE(contains(out, "installation value Version: not written (-1)")) << out;
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, kInformation, "Version"), "2.2");

    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    const int r = run({"--host-name"}, out);
    if (std::strlen(name) < 16) {
        EXPECT_EQ(r, 0) << out;
        EXPECT_TRUE(contains(out, std::string("computer name: ") + name + "\n")) << out;
    } else {
        EXPECT_EQ(r, 1) << out;
        EXPECT_TRUE(contains(out, "computer name: could not be read")) << out;
    }
    EXPECT_FALSE(registrationRan());
}

// A page nobody can answer is not shown: the run ends there, before the
// next page and the later steps, and its status asks for a person.
TEST_F(InstallerSteps, UnattendedThePagesAreNotShownAndNothingAfterThemRuns) {
    std::string out;
    EXPECT_EQ(run({"--unattended", "--pages", "--info", "Version=2.1"}, out), 3) << out;
    EXPECT_TRUE(contains(out, "dialog Zunro2.1 安装向导")) << out;
    EXPECT_FALSE(contains(out, "Zunro安装向导")) << out;
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, kInformation));
}

// What the library refuses, the installer's output says with its cause, and
// nothing waits for ever: a store whose lock another process holds is given
// up on and the holder named. Unattended, without any display.
TEST_F(InstallerSteps, EveryRefusalNamesItsCause) {
    const std::string script = dir.file("setup.sql");
    zt::WriteFile(script, "insert into nowhere values (1);\n");
    const Refusal cases[] = {
        {"a release code outside the five", {"--release", "99"}, "release 99: not registered",
         "release 99: no release has this code"},
        {"an installation value of 2,049 bytes", {"--info", "Version=" + std::string(2049, 'v')},
         "installation value Version: not written",
         "installation value Version: the text takes 2049 bytes, more than the 2048"},
        {"a data-source name of 300 characters", {"--data-source", std::string(300, 'N'), "d", dir.file("x.sqlite")},
         ": not added", "the name takes 300 bytes, more than the 32 a data source name may have"},
        {"set-up statements without a catalog", {"--sql", script}, "set-up statements of " + script + ": failed",
         "set-up statements: the catalog of config.ini could not be opened"},
    };
    // No display at all: a run that shows nothing needs none.
    const Strings noDisplay = {"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY="};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        expectRefused(install, c, noDisplay, out);
    }
    EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, kInformation));

    // Another process holds the machine store's lock, from a descriptor
    // opened for reading: the registration and the value give up on it.
    std::string out;
    ASSERT_EQ(run({"--info", "Version=2.0"}, out), 0) << out;
    zt::FileLockHolder holder(reg::MachineFilePath() + ".lock");
    ASSERT_TRUE(holder.held());
    const int status = zt::RunProgram(
        {installer(), "--unattended", "--install", install, "--release", "16", "--info", "Version=2.1"}, &out, noDisplay);
    holder.Release();
    EXPECT_EQ(status, 1) << out;
    const std::string who = "machine.reg.lock is held by process " + std::to_string(holder.pid()) + " (";
    EXPECT_TRUE(contains(out, "release 16: not registered")) << out;
    EXPECT_TRUE(contains(out, "AutoCAD 2004 命令集加载失败！\n无法写入注册表: ")) << out;
    EXPECT_TRUE(contains(out, "installation value Version: not written")) << out;
    EXPECT_EQ(out.find(who), out.find("无法写入注册表: ") + std::string("无法写入注册表: ").size() + reg::StoreDir().size())
        << out;
    EXPECT_NE(out.rfind(who), out.find(who)) << "the value's refusal names the holder too\n" << out;
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, kInformation, "Version"), "2.0");
    EXPECT_EQ(reg::EnumSubKeys(reg::Hive::LocalMachine, "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Applications"),
              Strings{});

    // Another user, who may read the machine's store but not write it, is
    // told so and cannot take its lock.
    if (::geteuid() != 0) return;
    const std::string store = dir.file("machine-store");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(store.c_str(), 0755), 0);
    ::setenv("ZUNRO_REGISTRY_DIR", store.c_str(), 1);
    ASSERT_EQ(run({"--info", "Version=2.0"}, out), 0) << out;
    const std::string before = zt::ReadFile(reg::MachineFilePath());
    // That user may not enter the build tree: the installer runs from a copy.
    const std::string reachable = dir.file("reachable");
    const std::string unreachable =
        sdtest::CopyForAnotherUser(reachable, {"setupdesk-install", "Setupdesk.so"});
    if (!unreachable.empty()) GTEST_SKIP() << "the installer cannot run as another user: " << unreachable;
    EXPECT_EQ(zt::RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", reachable + "/setupdesk-install",
                              "--unattended", "--install", install, "--info", "Version=2.1"},
                             &out, {"QT_QPA_PLATFORM=offscreen", "HOME=/nonexistent", "XDG_RUNTIME_DIR="}),
              1)
        << out;
    EXPECT_TRUE(contains(out, "installation value Version: " + store + "/machine.reg.lock could not be opened (Permission denied)"))
        << out;
    EXPECT_EQ(zt::ReadFile(reg::MachineFilePath()), before);
}

TEST_F(InstallerSteps, BadOptionsRunNoStep) {
    struct Case {
        const char* what;
        Strings args;
    };
    const Case cases[] = {
        {"an installation value without a name", {"--info", "=2.1", "--check"}},
        {"an installation value without a text", {"--info", "Version", "--check"}},
        {"a release that is no number", {"--release", "R15"}},
        {"registration and removal at once", {"--remove", "--release", "15"}},
        {"templates without the pages", {"--templates", "mine.ini", "--info", "Version=2.1"}},
        {"the database without its name", {"--config", "db.example"}},
        {"an unknown step", {"--info", "Version=2.1", "--bogus"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(run(c.args, out), 2) << out;
        EXPECT_TRUE(contains(out, "see --help")) << out;
        EXPECT_FALSE(contains(out, "installation in")) << out;
        EXPECT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, kInformation));
        EXPECT_FALSE(registrationRan());
    }
    // --help names every step.
    std::string help;
    EXPECT_EQ(run({"--help"}, help), 0);
    for (const char* step : {"--host-name", "--check", "--remove-old-files", "--register", "--release", "--remove",
                             "--config", "--sql", "--data-source", "--working-path", "--pages", "--templates", "--info"})
        EXPECT_TRUE(contains(help, std::string("  ") + step + " ")) << step;
}

// The installer's road on a new catalog, in the real program on a display
// of its own: the database written into the installation's config.ini, the
// set-up script, the data source, the working path, then the database page
// and the attribute page typed into, and the installation value.
class InstallerPages : public zt::SystemCatalogTest {
protected:
    void SetUp() override {
        zt::SystemCatalogTest::SetUp();
        if (IsSkipped()) return;
        catalog().isolate();
        install = dir.file("inst");
        fs::create_directories(install + "/bin");
        fs::create_directories(install + "/database");
        // The installation's settings name no database until the installer
        // writes them; the login file comes with the installation.
        zt::WriteFile(install + "/bin/config.ini", "[DATABASE]\nserver=sqlite:" + dir.file("nowhere") + "\ndbname=None\n");
        fs::copy_file(catalog().configDir() + "/dblogin.ini", install + "/bin/dblogin.ini");
        fs::permissions(install + "/bin/dblogin.ini", fs::perms::owner_read | fs::perms::owner_write);
        // The example templates the build delivers with the installation.
        fs::copy_file(zt::BuildDir() + "database/templates.ini", install + "/database/templates.ini");
        ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
        ::setenv("ODBCINI", dir.file("user-odbc.ini").c_str(), 1);
        zt::WriteFile(dir.file("odbcinst.ini"), "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n");
        zt::WriteFile(dir.file("odbc.ini"), "");
        display = std::make_unique<zt::VirtualDisplay>(1280, 1024);
        ASSERT_TRUE(display->available()) << display->why();
    }
    void TearDown() override {
        program.Stop();
        display.reset();
        ::unsetenv("ODBCSYSINI");
        ::unsetenv("ODBCINI");
    }

    std::string query(const std::string& sql) const { return catalog().clientQuery(sql); }

    // The data source TOLVAR on the catalog: the installer's step adds it on
    // the catalog file; one on the server is added outside the library.
    bool addDataSource(Strings& args) const {
        const std::string server = catalog().server();
        if (server.starts_with("sqlite:")) {
            args.insert(args.end(),
                        {"--data-source", "TOLVAR", "Zunro", server.substr(7) + "/" + catalog().catalog() + ".sqlite"});
            return true;
        }
        const auto colon = server.rfind(':');
        return odbc::AddSystemDataSource("PostgreSQL", {"DSN=TOLVAR", "Servername=" + server.substr(0, colon),
                                                        "Port=" + server.substr(colon + 1),
                                                        "Database=" + catalog().catalog()});
    }

    // The window with that title, given the keyboard; fails the test, with the
    // program's output, when it does not come.
    bool window(const std::string& title) {
        unsigned long w = 0;
        zt::PollUntil([&] { return (w = display->FindWindow(title)) != 0 || !program.Running(); }, kWindowWait);
        if (!w || !display->Focus(w)) {
            ADD_FAILURE() << "no window \"" << title << "\"; running: " << program.Running() << "\n" << zt::ReadFile(log);
            return false;
        }
        return true;
    }
    // The installer started on the display with args, its output in log;
    // the notice before the database page answered (a new catalog holds no
    // choice of distributed storage: it says so first), and the company name
    // typed in place of the page's.
    void openDatabasePage(const Strings& args, const std::string& company) {
        log = dir.file("installer.log");
        // The library reads the settings that --config writes into the
        // installation, and the login beside them.
        ASSERT_TRUE(
            program.Start(args, {display->displayEnv(), "QT_QPA_PLATFORM=xcb", "ZUNRO_CONFIG_DIR=" + install + "/bin"}, log));
        ASSERT_TRUE(window("提示"));
        ASSERT_TRUE(display->Keys({"Return"}));
        ASSERT_TRUE(window("Zunro2.1 安装向导"));
        ASSERT_TRUE(display->Keys({"ctrl+a"}));
        ASSERT_TRUE(display->Type(company));
    }
    // The attribute page saved as it opens (下一步 and the confirmation), a
    // picture of it taken when named, and the installer's end awaited: its
    // output in out, the run checked to end well.
    void saveAttributePage(std::string& out, const std::string& pictureName = "") {
        ASSERT_TRUE(window("Zunro安装向导"));
        if (!pictureName.empty()) picture(pictureName);
        ASSERT_TRUE(display->Keys({"Return"}));
        ASSERT_TRUE(window("提示信息"));
        ASSERT_TRUE(display->Keys({"Return"}));
        ASSERT_TRUE(program.Wait(kWindowWait)) << zt::ReadFile(log);
        out = zt::ReadFile(log);
        EXPECT_EQ(program.ExitCode(), 0) << out;
    }
    void picture(const std::string& name) {
        const char* art = std::getenv("ZUNRO_ARTIFACT_DIR");
        zt::VirtualDisplay::Picture p;
        if (!art || !display->Capture(p)) return;
        fs::create_directories(art);
        QImage image(reinterpret_cast<const uchar*>(p.pixels.data()), p.width, p.height, QImage::Format_RGB32);
        image.save(QString::fromStdString(std::string(art) + "/" + name + "-" + zt::EngineName(GetParam()) + ".png"));
    }

    zt::TempDir dir{"zunro-installer"};
    std::string install, log;
    std::unique_ptr<zt::VirtualDisplay> display;
    zt::ChildProcess program;
};

TEST_P(InstallerPages, TheSetUpPagesStoreWhatWasTypedIntoThem) {
    Strings args = {installer(), "--install", install, "--config", catalog().server(), catalog().catalog()};
    const std::string script = dir.file("setup.sql");
    zt::WriteFile(script, "insert into Setupdesk(zusys_name,zusys_value) values('SetupScript','1');\n");
    args.insert(args.end(), {"--sql", script});
    // The data source the attribute page reaches the catalog through.
    ASSERT_TRUE(addDataSource(args));
    args.insert(args.end(), {"--working-path", "/srv/zunro/work", "--pages", "--info", "Version=2.1"});
    sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
    sql("INSERT INTO DrAttributes (fid, sid, pid, A1) VALUES (900, 1, 1, 'gone with its column')");

    ASSERT_NO_FATAL_FAILURE(openDatabasePage(args, "Tolvar Design Institute"));
    ASSERT_TRUE(display->Keys({"Tab", "space"}));
    picture("installer-database-page");
    ASSERT_TRUE(display->Keys({"Return"}));

    // The attribute page opens on the first example template; 下一步 and the
    // confirmation save it.
    std::string out;
    ASSERT_NO_FATAL_FAILURE(saveAttributePage(out, "installer-attribute-page"));

    EXPECT_EQ(win::GetPrivateProfileString("DATABASE", "server", "", install + "/bin/config.ini"), catalog().server());
    EXPECT_EQ(win::GetPrivateProfileString("DATABASE", "dbname", "", install + "/bin/config.ini"), catalog().catalog());
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'SetupScript'"), "1\n");
    EXPECT_EQ(query("SELECT pathid, cwdpath, zu_type FROM pathtab WHERE zu_type = 0"), "1|/srv/zunro/work|0\n");
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "Tolvar Design Institute\n");
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'dbLink'"), "1\n");

    // The attributes of the template the page opened on, the first four in
    // their roles, each with its column and nothing of the old ones.
    const std::string templates = install + "/database/templates.ini";
    const std::string first = win::GetPrivateProfileString("template", "template1", "", templates);
    const int fields = win::GetPrivateProfileInt(first, "field_count", 0, templates);
    ASSERT_GE(fields, 4);
    std::string rows, columns;
    for (int i = 1; i <= fields; ++i) {
        rows += std::to_string(i) + "|" + win::GetPrivateProfileString(first, "field" + std::to_string(i), "", templates) +
                "|" + std::to_string(i == 1 ? 2 : i == 2 ? 1 : i <= 4 ? i : 0) + "\n";
        columns += "a" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(query("SELECT id, name, required FROM Attributes ORDER BY id"), rows);
    EXPECT_EQ(catalog().kind() == zt::EngineKind::Sqlite
                  ? query("SELECT lower(name) FROM pragma_table_info('drattributes') WHERE name LIKE 'A%' ORDER BY cid")
                  : query("SELECT column_name FROM information_schema.columns WHERE table_name = 'drattributes' "
                          "AND column_name LIKE 'a%' ORDER BY ordinal_position"),
              columns);
    EXPECT_EQ(query("SELECT count(*) FROM DrAttributes WHERE fid = 900 AND A1 IS NULL"), "1\n");
    // Saved from an example, the template file stays as it was delivered.
    EXPECT_EQ(zt::ReadFile(templates), zt::ReadFile(zt::BuildDir() + "database/templates.ini"));
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, kInformation, "Version"), "2.1");
    EXPECT_TRUE(contains(out, "set-up statements of " + script + ": executed")) << out;
    EXPECT_TRUE(contains(out, "working path /srv/zunro/work: recorded")) << out;
}

// Values that would not read back whole, each given to the real program
// after a set-up that worked: each step refused, with its word, and the
// data sources, the installation's settings, the registry stores and the
// working paths as they were, byte for byte.
TEST_P(InstallerPages, ValuesThatWouldNotReadBackWholeAreRefusedAndNothingIsWritten) {
    const std::string server = catalog().server();
    Strings set = {installer(), "--unattended", "--install", install, "--config", server, catalog().catalog(),
                   "--working-path", "/srv/zunro/work", "--info", "Version=2.1"};
    ASSERT_TRUE(addDataSource(set));
    const Strings env = {"QT_QPA_PLATFORM=offscreen", "ZUNRO_CONFIG_DIR=" + install + "/bin"};
    std::string out;
    ASSERT_EQ(zt::RunProgram(set, &out, env), 0) << out;

    const Strings files = {dir.file("odbc.ini"), install + "/bin/config.ini", reg::MachineFilePath(),
                           reg::OverlayFilePath()};
    Strings before;
    for (const auto& f : files) before.push_back(zt::ReadFile(f));
    const std::string pathtab = "SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid";
    const std::string paths = query(pathtab);
    ASSERT_NE(paths.find("/srv/zunro/work"), std::string::npos);

    const std::string failing = dir.file("failing.sql");
    zt::WriteFile(failing, "insert into no_such_table values (1);\n");
    const Refusal cases[] = {
        {"a data source described in 5,000 characters",
         {"--data-source", "TOLVAR", std::string(5000, 'd'), dir.file("other.sqlite")}, "data source TOLVAR: not added",
         "the entries up to Description take 5025 bytes, more than the 1024 the data source's list holds"},
        {"a data source line longer than unixODBC keeps",
         {"--data-source", "T", std::string(990, 'd'), "/x"}, "data source T: not added",
         "Description takes 1005 bytes of its line, more than the 999 odbc.ini keeps"},
        {"a data source on a relative file", {"--data-source", "TOLVAR", "d", "../../etc/passwd"},
         "data source TOLVAR: not added", "the database file \"../../etc/passwd\" is not an absolute path"},
        // As long as one argument of a command line can be.
        {"a catalog name of 120 KB", {"--config", server, std::string(120 * 1024, 'z')}, "/bin: not written",
         "(122880 characters) is none zunro-initdb makes"},
        {"a catalog name outside its folder", {"--config", server, "../../../etc/x"}, "/bin: not written",
         "the catalog name \"../../../etc/x\" is none zunro-initdb makes"},
        {"a working path that breaks a line", {"--working-path", "/srv/zunro\nwork"}, ": not recorded",
         "is not an absolute path without control characters"},
        {"a relative working path", {"--working-path", "work/zunro"}, "working path work/zunro: not recorded",
         "working path: \"work/zunro\" is not an absolute path without control characters"},
        {"an installation value of 2,049 characters", {"--info", "Version=" + std::string(2049, 'v')},
         "installation value Version: not written", "the text takes 2049 bytes, more than the 2048"},
        {"a set-up statement the catalog refuses", {"--sql", failing}, "set-up statements of " + failing + ": failed",
         "set-up statements: the catalog refused them: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(install, c, env, out);
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(zt::ReadFile(files[i]), before[i]) << files[i];
        EXPECT_EQ(query(pathtab), paths);
    }
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, kInformation, "Version"), "2.1");
}

// Set-up statements with texts the server cannot store: refused alike on
// both engines, with nothing of the script stored.
TEST_P(InstallerPages, SetUpStatementsWithTextsTheServerRefusesStoreNothing) {
    const Strings env = {"QT_QPA_PLATFORM=offscreen", "ZUNRO_CONFIG_DIR=" + install + "/bin"};
    std::string out;
    ASSERT_EQ(zt::RunProgram({installer(), "--unattended", "--install", install, "--config", catalog().server(),
                              catalog().catalog()},
                             &out, env),
              0)
        << out;
    const std::string first = "insert into Setupdesk(zusys_name,zusys_value) values('ScriptA','1');\n";
    struct Case {
        const char* what;
        std::string value;
        int rc;
        const char* said;
    };
    const Case cases[] = {
        {"GBK bytes", "\xC9\xE8\xBC\xC6", 1, ": failed"},
        {"a cut hanzi", std::string("设\xE8\xAF", 5), 1, ": failed"},
        {"a NUL inside", std::string("设\0计", 7), 1, ": the file holds a NUL byte"},
        {"a NUL between the statements", "设计');" + std::string(1, '\0') + "insert into Setupdesk(zusys_name,zusys_value) values('x','x", 1,
         ": the file holds a NUL byte"},
        {"hanzi", "设计", 0, ": executed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM Setupdesk WHERE zusys_name IN ('ScriptA', 'ScriptB')");
        const std::string script = dir.file("setup.sql");
        zt::WriteFile(script, first + "insert into Setupdesk(zusys_name,zusys_value) values('ScriptB','" + c.value + "');\n");
        EXPECT_EQ(zt::RunProgram({installer(), "--unattended", "--install", install, "--sql", script}, &out, env), c.rc)
            << out;
        EXPECT_TRUE(contains(out, "set-up statements of " + script + c.said)) << out;
        EXPECT_EQ(query("SELECT zusys_name, zusys_value FROM Setupdesk WHERE zusys_name IN ('ScriptA', 'ScriptB') "
                        "ORDER BY zusys_name"),
                  c.rc ? "" : "ScriptA|1\nScriptB|设计\n");
    }
}

// A name the catalog refuses keeps the database page open, says why, and
// writes nothing of the page, its once-only choice included; the installer
// goes on once the page has stored its values.
TEST_P(InstallerPages, ARefusedCompanyNameKeepsTheDatabasePageOpen) {
    Strings args = {installer(), "--install", install, "--config", catalog().server(), catalog().catalog(), "--pages"};
    ASSERT_TRUE(addDataSource(args));
    sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
    catalog().refuse("no_company_names", "INSERT", "Setupdesk");
    ASSERT_NO_FATAL_FAILURE(openDatabasePage(args, "Tolvar"));
    ASSERT_TRUE(display->Keys({"Tab", "space", "Return"}));
    ASSERT_TRUE(window("提示信息"));
    ASSERT_TRUE(display->Keys({"Return"}));
    // Back on the page, which the refusal left open; nothing of it stored.
    ASSERT_TRUE(window("Zunro2.1 安装向导"));
    EXPECT_EQ(display->FindWindow("Zunro安装向导"), 0u);
    EXPECT_EQ(query("SELECT count(*) FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')"), "0\n");
    EXPECT_TRUE(contains(zt::ReadFile(log), "setting CompanyName: the catalog refused the write")) << zt::ReadFile(log);

    catalog().dropTrigger("no_company_names", "Setupdesk");
    ASSERT_TRUE(display->Keys({"Return"}));
    std::string out;
    ASSERT_NO_FATAL_FAILURE(saveAttributePage(out));
    EXPECT_TRUE(contains(out, "database page: stored")) << out;
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "Tolvar\n");
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'dbLink'"), "1\n");
}

// The attribute page cannot reach the catalog (no data source TOLVAR): it
// says so, stores nothing and is left; the run names that page as failed
// and ends with a failure after the steps that follow.
TEST_P(InstallerPages, AnAttributePageLeftUnsavedFailsTheRunAndIsNamed) {
    const Strings args = {installer(), "--install",  install, "--config", catalog().server(), catalog().catalog(),
                          "--pages",   "--info",     "Version=2.1"};
    sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
    const std::string attributes = query("SELECT id, name FROM Attributes ORDER BY id");
    ASSERT_NO_FATAL_FAILURE(openDatabasePage(args, "Tolvar"));
    ASSERT_TRUE(display->Keys({"Return"}));
    ASSERT_TRUE(window("Zunro安装向导"));
    ASSERT_TRUE(display->Keys({"Return"}));
    ASSERT_TRUE(window("提示信息"));  // the confirmation
    ASSERT_TRUE(display->Keys({"Return"}));
    ASSERT_TRUE(window("提示信息"));  // 数据库连接失败！
    ASSERT_TRUE(display->Keys({"Return"}));
    ASSERT_TRUE(window("Zunro安装向导"));
    ASSERT_TRUE(display->Keys({"Escape"}));
    ASSERT_TRUE(program.Wait(kWindowWait)) << zt::ReadFile(log);
    const std::string out = zt::ReadFile(log);
    EXPECT_EQ(program.ExitCode(), 1) << out;
    EXPECT_TRUE(contains(out, "database page: stored\nattribute page: left without storing its values\n")) << out;
    EXPECT_TRUE(contains(out, "installation value Version: written")) << out;
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "Tolvar\n");
    EXPECT_EQ(query("SELECT id, name FROM Attributes ORDER BY id"), attributes);
}

ZT_INSTANTIATE_ENGINES(InstallerPages);

}  // namespace
