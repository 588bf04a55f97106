/*
 * Connects the module to the drawing host: loading resets the shared state, registers the
 * commands, applies the automatic save setting and attaches a reactor, and unloading takes these
 * back. The reactor follows the working drawing, keeps its path in g_state and copies its saves.
 * Programs beside the module are found through the path and file name position that loading
 * stores, so those must be set first. Two further functions unlock the layers for a command and
 * lock them again by name.
 */
#include "module.h"

#include <filesystem>
#include <map>
#include <memory>

#include "build.h"
#include "checkin_command.h"
#include "cad/arx_entry.h"
#include "cad/editor.h"
#include "cad/modules.h"
#include "cad/tables.h"
#include "command_frame.h"
#include "dbops/text/numbers.h"
#include "frame_copy.h"
#include "frame_edit.h"
#include "checkin_dialog.h"
#include "frames.h"
#include "helpers.h"
#include "local_work.h"
#include "messages.h"
#include "sheetguard_binding.h"
#include "stamp_command.h"
#include "template_creation.h"
#include "template_list.h"
#include "win/paths.h"
#include "win/processes.h"
#include "win/registry.h"
#include "workstation.h"

namespace sigil {

namespace {

namespace reg = win::reg;

ModuleState g_state;

// Follows the working drawing: its path, its frames, and the copies made of
// the user's saves.
class myEditorReactor : public cad::EditorReactor {
public:
    void dwgFileOpened(cad::Database* db, const std::string& fileName) override {
        if (!isWorking(db)) return;
        // A drawing started from this template has no file of its own yet, so no path is kept.
        if (fileName.find("acad.dwt") != std::string::npos)
            g_state.currentDrawingPath.clear();
        else
            g_state.currentDrawingPath = fileName;
        // The frame list belonged to the drawing before, so it counts as not collected.
        g_state.framesCollected = false;
    }

    void saveComplete(cad::Database* db, const std::string& actualName) override {
        // The marker tells the working drawing's saves apart; a module's
        // save of a database of its own neither sets nor spends it.
        if (!isWorking(db)) return;
        g_state.currentDrawingPath = actualName;
        const bool autoSaved = IsAutoSaveFile(actualName);
        const bool ownSave = ReadSaveAsFlag() == 1;
        // The module's own save is recognised by the flag, which is spent here so that the user's
        // next save is treated as the user's.
        if (ownSave && !autoSaved) {
            SetSaveAsFlag(0);
            return;
        }
        if (!ownSave && !autoSaved) {
            CopySavedToLocalWork(actualName);
            // After a proper save by the user the automatic backup is no longer needed. The error
            // code overload keeps a file that is already gone from throwing.
            if (!g_state.backupCopyPath.empty()) {
                std::error_code ec;
                std::filesystem::remove(g_state.backupCopyPath, ec);
            }
            return;
        }
        // Automatic saves arrive here: "plan.sv$" is copied to "autoSave/plan.dxf" in the
        // temporary folder. The backup path changes only when that copy succeeds.
        if (g_state.autoSave) BackupDrawingCopy(actualName, g_state.backupCopyPath);
        SetSaveAsFlag(0);
    }

    void beginClose(cad::Database* db) override {
        if (!isWorking(db)) return;
        FreeFrameRecords();
        FreeFrameEditCopies();
    }

