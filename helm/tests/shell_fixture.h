#pragma once
// The program's shell on a fresh catalog: users with chosen rights, the stored
// user id, and the application object started and ended per test.
#include <functional>
#include <string>
#include <vector>

#include "helm_support.h"
#include "ui/dialog.h"

namespace ht {

// A seeded user's stored password: the program's own form (argon2id), made at
// the library's least cost, so a set-up that seeds users does not pay a
// quarter second and 64 MB for each of them. Checked as any stored password.
std::string SeedPasswordHash(const std::string& password);

class ShellTest : public HelmTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A user with a role of its own that holds the rights; priority 1 makes a
    // system manager.
    void addUser(int id, const std::string& login, const std::string& password,
                 const std::string& firstName, const std::vector<int>& rights, int priority = 0,
                 const std::vector<int>& specialities = {});
    void storeUid(int id);
    void clearUid();
    std::string registryValue(const std::string& name);
    // Starts the program's application object as the program does.
    bool start();
    // Stores the user id and starts the program.
    void startAs(int user);
    // Runs the menu command with body on the dialog of class cls it opens;
    // the dialog is cancelled afterwards unless body ended it.
    void withDialog(int command, const std::string& cls, const std::function<void(ui::Dialog&)>& body);
    void stop();
    // The main window shown at 1024 x 700, as a person would look at it.
    void showMainWindow();
    // The main window's picture as <name>_<engine>.png in the artifact folder.
    bool saveMainWindowPicture(const std::string& name);
};

// Another workstation: this test program run again, as a process of its
// own on the test's catalog with a registry and temp folder of its own, for
// the one (disabled) test named, which reads its road from the variable. The
// calling test fails unless that process ends with 0.
void RunOtherWorkstation(const std::string& test, const std::string& variable, const std::string& road);
// In that process: the program started as the system manager; ended, with
// the driver's faults reported.
bool StartOtherWorkstation();
void EndOtherWorkstation(const std::vector<std::string>& faults);

}  // namespace ht
