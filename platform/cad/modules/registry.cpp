// drafthost in the registry store: the releases it stands for, and the
// modules registered for them.
#include <filesystem>

#include "cad/modules.h"
#include "win/registry.h"
#include "../editor/text_util.h"

namespace cad {

namespace reg = win::reg;
using detail::iequal;

namespace {
// The order matters to releaseInfo, which falls back on the second row. The flag after the key
// tells which hive holds CurVer: the current user's for R2004, the local machine's for the other
// two.
const ReleaseInfo kReleases[] = {
    {Release::R14, 14, "SOFTWARE\\Autodesk\\AutoCAD\\R14.0", false, "ACAD-8804:804", "AutoCAD R14", "R14"},
    {Release::R2000, 15, "Software\\Autodesk\\AutoCAD\\R15.0", false, "ACAD-1:804", "AutoCAD 2000", "2000"},
    {Release::R2004, 16, "Software\\Autodesk\\AutoCAD\\R16.0", true, "ACAD-201:804", "AutoCAD 2004", "2004"},
};

// A missing value differs from every string, so it is written even when the new value is empty.
void setIfDifferent(reg::Hive hive, const std::string& key, const std::string& name, const std::string& value) {
    if (reg::QueryString(hive, key, name) != value) reg::SetString(hive, key, name, value);
}

// The user's profile of a release: its name as the default value of
// "Profiles", with the Menus and Toolbars keys an installer enters its menu
// group and toolbar in. A profile already there is kept.
constexpr const char* kDefaultProfile = "<<Unnamed Profile>>";

// Works under the current user, although presentReleases writes the other values of the same
// version key to the local machine. A missing and an empty default name are treated alike.
void presentProfile(const std::string& versionKey) {
    const auto hkcu = reg::Hive::CurrentUser;
    const std::string profiles = versionKey + "\\Profiles";
    std::string name = reg::QueryString(hkcu, profiles, "").value_or("");
    if (name.empty()) {
        name = kDefaultProfile;
        reg::SetString(hkcu, profiles, "", name);
    }
    for (const char* sub : {"\\Menus", "\\Toolbars"}) {
        const std::string key = profiles + "\\" + name + sub;
        if (!reg::KeyExists(hkcu, key)) reg::CreateKey(hkcu, key);
    }
}
}  // namespace

// IntelliCAD has no row and gets that of R2000.
const ReleaseInfo& releaseInfo(Release r) {
    for (auto& i : kReleases)
        if (i.release == r) return i;
    return kReleases[1];
}

// Takes the short name in any case or the version number: "2000" and "15" both give R2000. On
// false, out is left as it was.
bool parseRelease(std::string_view arg, Release& out) {
    if (iequal(arg, "IntelliCAD")) {
        out = Release::IntelliCAD;
        return true;
    }
    for (auto& i : kReleases) {
        if (iequal(arg, i.arg) || arg == std::to_string(i.code)) {
            out = i.release;
            return true;
        }
    }
    return false;
}

// The key below which a release keeps its values, without a hive. With no CurVer stored, R2000
// gives Software\Autodesk\AutoCAD\R15.0\ACAD-1:804.
std::string versionKey(Release r) {
    const ReleaseInfo& i = releaseInfo(r);
    auto hive = i.curVerInCurrentUser ? reg::Hive::CurrentUser : reg::Hive::LocalMachine;
    std::string cur = reg::QueryString(hive, i.releaseKey, "CurVer").value_or(i.curVer);
    return std::string(i.releaseKey) + "\\" + cur;
}

void presentReleases(const std::string& acadLocation) {
    for (auto& i : kReleases) {
        auto hive = i.curVerInCurrentUser ? reg::Hive::CurrentUser : reg::Hive::LocalMachine;
        // A CurVer already there (an earlier start) is kept: registrations live under it.
        std::string cur = reg::QueryString(hive, i.releaseKey, "CurVer").value_or("");
        if (cur.empty()) {
            cur = i.curVer;
            reg::SetString(hive, i.releaseKey, "CurVer", cur);
        }
        std::string vk = std::string(i.releaseKey) + "\\" + cur;
        setIfDifferent(reg::Hive::LocalMachine, vk, "AcadLocation", acadLocation);
        setIfDifferent(reg::Hive::LocalMachine, vk, "ProductName", i.productName);
        presentProfile(vk);
    }
}

// Reads all registrations before it loads a module, so the demand list is complete when the first
// start-up module runs. Returns how many start-up modules loaded.
int ModuleManager::loadRegistered(Release r) {
    // IntelliCAD keeps no AutoCAD registrations: its module is loaded by path.
    if (r == Release::IntelliCAD) return 0;
    const auto hklm = reg::Hive::LocalMachine;
    std::string vk = versionKey(r);
    std::string apps = vk + "\\Applications";
    std::vector<std::string> startup;
    for (const std::string& app : reg::EnumSubKeys(hklm, apps)) {
        std::string key = apps + "\\" + app;
        // Bit 2 loads at start, bit 4 on a command's first use, and 16 overrides both: 6 does
        // both, 22 neither. A missing value counts as 0 and does nothing.
        uint32_t ctrl = reg::QueryDWord(hklm, key, "LOADCTRLS").value_or(0);
        std::string module;
        std::string commandsKey;
        if (auto loader = reg::QueryString(hklm, key, "LOADER")) {
            module = *loader;
            commandsKey = key + "\\Commands";
        } else if (auto regpath = reg::QueryString(hklm, key, "REGPATH")) {
            // "\\HKEY_LOCAL_MACHINE\<key>": the application's own key.
            std::string p = *regpath;
            while (!p.empty() && p[0] == '\\') p.erase(0, 1);
            const std::string root = "HKEY_LOCAL_MACHINE\\";
            // "\\HKEY_LOCAL_MACHINE\Software\Tool" is cut to "Software\Tool"; the module is then
            // read from its Loader key and the commands from its Commands key.
            if (p.size() > root.size() && iequal(p.substr(0, root.size()), root)) p.erase(0, root.size());
            module = reg::QueryString(hklm, p + "\\Loader", "MODULE").value_or("");
            commandsKey = p + "\\Commands";
        }
        if (module.empty() || (ctrl & 16)) continue;  // 16: do not load
        if (ctrl & 4)
            for (const std::string& name : reg::EnumValueNames(hklm, commandsKey)) {
                // The value's data is the command; its name stands in when the data cannot be read
                // as a string.
                std::string cmd = reg::QueryString(hklm, commandsKey, name).value_or(name);
                if (!cmd.empty()) demand_.push_back({cmd, module});
            }
        if (ctrl & 2) startup.push_back(module);
    }
    int loaded = 0;
    for (auto& m : startup)
        if (load(m) == RTNORM) ++loaded;
    return loaded;
}

// Loads the module registered for a command; true only if the load succeeded and the command
// exists afterwards. When several modules registered the command, the last entry wins.
bool ModuleManager::demandLoad(const std::string& command) {
    std::string module;
    for (auto& [cmd, path] : demand_)
        if (iequal(cmd, command)) module = path;
    if (module.empty()) return false;
    // Dropped before loading, so a module that fails is not tried again for any of its commands.
    std::erase_if(demand_, [&](const auto& d) { return d.second == module; });
    return load(module) == RTNORM && editor_.commands().lookup(command) != nullptr;
}

}  // namespace cad
