/*
 * Runs the shell of the program inside a test: a test seeds users and a stored user id, starts the
 * one global theApp, acts on its main frame, and TearDown ends it again. The application object,
 * the settings and the registry outlive a single test, so SetUp, start and stop put the parts they
 * need back to a known state. Users and the stored id have to be in place before start. The free
 * functions at the end run one further test in a second process and start and end the program
 * there.
 */
#include "shell_fixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>

#include <sodium.h>

#include <stdexcept>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dbops/settings/registry.h"
#include "dbops/users/login.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "testing/child_process.h"
#include "testing/fixtures.h"

namespace ht {

void ShellTest::SetUp() {
    // Headless unless the run gave a platform (a display for the screenshot).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HelmTest::SetUp();
    // A skip in the base set-up returns from that function alone, so it has to be asked for here.
    if (IsSkipped()) return;
    clearUid();
    // A project chosen by an earlier test would still be current in theApp; -1 stands for none.
    helmapp::theApp.m_nCurProjectId = -1;
}

void ShellTest::TearDown() {
    // Also runs after a skipped set-up or a test that started nothing, so ExitInstance has to bear
    // that.
    stop();
    HelmTest::TearDown();
}

bool ShellTest::start() {
    helm::g_sysSettings = helm::CSystemSettings();
    return helmapp::theApp.InitInstance();
}

void ShellTest::stop() {
    helmapp::theApp.ExitInstance();
    helmapp::theApp.m_nCurProjectId = -1;
}

std::string SeedPasswordHash(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    // sodium_init returns 1 when the library is already initialised; a negative value alone is a
    // failure.
    if (sodium_init() < 0 ||
        crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                              crypto_pwhash_MEMLIMIT_MIN, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("cannot hash a seeded password");
    return out;
}

void ShellTest::addUser(int id, const std::string& login, const std::string& password,
                        const std::string& firstName, const std::vector<int>& rights, int priority,
                        const std::vector<int>& specialities) {
    exec("INSERT INTO users (userid, firstname, loginname, pswd, specialty, priority) "
         "VALUES (?, ?, ?, ?, 0, ?)",
         {id, firstName, login, SeedPasswordHash(password), priority});
    // User 30 gets role 1030, so distinct user ids give distinct roles.
    const int role = 1000 + id;
    exec("INSERT INTO roles (id, name) VALUES (?, ?)", {role, "role " + login});
    exec("INSERT INTO role_user (roleid, userid) VALUES (?, ?)", {role, id});
    for (int r : rights) exec("INSERT INTO role_right (roleid, rightid) VALUES (?, ?)", {role, r});
    for (int s : specialities)
        exec("INSERT INTO user_specialities (userid, specialty) VALUES (?, ?)", {id, s});
}

void ShellTest::storeUid(int id) { ASSERT_EQ(dbops::WriteUID(id), 1); }

void ShellTest::clearUid() {
    dbops::WriteRegString("UID", "");
    dbops::WriteRegString("specialty", "");
}

std::string ShellTest::registryValue(const std::string& name) {
    std::string text;
    dbops::ReadRegString(std::string("SOFTWARE\\Tolvar\\Zunro\\") + name, text);
    return text;
}

void ShellTest::showMainWindow() {
    QMainWindow* w = helmapp::theApp.GetMainFrame()->mainWindow();
    w->showNormal();
    w->resize(1024, 700);
}

bool ShellTest::saveMainWindowPicture(const std::string& name) {
    helmapp::theApp.GetMainFrame()->UpdateCommandUI();
    QApplication::processEvents();
    const std::string file = ArtifactFile(name, GetParam());
    return helmapp::theApp.GetMainFrame()->mainWindow()->grab().save(QString::fromStdString(file));
}

}  // namespace ht

namespace ht {

void ShellTest::startAs(int user) {
    storeUid(user);
    ASSERT_TRUE(start());
}

void ShellTest::withDialog(int command, const std::string& cls, const std::function<void(ui::Dialog&)>& body) {
    bool ran = false;
    // Queued before the command, since the dialog runs inside UserCommand. The lambda refers to
    // locals of this call, and ran shows that a dialog of class cls really opened.
    driver_->QueueDialog(cls, [&](ui::Dialog& d) {
        ran = true;
        body(d);
        if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
    });
    ASSERT_TRUE(helmapp::theApp.GetMainFrame()->UserCommand(command));
    ASSERT_TRUE(ran) << cls;
    for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
}

void RunOtherWorkstation(const std::string& test, const std::string& variable, const std::string& road) {
    zt::TempDir own("zunro-ws");
    const std::string log = own.file("workstation.log");
    zt::ChildProcess ws;
    ASSERT_TRUE(ws.Start({"/proc/self/exe", "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"},
                         {variable + "=" + road, "ZUNRO_REGISTRY_DIR=" + own.file("registry"),
                          "ZUNRO_TEMP_DIR=" + own.file("temp")},
                         log));
    ASSERT_TRUE(ws.Wait(120000));
    EXPECT_EQ(ws.ExitCode(), 0) << zt::ReadFile(log);
}

bool StartOtherWorkstation() {
    // The order counts: connection, stored id, then the start; && stops at the first step that
    // fails.
    return helm::g_dbConnection.Create() && dbops::WriteUID(1) == 1 && helmapp::theApp.InitInstance();
}

void EndOtherWorkstation(const std::vector<std::string>& faults) {
    for (const auto& f : faults) ADD_FAILURE() << f;
    helmapp::theApp.ExitInstance();
    helm::g_dbConnection.Destroy();
}

}  // namespace ht
