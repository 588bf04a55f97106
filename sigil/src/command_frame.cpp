#include "command_frame.h"

#include <dlfcn.h>
#include <filesystem>
#include <vector>

#include "cad/editor.h"
#include "dbops/logs/arx_error_log.h"
#include "dbops/sql/command_reach.h"
#include "drawing_ops.h"
#include "frames.h"
#include "local_work.h"
#include "messages.h"
#include "module.h"
#include "queries.h"
#include "sheetguard_binding.h"
#include "stamp_command.h"
#include "ui/message_box.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kMsgLoginFirst = 18;

// What the user had before the body ran comes back however the body ends:
// the layer locks, the coordinate system and whether the view follows it.
class CommandStateGuard {
public:
    explicit CommandStateGuard(bool unlockLayers) : unlockLayers_(unlockLayers) {
        auto* ed = cad::Editor::current();
        if (!ed) return;
        ucs_ = ed->ucs();
        ucsFollow_ = ed->sysvars().getInt("UCSFOLLOW").value_or(0);
        if (unlockLayers_) SaveLayerStates(layers_);
    }
    ~CommandStateGuard() {
        auto* ed = cad::Editor::current();
        if (!ed) return;
        if (unlockLayers_) RestoreLayerStates(layers_);
        ed->setUcs(ucs_);
        ed->sysvars().set("UCSFOLLOW", ucsFollow_);
    }
    CommandStateGuard(const CommandStateGuard&) = delete;
    CommandStateGuard& operator=(const CommandStateGuard&) = delete;

private:
    bool unlockLayers_;
    cad::Ucs ucs_;
    int ucsFollow_ = 0;
    LayerStates layers_;
};

// The steps of the table that each command runs.
struct FrameSteps {
    bool foreignFrames;
    bool collect;          // always
    bool collectUnlessDone;  // only while the frames are not collected
    bool login;
    bool unlockLayers;
};

FrameSteps stepsOf(StampCommand c) {
    switch (c) {
        case StampCommand::CreateTemplate: return {false, false, false, false, false};
        case StampCommand::PlaceFrame: return {true, true, false, true, true};
        case StampCommand::CheckIn: return {true, true, false, true, true};
        case StampCommand::EditAttributes: return {true, false, true, true, true};
        case StampCommand::CopyFrame: return {true, true, false, true, false};
    }
    return {};
}

std::string frameDrawingPath() {
    std::string path;
    GetDwgPathVars(path);
    return path;
}

}  // namespace

const char* CommandLogText(StampCommand command) {
    switch (command) {
        case StampCommand::CreateTemplate:
        case StampCommand::PlaceFrame: return "stamp 命令";
        case StampCommand::CheckIn: return "fstamp 命令";
        case StampCommand::EditAttributes: return "mstamp 命令";
        case StampCommand::CopyFrame: return "zCopy 命令";
    }
    return "";
}

std::string ArxErrorLogPath() { return dbops::ArxErrorLogPath(); }

void WriteArxErrorLogHeader(const std::string& commandText) {
    std::string date;
    GetServerTimeStr(date);
    dbops::WriteArxErrorLog(date, commandText, frameDrawingPath());
}

void SaveAndBackupDrawing(bool showError, int /*reserved*/) {
    try {
        auto* ed = cad::Editor::current();
        if (ed && ed->database()) {
            const std::string path = frameDrawingPath();
            if (ed->sysvars().getInt("DWGTITLED").value_or(1) == 0) ed->saveAs(path);
            else ed->command({"qsave"});
            BackupDrawingCopy(path, State().backupCopyPath);
        }
        if (showError) {
            ui::MessageBox(nullptr, kExceptionMessage, "错误", ui::MB_OK | ui::MB_ICONERROR);
            ShowErrorReport();
        }
    } catch (...) {
        ui::MessageBox(nullptr, kExceptionMessage, "错误", ui::MB_OK | ui::MB_ICONERROR);
        ShowErrorReport();
    }
}

void SaveExceptionBackup() {
    try {
        auto* ed = cad::Editor::current();
        std::string temp;
        if (ed && ed->database() && GetZTempPath(260, temp) != 0) {
            const std::string folder = temp + "autoSave/";
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            const std::string stem = std::filesystem::path(frameDrawingPath()).stem().string();
            // The copy of the command's start keeps its name; the drawing the
            // user opened keeps its state and its name.
            const std::string keptPath = State().currentDrawingPath;
            SetSaveAsFlag(1);
            ed->saveCopy(folder + (stem.empty() ? std::string("Drawing") : stem) + "_error.dxf");
            State().currentDrawingPath = keptPath;
        }
    } catch (...) {
        // The message and the report follow whatever the copy did.
    }
    ui::MessageBox(nullptr, kExceptionMessage, "错误", ui::MB_OK | ui::MB_ICONERROR);
    ShowErrorReport();
}

void ShowErrorReport() {
    using Report = ShowErrorRptDlg_t;
    // The report lives in the error-report library, whichever library the
    // build's rights calls go to.
    if (void* lib = ::dlopen(BesideModule(kSheetguardFile).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        auto report = reinterpret_cast<Report>(::dlsym(lib, "ShowErrorRptDlg"));
        if (report) report();
        ::dlclose(lib);
        FreeSheetguard();
        // A library without its report export offers no report either.
        if (report) return;
    }
    ui::MessageBox(nullptr, kNoErrorReportMessage, "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
}

void ShowLoginRefusal(ui::Wnd* owner) {
    // A stored login the catalog could not check: the catalog is what is
    // missing, and logging in again would not help.
    if (const auto* reach = dbops::CommandReach::Current(); reach && reach->loginUncheckable())
        ui::MessageBox(owner, dbops::kCatalogUnreachableText, dbops::kCatalogUnreachableCaption,
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
    else
        ShowResMessage(owner, kMsgLoginFirst, kCaptionMaker);
}

void RunStampCommand(StampCommand command, const std::function<void()>& body) {
    const FrameSteps steps = stepsOf(command);
    // A server that cannot be reached is asked once in the command.
    dbops::CommandReach reach;
    try {
        WriteArxErrorLogHeader(CommandLogText(command));
        // A template is made of files of its own: a drawing never saved is
        // not written under a name the user never chose for it.
        auto* ed = cad::Editor::current();
        const bool untitled = ed && ed->sysvars().getInt("DWGTITLED").value_or(1) == 0;
        if (!(command == StampCommand::CreateTemplate && untitled)) SaveAndBackupDrawing(false);
        if (steps.foreignFrames) {
            std::vector<cad::ObjectId> foreign;
            FindForeignFrames(foreign);
            if (!foreign.empty()) {
                ui::MessageBox(nullptr, kForeignFramesMessage, "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
                return;
            }
        }
        if (steps.collect || (steps.collectUnlessDone && !State().framesCollected)) CollectSystemFrames();
        else if (steps.collectUnlessDone) ReloadTemplateList(2);
        if (steps.login) {
            State().currentUserId = ReadUID();
            if (State().currentUserId < 1) {
                ShowLoginRefusal(nullptr);
                return;
            }
        }
        CommandStateGuard guard(steps.unlockLayers);
        if (body) body();
    } catch (...) {
        SaveExceptionBackup();
    }
}

}  // namespace sigil
