#include "shell_fixture.h"

#include <cstdlib>

#include "dbops/base.h"
#include "helm/system_settings.h"
#include "helm_app.h"

namespace ht {

void ShellTest::SetUp() {
    // Headless unless the run gave a platform (a display for the screenshot).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HelmTest::SetUp();
    if (IsSkipped()) return;
    clearUid();
    helmapp::theApp.m_nCurProjectId = -1;
}

void ShellTest::TearDown() {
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

void ShellTest::addUser(int id, const std::string& login, const std::string& password,
                        const std::string& firstName, const std::vector<int>& rights, int priority,
                        const std::vector<int>& specialities) {
    exec("INSERT INTO users (userid, firstname, loginname, pswd, specialty, priority) "
         "VALUES (?, ?, ?, ?, 0, ?)",
         {id, firstName, login, dbops::HashPassword(password), priority});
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

}  // namespace ht
