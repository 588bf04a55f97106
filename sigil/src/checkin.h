#pragma once
// The check-in core: every chosen frame of the drawing stored as a drawing of
// its project, one database transaction per frame, then the stage notice.
#include <functional>
#include <string>
#include <vector>

#include "frames.h"
#include "template_list.h"

namespace cad {
class Database;
}
namespace ui {
class Wnd;
}

namespace sigil {

// Check-in modes of a frame.
inline constexpr int kModeNewVersion = 0;
inline constexpr int kModeNewDrawing = 1;
inline constexpr int kModeOverwrite = 2;

// What the check-in dialog leaves for the core.
struct CheckinChoices {
    int nextStageId = 0;
    int nextUserId = -1;  // -1: every user of the stage
    std::string nextUserName;
    bool notify = false;
    bool reviewNotice = false;
    int cutOption = 1;
    int bindOption = 1;
    int backupProjectId = 0;  // the project of a drawing without frames
};
CheckinChoices& CheckinState();

// The frame's value of the attribute with that id; empty when its template
// does not carry it.
std::string FrameValueOf(const FrameRecord& frame, const StampTemplateEntry& entry, int attributeId);
// The id of the first attribute of that Required code; -1 none.
int RequiredAttributeId(int code);

// The CAD version text of the drawing as its file was read, the line for
// the command line in printed.
std::string GetDwgVersionName(const cad::Database& db, std::string* printed = nullptr);

// The source-drawing id the drawing records when DrSrcFiles holds it; -1.
int GetMotherSrcId();
// The project of the frame's template when above 0, else -1. The entry's
// starting values take the frame's values up to its project name, whose
// paragraph codes are removed.
int GetFrameProjectId(StampTemplateEntry& entry, FrameRecord& frame);
// The check-in dialog's copy of the frame: its template id and one value
// per attribute of the whole list (slots at least count), the frame's value
// of each template attribute at its id minus one.
FrameRecord BuildFrameCopy(const FrameRecord& frame, const StampTemplateEntry& entry, int count);
// The copy's value of the attribute with that id; empty beyond its slots.
std::string CopyValueOf(const FrameRecord& copy, int attributeId);
// The user is among the blank-separated designers of the frame's copy and
// every named designer is assigned to the template's project at a design
// stage.
bool CheckFrameDesigner(const FrameRecord& copy, int userId);

// The view of a check-in: the user's viewports of model space kept as the
// configuration "Zunro", one viewport zoomed to the extents; RestoreView gives
// the configuration back and deletes it. Both return to the tab they began on.
void SwitchToModelView();
void RestoreView();

// A check-in's turn on this computer: check-ins share the temporary folder
// and the names of the files they prepare there. Taken without waiting:
// held() is false while a check-in of another process holds it (the caller
// says so and stores nothing); within one process it is taken again by
// whoever holds it already.
class CheckinTurn {
public:
    CheckinTurn();
    ~CheckinTurn();
    CheckinTurn(const CheckinTurn&) = delete;
    CheckinTurn& operator=(const CheckinTurn&) = delete;
    bool held() const { return held_; }
    void release();

private:
    bool held_ = false;
    bool counted_ = false;
};
inline constexpr const char* kCheckinTurnTaken = "本机另一个入库操作正在进行，请稍后再试！";

// Stores the chosen frames (flags bit 2) of the module's frame list with the
// whole drawing as their source drawing, and saves the drawing, which then
// names the stored drawings: the number stored; 0 when nothing was stored
// (also when the database cannot be opened); -1 without a working drawing.
// The frames, the source drawing and their rows are kept together or not at
// all. step runs once per frame stored. srcId receives the source row.
// While another check-in on this computer holds its turn, it says so and
// stores nothing (0). A frame's refusal or the run's failure is shown in a
// box of its own, unless summaryFollows: the caller then shows
// CheckinSummary, whose lines tell it.
int CheckInFrames(const ui::Wnd* owner, const std::function<void()>& step, int& srcId,
                  bool summaryFollows = false);

// The points a run passes (the frame points once per frame): begun; each
// frame's file cut, the source file written and the drawing written beside
// its file, all before the write lock; then the lock taken, under it each frame's rows
// written and the frame done, the source drawing's file stored; and the run
// committed with the drawing saved. A run that must cut again for ids or
// versions another workstation took passes the points before the lock again.
enum class CheckinPoint {
    Begun,
    FrameRows,
    FrameCut,
    FrameStored,
    SourceFile,
    SourceStored,
    DrawingStaged,
    Committed,
    Locked,  // the write lock taken, before the first frame's rows
    // A drawing without frames: its row written, before its file goes in;
    // everything written, before the commit.
    TempRowWritten,
    TempStored,
};
// What the last run did: the frames stored, and one line for every chosen
// frame that was not, saying why ("第 n 个图框：..."), in frame order.
struct CheckinReport {
    int stored = 0;
    std::vector<std::string> notStored;
};
const CheckinReport& LastCheckinReport();
// The run's closing message: the count stored, then the frames not stored.
std::string CheckinSummary(const CheckinReport& report);

// Told each point as a run reaches it (a test stops a run there).
std::function<void(CheckinPoint)>& CheckinWatch();

}  // namespace sigil
