/*
 * Shows the stored templates in a list and starts the work on them. Creating or modifying opens a
 * separate editor window and closes the list, so the list never has to show an edit made there.
 * Deleting works on the selected rows in place. The cell texts double as data: the id, name and
 * size handed to the editor are read back from the columns that OnInitDialog filled.
 */
#include "history/old_stamp_list_dlg.h"

#include <cstdlib>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dbops/templates/history_templates.h"
#include "history/old_stamp_def_dlg.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"

namespace folio {

namespace {

// The editor outlives the list: it owns itself once its window exists.
void openEditor(COldStampDefDlg* editor) {
    // Without a window PostNcDestroy cannot be relied on to delete the editor, so a failed Create
    // is cleaned up here.
    if (!editor->Create(nullptr)) delete editor;
}

}  // namespace

COldStampListDlg::COldStampListDlg(ui::Wnd* parent) : Dialog("COldStampListDlg", "历史图签模板列表", parent) {}

void COldStampListDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::ListCtrl>(IDC_LIST, ui::LVS_SHOWSELALWAYS).widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_CREATE, "创建新图框").widget());
    buttons->addWidget(Add<ui::Button>(IDC_MODIFY, "修改图框").widget());
    buttons->addWidget(Add<ui::Button>(IDC_DELETE, "删除图框").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons);
    widget()->resize(520, 320);
    OnCommand(IDC_CREATE, [this] { OnCreateStamp(); });
    OnCommand(IDC_MODIFY, [this] { OnModifyStamp(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteStamp(); });
}

bool COldStampListDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    auto* list = Item<ui::ListCtrl>(IDC_LIST);
    list->SetExtendedStyle(list->GetExtendedStyle() | ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, "序列号", ui::LVCFMT_LEFT, 50);
    list->InsertColumn(1, "图签名", ui::LVCFMT_LEFT, 150);
    list->InsertColumn(2, "图签大小", ui::LVCFMT_RIGHT, 60);
    list->InsertColumn(3, "创建时间", ui::LVCFMT_LEFT, 120);
    list->InsertColumn(4, "注释", ui::LVCFMT_LEFT, 107);
    std::vector<std::vector<std::string>> rows;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        if (c.ok()) dbops::ListHistoryTemplates(c, rows);  // a failure leaves the list empty
    }
    for (const auto& r : rows) {
        // Column 0 holds the template's id, which the modify and delete handlers turn back into a
        // number. Each record must have at least five fields.
        const int at = list->InsertItem(list->GetItemCount(), r[0]);
        list->SetItemText(at, 1, r[1]);
        // The size code becomes the text the editor looks up in its size box, so 3 must read "A3"
        // exactly.
        list->SetItemText(at, 2, "A" + r[2]);
        list->SetItemText(at, 3, r[3]);
        list->SetItemText(at, 4, r[4]);
    }
    // The widths are the least: at a larger font each heading still reads whole.
    for (int c = 0; c < 5; ++c) list->FitColumnToContents(c);
    return true;
}

void COldStampListDlg::OnCreateStamp() {
    openEditor(new COldStampDefDlg(dbops::kHistoryNew));
    EndDialog(ui::IDCANCEL);
}

void COldStampListDlg::OnModifyStamp() {
    auto* list = Item<ui::ListCtrl>(IDC_LIST);
    // With several rows selected, the one returned by this single call is opened.
    const int row = list->GetNextSelectedItem();
    if (row < 0) {
        ui::MessageBox(this, "请选择一项再修改", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    openEditor(new COldStampDefDlg(dbops::kHistoryChange, std::atoi(list->GetItemText(row, 0).c_str()),
                                   list->GetItemText(row, 2), list->GetItemText(row, 1)));
    EndDialog(ui::IDCANCEL);
}

void COldStampListDlg::OnDeleteStamp() {
    auto* list = Item<ui::ListCtrl>(IDC_LIST);
    // Rows whose deletion failed stay, selected no more, and are named.
    std::string failed;
    // The selection is asked for anew on each pass because deleting shifts the rows: with rows 1
    // and 3 selected, removing row 1 makes the other row 2.
    for (int row = list->GetNextSelectedItem(); row >= 0; row = list->GetNextSelectedItem()) {
        const std::string id = list->GetItemText(row, 0);
        bool deleted = false;
        {
            dbops::Conn c = dbops::Conn::PerCall();
            deleted = c.ok() && dbops::DeleteHistoryTemplate(c, std::atoi(id.c_str()));
        }
        if (deleted) {
            list->DeleteItem(row);
        } else {
            // Needed for the loop to end: a row that stayed selected would be returned again and
            // again.
            list->SetItemSelected(row, false);
            failed += (failed.empty() ? "" : ", ") + list->GetItemText(row, 1);
        }
    }
    if (!failed.empty())
        ui::MessageBox(this, "删除图框失败: " + failed, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
}

}  // namespace folio
