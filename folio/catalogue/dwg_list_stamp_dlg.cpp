/*
 * Lists the stored catalogue templates and lets the user choose one together with a drawing scale.
 * The chosen row is mirrored in templateId and templateName by onSelected, and the preview and the
 * reselection after a refill work from that id. Adding and modifying reload the list through
 * fillList, while deleting edits the rows in place; both paths raise m_filling so that the list's
 * own notifications leave the current template alone meanwhile. CreateControls has to run before
 * OnInitDialog, because it sets m_list.
 */
#include "catalogue/dwg_list_stamp_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "catalogue/add_dwg_list_tpl_dlg.h"
#include "catalogue/dwg_list_preview_dlg.h"
#include "catalogue/dwg_list_tpl_info_dlg.h"
#include "query/query_pattern.h"
#include "query/rights.h"
#include "query/templates.h"
#include "shell/system_settings.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace folio {

namespace {
constexpr const char* kTip = "提示";
constexpr int kWidestRemark = 480;
}  // namespace

CDwgListStampDlg::CDwgListStampDlg(ui::Wnd* parent) : ui::Dialog("CDwgListStampDlg", "图纸目录模板管理", parent) {}

void CDwgListStampDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* templates = new QGroupBox(QString::fromUtf8("模板"));
    auto* inner = new QVBoxLayout(templates);
    m_list = &Add<ui::ListCtrl>(IDC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_list->widget()->setMinimumSize(480, 240);
    inner->addWidget(m_list->widget(), 1);
    auto* manage = new QHBoxLayout;
    for (auto [id, text] : {std::pair{int(IDC_ADD), "新增"}, std::pair{int(IDC_MODIFY), "修改"},
                            std::pair{int(IDC_DELETE), "删除"}, std::pair{int(IDC_PREVIEW), "预览"}})
        manage->addWidget(Add<ui::Button>(id, text).widget());
    inner->addLayout(manage);
    lay->addWidget(templates, 1);
    auto* drawing = new QGroupBox(QString::fromUtf8("绘制模板"));
    auto* row = new QHBoxLayout(drawing);
    row->addWidget(new QLabel(QString::fromUtf8("当前模板：")));
    auto& name = Add<ui::Edit>(IDC_NAME);
    name.SetReadOnly(true);
    row->addWidget(name.widget(), 1);
    row->addWidget(new QLabel(QString::fromUtf8("比例   1：")));
    row->addWidget(Add<ui::Edit>(IDC_SCALE).widget());
    lay->addWidget(drawing);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);

    OnCommand(IDC_ADD, [this] { onAdd(); });
    OnCommand(IDC_MODIFY, [this] { onModify(); });
    OnCommand(IDC_DELETE, [this] { onDelete(); });
    OnCommand(IDC_PREVIEW, [this] { onPreview(); });
    OnNotify(IDC_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { onPreview(); });
    // Passes on only the change from unselected to selected. Moving from row 1 to row 3 reports
    // both rows, and just the report for row 3 gets through. While m_filling is set the rows are
    // in flux and nothing is taken over.
    OnNotify(IDC_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& n) {
        if (!m_filling && n.item >= 0 && (n.newState & ui::LVIS_SELECTED) && !(n.oldState & ui::LVIS_SELECTED))
            onSelected(n.item);
    });
    OnNotify(IDC_SCALE, ui::EN_CHANGE, [this](ui::NotifyInfo&) { onScaleChanged(); });
}

// The name edit is read-only but still takes part in the exchange, so UpdateData(true) reads
// templateName back from it. Member and edit must therefore be kept equal.
void CDwgListStampDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_SCALE, scale);
    dx.Text(IDC_NAME, templateName);
}

bool CDwgListStampDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // Only the three buttons that change templates depend on the right; preview, scale and OK stay
    // for everyone.
    const bool manager = IsSysManager(CSystemSettings::ReadUID()) != 0;
    for (int id : {int(IDC_ADD), int(IDC_DELETE), int(IDC_MODIFY)})
        if (auto* w = GetDlgItem(id)) w->ShowWindow(manager ? ui::SW_SHOWNORMAL : ui::SW_HIDE);
    m_list->SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[] = {
        {"序号", 40}, {"模板名称", 150}, {"每页记录数", 80}, {"每条记录间隔", 90}, {"备注", 100}};
    // The widths are starting values: fillList fits columns 1 and 4 to their contents afterwards.
    for (int c = 0; c < 5; ++c) m_list->InsertColumn(c, columns[c].first, ui::LVCFMT_LEFT, columns[c].second);
    fillList();
    return true;
}

// Rebuilds the list from the database and keeps the current template by its id, not by its row,
// since rows may shift between loads. If reading fails the old rows stay, because nothing is
// cleared before the query has succeeded.
void CDwgListStampDlg::fillList() {
    std::vector<DwgListTemplateRow> rows;
    if (!getAllStampList(rows)) {
        ui::MessageBox(this, "读取模板失败", kTip, ui::MB_OK);
        return;
    }
    m_filling = true;
    m_list->DeleteAllItems();
    // Row 0 is the fallback when templateId matches no row, as with a first opening where it is
    // still 0 or after the template has gone.
    int chosen = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = m_list->InsertItem(static_cast<int>(i), std::to_string(i + 1));
        char height[64];
        std::snprintf(height, sizeof height, "%.2f", rows[i].recordHeight);
        m_list->SetItemText(r, 1, rows[i].name);
        m_list->SetItemText(r, 2, std::to_string(rows[i].recordNum));
        m_list->SetItemText(r, 3, height);
        m_list->SetItemText(r, 4, rows[i].remark);
        // The id travels with the row as item data; column 0 holds only the running number, which
        // is no key.
        m_list->SetItemData(r, rows[i].id);
        if (rows[i].id == templateId) chosen = r;
    }
    m_filling = false;
    // Names and remarks are shown whole: their columns grow to them (a
    // remark up to a limit) and the list with its columns.
    for (int c : {1, 4}) m_list->FitColumnToContents(c);
    // The limit is applied after fitting: a remark column fitted to 700 is cut to 480, one fitted
    // to 300 keeps its width.
    if (m_list->GetColumnWidth(4) > kWidestRemark) m_list->SetColumnWidth(4, kWidestRemark);
    m_list->FitColumns();
    // An empty list gives -1, which selectRow turns away.
    selectRow(rows.empty() ? -1 : chosen);
}

