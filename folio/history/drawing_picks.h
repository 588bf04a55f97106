#pragma once
// Picks in the drawing from a modeless dialog, outside any command: the
// dialog hides while the pick runs (the host window and its drawing stay)
// and comes back after it, and Escape ends whatever command was in progress,
// before the pick and after it.
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor.h"
#include "ui/dialog.h"

namespace folio {

class ModelessPick {
public:
    explicit ModelessPick(ui::Dialog& dlg);
    ~ModelessPick();
    ModelessPick(const ModelessPick&) = delete;
    ModelessPick& operator=(const ModelessPick&) = delete;
    // The editor the pick talks to; null without a drawing.
    cad::Editor* editor() const { return m_editor; }

private:
    ui::Dialog& m_dlg;
    cad::Editor* m_editor;
    bool m_wasShown = false;
};

// The first point, then the opposite corner from it: RTNORM with both, else
// the result of the prompt that ended the pick. noNull: Enter at the first
// prompt asks again.
int PickTwoCorners(cad::Editor& ed, std::string_view first, std::string_view second, cad::Point3d& a,
                   cad::Point3d& b, bool noNull = false);
// The entities entirely inside the window, in the selection's order.
std::vector<cad::ObjectId> WindowSelect(cad::Editor& ed, const cad::Point3d& a, const cad::Point3d& b);
// The string of the first single-line text or the contents (format codes and
// all) of the first multi-line text inside the window; text untouched when
// there is none.
void FindTextInWindow(cad::Editor& ed, std::string& text, const cad::Point3d& a, const cad::Point3d& b);

}  // namespace folio
