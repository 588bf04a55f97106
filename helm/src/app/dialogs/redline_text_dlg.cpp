/*
 * Shows categories and the texts of the chosen category in two lists, and edits a name in an edit
 * control laid over its cell. Adding and modifying open that editor through BeginEdit; EndEdit
 * checks the name, writes it and reloads the list from the table. A change of category runs
 * OnCategoryChanged, which sets s_nCurContentType and refills the texts, so the two lists stay in
 * step. m_filling mutes the selection handlers while rows are rebuilt. An action that opens an
 * editor first commits the one pending in the same list.
 */
#include "dialogs/redline_text_dlg.h"

#include <cstdio>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "helm/redline_texts.h"
#include "win/gbk.h"

namespace helmapp {

int CRedlineTextDlg::s_nCurContentType = 1;

namespace {

// Rows count from 0 and are shown from 1: row 0 gives "1" behind two blanks.
std::string rowNumber(int row) {
    char text[24];
    std::snprintf(text, sizeof text, "  %d", row + 1);
    return text;
}

constexpr const char* kSaveFailed = "保存失败！";

}  // namespace

CRedlineTextDlg::CRedlineTextDlg() : Dialog("CRedlineTextDlg", "红线批注管理") {
    // EndEdit picks its messages and its write functions by this flag; m_textList keeps the
    // default false.
    m_categoryList.m_bCategoryList = true;
}

void CRedlineTextDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    auto* lists = new QHBoxLayout;
    auto side = [&](bool category, const char* title, int listId, int addId, int modifyId, int deleteId) {
        auto* box = new QGroupBox(QString::fromUtf8(title), widget());
        auto* inner = new QVBoxLayout(box);
        CRedlineTextList& l = list(category);
        l.m_list = &Add<ui::ListCtrl>(listId, ui::LVS_SHOWSELALWAYS);
        l.m_list->widget()->setParent(box);
        inner->addWidget(l.m_list->widget(), 1);
        // The editor is a child of its list because BeginEdit places it by a cell rectangle
        // obtained from that list.
        l.m_pEdit = &Add<ui::Edit>(0);
        l.m_pEdit->widget()->setParent(l.m_list->widget());
        l.m_pEdit->ShowWindow(ui::SW_HIDE);
        auto* buttons = new QHBoxLayout;
        for (auto [id, text] : {std::pair{addId, "添加"}, {modifyId, "修改"}, {deleteId, "删除"}}) {
            auto& b = Add<ui::Button>(id, text);
            b.widget()->setParent(box);
            buttons->addWidget(b.widget());
        }
        inner->addLayout(buttons);
        lists->addWidget(box);
        // The handlers copy category, since the lambda's parameter is gone by the time they run.
        OnCommand(addId, [this, category] { OnAdd(category); });
        OnCommand(modifyId, [this, category] { OnModify(category); });
        OnCommand(deleteId, [this, category] { OnDelete(category); });
        OnNotify(listId, ui::NM_DBLCLK, [this, category](ui::NotifyInfo&) { OnModify(category); });
        // A click elsewhere in the list commits its open editor.
        OnNotify(listId, ui::NM_CLICK, [this, category](ui::NotifyInfo&) { EndEdit(list(category)); });
    };
    side(true, "批注类型", IDC_CATEGORIES, IDC_ADD_CATEGORY, IDC_MODIFY_CATEGORY, IDC_DELETE_CATEGORY);
    side(false, "批注用语", IDC_TEXTS, IDC_ADD_TEXT, IDC_MODIFY_TEXT, IDC_DELETE_TEXT);
    top->addLayout(lists, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "退出").widget());
    top->addLayout(row);
    // OnCategoryChanged works on both lists, so its handler is bound only after both sides have
    // set their m_list.
    OnNotify(IDC_CATEGORIES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { OnCategoryChanged(); });
    OnNotify(IDC_TEXTS, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { OnTextChanged(); });
}

bool CRedlineTextDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (bool category : {true, false}) {
        ui::ListCtrl& l = *list(category).m_list;
        l.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
        l.InsertColumn(0, "序号", ui::LVCFMT_CENTER, 40);
        l.InsertColumn(1, category ? "批注类别" : "批注名称", ui::LVCFMT_LEFT, category ? 170 : 140);
    }
    // The columns must exist by now, because FillList writes the name into column 1.
    FillList(true);
    for (int id : {IDC_MODIFY_TEXT, IDC_DELETE_TEXT}) EnableDlgItem(id, false);
    // No row is selected yet, so this call takes the empty branch and turns off the buttons that
    // need a category. The texts follow through the LVN_ITEMCHANGED handler once the first row is
    // selected below.
    OnCategoryChanged();
    m_categoryList.m_list->SetFocus();
    if (m_categoryList.m_list->GetItemCount() > 0) m_categoryList.m_list->SetItemSelected(0);
    return true;
}

