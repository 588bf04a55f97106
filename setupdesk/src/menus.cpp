/*
 * Puts the ZUNRO menus into a host's support folders and registry keys, and takes them out again.
 * Installing copies the menu files first and enters them in the registry afterwards, so a failed
 * copy adds no entry. The entries are numbered values (GROUP1, Pop1 and so on), and the local
 * helpers walk these numbers to find, reuse or delete a slot. One pair of functions serves the
 * machine's profile and the user's current one; the other also edits acad.CUI in two folders and
 * enters the menus under the version key itself.
 */
#include "menus.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dbops/text/trims.h"
#include "releases.h"
#include "win/files.h"
#include "win/gbk.h"
#include "win/registry.h"

namespace setupdesk {

namespace reg = win::reg;
using reg::Hive;

namespace {

// Where profile entries are read and written: the user's own profile, or the
// machine's profile that every user's host reads beside its own (a
// machine-wide installation cannot write the profiles of the other users).
struct Place {
    Hive hive;
    // Only writes and deletes are given the store; the reads here name just the hive.
    reg::Store store;
};
constexpr Place kUser{Hive::CurrentUser, reg::Store::Overlay};
constexpr Place kMachine{Hive::LocalMachine, reg::Store::Machine};

// The machine's profile of a release, as the host reads it.
std::string machineProfileKey(const std::string& versionKey) {
    return versionKey + "\\Profiles\\<<Machine Profile>>";
}

int freeSlot(Place at, const std::string& key, const std::string& prefix);

// RewriteAcadCui recognises its own line by the text "zunro.cui", case and all. Changing the
// spelling here alone would make repeated installs pile up entries.
constexpr const char* kCuiEntry = "        <PartialMenuFile>zunro.cui</PartialMenuFile>";
constexpr const char* kPop = "ZUNRO POP16";

// Copying and deleting share this list, so a name added here is also removed later. Both must pass
// the same withCui for one layout.
std::vector<std::string> menuFiles(bool withCui) {
    std::vector<std::string> files = ToolbarBitmaps();
    if (withCui) files.push_back("Zunro.cui");
    files.push_back("Zunro.mns");
    files.push_back("Zunro.mnl");
    return files;
}

// Each file replaced whole, so that a host reading it never sees half. A
// file that cannot be written fails the copy, and the files it had made so
// far go again: no menu entry is written for files that are not there.
// (A file missing from the installation is no failure of the target.)
bool copyFiles(const std::vector<std::string>& files, const std::string& from, const std::string& to,
               std::string* failedFolder) {
    // The result of creating the folder is not looked at: an unusable folder shows itself when the
    // first file is replaced, and is reported there.
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    std::vector<std::string> made;
    for (const auto& f : files) {
        auto content = win::ReadRegularFile(JoinPath(from, f));
        if (!content) continue;
        const std::string target = JoinPath(to, f);
        // The link itself is asked about, not its target, so a dangling link counts as existing
        // and stays off the undo list.
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(target, ec));
        if (!win::ReplaceFile(target, *content)) {
            // Only files that were absent before are taken back; one that was already there keeps
            // its new content.
            for (const auto& m : made) std::remove(m.c_str());
            if (failedFolder) *failedFolder = "无法写入菜单文件: " + to;
            return false;
        }
        if (!existed) made.push_back(target);
    }
    return true;
}

void deleteFiles(const std::vector<std::string>& files, const std::string& folder) {
    for (const auto& f : files) std::remove(JoinPath(folder, f).c_str());
}

std::string slotName(const std::string& prefix, int n) { return prefix + std::to_string(n); }

// Walks prefix1, prefix2, ... until a value is missing or empty, deleting
// those that match, and the empty one that ends the walk.
template <class Match>
void removeEntries(Place at, const std::string& key, const std::string& prefix, Match match) {
    // Later slots keep their numbers after a deletion. With GROUP1 "ACAD", GROUP2 "ZUNRO /x" and
    // no GROUP3, slot 2 is deleted, the walk ends at 3 and GROUP1 stays as it was.
    for (int n = 1;; ++n) {
        auto v = reg::QueryString(at.hive, key, slotName(prefix, n));
        if (!v || v->empty()) {
            if (v) reg::DeleteValue(at.hive, key, slotName(prefix, n), at.store);
            return;
        }
        if (match(dbops::TrimWhiteSpace(*v))) reg::DeleteValue(at.hive, key, slotName(prefix, n), at.store);
    }
}

// A group entry carries the menu path, which differs between installations, so the word alone
// decides. The Pop text is fixed and is compared whole.
bool isOurGroup(const std::string& v) { return v.find("ZUNRO") != std::string::npos; }
bool isOurPop(const std::string& v) { return win::textEqualsNoCase(v, kPop); }

void removeGroupAndPop(const std::string& menusKey, Place at = kUser) {
    removeEntries(at, menusKey, "GROUP", isOurGroup);
    removeEntries(at, menusKey, "Pop", isOurPop);
}

// An earlier installation's entry is replaced where it stands (further
// copies of it go); without one the entry takes the first free slot.
template <class Match>
bool putEntry(Place at, const std::string& key, const std::string& prefix, const std::string& text, Match ours) {
    // The first slot of ours, or -1 for none. With GROUP2 "ZUNRO /a" and GROUP4 "ZUNRO /b", slot
    // becomes 2, GROUP4 is deleted and GROUP2 gets the new text.
    int slot = -1;
    for (int n = 1;; ++n) {
        auto v = reg::QueryString(at.hive, key, slotName(prefix, n));
        // Only a missing value ends this walk; an empty one is stepped over, so copies behind it
        // are found too.
        if (!v) break;
        if (!ours(dbops::TrimWhiteSpace(*v))) continue;
        if (slot < 0)
            slot = n;
        else
            reg::DeleteValue(at.hive, key, slotName(prefix, n), at.store);
    }
    return reg::SetString(at.hive, key, slotName(prefix, slot < 0 ? freeSlot(at, key, prefix) : slot), text, at.store);
}

bool addGroupAndPop(const std::string& menusKey, const std::string& menuPath, Place at = kUser) {
    const bool group = putEntry(at, menusKey, "GROUP", "ZUNRO " + menuPath, isOurGroup);
    // The Pop entry is tried even when the group failed; testing group first would skip it.
    return putEntry(at, menusKey, "Pop", kPop, isOurPop) && group;
}

int freeSlot(Place at, const std::string& key, const std::string& prefix) {
    for (int n = 1;; ++n) {
        auto v = reg::QueryString(at.hive, key, slotName(prefix, n));
        if (!v) return n;
        std::string t = dbops::TrimWhiteSpace(*v);
        // A blank or "0" slot counts as free: with Pop1 taken, Pop2 "0" and Pop3 taken, the answer
        // is 2.
        if (t.empty() || win::textEqualsNoCase(t, "0")) return n;
    }
}

std::string folderA(const std::string& acadFolder) { return JoinPath(acadFolder, "UserDataCache/Support"); }

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid.
const std::vector<std::string>& ToolbarBitmaps() {
    static const std::vector<std::string> names = {
        "tol_stamps.bmp",   "tol_stampb.bmp",   "tol_zcopys.bmp",  "tol_zcopyb.bmp", "tol_fstamps.bmp",
        "tol_fstampb.bmp",  "tol_mstamps.bmp",  "tol_mstampb.bmp", "tol_zmsgs.bmp",  "tol_zmsgb.bmp",
        "tol_zinters.bmp",  "tol_zinterb.bmp",  "tol_zlists.bmp",  "tol_zlistb.bmp", "tol_zarcs.bmp",
        "tol_zarcb.bmp",    "tol_zadds.bmp",    "tol_zaddb.bmp",   "tol_zunroers.bmp", "tol_zunroerb.bmp",
        "tol_folios.bmp",   "tol_foliob.bmp",   "tol_zdocs.bmp",   "tol_zdocb.bmp"};
    return names;
}

// The current profile's name is the default value of the Profiles key. Without one, name is left
// untouched.
bool CurrentProfileName(const std::string& versionKey, std::string& name) {
    auto v = reg::QueryString(Hive::CurrentUser, versionKey + "\\Profiles", "");
    if (!v) return false;
    name = *v;
    return true;
}

int FreeSlot(const std::string& key, const std::string& prefix) { return freeSlot(kUser, key, prefix); }

int InstallMenus(const std::string& installFolder, const std::string& versionKey, const std::string& acadFolder,
                 std::string* failedFolder) {
    const std::string support = JoinPath(acadFolder, "Support");
    if (!copyFiles(menuFiles(false), BinPath(installFolder), support, failedFolder)) return 0;
    const std::string machine = machineProfileKey(versionKey);
    if (!addGroupAndPop(machine + "\\Menus", JoinPath(support, "Zunro"), kMachine) ||
        !reg::SetString(Hive::LocalMachine, machine + "\\Toolbars", "ZUNRO.Zunro", "show float 658 87 1",
                        reg::Store::Machine)) {
        if (failedFolder) *failedFolder = "无法写入注册表: " + reg::LastWriteError();
        // The machine's entries decide the result, so their failure undoes the entries and deletes
        // the copied files, including those that replaced older ones.
        removeGroupAndPop(machine + "\\Menus", kMachine);
        deleteFiles(menuFiles(false), support);
        return 0;
    }
    std::string profile;
    // A user without a current profile is no failure, since the machine's profile already holds
    // the menus. The writes below do not change the result either.
    if (!CurrentProfileName(versionKey, profile)) return 1;
    const std::string profileKey = versionKey + "\\Profiles\\" + profile;
    addGroupAndPop(profileKey + "\\Menus", JoinPath(support, "Zunro"));
    reg::SetString(Hive::CurrentUser, profileKey + "\\Toolbars", "ZUNRO.Zunro", "show float 658 87 1");
    return 1;
}

int RemoveMenus(const std::string& /*installFolder*/, const std::string& versionKey, const std::string& acadFolder) {
    deleteFiles(menuFiles(false), JoinPath(acadFolder, "Support"));
    const std::string machine = machineProfileKey(versionKey);
    removeGroupAndPop(machine + "\\Menus", kMachine);
    reg::DeleteValue(Hive::LocalMachine, machine + "\\Toolbars", "ZUNRO.Zunro", reg::Store::Machine);
    // Emptied, the machine's profile goes (it holds what another system entered otherwise).
    for (const std::string& key : {machine + "\\Menus", machine + "\\Toolbars", machine, versionKey + "\\Profiles"})
        if (reg::EnumValueNames(Hive::LocalMachine, key).empty())
            reg::DeleteEmptyKey(Hive::LocalMachine, key, reg::Store::Machine);
    std::string profile;
    if (!CurrentProfileName(versionKey, profile)) return 1;
    const std::string profileKey = versionKey + "\\Profiles\\" + profile;
    removeGroupAndPop(profileKey + "\\Menus");
    reg::DeleteValue(Hive::CurrentUser, profileKey + "\\Toolbars", "ZUNRO.Zunro");
    return 1;
}

std::string GetUserSupportFolder2006() {
    std::string data;
    // A relative XDG_DATA_HOME is ignored, as the XDG convention asks, and HOME is used instead.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        data = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = std::string(home) + "/.local/share";
    return JoinPath(data, "Autodesk/AutoCAD 2006/R16.2/enu/Support");
}

// Old entries are dropped before a new one is added, so adding twice still leaves one per
// <CommonItems> line. False when acad.CUI cannot be read or replaced.
bool RewriteAcadCui(const std::string& folder, bool add) {
    const std::string path = JoinPath(folder, "acad.CUI");
    auto text = win::ReadRegularFile(path);
    if (!text) return false;
    std::string out;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t nl = text->find('\n', pos);
        std::string line = text->substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text->size() : nl + 1;
        // Each line keeps its own ending; the entry takes that of its line.
        std::string ending = nl == std::string::npos ? "" : "\n";
        // For "<CommonItems>\r\n" the line loses its '\r' and ending becomes "\r\n", which the
        // entry then repeats.
        if (!ending.empty() && !line.empty() && line.back() == '\r') {
            line.pop_back();
            ending = "\r\n";
        }
        if (line.find("zunro.cui") != std::string::npos) continue;
        out += line + ending;
        if (add && line.find("<CommonItems>") != std::string::npos) {
            // On the file's last line the entry still goes on a line of its own.
            if (ending.empty()) out += '\n';
            out += kCuiEntry + ending;
        }
    }
    return win::ReplaceFile(path, out);
}

