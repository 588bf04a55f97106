#include "full_view_dlg.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/view.h"
#include "ui/controls.h"

namespace vaultdb {

namespace {

// Dialog units of the template at the dialog font (宋体 9) to pixels.
int dluX(int x) { return x * 3 / 2; }
int dluY(int y) { return y * 13 / 8; }

// Enter ends the dialog as OK although the OK button is hidden, as the
// dialog manager does with a hidden default button.
class EnterEndsDialog : public QObject {
public:
    EnterEndsDialog(ui::Dialog& dlg, QObject* parent) : QObject(parent), m_dlg(dlg) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_dlg.isEnded()) {
                m_dlg.EndDialog(ui::IDOK);
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    ui::Dialog& m_dlg;
};

}  // namespace

CFullViewDlg::CFullViewDlg(ui::Wnd* parent) : ui::Dialog("CFullViewDlg", "图纸目录预览", parent) {}

CFullViewDlg::~CFullViewDlg() = default;

cad::DrawingView* CFullViewDlg::viewer() const {
    return m_viewer ? qobject_cast<cad::DrawingView*>(m_viewer->widget()) : nullptr;
}

void CFullViewDlg::CreateControls() {
    QWidget* w = widget();
    w->setFixedSize(dluX(393), dluY(438));
    auto* view = new cad::DrawingView(w);
    view->setGeometry(dluX(7), dluY(7), dluX(379), dluY(424));
    m_viewer = std::make_unique<ui::Wnd>();
    m_viewer->Attach(view, IDC_FULL_VIEWER, this);
    RegisterControl(m_viewer.get());
    auto& ok = Add<ui::Button>(ui::IDOK, "OK", ui::BS_DEFPUSHBUTTON | ui::WS_HIDDEN);
    ok.MoveWindow({dluX(288), dluY(417), dluX(288 + 50), dluY(417 + 14)});
    auto& cancel = Add<ui::Button>(ui::IDCANCEL, "Cancel", ui::BS_PUSHBUTTON | ui::WS_HIDDEN);
    cancel.MoveWindow({dluX(336), dluY(417), dluX(336 + 50), dluY(417 + 14)});
    w->installEventFilter(new EnterEndsDialog(*this, w));
}

bool CFullViewDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // A file that cannot be read leaves the view empty; the caller learns
    // nothing either way.
    try {
        m_drawing = cad::readDxfFile(m_filePath);
    } catch (const std::exception&) {
        m_drawing.reset();
    }
    if (auto* v = viewer()) v->setDatabase(m_drawing.get());
    return true;
}

}  // namespace vaultdb
