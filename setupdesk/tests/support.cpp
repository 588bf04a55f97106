/*
 * Gives the installation library's tests their exports and a private machine to run them on. The
 * library is loaded once per process and its exports are bound while each fixture is constructed;
 * SetUp then checks the load, redirects the process to folders under the test's own directory and
 * fills an installation there. Tests that need a CAD release add its registry keys with
 * presentRelease, which builds its paths from one table through the same key functions the tests
 * can call. A separate helper copies programs to where another user can run them.
 */
#include "support.h"

#include <sys/stat.h>

#include <filesystem>

#include "win/registry.h"

namespace sdtest {

namespace reg = win::reg;
namespace fs = std::filesystem;

// Runs as a member initializer of Machine, therefore before SetUp asserts that the library loaded.
Exports::Exports(const zt::RuntimeLibrary& lib)
    : ConfigAutoCAD(lib.bind<ConfigAutoCAD_t>("ConfigAutoCAD")),
      UnConfigAutoCAD(lib.bind<UnConfigAutoCAD_t>("UnConfigAutoCAD")),
      IsExeRun(lib.bind<IsExeRun_t>("IsExeRun")),
      setConfig(lib.bind<setConfig_t>("setConfig")),
      ExecuteDBSQL(lib.bind<ExecuteDBSQL_t>("ExecuteDBSQL")),
      CreateAccessDSN(lib.bind<CreateAccessDSN_t>("CreateAccessDSN")),
      UpdatePathtab(lib.bind<UpdatePathtab_t>("UpdatePathtab")),
      ShowDBConfigDlg(lib.bind<ShowDBConfigDlg_t>("ShowDBConfigDlg")),
      ShowAttributeDlg(lib.bind<ShowAttributeDlg_t>("ShowAttributeDlg")),
      GetHostName(lib.bind<GetHostName_t>("GetHostName")),
      hasInstall(lib.bind<hasInstall_t>("hasInstall")),
      RemoveToUpdataFile(lib.bind<RemoveToUpdataFile_t>("RemoveToUpdataFile")),
      WriteInstallMsgToReg(lib.bind<WriteInstallMsgToReg_t>("WriteInstallMsgToReg")) {}

// The function-local static loads the library at the first call and keeps it until the process
// ends, so the pointers bound from it stay usable across tests.
const zt::RuntimeLibrary& Library() {
    static zt::RuntimeLibrary lib(zt::BinDir() + "Setupdesk.so");
    return lib;
}

// Only an unreachable folder is reported through the returned text; a failed copy or permission
// change throws, since the filesystem calls take no error code.
std::string CopyForAnotherUser(const std::string& folder, const std::vector<std::string>& programs) {
    fs::create_directories(folder);
    // Sets mode 0755 outright, because the mode create_directories gives depends on the umask.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    for (const auto& p : programs) fs::copy_file(zt::BinDir() + p, folder + "/" + p, fs::copy_options::overwrite_existing);
    // The programs find the libraries beside themselves first.
    for (const auto& e : fs::directory_iterator(zt::BinDir())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("libzunro_") && name.ends_with(".so"))
            fs::copy_file(e.path(), folder + "/" + name, fs::copy_options::overwrite_existing);
    }
    // Every folder on the way must let others through.
    for (fs::path at = fs::absolute(folder); !at.empty(); at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0) return at.string() + " cannot be read";
        // On a folder the execute bit for others is the right to pass through it. A parent with
        // mode 0700 therefore blocks the copy, however open the copy's own folder is.
        if (!(st.st_mode & S_IXOTH)) return "other users cannot enter " + at.string();
        // The parent of the root is the root again, so the loop's test for an empty path would
        // never end it.
        if (at == at.root_path()) break;
    }
    return {};
}

namespace {
// One release as the registry shows it: curVer is both the CurVer value under key and the name of
// the subkey below it, and user selects the current user's hive for that value instead of the
// machine's.
struct ReleaseKeys {
    int code;
    const char* key;
    bool user;
    const char* curVer;
    const char* product;
};
const ReleaseKeys kKeys[] = {
    {14, "SOFTWARE\\Autodesk\\AutoCAD\\R14.0", false, "ACAD-8804:804", "AutoCAD R14"},
    {15, "Software\\Autodesk\\AutoCAD\\R15.0", false, "ACAD-1:804", "AutoCAD 2000"},
    {16, "Software\\Autodesk\\AutoCAD\\R16.0", true, "ACAD-201:804", "AutoCAD 2004"},
    {161, "Software\\Autodesk\\AutoCAD\\R16.1", true, "ACAD-301:804", "AutoCAD 2005"},
    {162, "Software\\Autodesk\\AutoCAD\\R16.2", true, "ACAD-4001:804", "AutoCAD 2006"},
};
// An unlisted code throws, which fails the test instead of building a wrong key. The reference
// points into the static table and stays valid.
const ReleaseKeys& keysOf(int code) {
    for (auto& k : kKeys)
        if (k.code == code) return k;
    throw std::runtime_error("no such release");
}
}  // namespace

