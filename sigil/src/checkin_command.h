#pragma once
// FSTAMP: the drawing in AutoCAD checked into the work library, its frames as
// drawings of their projects and the whole drawing as their source, or, with
// no frame, the whole drawing as a temporary file of a chosen project.
#include <memory>

#include "ui/controls.h"
#include "ui/wnd.h"

namespace sigil {

inline constexpr int IDC_CI_PROGRESS = 1200;

// The progress bar of a check-in along the bottom edge of the host's main
// window: 0 to the number of frames, one step per frame stored. The run goes
// on without waiting for it.
class CCheckinProgressBar {
public:
    CCheckinProgressBar(QWidget* mainWindow, int count);
    void Step() { m_bar.StepIt(); }
    ui::ProgressCtrl& Bar() { return m_bar; }

private:
    ui::Wnd m_host;  // the main window, not owned
    ui::ProgressCtrl m_bar;
};
// The shown bar; none without a main window.
std::unique_ptr<CCheckinProgressBar> CreateCheckinProgressBar(int count);

// Erases every reference to a block whose name begins "_Strakvel_" and the
// block "_Strakvel_" itself.
void RemoveReviewReferenceBlocks();
// True when the drawing may be checked in; otherwise it has said why.
bool CheckDrawingWritable();
// The working drawing, which has no frames, stored as a temporary file of
// the project: the drawing saved in place, then its row, its file and its
// references together, or nothing. True when stored.
bool StoreDrawingWithoutFrames(int projectId);
// The body the command frame runs for FSTAMP.
void CheckInCommand();

}  // namespace sigil
