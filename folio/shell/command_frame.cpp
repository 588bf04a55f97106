#include "shell/command_frame.h"

#include <dlfcn.h>

#include <filesystem>

#include "cad/editor.h"
#include "dbops/logs/arx_error_log.h"
#include "dbops/sql/command_reach.h"
#include "query/query_pattern.h"
#include "query/rights.h"
#include "query/shared_queries.h"
#include "shell/db_connection.h"
#include "ui/message_box.h"

namespace folio {

namespace {

namespace fs = std::filesystem;

std::string drawingPath() {
    auto* ed = cad::Editor::current();
    if (!ed) return {};
    return ed->sysvars().getString("DWGPREFIX").value_or("") + ed->sysvars().getString("DWGNAME").value_or("");
}

std::string titleOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = title.rfind('.');
    if (dot != std::string::npos) title.resize(dot);
    return title;
}

// folder + title + ".dxf" when free, else the first free "<title>-<n>.dxf".
std::string freePath(const std::string& folder, const std::string& title) {
    std::error_code ec;
    std::string candidate = folder + title + ".dxf";
    for (int n = 1; fs::exists(candidate, ec); ++n) candidate = folder + title + "-" + std::to_string(n) + ".dxf";
    return candidate;
}

void inform(const char* text) { ui::MessageBox(nullptr, text, "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION); }

void tellAndReport() {
    ui::MessageBox(nullptr, kExceptionMessage, "错误", ui::MB_OK | ui::MB_ICONERROR);
    ShowErrorReport();
}

// Tells the user once that the catalog cannot be reached, when a statement of
// the command found so; true then.
bool toldCatalogLost(const dbops::CommandReach& reach) {
    if (!reach.lost()) return false;
    ui::MessageBox(nullptr, dbops::kCatalogUnreachableText, dbops::kCatalogUnreachableCaption,
                   ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return true;
}

// The steps of the frame, then the body; a step that refuses ends the command.
// The settings go before the command connection, as the frame ends.
void runSteps(const CommandSpec& command, const std::function<void(FrameContext&)>& body,
              const dbops::CommandReach& reach) {
    const bool fileStamp = std::string(command.name) == "FILESTAMP";
    WriteArxErrorLogHeader(command.logTitle);
    SaveAndBackupDrawing(false);
    ModuleConnection().BeginCommand();
    std::unique_ptr<dataaccess::CAdoDatabase> connection;
    if (!fileStamp) {
        connection = std::make_unique<dataaccess::CAdoDatabase>();
        if (!connection->Open()) {
            inform(kConnectFailedMessage);
            return;
        }
    }
    // Without a command connection, a catalog already found unreachable by
    // the log's server time is told at once: the settings and the login need
    // it too, and would each ask the server again.
    if (fileStamp && toldCatalogLost(reach)) return;
    CSystemSettings settings;
    ModuleConnection().Open();
    settings.LoadConfig();
    if (settings.userId == 0) {
        // A stored login the catalog could not check is no missing login; the
        // module connection has told its failure already.
        if (!reach.loginUncheckable()) ui::AfxMessageBox(kLoginFirstMessage, ui::MB_OK);
        return;
    }
    if (command.right > 0 && checkPermission(settings.userId, command.right, -1, -1, 0) < 1) {
        inform(command.refusal);
        return;
    }
    FrameContext context{settings, connection.get()};
    if (body) body(context);
}

}  // namespace

std::string ArxErrorLogPath() { return dbops::ArxErrorLogPath(); }

void WriteArxErrorLogHeader(const std::string& logTitle) {
    std::string date;
    GetServerTimeStr(date);
    dbops::WriteArxErrorLog(date, logTitle, drawingPath());
}

std::string BackupDrawingCopy(const std::string& path, bool freeName) {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return {};
    // The backup folder is the workstation's to make; without it no copy.
    const std::string folder = temp + "autoSave/";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    const std::string title = titleOf(path);
    const std::string target = freeName ? freePath(folder, title) : folder + title + ".dxf";
    if (!fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec)) return {};
    return target;
}

void SaveAndBackupDrawing(bool errorFlag) {
    try {
        auto* ed = cad::Editor::current();
        if (ed && ed->database()) {
            std::string path = drawingPath();
            const bool untitled = ed->sysvars().getInt("DWGTITLED").value_or(1) == 0;
            if (untitled) {
                // An untitled drawing never replaces another drawing's file.
                path = freePath(ed->sysvars().getString("DWGPREFIX").value_or(""), titleOf(path));
                ed->saveAs(path);
            } else {
                ed->save();
            }
            BackupDrawingCopy(path, untitled || errorFlag);
        }
        if (errorFlag) tellAndReport();
    } catch (...) {
        tellAndReport();
    }
}

void ShowErrorReport() {
    const std::string folder = ModuleFolder();
    if (!folder.empty()) {
        if (void* library = ::dlopen((folder + "Sheetguard.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
            auto report = reinterpret_cast<void (*)()>(::dlsym(library, "ShowErrorRptDlg"));
            if (report) report();
            ::dlclose(library);
            if (report) return;
        }
    }
    inform(kNoErrorReportMessage);
}

void RunFolioCommand(const CommandSpec& command, const std::function<void(FrameContext&)>& body) {
    // A server that cannot be reached is asked once in the command.
    dbops::CommandReach reach;
    try {
        runSteps(command, body, reach);
    } catch (...) {
        // The frame's objects are gone by now, as on a normal end.
        SaveAndBackupDrawing(true);
    }
}

}  // namespace folio
