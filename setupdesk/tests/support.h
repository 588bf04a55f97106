#pragma once
// What the installation library's tests share: the library bound as the
// installer binds it, and a machine of the test's own (registry store, process
// folder, user data folder, ODBC files) with one installation folder and one
// CAD host folder in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupdesk_exports.h"
#include "testing/fixtures.h"
#include "testing/runtime_library.h"
#include "ui/test_driver.h"

namespace sdtest {

struct Exports {
    explicit Exports(const zt::RuntimeLibrary& lib);
    ConfigAutoCAD_t ConfigAutoCAD;
    UnConfigAutoCAD_t UnConfigAutoCAD;
    IsExeRun_t IsExeRun;
    setConfig_t setConfig;
    ExecuteDBSQL_t ExecuteDBSQL;
    CreateAccessDSN_t CreateAccessDSN;
    UpdatePathtab_t UpdatePathtab;
    ShowDBConfigDlg_t ShowDBConfigDlg;
    ShowAttributeDlg_t ShowAttributeDlg;
    GetHostName_t GetHostName;
    hasInstall_t hasInstall;
    RemoveToUpdataFile_t RemoveToUpdataFile;
    WriteInstallMsgToReg_t WriteInstallMsgToReg;
};

const zt::RuntimeLibrary& Library();

// Copies the named programs of the build into folder (made, open to all),
// the project's libraries beside them, for a run as
// another user, who may not enter the build tree (a clone in a private
// folder). "" when that user can reach the copy, else why not.
std::string CopyForAnotherUser(const std::string& folder, const std::vector<std::string>& programs);

// The profile every presented release gets.
inline constexpr const char* kProfile = "<<Unnamed Profile>>";

class Machine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Writes the release keys of the code as the host presents them: CurVer,
    // AcadLocation (the host folder), ProductName and the profile's keys.
    void presentRelease(int code);
    std::string versionKey(int code) const;
    std::string menusKey(int code) const;   // HKCU
    std::string toolbarsKey(int code) const;
    std::string installBin() const { return install + "/bin/"; }
    std::vector<std::string> messages() const { return driver.MessageTexts(); }

    zt::TempDir dir{"zunro-setupdesk"};
    std::string install, acad, proc, userData;
    ui::TestDriver driver;
    Exports x{Library()};
};

}  // namespace sdtest
