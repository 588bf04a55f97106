// The installer's small services: the computer's name, the installation
// marker, the files removed before an update and the installation values.
#include <unistd.h>

#include <filesystem>

#include "support.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win::reg;

using SmallExports = sdtest::Machine;

// The expected result depends on the real name of the computer running the test. Sixteen bytes
// hold 15 characters and the terminator, so a 15-character name comes back whole with a nonzero
// result, while a 16-character one gives 0 and an empty string.
TEST_F(SmallExports, HostNameFitsTheCallersBuffer) {
    char full[256] = {};
    // The last byte is held back and stays zero, so strlen below finds an end even when the name
    // fills the rest.
    ASSERT_EQ(::gethostname(full, sizeof full - 1), 0);
    char buffer[16];
    // With no zero byte in the buffer beforehand, the empty string expected for a long name can
    // only come from the export itself.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    const int r = x.GetHostName(buffer);
    if (std::strlen(full) < 16) {
        EXPECT_NE(r, 0);
        EXPECT_STREQ(buffer, full);
    } else {
        EXPECT_EQ(r, 0);
        EXPECT_STREQ(buffer, "");
    }
}

TEST_F(SmallExports, TheMarkerIsFoundByItsExactName) {
    struct Case {
        const char* file;
        int result;
    };
    // The cases build on each other in one folder: velmfiles.so is still there when Velmfiles.so
    // is added, so the step from -1 to 0 is due to the capital letter alone.
    for (const Case& c : {Case{nullptr, -1}, Case{"velmfiles.so", -1}, Case{"Velmfiles.so", 0}}) {
        SCOPED_TRACE(c.file ? c.file : "none");
        if (c.file) zt::WriteFile(installBin() + c.file, "");
        EXPECT_EQ(x.hasInstall(install.c_str()), c.result);
        EXPECT_EQ(x.hasInstall((install + "/").c_str()), c.result);
    }
    EXPECT_EQ(x.hasInstall(dir.file("nowhere").c_str()), -1);
}

TEST_F(SmallExports, AnUpdateRemovesOnlyTheReplaceableFiles) {
    const std::vector<std::string> gone = {"FolioArx.so", "FolioArx2000.so", "Sigil.so", "Sigil2000.so",
                                           "zBar",        "Folio",           "zTask",    "Zunroer"};
    // These are near misses of the names above: the 2004 modules, sigil.so differing only in case,
    // and Zunroer.exe, which merely begins with a removable name.
    const std::vector<std::string> kept = {"FolioArx2004.so", "Sigil2004.so", "sigil.so", "Zunroer.exe", "config.ini"};
    for (const auto& f : gone) zt::WriteFile(installBin() + f, "old");
    for (const auto& f : kept) zt::WriteFile(installBin() + f, "keep");
    EXPECT_EQ(x.RemoveToUpdataFile(install.c_str()), 0);
    for (const auto& f : gone) EXPECT_FALSE(fs::exists(installBin() + f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(installBin() + f)) << f;
    EXPECT_EQ(x.RemoveToUpdataFile(dir.file("nowhere").c_str()), -1);
}

TEST_F(SmallExports, InstallationValuesGoIntoTheMachineFile) {
    const std::string key = "SOFTWARE\\Tolvar\\Zunro\\Information";
    // The key must be absent at the start, so that the values read back below come from this
    // test's own calls.
    ASSERT_FALSE(reg::KeyExists(reg::Hive::LocalMachine, key));
    EXPECT_EQ(x.WriteInstallMsgToReg("Version", "2.1"), 0);
    EXPECT_EQ(x.WriteInstallMsgToReg("InstallPath", install.c_str()), 0);
    EXPECT_EQ(x.WriteInstallMsgToReg("Version", "2.2"), 0);
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, key, "Version"), "2.2");
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, key, "InstallPath"), install);
    // The store's file is read directly, which shows that the value reached the disk.
    EXPECT_NE(zt::ReadFile(reg::MachineFilePath()).find("InstallPath"), std::string::npos);
    // Values past 2048 bytes and names past 255 are refused, and the value kept.
    EXPECT_EQ(x.WriteInstallMsgToReg("Version", std::string(2049, 'v').c_str()), -1);
    EXPECT_EQ(x.WriteInstallMsgToReg(std::string(256, 'n').c_str(), "1"), -1);
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, key, "Version"), "2.2");
    EXPECT_FALSE(reg::QueryString(reg::Hive::LocalMachine, key, std::string(256, 'n')));
    // Exactly 2048 bytes is still accepted, one less than the length refused above.
    EXPECT_EQ(x.WriteInstallMsgToReg("Version", std::string(2048, 'v').c_str()), 0);
    EXPECT_EQ(reg::QueryString(reg::Hive::LocalMachine, key, "Version"), std::string(2048, 'v'));
}

}  // namespace
