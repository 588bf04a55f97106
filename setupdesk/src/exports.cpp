// The exports of Setupdesk.so: thin wrappers that catch everything, so that
// nothing throws into the installer.
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

#include "attribute_dlg.h"
#include "dataaccess/profile.h"
#include "db_config_dlg.h"
#include "db_setup.h"
#include "registration.h"
#include "releases.h"
#include "setupdesk_exports.h"
#include "ui/message_box.h"
#include "win/registry.h"

const dataaccess::Profile& dataaccess::DeliverableProfile() { return dataaccess::profiles::Setupdesk; }

namespace {

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

template <class Fn>
auto guarded(auto failure, Fn fn) noexcept -> decltype(failure) {
    try {
        return fn();
    } catch (...) {
        return failure;
    }
}

constexpr const char* kExportsCaption = "Setupdesk";

// The widest installation value and value name taken, in bytes: the
// registry's own advice keeps values past 2048 bytes in files, and its value
// names of the older format end at 255.
constexpr size_t kMaxInstallValue = 2048;
constexpr size_t kMaxInstallValueName = 255;

// The names of the replaceable program files, as built here.
constexpr std::array<const char*, 8> kReplaceable = {"FolioArx.so", "FolioArx2000.so", "Sigil.so", "Sigil2000.so",
                                                     "zBar",        "Folio",           "zTask",    "Zunroer"};

// Calls fn with each entry name of <install>/bin; false when it cannot be listed.
template <class Fn>
bool eachBinEntry(const std::string& install, Fn fn) {
    DIR* d = ::opendir(setupdesk::BinPath(install).c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d))
        if (fn(std::string(e->d_name))) break;
    ::closedir(d);
    return true;
}

}  // namespace

SETUPDESK_EXPORT int ConfigAutoCAD(const char* installFolder, int releaseCode) {
    return guarded(0, [&] {
        if (const auto hosts = setupdesk::RunningHosts(); hosts.stops()) {
            ui::MessageBox(nullptr, setupdesk::HostRefusal("AutoCAD 正在运行,请先退出 AutoCAD 再加载!", hosts), kExportsCaption,
                           ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return 0;
        }
        return setupdesk::ConfigRelease(text(installFolder), releaseCode) ? 1 : 0;
    });
}

SETUPDESK_EXPORT int UnConfigAutoCAD(const char* installFolder) {
    return guarded(0, [&] {
        if (const auto hosts = setupdesk::RunningHosts(); hosts.stops()) {
            ui::MessageBox(nullptr, setupdesk::HostRefusal("AutoCAD 正在运行,请先退出 AutoCAD 再卸载!", hosts), kExportsCaption,
                           ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return 0;
        }
        for (int code : setupdesk::kReleaseCodes) setupdesk::UnconfigRelease(text(installFolder), code);
        return 1;
    });
}

SETUPDESK_EXPORT int IsExeRun(const char* name) {
    return guarded(-1, [&] { return setupdesk::IsExeRunImpl(text(name)); });
}

SETUPDESK_EXPORT int setConfig(const char* installFolder, const char* server, const char* dbname) {
    return guarded(0, [&] { return setupdesk::SetConfig(text(installFolder), text(server), text(dbname)); });
}

SETUPDESK_EXPORT int ExecuteDBSQL(const char* sql, const char* installFolder) {
    // No statement is nothing executed, not a success.
    return guarded(0, [&] { return sql ? setupdesk::ExecuteDbSql(sql, text(installFolder)) : 0; });
}

SETUPDESK_EXPORT int CreateAccessDSN(const char* dsn, const char* description, const char* databaseFile) {
    return guarded(0, [&] { return setupdesk::CreateAccessDsn(text(dsn), text(description), text(databaseFile)); });
}

SETUPDESK_EXPORT int UpdatePathtab(const char* workingPath) {
    return guarded(0, [&] { return setupdesk::UpdatePathtabImpl(text(workingPath)); });
}

SETUPDESK_EXPORT void ShowDBConfigDlg(const char* installFolder) {
    guarded(0, [&] {
        setupdesk::CDBConfigDlg dlg(text(installFolder));
        dlg.DoModal();
        return 0;
    });
}

SETUPDESK_EXPORT void ShowAttributeDlg(const char* installFolder, const char* templateFile) {
    guarded(0, [&] {
        setupdesk::CAttributeDlg dlg(text(installFolder), text(templateFile));
        dlg.DoModal();
        return 0;
    });
}

SETUPDESK_EXPORT int GetHostName(char* buffer) {
    return guarded(0, [&] {
        char work[16] = {};
        char full[256] = {};
        int ok = 0;
        // A name that does not fit the 16 bytes is not read, as the name query
        // refuses a buffer too small.
        if (::gethostname(full, sizeof full - 1) == 0 && std::strlen(full) < sizeof work) {
            std::memcpy(work, full, std::strlen(full));
            ok = 1;
        }
        if (buffer) std::memcpy(buffer, work, sizeof work);
        return ok;
    });
}

SETUPDESK_EXPORT int hasInstall(const char* installFolder) {
    return guarded(-1, [&] {
        bool found = false;
        eachBinEntry(text(installFolder), [&](const std::string& name) { return found = name == "Velmfiles.so"; });
        return found ? 0 : -1;
    });
}

SETUPDESK_EXPORT int RemoveToUpdataFile(const char* installFolder) {
    return guarded(-1, [&] {
        const std::string install = text(installFolder);
        std::vector<std::string> doomed;
        bool listed = eachBinEntry(install, [&](const std::string& name) {
            for (const char* r : kReplaceable)
                if (name == r) doomed.push_back(name);
            return false;
        });
        if (!listed) return -1;
        for (const auto& name : doomed) ::unlink(setupdesk::BinPath(install, name).c_str());
        return 0;
    });
}

SETUPDESK_EXPORT int WriteInstallMsgToReg(const char* valueName, const char* value) {
    return guarded(-1, [&] {
        namespace reg = win::reg;
        const std::string name = text(valueName), data = text(value);
        const std::string what = "installation value " + name;
        // Installation values are short texts (versions, folders); what is
        // longer belongs in a file, and every program that reads the registry
        // would read it again and again.
        if (name.size() > kMaxInstallValueName)
            return setupdesk::Refuse(what, "the name takes " + std::to_string(name.size()) + " bytes, more than the " +
                                               std::to_string(kMaxInstallValueName) + " a value name may have"),
                   -1;
        if (data.size() > kMaxInstallValue)
            return setupdesk::Refuse(what, "the text takes " + std::to_string(data.size()) + " bytes, more than the " +
                                               std::to_string(kMaxInstallValue) + " an installation value may have"),
                   -1;
        const std::string key = "SOFTWARE\\Tolvar\\Zunro\\Information";
        if (!reg::CreateKey(reg::Hive::LocalMachine, key, reg::Store::Machine) ||
            !reg::SetString(reg::Hive::LocalMachine, key, name, data, reg::Store::Machine))
            return setupdesk::Refuse(what, reg::LastWriteError()), -1;
        return 0;
    });
}
