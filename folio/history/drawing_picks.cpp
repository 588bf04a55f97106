/*
 * Hides a dialog while the user picks in the drawing, and reads entities or a text out of the
 * window picked. A ModelessPick has to outlive the prompts, since its destructor brings the dialog
 * back. The corners from PickTwoCorners go to WindowSelect, which FindTextInWindow uses as well.
 */
#include "history/drawing_picks.h"

#include <strings.h>

#include <QDialog>

#include "cad/entities/text.h"

namespace folio {

ModelessPick::ModelessPick(ui::Dialog& dlg) : m_dlg(dlg), m_editor(cad::Editor::current()) {
    // Hidden, not minimised: the window manager minimises a dialog together
    // with the host window that owns it, and the drawing to pick in would go.
    if (QDialog* w = m_dlg.dialogWidget()) {
        // Read before the hide: afterwards it would be false, and the destructor would leave the
        // dialog hidden.
        m_wasShown = w->isVisible();
        m_dlg.ShowWindow(ui::SW_HIDE);
    }
    if (m_editor) m_editor->sendEscape();
}

ModelessPick::~ModelessPick() {
    if (m_editor) m_editor->sendEscape();
    QDialog* w = m_dlg.dialogWidget();
    if (w && m_wasShown) {
        // Masks out the minimised bit alone, so a maximised dialog comes back maximised.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        m_dlg.ShowWindow(ui::SW_SHOW);
    }
}

int PickTwoCorners(cad::Editor& ed, std::string_view first, std::string_view second, cad::Point3d& a,
                   cad::Point3d& b, bool noNull) {
    int rc;
    do {
        if (noNull) ed.initGet(cad::RSG_NONULL);
        rc = ed.getPoint(first, nullptr, a);
    } while (noNull && rc == cad::RTERROR);  // each answer is used up: the input ends
    // Any other result, a cancel for instance, ends the pick before the corner prompt.
    if (rc != cad::RTNORM) return rc;
    return ed.getCorner(second, a, b);
}

std::vector<cad::ObjectId> WindowSelect(cad::Editor& ed, const cad::Point3d& a, const cad::Point3d& b) {
    cad::SelectionSet set;
    if (ed.ssget("W", &a, &b, nullptr, set) != cad::RTNORM) return {};
    return set;
}

void FindTextInWindow(cad::Editor& ed, std::string& text, const cad::Point3d& a, const cad::Point3d& b) {
    if (!ed.database()) return;
    for (const cad::ObjectId& id : WindowSelect(ed, a, b)) {
        const auto* e = ed.database()->get<cad::Entity>(id);
        if (!e) continue;
        const std::string name(e->className());
        // The class name must match as well as the cast, so an entity derived from Text under
        // another class name is passed over.
        if (strcasecmp(name.c_str(), "AcDbText") == 0) {
            if (const auto* t = dynamic_cast<const cad::Text*>(e)) {
                text = t->text;
                return;
            }
        } else if (strcasecmp(name.c_str(), "AcDbMText") == 0) {
            if (const auto* m = dynamic_cast<const cad::MText*>(e)) {
                text = m->contents;
                return;
            }
        }
    }
}

}  // namespace folio
