#pragma once
// The frame every drawing command of the module runs in: the command log, the
// save and backup of the drawing, the refusal of frames copied outside the
// system, the frame collection and the login check, and the guarded body
// whose exceptions leave a backup copy and offer an error report.
#include <functional>
#include <string>

namespace ui {
class Wnd;
}

namespace sigil {

enum class StampCommand { CreateTemplate, PlaceFrame, CheckIn, EditAttributes, CopyFrame };

inline constexpr const char* kForeignFramesMessage =
    "图中高亮显示的图框不是通过系统生成的图框，系统无法识别！\n"
    "请将这些图框删除后使用[盖图框](stamp)或[图框复制](zcopy)命令重新生成图框后继续作业。";
inline constexpr const char* kExceptionMessage = "异常错误，图形已保存并备份，请重新打开图新或在工作台中找到备份图形";
inline constexpr const char* kNoErrorReportMessage = "无法使用错误报告功能";

// "stamp 命令" and the like: the text the log names the command by.
const char* CommandLogText(StampCommand command);
// The log file of the last command: the module's temporary folder +
// "arxErrorLog.txt"; "" without a temporary folder.
std::string ArxErrorLogPath();
// Rewrites the log with the server time, the command and the drawing.
void WriteArxErrorLogHeader(const std::string& commandText);
// Saves the drawing (qsave, or save as when it was never saved) and copies it
// into the backup folder; with showError also tells the user and offers the
// report. The second argument has no effect.
void SaveAndBackupDrawing(bool showError, int reserved = 0);
// After an exception: the drawing into the backup folder only, as the module's
// own save, beside and not over the copy made at the command's start; the
// user's file keeps what the start saved. Then the message and the report.
void SaveExceptionBackup();
// The error report of the rights library, or the message that there is none.
void ShowErrorReport();

// Refuses a command without a logged-in user: the login is missing, or,
// where a stored login could not be checked in this command, the catalog
// cannot be reached.
void ShowLoginRefusal(ui::Wnd* owner);

// Runs the command's steps and then body inside the guarded frame.
void RunStampCommand(StampCommand command, const std::function<void()>& body);

}  // namespace sigil