void Machine::SetUp() {
    ASSERT_TRUE(Library().loaded()) << Library().error();
    zt::IsolateProcess(dir.path());
    install = dir.file("inst");
    acad = dir.file("acad");
    proc = dir.file("proc");
    userData = dir.file("data");
    // installBin() is derived from install, so this has to follow the assignments above; it
    // creates the installation folder along with its bin.
    fs::create_directories(installBin());
    fs::create_directories(acad);
    fs::create_directories(proc);
    // Nothing runs on the test's own machine unless a test says so.
    ::setenv("ZUNRO_PROC_DIR", proc.c_str(), 1);
    ::setenv("XDG_DATA_HOME", userData.c_str(), 1);
    ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
    ::setenv("ODBCINI", dir.file("user-odbc.ini").c_str(), 1);
    // The installation's module files (the registration names them; their
    // content is the host's business) and its menu files, as the build put
    // them into bin/.
    for (const char* m : {"FolioArx.so", "FolioArx2000.so", "FolioArx2004.so", "Sigil.so", "Sigil2000.so", "Sigil2004.so"})
        zt::WriteFile(installBin() + m, "");
    for (const char* f : {"Zunro.mns", "Zunro.mnl", "Zunro.cui"})
        fs::copy_file(zt::BinDir() + f, installBin() + f, fs::copy_options::overwrite_existing);
    // Only bitmaps whose names start with tol_ are taken over from the build folder.
    for (const auto& e : fs::directory_iterator(zt::BinDir()))
        if (e.path().extension() == ".bmp" && e.path().filename().string().starts_with("tol_"))
            fs::copy_file(e.path(), installBin() + e.path().filename().string(), fs::copy_options::overwrite_existing);
}

// Environment variables belong to the process and would otherwise outlast this fixture and reach
// the next test.
void Machine::TearDown() {
    for (const char* v : {"ZUNRO_PROC_DIR", "XDG_DATA_HOME", "ODBCSYSINI", "ODBCINI"}) ::unsetenv(v);
}

// For 15 this gives Software\Autodesk\AutoCAD\R15.0\ACAD-1:804, without a hive, as presentRelease
// uses the path in both.
std::string Machine::versionKey(int code) const {
    const auto& k = keysOf(code);
    return std::string(k.key) + "\\" + k.curVer;
}

// Release 162 keeps its menus directly under the version key, the others under the profile;
// toolbars stay under the profile for every release.
std::string Machine::menusKey(int code) const {
    if (code == 162) return versionKey(code) + "\\Menus";
    return versionKey(code) + "\\Profiles\\" + kProfile + "\\Menus";
}

std::string Machine::toolbarsKey(int code) const {
    return versionKey(code) + "\\Profiles\\" + kProfile + "\\Toolbars";
}

void Machine::presentRelease(int code) {
    const auto& k = keysOf(code);
    // Releases 14 and 15 get CurVer in the machine's hive, 16 and later in the user's. The
    // location and product name below go to the machine's hive for all.
    reg::SetString(k.user ? reg::Hive::CurrentUser : reg::Hive::LocalMachine, k.key, "CurVer", k.curVer);
    const std::string vk = versionKey(code);
    reg::SetString(reg::Hive::LocalMachine, vk, "AcadLocation", acad);
    // The name is stored with a blank on either side, so a reader of the value meets it untrimmed.
    reg::SetString(reg::Hive::LocalMachine, vk, "ProductName", std::string(" ") + k.product + " ");
    reg::SetString(reg::Hive::CurrentUser, vk + "\\Profiles", "", kProfile);
    // The menu and toolbar keys are created without values, as on a host where nothing has been
    // registered yet.
    reg::CreateKey(reg::Hive::CurrentUser, menusKey(code));
    reg::CreateKey(reg::Hive::CurrentUser, toolbarsKey(code));
}

}  // namespace sdtest
