#pragma once
// The frame every command of the module runs in: the command log, the save
// and backup of the drawing, the command's connection, settings and login,
// the command's right, and the guarded body whose exceptions leave a second
// backup and offer an error report. A processor fault is no exception here:
// it ends the host through its crash handler, and the copy the command's start
// made stays in the backup folder.
#include <functional>
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "shell/module.h"
#include "shell/system_settings.h"

namespace folio {

inline constexpr const char* kExceptionMessage = "异常错误，图形已保存并备份，请重新打开图新或在工作台中找到备份图形";
inline constexpr const char* kNoErrorReportMessage = "无法使用错误报告功能";
inline constexpr const char* kConnectFailedMessage = "数据库连接失败！";
inline constexpr const char* kLoginFirstMessage = "对不起,您还没有登录,请先登录后再使用本模块!";

// What the body of a command gets from its frame.
struct FrameContext {
    CSystemSettings& settings;
    dataaccess::CAdoDatabase* connection;  // none for FILESTAMP
};

// The module's temporary folder + "arxErrorLog.txt"; "" without the folder.
std::string ArxErrorLogPath();
// Rewrites the log with the server time (empty when it cannot be read), the
// command's title and the drawing.
void WriteArxErrorLogHeader(const std::string& logTitle);
// Saves the drawing (an untitled one under its folder and name, or a free
// "<title>-<n>.dxf" beside a file of that name) and copies it into the backup
// folder; with the error flag the copy takes a free name, so the copy of the
// command's start stays, and the user is told and offered the report.
void SaveAndBackupDrawing(bool errorFlag);
// Copies the drawing into "autoSave/<title>.dxf" of the temporary folder
// (only the last extension cut), or with freeName into the first free
// "<title>-<n>.dxf" when that one is taken. The path of the copy; "" when no
// copy was made (no backup folder, a failed copy).
std::string BackupDrawingCopy(const std::string& path, bool freeName);
// The error report of the rights library beside the module, or the message
// that there is none.
void ShowErrorReport();

// Runs the command's frame and then its body.
void RunFolioCommand(const CommandSpec& command, const std::function<void(FrameContext&)>& body);

}  // namespace folio
