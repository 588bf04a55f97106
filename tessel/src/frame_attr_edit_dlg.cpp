/*
 * Lets the user edit one frame entry's attribute values, by typing in the grid or by taking text
 * picked in the drawing. OnInitDialog copies the entry out of the owner's list, both ways of
 * editing change that copy, and writeBack puts the whole copy back at the same index. The owner's
 * list is therefore current before any button closes the dialog; OK only adds a refresh of the
 * list on display.
 */
#include "frame_attr_edit_dlg.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include "drawing_walk.h"
#include "stamp_frame_dlg.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace tessel {

CFrameAttrEditDlg::CFrameAttrEditDlg(FrameEntryOwner& owner, int entryIndex, int screenX, int screenY)
    : Dialog("CFrameAttrEditDlg", "", owner.OwnerWindow()), m_owner(owner), m_index(entryIndex), m_x(screenX),
      m_y(screenY) {}

void CFrameAttrEditDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("图框属性编辑："), widget()));
    m_grid.Create(*this, IDC_ATTR_EDIT_GRID);
    lay->addWidget(m_grid.widget());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_ATTR_EDIT_TAKE_TEXT, ">>").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    // Room for a title block's usual handful of rows without scrolling.
    widget()->resize(340, 240);
    OnCommand(IDC_ATTR_EDIT_TAKE_TEXT, [this] { onTakeText(); });
    OnNotify(IDC_ATTR_EDIT_GRID, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
        // Grid row 0 is the heading, so row 3 edits attributes[2]. For row 0 the subtraction wraps
        // to a huge index, which the next line turns away.
        const size_t i = static_cast<size_t>(n.row - 1);
        if (n.row < 1 || i >= entry.attributes.size()) return;
        entry.attributes[i].value = Trimmed(m_grid.GetItemText(n.row, n.column));
        writeBack();
    });
    OnNotify(IDC_ATTR_EDIT_GRID, ui::NM_CLICK, [this](ui::NotifyInfo& n) {
        m_clickedRow = n.row;
        const size_t i = static_cast<size_t>(n.row - 1);
        EnableDlgItem(IDC_ATTR_EDIT_TAKE_TEXT,
                      !(n.row >= 1 && i < entry.attributes.size() && entry.attributes[i].kind == 90));
    });
}

bool CFrameAttrEditDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const ui::Rect r = GetWindowRect();
    // Moves the window without resizing it: at (100, 50) a 340 by 240 window gets the corners
    // (100, 50) and (440, 290).
    MoveWindow({m_x, m_y, m_x + (r.right - r.left), m_y + (r.bottom - r.top)});
    auto& entries = m_owner.FrameEntries();
    // An index outside the list leaves the entry default-constructed, and writeBack then stores
    // nothing.
    if (m_index >= 0 && static_cast<size_t>(m_index) < entries.size()) entry = entries[static_cast<size_t>(m_index)];
    SetUpAttributeGrid(m_grid);
    FillAttributeRows(m_grid, entry.attributes);
    return true;
}

void CFrameAttrEditDlg::writeBack() {
    auto& entries = m_owner.FrameEntries();
    if (m_index >= 0 && static_cast<size_t>(m_index) < entries.size()) entries[static_cast<size_t>(m_index)] = entry;
}

void CFrameAttrEditDlg::onTakeText() {
    const size_t i = static_cast<size_t>(m_clickedRow - 1);
    // m_clickedRow is -1 until a row is clicked, so pressing the button first ends here with the
    // message.
    if (m_grid.GetRowCount() <= 1 || m_clickedRow < 1 || i >= entry.attributes.size()) {
        ui::MessageBox(this, "请先选中左边要修改的属性！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    ui::Wnd* caller = m_owner.OwnerWindow();
    // Both windows are hidden so that the drawing can be reached for picking; they must be shown
    // again below whether or not text was picked.
    ShowWindow(ui::SW_HIDE);
    if (caller) caller->ShowWindow(ui::SW_HIDE);
    std::string joined;
    if (PickedTexts(joined)) {
        m_grid.SetItemText(m_clickedRow, 1, joined);
        entry.attributes[i].value = joined;
        writeBack();
    }
    if (caller) caller->ShowWindow(ui::SW_SHOW);
    ShowWindow(ui::SW_SHOW);
}

void CFrameAttrEditDlg::OnOK() {
    m_owner.RefreshFrameList();
    EndDialog(ui::IDOK);
}

}  // namespace tessel