void CDwgListStampDlg::selectRow(int row) {
    if (row < 0 || row >= m_list->GetItemCount()) return;
    m_list->SetItemSelected(row);
    m_list->SetFocusItem(row);
    // Called directly because the notification comes only when a row turns from unselected to
    // selected; a row that was selected already would otherwise leave the name and id untouched.
    onSelected(row);
}

void CDwgListStampDlg::onSelected(int row) {
    templateName = m_list->GetItemText(row, 1);
    templateId = static_cast<int>(m_list->GetItemData(row));
    // Without this the edit would keep the former name, and OnOK would read that back into
    // templateName.
    SetDlgItemText(IDC_NAME, templateName);
}

void CDwgListStampDlg::onAdd() {
    CAddDwgListTplDlg add(this);
    add.DoModal();
    // Reloads whatever the dialog returned, so its result needs no check here.
    fillList();
}

void CDwgListStampDlg::onModify() {
    const int row = m_list->GetNextSelectedItem();
    if (row < 0) return;
    CDwgListTplInfoDlg info(this);
    // Keeps the info dialog from replacing the name filled in below with a proposed one.
    info.isNewTemplate = false;
    info.templateName = m_list->GetItemText(row, 1);
    info.rowsPerPage = std::atoi(m_list->GetItemText(row, 2).c_str());
    info.rowHeight = std::atof(m_list->GetItemText(row, 3).c_str());
    info.templateRemark = m_list->GetItemText(row, 4);
    if (info.DoModal() != ui::IDOK) return;
    // The id is read from the same row that filled the dialog, which ties the edited values to
    // their record.
    const int id = static_cast<int>(m_list->GetItemData(row));
    if (!ModifyDwgListStamp(info.templateName, info.rowHeight, info.rowsPerPage, info.templateRemark, id)) {
        ui::MessageBox(this, "修改模板失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    fillList();
}

void CDwgListStampDlg::onDelete() {
    if (ui::MessageBox(this, "是否删除图纸目录模板？", kTip, ui::MB_YESNO) != ui::IDYES) return;
    const int row = m_list->GetNextSelectedItem();
    if (row < 0) return;
    if (!deleteDrawParamFromDB(static_cast<int>(m_list->GetItemData(row)))) {
        ui::MessageBox(this, "删除图纸目录模板失败", kTip, ui::MB_OK);
        return;
    }
    // The row leaves the list only after the database has deleted the record, so a failure leaves
    // both as they were.
    m_filling = true;
    m_list->DeleteItem(row);
    // Closes the gap in the running numbers: with rows 1, 2, 3 and the second deleted, the former
    // 3 becomes 2.
    for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->SetItemText(r, 0, std::to_string(r + 1));
    m_filling = false;
    // The row now standing where the deleted one stood, else the new last,
    // becomes the current template; with none left no template is current.
    const int count = m_list->GetItemCount();
    if (count > 0) {
        // With three rows, deleting row 0 leaves two and selects row 0 again; deleting row 2
        // leaves two and selects row 1.
        selectRow(row < count ? row : count - 1);
    } else {
        templateName.clear();
        templateId = 0;
        SetDlgItemText(IDC_NAME, "");
    }
    ui::MessageBox(this, "删除图纸目录模板成功", kTip, ui::MB_OK);
}

void CDwgListStampDlg::onPreview() {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return;
    // The dialog gets only a pointer to this vector, so it has to live until DoModal returns.
    const std::vector<std::string> paths{temp + "zListStamp.dxf"};
    if (!ReadTemplateDrawing(templateId, paths.front())) return;
    ui::WaitCursor wait;
    CDwgListPreviewDlg preview(this);
    preview.drawingPaths = &paths;
    preview.DoModal();
}

void CDwgListStampDlg::onScaleChanged() {
    // Checks the raw text at each change, without UpdateData. atof gives 0 for text that does not
    // start with a number, so "abc" is refused just as "0" and "-5" are.
    const std::string text = GetDlgItemText(IDC_SCALE);
    // An emptied field is a value still being typed.
    if (text.empty() || std::atof(text.c_str()) > 0) return;
    ui::MessageBox(this, "请输入大于零的数值！", "提示信息", ui::MB_OK);
    scale = 100.0;
    // If this raises the change notification again, the handler returns at once, since 100 is
    // above zero.
    SetDlgItemText(IDC_SCALE, "100");
    GotoDlgCtrl(IDC_SCALE);
}

void CDwgListStampDlg::OnOK() {
    const int row = m_list->GetNextSelectedItem();
    if (row < 0) return;
    templateId = static_cast<int>(m_list->GetItemData(row));
    // A failed exchange keeps the dialog open.
    if (!UpdateData(true)) return;
    EndDialog(ui::IDOK);
}

}  // namespace folio