    void sysVarChanged(const std::string&, bool) override {}

private:
    // False for a null database too, so events from databases other than the editor's current one
    // are ignored.
    static bool isWorking(cad::Database* db) {
        auto* ed = cad::Editor::current();
        return ed && db && db == ed->database();
    }
};

// Owned here while the editor holds a bare pointer, so it must be removed from the editor before
// it is destroyed.
std::unique_ptr<myEditorReactor> g_reactor;

// The drawing commands run inside the command frame; the work of each after
// the frame's steps comes with its own command.
void createTemplate() {
    RunStampCommand(StampCommand::CreateTemplate, [] { CreateStampTemplate(nullptr); });
}
void placeFrame() { RunStampCommand(StampCommand::PlaceFrame, PlaceFrameCommand); }
void checkIn() { RunStampCommand(StampCommand::CheckIn, CheckInCommand); }
void editAttributes() {
    RunStampCommand(StampCommand::EditAttributes, [] { EditFrameAttributes(false); });
}
void copyFrame() { RunStampCommand(StampCommand::CopyFrame, [] { CopyFramesAndObjects(); }); }

// Handlers are plain function pointers, which is why commands that need arguments have small
// wrappers above.
struct CommandEntry {
    const char* local;
    const char* global;
    int flags;
    void (*handler)();
};

void zunroer() { LaunchBesideModule("Zunroer"); }
void folio() { LaunchBesideModule("Folio"); }

// Lets the command use objects selected before it started, as MSTAMP and zCopy do.
constexpr int kPickFirstRedraw = cad::ACRX_CMD_USEPICKSET | cad::ACRX_CMD_REDRAW;
const CommandEntry kCommands[] = {
    {"CSTAMP", "TOLVA_CSTAMP", cad::ACRX_CMD_MODAL, createTemplate},
    {"STAMP", "TOLVA_STAMP", cad::ACRX_CMD_MODAL, placeFrame},
    {"FSTAMP", "TOLVA_FSTAMP", cad::ACRX_CMD_MODAL, checkIn},
    {"ZUNROER", "TOLVA_ZUNROER", cad::ACRX_CMD_MODAL, zunroer},
    {"MSTAMP", "TOLVA_MSTAMP", kPickFirstRedraw, editAttributes},
    {"Folio", "TOLVA_BOOKSHELF", cad::ACRX_CMD_MODAL, folio},
    {"zCopy", "TOLVA_ZCOPY", kPickFirstRedraw, copyFrame},
};

cad::SymbolTable* layerTable() {
    auto* ed = cad::Editor::current();
    auto* db = ed ? ed->database() : nullptr;
    if (!db) return nullptr;
    return db->table(cad::TableKind::Layer);
}

// The layer table; without one the user is told of an internal error.
cad::SymbolTable* reportedLayerTable() {
    auto* table = layerTable();
    if (!table) ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
    return table;
}

}  // namespace

ModuleState& State() { return g_state; }

QWidget* HostMainWindow() {
    const cad::ModuleManager* m = cad::ModuleManager::current();
    return m ? static_cast<QWidget*>(m->mainWindow()) : nullptr;
}

void InitStampModule(void* /*appId*/) {
    // COM and the common controls have no counterpart here.
    g_state = ModuleState{};
    // A host may keep the file mapped after an unload: each load starts afresh.
    ResetFrameDialog();
    ResetCheckinDialog();
    NextFrameSerial() = 1;
    // The address of a function in this module identifies the module's own file.
    g_state.modulePath = win::ModulePathOf(reinterpret_cast<const void*>(&InitStampModule));
    const size_t slash = g_state.modulePath.find_last_of("\\/");
    // For "/opt/sigil/mod.so" the last separator is at 10, so the name starts at 11. A path
    // without a separator gives 0, which LaunchBesideModule takes as having no folder.
    g_state.fileNamePos = slash == std::string::npos ? 0 : slash + 1;

    auto* ed = cad::Editor::current();
    if (!ed) return;
    for (const auto& c : kCommands)
        ed->commands().addCommand(kCommandGroup, c.global, c.local, c.flags, c.handler, -1);
    // Must follow the reset of g_state, since it stores the setting and the host's former save
    // interval there.
    ApplyAutoSaveSetting();
    InitCommonControlClasses();
    g_reactor = std::make_unique<myEditorReactor>();
    ed->addReactor(g_reactor.get());
}

void UnloadStampModule() {
    auto* ed = cad::Editor::current();
    // The reactor goes first, so that no drawing event reaches it while the lists are being freed.
    if (g_reactor) {
        if (ed) ed->removeReactor(g_reactor.get());
        g_reactor.reset();
    }
    FreeTemplateList();
    FreeFrameRecords();
    FreeSheetguard();
    if (ed) ed->commands().removeGroup(kCommandGroup);
    // The interval is put back only if this module had reason to change it and had read the former
    // value.
    if (ed && g_state.autoSave && g_state.saveTimeRemembered)
        ed->sysvars().set("SAVETIME", static_cast<int>(g_state.previousSaveTime));
    win::ReapStartedPrograms();
}

// Without the registry key nothing changes. A stored 1 turns automatic saving on and 0 turns it
// off; another number keeps the current state, and a missing value turns it off.
void ApplyAutoSaveSetting() {
    if (!reg::KeyExists(reg::Hive::LocalMachine, kAutoSaveKey)) return;
    if (auto on = reg::QueryString(reg::Hive::LocalMachine, kAutoSaveKey, "bAutoSave")) {
        const int n = dbops::AtoiLike(on->substr(0, 255));
        if (n == 1) g_state.autoSave = true;
        if (n == 0) g_state.autoSave = false;
    } else {
        g_state.autoSave = false;
    }
    // Used when no interval is stored.
    int minutes = 5;
    if (auto t = reg::QueryString(reg::Hive::LocalMachine, kAutoSaveKey, "ZunroSaveTime"))
        minutes = dbops::AtoiLike(t->substr(0, 255));
    auto* ed = cad::Editor::current();
    if (!ed) return;
    // The former interval is remembered even with automatic saving off, but overwritten only with
    // it on.
    if (auto current = ed->sysvars().getInt("SAVETIME")) {
        g_state.previousSaveTime = static_cast<short>(*current);
        g_state.saveTimeRemembered = true;
        if (g_state.autoSave) ed->sysvars().set("SAVETIME", minutes);
    }
}

std::string BesideModule(const std::string& fileName) {
    return g_state.modulePath.substr(0, g_state.fileNamePos) + fileName;
}

void LaunchBesideModule(const char* program) {
    // Without a folder there is no full path, and so no program to start.
    const std::string path = g_state.fileNamePos == 0 ? std::string(program) : BesideModule(program);
    std::error_code ec;
    // Both cases share one message, which shows the bare program name when there is no folder.
    if (g_state.fileNamePos == 0 || !std::filesystem::is_regular_file(path, ec)) {
        ShowTextMessage(nullptr, "找不到程序 " + path + " !", kCaptionMaker, ui::MB_ICONWARNING);
        return;
    }
    if (!win::StartProgram(path))
        ShowTextMessage(nullptr, "启动程序 " + path + " 失败!", kCaptionMaker, ui::MB_ICONWARNING);
}

// Appends to states, so it expects an empty one. The two vectors stay parallel: index i names one
// layer and its lock.
void SaveLayerStates(LayerStates& states) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    auto* table = reportedLayerTable();
    if (!table) return;
    for (cad::Handle h : table->records) {
        auto* layer = ed->database()->get<cad::LayerTableRecord>(h);
        // The layers handled so far stay unlocked but are already recorded, so RestoreLayerStates
        // can still lock them again.
        if (!layer) {
            ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
            return;
        }
        states.names.push_back(layer->name);
        // Read before the bit is cleared. Bit 4 is the lock: flags 5 are recorded as locked and
        // become 1, and restoring gives 5 again.
        states.locked.push_back(layer->isLocked() ? 1 : 0);
        layer->flags &= ~4;
    }
}