// Stops with 0 at the first failing step and keeps what earlier steps wrote. failedFolder is set
// by a failed copy only, not by acad.CUI.
int InstallMenusCui(const std::string& installFolder, const std::string& versionKey, const std::string& acadFolder,
                    std::string* failedFolder) {
    const std::string a = folderA(acadFolder);
    const std::string b = GetUserSupportFolder2006();
    if (!copyFiles(menuFiles(true), BinPath(installFolder), a, failedFolder)) return 0;
    if (!RewriteAcadCui(a, true)) return 0;
    if (!copyFiles(menuFiles(true), BinPath(installFolder), b, failedFolder)) return 0;
    if (!RewriteAcadCui(b, true)) return 0;
    // The registry points at the first folder's copy, and only once both folders are done.
    addGroupAndPop(versionKey + "\\Menus", JoinPath(a, "Zunro"));
    return 1;
}

int RemoveMenusCui(const std::string& /*installFolder*/, const std::string& versionKey, const std::string& acadFolder) {
    for (const std::string& folder : {folderA(acadFolder), GetUserSupportFolder2006()}) {
        deleteFiles(menuFiles(true), folder);
        // An acad.CUI that cannot be rewritten ends the removal here, before the registry entries
        // are touched.
        if (!RewriteAcadCui(folder, false)) return 0;
    }
    removeGroupAndPop(versionKey + "\\Menus");
    return 1;
}

int AddAcadPop16(const std::string& versionKey) {
    std::string profile;
    if (!CurrentProfileName(versionKey, profile)) return 0;
    const std::string menus = versionKey + "\\Profiles\\" + profile + "\\Menus";
    // Without a Menus key there is nothing to complete, which counts as success.
    if (!reg::KeyExists(Hive::CurrentUser, menus)) return 1;
    for (int n = 1;; ++n) {
        auto v = reg::QueryString(Hive::CurrentUser, menus, slotName("Pop", n));
        // The first missing or empty slot takes the entry. Unlike in freeSlot, a "0" counts as
        // taken here.
        if (!v || v->empty()) return reg::SetString(Hive::CurrentUser, menus, slotName("Pop", n), "ACAD pop16") ? 1 : 0;
        if (win::textEqualsNoCase(*v, "ACAD pop16")) return 1;
    }
}

}  // namespace setupdesk