void CRedlineTextDlg::FillList(bool category) {
    std::vector<helm::RedlineEntry> entries;
    // The lists open sorted by name, descending; after a change, by id.
    const bool opening = category ? m_categoryList.m_list->GetItemCount() == 0 : false;
    // A failed load returns before DeleteAllItems, so the old rows stay on screen.
    const bool ok = category ? helm::LoadRedlineCategories(opening, false, entries)
                             : helm::LoadRedlineTexts(s_nCurContentType, false, true, entries);
    if (!ok) return;
    ui::ListCtrl& l = *list(category).m_list;
    // Without the guard, each row removed or inserted could send OnCategoryChanged or
    // OnTextChanged into a half-built list.
    m_filling = true;
    l.DeleteAllItems();
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = l.InsertItem(int(i), rowNumber(int(i)));
        l.SetItemText(row, 1, entries[i].name);
        // Renaming and deleting go by this id; the number in column 0 is for display only.
        l.SetItemData(row, entries[i].id);
    }
    m_filling = false;
}

void CRedlineTextDlg::OnCategoryChanged() {
    if (m_filling) return;
    // A pending new text is stored under s_nCurContentType, so it has to be committed before that
    // value moves to the newly selected category.
    EndEdit(m_textList);
    ui::ListCtrl& cats = *m_categoryList.m_list;
    const std::vector<int> selected = cats.GetSelectedItems();
    EnableDlgItem(IDC_MODIFY_CATEGORY, selected.size() == 1);
    EnableDlgItem(IDC_DELETE_CATEGORY, !selected.empty());
    // No text without a category: adding one needs a chosen category.
    EnableDlgItem(IDC_ADD_TEXT, !selected.empty() && cats.GetItemData(selected[0]) > 0);
    if (selected.empty()) {
        m_filling = true;
        m_textList.m_list->DeleteAllItems();
        m_filling = false;
        // Called by hand because m_filling has just swallowed the notifications of the emptied
        // list.
        OnTextChanged();
        return;
    }
    // With several categories selected, the first one decides which texts are shown.
    s_nCurContentType = int(cats.GetItemData(selected[0]));
    FillList(false);
    OnTextChanged();
}

void CRedlineTextDlg::OnTextChanged() {
    if (m_filling) return;
    const int n = m_textList.m_list->GetSelectedCount();
    EnableDlgItem(IDC_MODIFY_TEXT, n == 1);
    EnableDlgItem(IDC_DELETE_TEXT, n > 0);
}

// Setting m_nEditItem is what makes the edit pending. m_strOldText lets EndEdit recognise a rename
// that changes nothing.
void CRedlineTextDlg::BeginEdit(CRedlineTextList& l, int row) {
    l.m_nEditItem = row;
    l.m_strOldText = l.m_list->GetItemText(row, 1);
    l.m_pEdit->MoveWindow(l.m_list->GetSubItemRect(row, 1));
    l.m_pEdit->SetWindowText(l.m_strOldText);
    l.m_pEdit->ShowWindow(ui::SW_SHOW);
    l.m_pEdit->SetSel(0, -1);
    l.m_pEdit->SetFocus();
}

