/*
 * Asks how to file a drawing whose attributes are already taken, and keeps the answer in a static
 * int that outlives the dialog. A radio button's handler writes its position there at once, before
 * OK is pressed, so a caller must check the result of DoModal before it reads DupCheckInMode.
 */
#include "checkin/dup_attr_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls.h"

namespace folio {

int& DupCheckInMode() {
    static int mode = 0;
    return mode;
}

CDupAttrCheckInDlg::CDupAttrCheckInDlg(ui::Wnd* parent) : Dialog("CDupAttrCheckInDlg", "重复属性图形入库", parent) {
    DupCheckInMode() = 0;
}

void CDupAttrCheckInDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(new QLabel("具有同样属性的图形已经存在, 请选择一种图形归档方式："));
    auto* box = new QGroupBox;
    auto* inner = new QVBoxLayout(box);
    NewRadioGroup();
    const std::pair<int, const char*> choices[] = {
        {IDC_NEW, "作为一张新图"}, {IDC_VERSION, "作为已有图形的新版本"}, {IDC_OVERWRITE, "覆盖已有图形(版本号不变)"}};
    int mode = 0;
    for (auto [id, text] : choices) {
        inner->addWidget(Add<ui::Button>(id, text, ui::BS_AUTORADIOBUTTON, currentRadioGroup()).widget());
        // Captured by value, so each button keeps its own position: IDC_VERSION, second in the
        // table, stores 1.
        OnCommand(id, [mode] { DupCheckInMode() = mode; });
        ++mode;
    }
    lay->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons);
}

bool CDupAttrCheckInDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The button checked here has to match the 0 set in the constructor, which stands if no button
    // is pressed.
    CheckRadioButton(IDC_NEW, IDC_OVERWRITE, IDC_NEW);
    return true;
}

}  // namespace folio
