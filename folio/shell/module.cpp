/*
 * Registers the module's commands with the host at load and takes them away at unload. The host
 * enters through acrxEntryPoint, which hands InitApplication and UnloadApplication to
 * cad::ArxEntry. kCommands serves both the registration and FindCommand, through which the
 * handlers reach their frame settings. g_state holds what the commands share, and its modulePath
 * must be set before anything asks for ModuleFolder().
 */
#include "shell/module.h"

#include "cad/arx_entry.h"
#include "cad/editor.h"
#include "cad/modules.h"
#include "history/no_frame_archive_dlg.h"
#include "shell/build.h"
#include "shell/db_connection.h"
#include "shell/handlers.h"
#include "shell/login_values.h"
#include "shell/system_settings.h"
#include "ui/message_box.h"
#include "win/paths.h"

namespace folio {

namespace {

ModuleState g_state;

class CDwgNameReactor : public cad::EditorReactor {
public:
    void dwgFileOpened(cad::Database* db, const std::string& fileName) override { OnDrawingNamed(db, fileName); }
    void saveComplete(cad::Database* db, const std::string& actualName) override { OnDrawingNamed(db, actualName); }
};

std::unique_ptr<CDwgNameReactor> g_reactor;

// After the name and log title come the required right, its refusal text, the review flag, the
// xref flag and the handler. Right 0 skips the permission check, so its refusal may be null.
// FILESTAMP must stay last, because InitApplication registers it through back().
const std::vector<CommandSpec> kCommands = {
    {"ZADD", "Folio 命令", 0, nullptr, false, false, CmdZadd},
    {"ZMSG", "zMsg 命令", 0, nullptr, false, false, CmdZmsg},
    {"ZINTER", "zInter 命令", 82, "您无权限发送互提资料", false, false, CmdZinter},
    {"ZLIST", "zList 命令", 83, "您无权限绘制图纸目录", false, false, CmdZlist},
    {"ZDOC", "zDoc 命令", 0, nullptr, false, false, CmdZdoc},
    {"COSTAMP", "coStamp 命令", 121, "您无权限创建历史图归档模板！", false, false, CmdCostamp},
    {"FOSTAMP", "foStamp 命令", 121, "您无权限进行无图框历史图归档！", false, false, CmdFostamp},
    {"MKXREF", "mkXref 命令", 0, nullptr, false, true, CmdMkxref},
    {"GETXREF", "getXref 命令", 0, nullptr, false, true, CmdGetxref},
    {"mkLayers", "mkLayers 命令", 0, nullptr, false, false, CmdMkLayers},
    {"mkAudit", "mkAudit 命令", 0, nullptr, true, false, CmdMkAudit},
    {"AUSTYLE", "AUSTYLE 命令", 0, nullptr, true, false, CmdAuStyle},
    {"SHAUDIT", "SHAUDIT 命令", 0, nullptr, true, false, CmdShAudit},
    {"COMXREF", "COMXREF 命令", 0, nullptr, true, false, CmdComXref},
    {"mdAudit", "mdAudit 命令", 0, nullptr, true, false, CmdMdAudit},
    {"auStamp", "auStamp 命令", 0, nullptr, true, false, CmdAuStamp},
    {"updateDwg", "updateDwg 命令", 0, nullptr, true, false, CmdUpdateDwg},
    {"FILESTAMP", "fstamp 命令 —— 无图框", 112, "您无权限新增图档", false, false, CmdFileStamp},
};

void refuseOnR14() {
    ui::MessageBox(nullptr, kR14ReviewRefusal, "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
}

// A refused review command gets refuseOnR14 in place of its handler, so it never enters the frame:
// no log, save or login check, just the message.
void addCommand(cad::Editor& ed, const CommandSpec& c) {
    // The R14 build keeps the review commands' names but not their work.
    void (*fn)() = c.review && !ThisBuild().reviewCentre ? refuseOnR14 : c.handler;
    ed.commands().addCommand(kCommandGroup, c.name, c.name, cad::ACRX_CMD_TRANSPARENT, fn, -1);
}

}  // namespace

ModuleState& State() { return g_state; }

// Empty until InitApplication has run; callers test for that before building a path from it.
std::string ModuleFolder() {
    if (g_state.modulePath.empty()) return {};
    return win::FolderOf(g_state.modulePath);
}

const std::vector<CommandSpec>& CommandTable() { return kCommands; }

// The pointer leads into the constant table and stays valid while the module is loaded. Commands
// the build does not register are found too.
const CommandSpec* FindCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// Files opened or saved through another database are ignored, so the name kept is that of the
// editor's own drawing.
void OnDrawingNamed(const cad::Database* db, const std::string& fileName) {
    auto* ed = cad::Editor::current();
    if (!ed || !db || db != ed->database()) return;
    g_state.currentDrawingName = fileName;
}

// The path comes from the address of a function inside this library, which identifies the module's
// file and not the host's. It is set first because LoadKeywordFinder looks for its library in that
// folder.
void InitApplication() {
    // COM has no counterpart here.
    g_state.modulePath = win::ModulePathOf(reinterpret_cast<const void*>(&InitApplication));
    auto* ed = cad::Editor::current();
    if (!ed) return;
    for (const auto& c : kCommands) {
        // Left for after the loop, where it is registered only if the finder library loads.
        if (std::string(c.name) == "FILESTAMP") continue;
        if (c.xref && !ThisBuild().xrefTools) continue;
        addCommand(*ed, c);
    }
    if (LoadKeywordFinder()) addCommand(*ed, kCommands.back());
    // The module-wide settings know the user logged in when the module loads.
    ModuleSettings() = CSystemSettings{};
    g_reactor = std::make_unique<CDwgNameReactor>();
    // The editor gets a bare pointer while g_reactor keeps the ownership, so the reactor has to
    // outlive its registration.
    ed->addReactor(g_reactor.get());
}

void UnloadApplication() {
    CloseHistoryWindows();  // their code goes with the module
    auto* ed = cad::Editor::current();
    if (ed) ed->commands().removeGroup(kCommandGroup);
    // Deregister before destroying, or the editor would keep a pointer to a dead object. Without
    // an editor only the object is freed.
    if (g_reactor) {
        if (ed) ed->removeReactor(g_reactor.get());
        g_reactor.reset();
    }
    // The module may be loaded again, into another setting.
    ModuleConnection().Release();
    // A cancelled ZADD may have left a database here; it is freed while the module's code is still
    // loaded.
    g_state.moduleTempDb.reset();
}

}  // namespace folio

// Unmangled name and default visibility let the host find the entry point by its name.
extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsgCode msg, void* appId) {
    return cad::ArxEntry(msg, appId, [](void*) { folio::InitApplication(); }, folio::UnloadApplication);
}

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() {
    return cad::apiVersionOf(folio::ThisBuild().release);
}
