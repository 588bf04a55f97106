// The catalogue and stamp modules registered for demand loading in a release.
#include "registration.h"

#include <sys/stat.h>

#include "db_setup.h"
#include "menus.h"
#include "ui/message_box.h"
#include "win/registry.h"

namespace setupdesk {

namespace reg = win::reg;
using reg::Hive;
using reg::Store;

namespace {

constexpr const char* kRegistrationCaption = "Setupdesk";

// The names of both command lists go into the registry through writeCommands, each as value name
// and as data, so the spelling and case given here are what is stored.
const char* const kFolioCommands[] = {"ZADD",   "ZMSG",    "ZINTER",   "ZLIST",  "ZARC",   "zarchive",
                                      "FILESTAMP", "ZDOC", "mkLayers", "mkAudit", "AUSTYLE", "SHAUDIT",
                                      "COMXREF", "mdAudit", "auStamp", "updateDwg", "COSTAMP", "FOSTAMP"};
const char* const kSigilCommands[] = {"CSTAMP", "STAMP", "FSTAMP", "MSTAMP", "ZUNROER", "FOLIO", "ZCOPY"};

// One module as both registration schemes write it. The word names its registry key; commands
// points at the first of commandCount names, a pointer and a count because the two lists differ in
// length.
struct ModuleEntry {
    const char* word;         // "FOLIOARX"
    const char* description;  // of the demand-load scheme
    const char* group;        // "FOLIOARX_2004"
    const char* const* commands;
    size_t commandCount;
};

// The order matters: RegisterModules2004 takes entry 0 for the folio module, and ConfigRelease
// pairs entry 0 with folioModule and entry 1 with sigilModule. unregisterApplicationFolder spells
// the two words itself, so a new or renamed entry has to be carried over there.
const ModuleEntry kModules[] = {
    {"FOLIOARX", "FolioArx Command Module", "FOLIOARX_2004", kFolioCommands, std::size(kFolioCommands)},
    {"SIGILARX", "SigilArx Command Module", "SIGILARX_2004", kSigilCommands, std::size(kSigilCommands)},
};

void warn(const std::string& text) { ui::MessageBox(nullptr, text, kRegistrationCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION); }

bool setString(const std::string& key, const std::string& name, const std::string& value) {
    return reg::SetString(Hive::LocalMachine, key, name, value, Store::Machine);
}

bool writeCommands(const std::string& key, const ModuleEntry& m) {
    bool ok = reg::CreateKey(Hive::LocalMachine, key, Store::Machine);
    // The write stands left of "&& ok", so one that fails does not keep the later ones from being
    // tried, while ok stays false from then on.
    for (size_t i = 0; i < m.commandCount; ++i) ok = setString(key, m.commands[i], m.commands[i]) && ok;
    return ok;
}

// An Applications key without subkeys is made anew; one with subkeys is
// opened again and its values overwritten.
// ok is cleared when a write fails.
std::string freshApplicationKey(const std::string& versionKey, const ModuleEntry& m, bool& ok) {
    std::string app = versionKey + "\\Applications\\" + m.word;
    reg::DeleteEmptyKey(Hive::LocalMachine, app, Store::Machine);
    ok = reg::CreateKey(Hive::LocalMachine, app, Store::Machine) && ok;
    ok = reg::SetDWord(Hive::LocalMachine, app, "LOADCTRLS", 4, Store::Machine) && ok;
    return app;
}

// REGPATH in the Applications key leads to the module's own key below ZunroApps, which holds
// Commands, Loader and Name. For FOLIOARX that path ends in \ZunroApps\FOLIOARX.
bool writeApplicationFolderScheme(const std::string& versionKey, const ModuleEntry& m, const std::string& module) {
    bool ok = true;
    std::string app = freshApplicationKey(versionKey, m, ok);
    std::string own = versionKey + "\\ZunroApps\\" + m.word;
    ok = setString(app, "REGPATH", "\\\\HKEY_LOCAL_MACHINE\\" + own) && ok;
    ok = writeCommands(own + "\\Commands", m) && ok;
    ok = setString(own + "\\Loader", "MODULE", module) && ok;
    ok = setString(own + "\\Name", m.word, m.word) && ok;
    return ok;
}

// The keys of the application-folder scheme, emptied ones removed; false
// when one of them stays.
bool unregisterApplicationFolder(const std::string& vk) {
    bool ok = true;
    for (const char* word : {"FOLIOARX", "SIGILARX"}) {
        const std::string own = vk + "\\ZunroApps\\" + word;
        // The subkeys come before own, since a key that still has subkeys is not removed as empty;
        // with own first it would stay and the answer would be false.
        for (const std::string& key : {vk + "\\Applications\\" + word, own + "\\Commands", own + "\\Loader",
                                       own + "\\Name", own}) {
            reg::DeleteEmptyKey(Hive::LocalMachine, key, Store::Machine);
            if (reg::KeyExists(Hive::LocalMachine, key)) ok = false;
        }
    }
    // Both modules lie below this key, so it can only go after the loop. Whether it stays does not
    // count in the answer.
    reg::DeleteEmptyKey(Hive::LocalMachine, vk + "\\ZunroApps", Store::Machine);
    return ok;
}

const char* uninstallMenuMessage(int code) {
    switch (code) {
        case 14: return "AutoCAD R14 命令集卸载失败！";
        case 15: return "AutoCAD 2000 命令集卸载失败！";
        case 16: return "AutoCAD R16 命令集卸载失败！";
        case 161: return "AutoCAD 2005 命令集卸载失败！";
        default: return "AutoCAD 2006 命令集卸载失败！";
    }
}

// Asked only for demand-load releases, as UnconfigRelease returns earlier for 14 and 15; 162 takes
// the default.
const char* uninstallKeysMessage(int code) {
    switch (code) {
        case 16: return "AutoCAD 2004 命令集卸载失败！";
        case 161: return "AutoCAD 2005 命令集卸载失败！";
        default: return "AutoCAD 2006 命令集卸载失败！";
    }
}

}  // namespace

bool RegisterModules2004(const std::string& versionKey, const std::string& installFolder) {
    bool ok = true;
    for (const ModuleEntry& m : kModules) {
        std::string app = freshApplicationKey(versionKey, m, ok);
        const bool folio = &m == &kModules[0];
        // Confirms that the key can be seen after its creation. A miss clears ok, yet the values
        // below are still written.
        ok = ok && reg::KeyExists(Hive::LocalMachine, app);
        ok = setString(app, "DESCRIPTION", m.description) && ok;
        ok = setString(app, "LOADER", BinPath(installFolder, folio ? "FolioArx2004.so" : "Sigil2004.so")) && ok;
        ok = writeCommands(app + "\\Commands", m) && ok;
        ok = setString(app + "\\Groups", m.group, m.group) && ok;
    }
    return ok;
}

// A key that is not there counts as removed; only one that stays fails.
bool UnregisterModules2004(const std::string& versionKey) {
    bool ok = true;
    for (const ModuleEntry& m : kModules) {
        std::string app = versionKey + "\\Applications\\" + m.word;
        // Commands and Groups go first, because the Applications key itself can only be removed
        // once it has no subkeys.
        for (const std::string& key : {app + "\\Commands", app + "\\Groups", app}) {
            reg::DeleteEmptyKey(Hive::LocalMachine, key, Store::Machine);
            if (reg::KeyExists(Hive::LocalMachine, key)) ok = false;
        }
    }
    return ok;
}

// Works in the order checks, menus, registry keys. A return before the menu step leaves nothing
// behind; a registry failure after it takes back both the keys and the menus.
bool ConfigRelease(const std::string& installFolder, int code) {
    const std::string what = "release " + std::to_string(code);
    const AcadRelease* r = ReleaseOfCode(code);
    if (!r) return Refuse(what, "no release has this code (14, 15, 16, 161, 162)");
    // Module paths are read by hosts started from any folder.
    if (installFolder.empty() || installFolder[0] != '/')
        return Refuse(what, "the installation folder \"" + installFolder + "\" is not an absolute path");
    FoundRelease found;
    if (!FindAcadRelease(*r, found)) return Refuse(what, std::string(r->name) + " is not installed on this computer");
    const std::string loadFailed = std::string(r->name) + " 命令集加载失败！";
    // Entries that name module files which are not there would make the host
    // fail at every command: the release is not touched.
    for (const char* module : {r->folioModule, r->sigilModule}) {
        const std::string path = BinPath(installFolder, module);
        struct stat st {};
        // stat follows links, so a link to a regular file passes, while a folder or a dangling
        // link is refused.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            warn(loadFailed + "\n找不到模块文件: " + path);
            return false;
        }
    }
    std::string failedFolder;
    const bool menus = r->menus == MenuKind::Cui
                           ? InstallMenusCui(installFolder, found.versionKey, found.acadFolder, &failedFolder)
                           : InstallMenus(installFolder, found.versionKey, found.acadFolder, &failedFolder);
    if (!menus) {
        // failedFolder is still empty when the menu step named no cause; the warning then has no
        // second line.
        warn(failedFolder.empty() ? loadFailed : loadFailed + "\n" + failedFolder);
        return false;
    }
    const bool demandLoad = r->scheme == Scheme::DemandLoad;
    bool registered = false;
    if (demandLoad) {
        registered = RegisterModules2004(found.versionKey, installFolder);
    } else {
        // Both modules are written even when the first fails, so the take-back
        // below meets every key that either left.
        registered = writeApplicationFolderScheme(found.versionKey, kModules[0], BinPath(installFolder, r->folioModule));
        registered = writeApplicationFolderScheme(found.versionKey, kModules[1], BinPath(installFolder, r->sigilModule)) &&
                     registered;
    }
    if (!registered) {
        // Fetched before the take-back, whose own registry calls could otherwise replace the error
        // that is to be shown.
        const std::string cause = reg::LastWriteError();
        // What was written of this release goes again: menus whose commands
        // are not registered would fail at every click.
        if (demandLoad) UnregisterModules2004(found.versionKey);
        else unregisterApplicationFolder(found.versionKey);
        // The removal is chosen by the same menu kind as the installation above, so acad.CUI is
        // only touched for a release that uses it.
        if (r->menus == MenuKind::Cui) RemoveMenusCui(installFolder, found.versionKey, found.acadFolder);
        else RemoveMenus(installFolder, found.versionKey, found.acadFolder);
        warn(loadFailed + "\n无法写入注册表: " + cause);
        return false;
    }
    // Only the application-folder releases, 14 and 15, go through AddAcadPop16, and its answer
    // becomes the result.
    return demandLoad ? true : AddAcadPop16(found.versionKey);
}

void UnconfigRelease(const std::string& installFolder, int code) {
    const AcadRelease* r = ReleaseOfCode(code);
    if (!r) return;
    FoundRelease found;
    if (!FindAcadRelease(*r, found)) return;
    const bool menus = r->menus == MenuKind::Cui ? RemoveMenusCui(installFolder, found.versionKey, found.acadFolder)
                                                 : RemoveMenus(installFolder, found.versionKey, found.acadFolder);
    // Stopping here leaves the registry keys alone, so menus that could not be removed still find
    // their commands registered.
    if (!menus) {
        warn(uninstallMenuMessage(code));
        return;
    }
    if (r->scheme == Scheme::ApplicationFolder) {
        unregisterApplicationFolder(found.versionKey);
        return;
    }
    if (!UnregisterModules2004(found.versionKey)) warn(uninstallKeysMessage(code));
}

}  // namespace setupdesk
