#pragma once
// The module's life: start-up and unload, its command group, the automatic
// save setting, the editor reactor and the layer locks of one command.
#include <string>
#include <vector>

class QWidget;

namespace sigil {

inline constexpr const char* kCommandGroup = "TOLVA_STAMP";

// Module-wide values of one load.
struct ModuleState {
    std::string modulePath;    // the module file itself
    size_t fileNamePos = 0;    // where its file-name part starts
    bool autoSave = false;     // the AutoSave switch
    short previousSaveTime = 0;
    bool saveTimeRemembered = false;
    std::string currentDrawingPath;
    bool framesCollected = false;
    // The last frame collection could not finish (it told the user why).
    bool frameScanFailed = false;
    // The drawing's folder and name as the last frame collection read them.
    std::string drawingPathVars;
    // Which templates the placement dialog lists (2: those of all projects).
    int templateListMode = 0;
    // The logged-in user of the running command.
    int currentUserId = 0;
    std::string backupCopyPath;
};
ModuleState& State();
// The host's main window; none in a run without one.
QWidget* HostMainWindow();

void InitStampModule(void* appId);
void UnloadStampModule();
void ApplyAutoSaveSetting();

// The file beside the module: the module path with its file name replaced.
std::string BesideModule(const std::string& fileName);
// Starts an outside program of the system beside the module, without waiting;
// a program that is missing or cannot be started is told in a message.
void LaunchBesideModule(const char* program);

// The lock state of every layer, remembered by name while the command runs
// with all layers unlocked.
struct LayerStates {
    std::vector<std::string> names;
    std::vector<unsigned char> locked;
};
void SaveLayerStates(LayerStates& states);
void RestoreLayerStates(const LayerStates& states);

// Releases the module's lists (frames, their dialog copies, templates).
void FreeFrameRecords();
void FreeFrameEditCopies();
void FreeTemplateList();

}  // namespace sigil
