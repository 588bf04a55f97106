/*
 * Builds the controls that the picker dialogs have in common and leaves their behaviour to the
 * callers. layOutListPicker fills a whole dialog, while layOutUserPicker adds a block to a grid
 * the caller owns and leaves the closing buttons to it. Controls are made through the dialog's
 * Add, so callers can reach those with an id later, as enableArrows does.
 */
#include "controls/picker_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "controls/picker_ids.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace helmapp::pickers {

using namespace seldlg;

namespace {

// The text and the widget of a labelled control, for the layouts.
QWidget* labelled(ui::Dialog& dlg, const char* text, QWidget* control) {
    // Adding the control to this layout makes the box its Qt parent, so text and control move as
    // one grid cell.
    auto* box = new QWidget(dlg.widget());
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(dlg.Add<ui::Static>(0, text).widget());
    lay->addWidget(control);
    return box;
}

}  // namespace

// The row has no parent until the caller adds it to a layout.
QHBoxLayout* okCancelRow(ui::Dialog& dlg) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(dlg.Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    row->addWidget(dlg.Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    return row;
}

ui::ListCtrl* layOutListPicker(ui::Dialog& dlg, int listId) {
    // The dialog's widget must not have a layout yet, as Qt keeps the first one.
    auto* lay = new QVBoxLayout(dlg.widget());
    ui::ListCtrl* list = &dlg.Add<ui::ListCtrl>(listId, ui::LVS_SHOWSELALWAYS);
    lay->addWidget(list->widget());
    lay->addLayout(okCancelRow(dlg));
    return list;
}

void layOutUserPicker(ui::Dialog& dlg, QGridLayout* lay, const char* departmentText,
                      const char* specialtyText, int firstRow) {
    // The block takes three rows and three columns: with firstRow 1 this text is in row 1, the
    // filters in row 2 and the lists with their arrows in row 3.
    lay->addWidget(dlg.Add<ui::Static>(0, "可根据以下两个条件选择用户:").widget(), firstRow, 0, 1, 3);
    auto* filters = new QHBoxLayout;
    filters->addWidget(dlg.Add<ui::Static>(0, departmentText).widget());
    filters->addWidget(dlg.Add<ui::ComboBox>(IDC_DEPARTMENT, ui::CBS_DROPDOWNLIST).widget(), 1);
    filters->addWidget(dlg.Add<ui::Static>(0, specialtyText).widget());
    filters->addWidget(dlg.Add<ui::ComboBox>(IDC_SPECIALTY, ui::CBS_DROPDOWNLIST).widget(), 1);
    lay->addLayout(filters, firstRow + 1, 0, 1, 3);

    // Sorted lists place an entry by its text, so its position says nothing about the order of
    // adding.
    const unsigned listStyle = ui::LBS_SORT | ui::LBS_MULTIPLESEL;
    lay->addWidget(labelled(dlg, "列表中选择用户:",
                            dlg.Add<ui::ListBox>(IDC_CANDIDATES, listStyle).widget()),
                   firstRow + 2, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    // The arrows start disabled, and the caller enables them in pairs once there is something to
    // move.
    arrows->addWidget(dlg.Add<ui::Button>(IDC_ADD, ">", ui::WS_DISABLED).widget());
    arrows->addWidget(dlg.Add<ui::Button>(IDC_ADD_ALL, ">>", ui::WS_DISABLED).widget());
    arrows->addWidget(dlg.Add<ui::Button>(IDC_REMOVE, "<", ui::WS_DISABLED).widget());
    arrows->addWidget(dlg.Add<ui::Button>(IDC_REMOVE_ALL, "<<", ui::WS_DISABLED).widget());
    arrows->addStretch(1);
    lay->addLayout(arrows, firstRow + 2, 1);
    lay->addWidget(labelled(dlg, "已选择用户:", dlg.Add<ui::ListBox>(IDC_CHOSEN, listStyle).widget()),
                   firstRow + 2, 2);
}

void enableArrows(ui::Dialog& dlg, int first, int second, bool enable) {
    dlg.EnableDlgItem(first, enable);
    dlg.EnableDlgItem(second, enable);
}

}  // namespace helmapp::pickers
