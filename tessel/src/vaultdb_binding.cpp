/*
 * Opens Vaultdb.so with dlopen and puts its functions within reach of the module. One handle and
 * one slot table hold the state: LoadVaultdb sets the handle, BindVaultdb fills the slots group by
 * group, and ReleaseVaultdb clears both. Some wrappers look their function up by name at each call
 * and answer with a fallback when the library or the symbol is absent. Others call through a bound
 * slot after testing it for null, so they depend on an earlier bind.
 */
#include "vaultdb_binding.h"

#include <dlfcn.h>
#include <strings.h>

#include "app.h"
#include "ui/message_box.h"
#include "win/paths.h"

namespace tessel {

namespace {

// Null means not loaded. The wrappers test it before dlsym, because on Linux a null handle
// searches the process's default scope instead of failing.
void* g_handle = nullptr;
VaultdbSlots g_slots;

struct SlotRef {
    const char* name;
    int group;
    void** slot;
};

// The slots in binding order.
const SlotRef* slotTable(size_t& count) {
    // The name list is expanded twice, in the header for the typed fields and here for their
    // addresses, so a name added there gets both. The stringized name is what dlsym looks up and
    // must match the exported symbol exactly.
    static const SlotRef table[] = {
#define TESSEL_REF(name, group) {#name, group, reinterpret_cast<void**>(&g_slots.name)},
        TESSEL_VAULTDB_NAMES(TESSEL_REF)
#undef TESSEL_REF
    };
    count = sizeof table / sizeof table[0];
    return table;
}

// Fills the empty slots of the group in order; false at the first name the
// library lacks.
bool bindGroup(int group) {
    size_t n = 0;
    const SlotRef* table = slotTable(n);
    for (size_t i = 0; i < n; ++i) {
        // Filled slots are passed over. If the third name of a group is missing, the first two
        // stay bound and the next call goes straight to the third.
        if (table[i].group != group || *table[i].slot) continue;
        void* address = ::dlsym(g_handle, table[i].name);
        if (!address) return false;
        *table[i].slot = address;
    }
    return true;
}

void showError(const char* text) { ui::MessageBox(nullptr, text, "错误信息", ui::MB_OK | ui::MB_ICONINFORMATION); }

std::string soName(std::string file) {
    const size_t dot = file.rfind('.');
    // Just these two spellings are mapped: "Tessel.DLL" becomes "Tessel.so", while "Tessel.Dll"
    // comes back unchanged.
    if (dot != std::string::npos && (file.substr(dot) == ".dll" || file.substr(dot) == ".DLL"))
        file = file.substr(0, dot) + ".so";
    return file;
}

}  // namespace

VaultdbSlots& Vaultdb() { return g_slots; }

namespace {
bool g_runHeld = false;
}

// The flag is dropped before anything else, so with no library, no holdFrameRows or mode 0,
// CommitFrameRows answers 1 without a call.
void HoldFrameRows(int mode) {
    g_runHeld = false;
    if (!g_handle) return;
    if (auto hold = reinterpret_cast<holdFrameRows_t>(::dlsym(g_handle, "holdFrameRows"))) {
        hold(mode);
        g_runHeld = mode != 0 && ::dlsym(g_handle, "commitFrameRows");
    }
}

int CommitFrameRows() {
    if (!g_handle || !g_runHeld) return 1;
    auto commit = reinterpret_cast<commitFrameRows_t>(::dlsym(g_handle, "commitFrameRows"));
    return commit ? commit() : 1;
}

int CheckFrameDrawingNumber(const vaultdb::FrameEntry& entry) {
    if (!g_handle) return 1;
    auto check = reinterpret_cast<checkFrameDrawingNumber_t>(::dlsym(g_handle, "checkFrameDrawingNumber"));
    return check ? check(entry, MainWnd()) : 1;
}

// Picks the smallest positive id, whatever the list's order: ids 4, 2, 0 give 2. Zero doubles as
// "none found yet", and a nonzero answer from the library counts as a failed read.
int FirstWorkStage() {
    if (!g_handle) return 0;
    auto list = reinterpret_cast<GetWStageValueAry_t>(::dlsym(g_handle, "GetWStageValueAry"));
    std::vector<vaultdb::WStageValueItem> stages;
    if (!list || list(stages) != 0) return 0;
    int first = 0;
    for (const auto& s : stages)
        if (s.id > 0 && (first == 0 || s.id < first)) first = s.id;
    return first;
}

int UserHoldsRight(int userId, int rightId) {
    if (!g_handle || userId <= 0) return -1;
    auto check = reinterpret_cast<userHasRight_t>(::dlsym(g_handle, "userHasRight"));
    return check ? check(userId, rightId) : -1;
}

std::string WriteRefusal(uint64_t mark) {
    if (!g_handle) return "";
    auto tell = reinterpret_cast<writeRefusalText_t>(::dlsym(g_handle, "writeRefusalText"));
    std::string text;
    // Text filled in alongside an answer other than 1 is dropped.
    return tell && tell(mark, text) == 1 ? text : "";
}

int CheckOverwriteVersion(int fid, int cameFrom, int& newest, std::string& text) {
    if (!g_handle) return -1;
    auto check = reinterpret_cast<checkOverwriteVersion_t>(::dlsym(g_handle, "checkOverwriteVersion"));
    return check ? check(fid, cameFrom, newest, text) : -1;
}

int HeldFrameVersion(int fid) {
    if (!g_handle) return -1;
    auto held = reinterpret_cast<heldFrameVersion_t>(::dlsym(g_handle, "heldFrameVersion"));
    return held ? held(fid) : -1;
}

// The address of this very function tells which file the running code came from. The name is
// compared without regard to case; on a mismatch the loaded modules are searched instead.
std::string LoadedModulePath(const std::string& moduleFile) {
    // The module's own file first: another copy of the same name may be loaded too.
    const std::string own = win::ModulePathOf(reinterpret_cast<const void*>(&LoadedModulePath));
    const std::string file = soName(moduleFile);
    if (!own.empty() && strcasecmp(win::BaseName(own).c_str(), file.c_str()) == 0) return own;
    return win::FindLoadedModule(file);
}

bool LoadVaultdb(const std::string& moduleFile) {
    // Once a library is loaded, moduleFile is not looked at again until ReleaseVaultdb.
    if (g_handle) return true;
    const std::string self = LoadedModulePath(moduleFile);
    if (self.empty() || self.size() > 260) return false;
    // Only beside the module: a full path, never a search of the loader's paths.
    const std::string path = win::FolderOf(self) + "Vaultdb.so";
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's symbols out of the lookups of others.
    g_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Reading the error text clears it, so a later dlerror call does not report this failure.
    if (!g_handle) (void)::dlerror();
    return g_handle != nullptr;
}

bool BindVaultdbCore(const std::string& moduleFile) {
    if (!LoadVaultdb(moduleFile)) {
        showError("加载 Vaultdb.so 动态库失败！");
        return false;
    }
    return bindGroup(1);
}

// A failed load shows two messages, the core's and then this one. A name missing from group 1
// shows just this one, and a name missing from group 2 returns false without a message.
bool BindVaultdb(const std::string& moduleFile) {
    if (!BindVaultdbCore(moduleFile)) {
        showError("加载公共函数库失败！");
        return false;
    }
    return bindGroup(2);
}

bool ReleaseVaultdb() {
    if (!g_handle) return false;
    // The slots go with the library: a later load binds afresh.
    g_slots = VaultdbSlots{};
    // The handle is forgotten even if dlclose fails, so false means either that nothing was loaded
    // or that the close failed.
    const bool ok = ::dlclose(g_handle) == 0;
    g_handle = nullptr;
    return ok;
}

// Nine digits at most keep std::stoi in range: 999999999 fits a 32-bit int, while some ten-digit
// numbers do not and would throw. "007" gives 7, and "-1" gives -1 because the sign is not a
// digit.
int IdOfText(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(text);
}

bool GetTemplateAttributes(const std::string& projectKey, vaultdb::FrameEntry& entry, vaultdb::StampAttrItem& work) {
    if (!g_slots.GetAttributes) return false;
    vaultdb::CheckinFrameRecord r;
    r.pid = IdOfText(entry.projectKey);
    r.sid = entry.templateId;
    r.note1 = entry.text1;
    r.note2 = entry.text3;
    r.note3 = entry.text9;
    // Zero is the failure here, unlike the stage list, where zero is success. The entry is written
    // only past this point, so a failed read leaves it as it was.
    if (g_slots.GetAttributes(IdOfText(projectKey), r, work) == 0) return false;
    // A negative id is normalized to "-1", which IdOfText turns back into -1 on the next call.
    entry.projectKey = r.pid >= 0 ? std::to_string(r.pid) : std::string("-1");
    entry.templateId = r.sid;
    entry.text1 = r.note1;
    entry.text3 = r.note2;
    entry.text9 = r.note3;
    entry.attributes.clear();
    for (const auto& a : r.attrs) entry.attributes.push_back({a.aid, a.handle, a.required, a.name, a.value});
    return true;
}

std::string ReadUIDText() {
    const int id = g_slots.ReadUID ? g_slots.ReadUID() : -1;
    return id > 0 ? std::to_string(id) : std::string();
}

// Project id 0 counts as valid here, whereas ReadUIDText takes 0 as nobody logged in.
std::string GetPidBySidText(int templateId) {
    const int pid = g_slots.GetPidBySid ? g_slots.GetPidBySid(templateId) : -1;
    return pid >= 0 ? std::to_string(pid) : std::string("-1");
}

}  // namespace tessel