// Hides the editor, copies its text into the cell, checks it, writes it and reloads the list. It
// returns true with no edit pending, and also after a failed write, because the edit is over then
// too; only a refusal returns false.
bool CRedlineTextDlg::EndEdit(CRedlineTextList& l) {
    if (!l.Pending()) return true;
    const std::string text = l.m_pEdit->GetWindowText();
    const int row = l.m_nEditItem;
    l.m_pEdit->ShowWindow(ui::SW_HIDE);
    l.m_list->SetItemText(row, 1, text);
    auto refuse = [&](const std::string& message) {
        MessageBox(message, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        BeginEdit(l, row);
        l.m_pEdit->SetWindowText(text);
        return false;
    };
    // The length is measured by win::gbkLength, not by text.size(), and a length equal to the
    // limit is already refused.
    if (win::gbkLength(text) >= helm::kRedlineNameLimit) return refuse("超过最大长度250");
    if (text.empty())
        return refuse(l.m_bCategoryList ? "批注类别不能为空，请重新输入!" : "批注名称不能为空，请重新输入!");
    bool stored = true;
    // A new entry is written even when its proposed name was left untouched, whereas a rename is
    // written only if the text differs from m_strOldText.
    if (l.m_bNewItem) {
        int id = 0;
        const helm::RedlineWrite r = l.m_bCategoryList ? helm::AddRedlineCategory(text, &id)
                                                       : helm::AddRedlineText(s_nCurContentType, text, &id);
        if (r == helm::RedlineWrite::Duplicate)
            return refuse(l.m_bCategoryList ? "批注类别已经存在，请重新输入!" : "该类别中已经存在此批注名称，请重新输入!");
        stored = r == helm::RedlineWrite::Done;
        // The new category becomes the current one, so the selection below lands on it after the
        // reload.
        if (stored && l.m_bCategoryList) s_nCurContentType = id;
    } else if (text != l.m_strOldText) {
        const int id = int(l.m_list->GetItemData(row));
        stored = l.m_bCategoryList ? helm::RenameRedlineCategory(id, text) : helm::RenameRedlineText(id, text);
    }
    // The edit is closed before the reload: FillList discards the row that m_nEditItem points to,
    // and OnCategoryChanged must not meet a stale pending edit.
    l.m_nEditItem = -1;
    l.m_bNewItem = false;
    // What the list shows is what the table holds, whether the write went through or not.
    if (!stored) MessageBox(kSaveFailed, "错误", ui::MB_OK | ui::MB_ICONERROR);
    FillList(l.m_bCategoryList);
    if (l.m_bCategoryList) {
        ui::ListCtrl& cats = *l.m_list;
        // Taken once before the loop, since a selection change can rewrite s_nCurContentType. With
        // ids 3, 5 and 8 and a current type of 5, only row 1 ends up selected.
        const int current = cats.FindItemByData(s_nCurContentType);
        for (int r = 0; r < cats.GetItemCount(); ++r) cats.SetItemSelected(r, r == current);
        OnCategoryChanged();
    } else {
        OnTextChanged();
    }
    return true;
}

// Appends a provisional row with a proposed name and opens it for editing. Nothing reaches the
// table until EndEdit commits it; an empty proposal adds no row.
void CRedlineTextDlg::OnAdd(bool category) {
    CRedlineTextList& l = list(category);
    if (!EndEdit(l)) return;
    if (!category) {
        const std::vector<int> selected = m_categoryList.m_list->GetSelectedItems();
        if (selected.empty()) return;
        s_nCurContentType = int(m_categoryList.m_list->GetItemData(selected[0]));
    }
    const std::string name = helm::DefaultRedlineName(category ? -1 : s_nCurContentType);
    if (name.empty()) return;
    m_filling = true;
    const int row = l.m_list->InsertItem(l.m_list->GetItemCount(), rowNumber(l.m_list->GetItemCount()));
    l.m_list->SetItemText(row, 1, name);
    // Id 0 marks a row the table does not know yet. OnCategoryChanged allows adding texts only for
    // ids above 0, so an unsaved category cannot receive any.
    l.m_list->SetItemData(row, 0);
    m_filling = false;
    l.m_list->EnsureVisible(row);
    // Set after the EndEdit above, which clears the flag when it commits an earlier edit.
    l.m_bNewItem = true;
    BeginEdit(l, row);
    // The text buttons stay off while the new category is unsaved; OnCategoryChanged sets them
    // again after the commit.
    if (category)
        for (int id : {IDC_ADD_TEXT, IDC_MODIFY_TEXT, IDC_DELETE_TEXT}) EnableDlgItem(id, false);
}

void CRedlineTextDlg::OnModify(bool category) {
    CRedlineTextList& l = list(category);
    if (!EndEdit(l)) return;
    // Read after EndEdit, because a commit reloads the list. Reloaded texts have no selection, so
    // with a text edit pending this call only commits it.
    const std::vector<int> selected = l.m_list->GetSelectedItems();
    if (selected.empty()) return;
    l.m_bNewItem = false;
    BeginEdit(l, selected[0]);
}

// Only rows from the first deleted position on change their number. After rows 1 and 3 of five are
// deleted, rows 1 and 2 are rewritten as 2 and 3.
void CRedlineTextDlg::Renumber(ui::ListCtrl& l, int from) {
    for (int r = from; r < l.GetItemCount(); ++r) l.SetItemText(r, 0, rowNumber(r));
}

void CRedlineTextDlg::OnDelete(bool category) {
    CRedlineTextList& l = list(category);
    const std::vector<int> selected = l.m_list->GetSelectedItems();
    if (selected.empty()) return;
    if (MessageBox(category ? "您确实要删除批注类别吗?" : "您确实要删除批注名称吗?", category ? "批注类别" : "批注名称",
                   ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    std::vector<int> ids;
    for (int r : selected) ids.push_back(int(l.m_list->GetItemData(r)));
    const bool ok = category ? helm::DeleteRedlineCategories(ids) : helm::DeleteRedlineTexts(ids);
    if (!ok) {
        // The rows leave the list only once the table has let them go.
        MessageBox("删除失败!", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    // Texts are reloaded from the table, while categories are removed row by row, which keeps the
    // order on screen; a reload could re-sort them by id.
    if (!category) {
        FillList(false);
        OnTextChanged();
        return;
    }
    m_filling = true;
    // Deleting from the back keeps the remaining indexes valid. This and the renumbering from
    // selected.front() rely on ascending indexes.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) l.m_list->DeleteItem(*it);
    m_filling = false;
    Renumber(*l.m_list, selected.front());
    if (l.m_list->GetItemCount() > 0) l.m_list->SetItemSelected(0);
    // Needed when the last category is gone: with nothing selected it empties the texts and turns
    // off their buttons.
    OnCategoryChanged();
}

void CRedlineTextDlg::OnOK() {
    // The text goes first: storing a new category moves s_nCurContentType to it, and a new text
    // still pending would then be stored under that category.
    EndEdit(m_textList);
    EndEdit(m_categoryList);
}

void CRedlineTextDlg::OnCancel() {
    // A refused edit keeps the dialog open for the correction.
    if (!EndEdit(m_textList) || !EndEdit(m_categoryList)) return;
    Dialog::OnCancel();
}

}  // namespace helmapp