// By name, so that a layer deleted or added during the command leaves the
// others restored.
void RestoreLayerStates(const LayerStates& states) {
    auto* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    auto* table = reportedLayerTable();
    if (!table) return;
    std::map<std::string, bool> remembered;
    for (size_t i = 0; i < states.names.size() && i < states.locked.size(); ++i)
        remembered.emplace(states.names[i], states.locked[i] != 0);
    for (cad::Handle h : table->records) {
        auto* layer = ed->database()->get<cad::LayerTableRecord>(h);
        if (!layer) continue;
        auto it = remembered.find(layer->name);
        // A layer that was not there at the time of saving keeps the lock it has now.
        if (it == remembered.end()) continue;
        // Touches the lock bit alone, so other flags changed during the command survive.
        if (it->second)
            layer->flags |= 4;
        else
            layer->flags &= ~4;
    }
}

void FreeFrameRecords() { ClearFrameList(); }
void FreeFrameEditCopies() { FrameCopies().clear(); }
void FreeTemplateList() { ModuleTemplateList().clear(); }

}  // namespace sigil

// C linkage and default visibility let the host find the function by its plain name. Loading and
// unloading are handed over as callbacks.
extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsgCode msg, void* appId) {
    return cad::ArxEntry(msg, appId, sigil::InitStampModule, sigil::UnloadStampModule);
}

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() {
    return cad::apiVersionOf(sigil::ThisBuild().release);
}
