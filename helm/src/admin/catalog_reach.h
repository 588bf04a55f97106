#pragma once
// What Helmdesk tells its user when the catalog cannot serve: the server is
// gone (said once for each outage, and the next command connects again), or
// another workstation holds what a statement needed (said in place of a bare
// failure, and a view keeps what it showed).
#include <cstdint>
#include <functional>
#include <string_view>

namespace ui {
class Dialog;
class Wnd;
}

namespace helm {

inline constexpr const char* kCatalogUnreachable =
    "无法连接数据库服务器，暂时不能读写项目数据。服务器恢复后，执行下一个命令时将重新连接。";
inline constexpr const char* kCatalogBusyWrite =
    "数据库正被其他工作站占用，本次操作没有保存任何内容，请稍后再试。";
// A whole record written back over what another workstation stored since the
// dialog loaded it: refused, and the dialog then shows what is stored
// (TellRecordChanged).
inline constexpr const char* kRecordChanged = "该记录已被其他工作站修改，请重新打开后再保存。";
// A save refused as kRecordChanged: the user is told, then showStored puts
// what is stored in place of what the dialog loaded, so that no list keeps a
// refused text and the next save starts from the stored record. more follows
// the text (what else the refusal left unstored).
void TellRecordChanged(const ui::Wnd* owner, std::string_view caption, const std::function<void()>& showStored,
                       std::string_view more = {});
// A record another workstation deleted since the dialog loaded it.
inline constexpr const char* kRecordDeleted = "该记录已被其他工作站删除，没有保存。";
inline constexpr const char* kCatalogBusyRead =
    "数据库正被其他工作站占用，暂时无法读取，显示的内容没有更新。";

// From here on the program marks its user's actions (each outermost command
// or click, and each click in a modal dialog, so what one click met never
// refuses the next) and tells a lost catalog once, after the event that
// found it (never inside a transaction): its own catalog only, as a storage
// server that is down is told by the operation that needed it. An action that met a lock held
// elsewhere and did not say so itself (WriteFailureText, TellWriteFailure,
// ReadRefusedSince)
// gets the busy text once when it ends. StopWatching ends all this.
void WatchCatalogReach();
void StopWatching();
// Counts the user's finished commands: what the program keeps of the user's
// rights holds until the count moves (a rights dialog comes from a command;
// a new login starts the watch anew and moves it too).
uint64_t CommandsDone();

// A mark before an operation, for WriteFailureText and ReadRefusedSince.
uint64_t FailureMark();
// The message for a write that failed: the outage when the main catalog was
// found unreachable since mark (then the watch says no more of it), the
// moved-out project's refusal when
// the write was refused for that, the busy text when a statement of it
// waited out a lock held elsewhere since mark (the action then says no more),
// otherwise the given text.
const char* WriteFailureText(uint64_t mark, const char* otherwise);
// A dialog's own message for a write that failed, in place of its box: the
// outage, once for the action, when the main catalog was found unreachable;
// the moved-out project's refusal when the write was refused for that; when a
// statement of the user's current action waited out a lock held elsewhere,
// the busy text instead, and nothing when the action has said that already.
// The box's answer, 0 when none was shown.
int TellWriteFailure(const ui::Wnd* owner, std::string_view text, std::string_view caption,
                     unsigned flags);
// After a read that failed: true when the catalog was busy or unreachable
// since mark, so the view keeps what it shows. A busy catalog is told here,
// once for each action; a lost one is told by the watch.
bool ReadRefusedSince(uint64_t mark);

// For a dialog that opens on what it reads (a management dialog's lists):
// true when its reads since mark found the main catalog unreachable. The
// outage is told then, once for the user's action (with the watch's own word
// on it), also when an earlier command told the same outage, and the dialog
// is ended before it shows, rather than open as an empty catalog.
bool EndedByLostCatalog(ui::Dialog& dialog, uint64_t mark);
// The same for a command that stops short of its dialog (a rights check that
// could not be read): true, and the outage told once for the action, when
// the main catalog was found unreachable since mark.
bool ToldCatalogLost(uint64_t mark);

}  // namespace helm
