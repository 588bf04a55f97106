#pragma once
// FSTAMP: the drawing in AutoCAD checked into the work library, its frames as
// drawings of their projects and the whole drawing as their source, or, with
// no frame, the whole drawing as a temporary file of a chosen project.
#include <memory>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace sigil {

inline constexpr int IDC_CI_PROGRESS = 1200;

// The progress window of a check-in, without a caption: 0 to the number of
// frames, one step per frame stored. It is shown beside the run, which goes
// on without waiting for it.
class CCheckinProgressBar : public ui::Dialog {
public:
    explicit CCheckinProgressBar(int count) : ui::Dialog("CCheckinProgressBar"), m_count(count) {}
    ~CCheckinProgressBar() override;
    void Step();
    ui::ProgressCtrl& Bar() { return m_bar; }

protected:
    void CreateControls() override;

private:
    int m_count;
    ui::ProgressCtrl m_bar;
};
// The shown progress window; none when it cannot be made.
std::unique_ptr<CCheckinProgressBar> CreateCheckinProgressBar(int count);

// Erases every reference to a block whose name begins "_Strakvel_" and the
// block "_Strakvel_" itself.
void RemoveReviewReferenceBlocks();
// True when the drawing may be checked in; otherwise it has said why.
bool CheckDrawingWritable();
// The body the command frame runs for FSTAMP.
void CheckInCommand();

}  // namespace sigil
