/*
 * Shows categories beside the entries of the chosen one and lets the user edit names in place.
 * Adding or modifying opens an editor through BeginEdit; EndEdit later checks the text, writes it
 * through the helm calls and refills the list from the table. The id in *m_kind.current ties the
 * lists together: choosing a category sets it, and loading or adding entries reads it. While
 * m_filling is set the change handlers return at once, so rows can be rebuilt without side
 * effects. An open edit is tied to a row index, so it has to end before its list is refilled.
 */
#include "reference/category_list_dlg.h"

#include <cstdio>
#include <functional>

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "admin/catalog_reach.h"
#include "shell/resource.h"
#include "ui/frame.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

constexpr const char* kSaveFailed = "保存失败！";

// The Delete key in a list deletes its selected rows, as the delete button does.
class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> onDelete) : QObject(parent), m_onDelete(std::move(onDelete)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            m_onDelete();
            // Returning true stops the event here, so the list widget does not handle the key as
            // well.
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_onDelete;
};

}  // namespace

// The dialog keeps a reference to kind, not a copy, so the caller's object must outlive it.
CCategoryListDlg::CCategoryListDlg(const CategoryListKind& kind)
    : Dialog(kind.className, kind.caption), m_kind(kind) {
    // EndEdit is handed just the list and reads this flag to choose between the category and the
    // entry calls.
    m_categoryList.m_bCategoryList = true;
}

// Turns a zero-based row into the number shown in column 0: category row 0 reads "  1".
std::string CCategoryListDlg::rowNumber(bool category, int row) const {
    char text[24];
    std::snprintf(text, sizeof text, category ? "  %d" : m_kind.itemNumber, row + 1);
    return text;
}

void CCategoryListDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    auto* lists = new QHBoxLayout;
    // Builds one half of the dialog. The handlers registered inside take category by value because
    // they run long after this call has returned.
    auto side = [&](bool category, const char* title, int listId, int addId, int modifyId, int deleteId) {
        auto* box = new QGroupBox(QString::fromUtf8(title), widget());
        auto* inner = new QVBoxLayout(box);
        CCategoryList& l = list(category);
        l.m_list = &Add<ui::ListCtrl>(listId, ui::LVS_SHOWSELALWAYS);
        l.m_list->widget()->setParent(box);
        inner->addWidget(l.m_list->widget(), 1);
        // The filter is a child of the list widget, so Qt deletes it together with the list.
        l.m_list->widget()->installEventFilter(
            new DeleteKeyFilter(l.m_list->widget(), [this, category] { OnDelete(category); }));
        l.m_pEdit = &Add<ui::Edit>(0);
        // As a child of the list the editor can be placed straight on the cell rectangle that
        // BeginEdit asks the list for.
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
        OnCommand(addId, [this, category] { OnAdd(category); });
        OnCommand(modifyId, [this, category] { OnModify(category); });
        OnCommand(deleteId, [this, category] { OnDelete(category); });
        // The name column's header sorts by name, each further click the other way.
        OnNotify(listId, ui::LVN_COLUMNCLICK, [this, category](ui::NotifyInfo& info) {
            if (info.subItem != 1) return;
            CCategoryList& l = list(category);
            // Refilling would remove the row under an open editor, so the edit ends first, and a
            // refused one cancels the sort.
            if (!EndEdit(l)) return;
            // Sorted by name ascending, !(true && true) gives descending; the next click, !(true
            // && false), gives ascending again. A list still in id order starts ascending.
            l.m_bSortAscending = !(l.m_bSortByName && l.m_bSortAscending);
            l.m_bSortByName = true;
            l.m_list->SetSortArrow(1, l.m_bSortAscending);
            l.m_header.SetSortImage(1, l.m_bSortAscending);
            FillList(category);
            if (category) {
                const int current = l.m_list->FindItemByData(*m_kind.current);
                if (current >= 0) l.m_list->SetItemSelected(current);
            }
        });
        // The menu commands are indexed add, modify, delete and lead to the same handlers as the
        // buttons.
        const int* commands = category ? m_kind.categoryCommands : m_kind.itemCommands;
        OnCommand(commands[0], [this, category] { OnAdd(category); });
        OnCommand(commands[1], [this, category] { OnModify(category); });
        OnCommand(commands[2], [this, category] { OnDelete(category); });
        OnNotify(listId, ui::NM_RCLICK,
                 [this, category](ui::NotifyInfo& info) { OnContextMenu(category, info.point); });
        OnNotify(listId, ui::NM_DBLCLK, [this, category](ui::NotifyInfo&) { OnModify(category); });
        // A click in the list commits its open editor.
        OnNotify(listId, ui::NM_CLICK, [this, category](ui::NotifyInfo& info) {
            // The hook runs before the commit, because EndEdit may refill the list in another
            // order and info.item would then mean a different row.
            if (!category) OnItemClick(info.item, info.subItem);
            EndEdit(list(category));
        });
    };
    side(true, m_kind.categoryGroup, m_kind.categoryListId, m_kind.addCategory, m_kind.modifyCategory,
         m_kind.deleteCategory);
    side(false, m_kind.itemGroup, m_kind.itemListId, m_kind.addItem, m_kind.modifyItem, m_kind.deleteItem);
    top->addLayout(lists, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "退出").widget());
    top->addLayout(row);
    OnNotify(m_kind.categoryListId, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { OnCategoryChanged(); });
    OnNotify(m_kind.itemListId, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { OnItemChanged(); });
}

bool CCategoryListDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    for (bool category : {true, false}) {
        ui::ListCtrl& l = *list(category).m_list;
        l.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
        l.InsertColumn(0, "序号", ui::LVCFMT_CENTER, 40);
        l.InsertColumn(1, category ? m_kind.categoryHeading : m_kind.itemHeading, ui::LVCFMT_LEFT,
                       category ? m_kind.categoryWidth : m_kind.itemWidth);
    }
    // Columns 0 and 1 exist by now, so a derived class adds its own from index 2, and it does so
    // before any row is filled.
    AddItemColumns(*m_itemList.m_list);
    for (bool category : {true, false}) {
        CCategoryList& l = list(category);
        // The order must be set before the first FillList, which passes it on to the query.
        l.m_bSortByName = true;
        l.m_bSortAscending = m_kind.openAscending;
        l.m_list->SetSortArrow(1, m_kind.openAscending);
        l.m_header.SubclassList(*l.m_list);
        l.m_header.SetSortImage(1, m_kind.openAscending);
    }
    FillList(true);
    EnableDlgItem(m_kind.modifyItem, false);
    EnableDlgItem(m_kind.deleteItem, false);
    // Nothing is selected yet, so this empties the entry list and disables the buttons that need a
    // category. With no categories stored, that is how the dialog stays.
    OnCategoryChanged();
    m_categoryList.m_list->SetFocus();
    if (m_categoryList.m_list->GetItemCount() > 0) m_categoryList.m_list->SetItemSelected(0);
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

void CCategoryListDlg::FillList(bool category) {
    std::vector<helm::CategoryEntry> entries;
    CCategoryList& c = list(category);
    const bool ok = category ? helm::LoadCategories(*m_kind.tables, c.m_bSortByName, c.m_bSortAscending, entries)
                             : helm::LoadCategoryItems(*m_kind.tables, *m_kind.current, c.m_bSortByName,
                                                       c.m_bSortAscending, entries);
    // A failed read leaves the old rows and their loaded names as they were.
    if (!ok) return;
    ui::ListCtrl& l = *c.m_list;
    m_filling = true;
    l.DeleteAllItems();
    c.m_loadedNames.clear();
    // These names are the baseline a rename is checked against, so they are replaced together with
    // the rows.
    for (const auto& e : entries) c.m_loadedNames[e.id] = e.name;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = l.InsertItem(int(i), rowNumber(category, int(i)));
        l.SetItemText(row, 1, entries[i].name);
        l.SetItemData(row, entries[i].id);
        if (!category) FillItemCells(row, entries[i]);
    }
    m_filling = false;
}

void CCategoryListDlg::OnCategoryChanged() {
    if (m_filling) return;
    // This has to come before *m_kind.current changes below: a new entry still being edited is
    // stored under the category that id names.
    EndEdit(m_itemList);
    ui::ListCtrl& cats = *m_categoryList.m_list;
    const std::vector<int> selected = cats.GetSelectedItems();
    EnableDlgItem(m_kind.modifyCategory, selected.size() == 1);
    EnableDlgItem(m_kind.deleteCategory, !selected.empty());
    // No entry without a category: adding one needs a chosen, stored category.
    EnableDlgItem(m_kind.addItem, !selected.empty() && cats.GetItemData(selected[0]) > 0);
    // The entry list is emptied under m_filling, so OnItemChanged is called by hand to update its
    // buttons. *m_kind.current keeps its last value.
    if (selected.empty()) {
        m_filling = true;
        m_itemList.m_list->DeleteAllItems();
        m_filling = false;
        OnItemChanged();
        return;
    }
    *m_kind.current = int(cats.GetItemData(selected[0]));
    FillList(false);
    OnItemChanged();
}

void CCategoryListDlg::OnItemChanged() {
    if (m_filling) return;
    const int n = m_itemList.m_list->GetSelectedCount();
    EnableDlgItem(m_kind.modifyItem, n == 1);
    EnableDlgItem(m_kind.deleteItem, n > 0);
}

// Setting m_nEditItem is what makes the edit pending; from then on EndEdit has work to do for this
// list.
void CCategoryListDlg::BeginEdit(CCategoryList& l, int row) {
    l.m_nEditItem = row;
    l.m_strOldText = l.m_list->GetItemText(row, 1);
    l.m_pEdit->MoveWindow(l.m_list->GetSubItemRect(row, 1));
    l.m_pEdit->SetWindowText(l.m_strOldText);
    l.m_pEdit->ShowWindow(ui::SW_SHOW);
    l.m_pEdit->SetSel(0, -1);
    l.m_pEdit->SetFocus();
}

bool CCategoryListDlg::EndEdit(CCategoryList& l) {
    // With no edit open this succeeds at once, so callers can ask without checking first.
    if (!l.Pending()) return true;
    const std::string text = l.m_pEdit->GetWindowText();
    const int row = l.m_nEditItem;
    l.m_pEdit->ShowWindow(ui::SW_HIDE);
    l.m_list->SetItemText(row, 1, text);
    // Reopens the editor on the same row with the typed text. m_nEditItem and m_bNewItem survive,
    // so a corrected new row is still inserted rather than renamed.
    auto refuse = [&](const std::string& message) {
        MessageBox(message, "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        BeginEdit(l, row);
        l.m_pEdit->SetWindowText(text);
        return false;
    };
    const bool category = l.m_bCategoryList;
    if (text.empty()) return refuse(category ? m_kind.emptyCategory : m_kind.emptyItem);
    // The length is counted in GBK bytes, two for a Chinese character: with a limit of 50, 24 such
    // characters (48 bytes) pass and 25 are refused.
    if (win::gbkLength(text) >= m_kind.limit) return refuse(m_kind.tooLong);
    const helm::CategoryTables& t = *m_kind.tables;
    helm::CategoryWrite r = helm::CategoryWrite::Done;
    int id = 0;
    // A new row is written even when its proposed name was left alone; a stored row is written
    // only when the text differs from what the editor opened with.
    if (l.m_bNewItem)
        r = category ? helm::AddCategory(t, text, &id) : helm::AddCategoryItem(t, *m_kind.current, text, &id);
    else if (text != l.m_strOldText) {
        const int own = int(l.m_list->GetItemData(row));
        const std::string& loaded = l.m_loadedNames[own];
        r = category ? helm::RenameCategory(t, own, text, loaded)
                     : helm::RenameCategoryItem(t, own, *m_kind.current, text, loaded);
    }
    if (r == helm::CategoryWrite::Duplicate) return refuse(category ? m_kind.duplicateCategory : m_kind.duplicateItem);
    // After a failed insert this is 0, since the id is handed back only once the insert has
    // committed.
    l.m_nLastStoredId = l.m_bNewItem ? id : int(l.m_list->GetItemData(row));
    // Making the new category current lets showStored find and select it after the refill.
    if (r == helm::CategoryWrite::Done && l.m_bNewItem && category) *m_kind.current = id;
    // The edit must be closed before showStored runs: OnCategoryChanged calls EndEdit on the entry
    // list, which would otherwise commit the same entry again.
    l.m_nEditItem = -1;
    l.m_bNewItem = false;
    // What the list shows is what the table holds, whether the write went
    // through or not; a category deleted elsewhere leaves the category list.
    const bool categoryGone = r == helm::CategoryWrite::NoCategory;
    // Captures by value, so it does not depend on this call's locals when TellRecordChanged gets
    // it. If the current category is no longer listed, no row is selected and OnCategoryChanged
    // empties the entries.
    auto showStored = [this, category, categoryGone] {
        FillList(category || categoryGone);
        if (category || categoryGone) {
            ui::ListCtrl& cats = *m_categoryList.m_list;
            const int current = cats.FindItemByData(*m_kind.current);
            for (int i = 0; i < cats.GetItemCount(); ++i) cats.SetItemSelected(i, i == current);
            OnCategoryChanged();
        } else {
            OnItemChanged();
        }
    };
    // Another workstation's change: the edit ends, and what was to follow it
    // waits until the user has seen the stored names.
    if (r == helm::CategoryWrite::Changed || categoryGone) {
        helm::TellRecordChanged(this, "提示", showStored);
        return false;
    }
    // Of the failures only Failed gets this far. The typed name is dropped in favour of the stored
    // one and true is returned, so the caller carries on.
    if (r != helm::CategoryWrite::Done) helm::TellWriteFailure(this, kSaveFailed, "错误", ui::MB_OK | ui::MB_ICONERROR);
    showStored();
    return true;
}

void CCategoryListDlg::OnAdd(bool category) {
    CCategoryList& l = list(category);
    if (!EndEdit(l)) return;
    if (!category) {
        const std::vector<int> selected = m_categoryList.m_list->GetSelectedItems();
        if (selected.empty()) return;
        *m_kind.current = int(m_categoryList.m_list->GetItemData(selected[0]));
    }
    // Proposes the first free numbered name: with 批注类别1 taken it gives 批注类别2. The name is not
    // reserved, so it is checked again when stored. An empty result means the names could not be
    // read.
    const std::string name = helm::DefaultCategoryName(*m_kind.tables, category ? -1 : *m_kind.current);
    if (name.empty()) return;
    m_filling = true;
    // The row goes to the end whatever the sort order; the refill after the commit puts it in its
    // place.
    const int row = l.m_list->InsertItem(l.m_list->GetItemCount(), rowNumber(category, l.m_list->GetItemCount()));
    l.m_list->SetItemText(row, 1, name);
    // Id 0 marks a row not stored yet, as allocated ids start at 1. OnCategoryChanged relies on
    // this to keep entries from being added to such a category.
    l.m_list->SetItemData(row, 0);
    // Shows the extra value the insert will store, such as 7 for kStandardLayers.
    if (!category) FillItemCells(row, {0, name, m_kind.tables->itemExtraDefault});
    m_filling = false;
    l.m_list->EnsureVisible(row);
    l.m_bNewItem = true;
    BeginEdit(l, row);
    // Entries cannot be handled while their category is unsaved; OnCategoryChanged sets these
    // buttons again after the commit.
    if (category)
        for (int id : {m_kind.addItem, m_kind.modifyItem, m_kind.deleteItem}) EnableDlgItem(id, false);
}

void CCategoryListDlg::OnModify(bool category) {
    CCategoryList& l = list(category);
    if (!EndEdit(l)) return;
    // The selection is read after EndEdit, which may have refilled and reordered the rows. With
    // several selected, the first is edited.
    const std::vector<int> selected = l.m_list->GetSelectedItems();
    if (selected.empty()) return;
    l.m_bNewItem = false;
    BeginEdit(l, selected[0]);
}

void CCategoryListDlg::OnDelete(bool category) {
    CCategoryList& l = list(category);
    const std::vector<int> selected = l.m_list->GetSelectedItems();
    if (selected.empty()) return;
    if (MessageBox(category ? m_kind.deleteCategoryQuestion : m_kind.deleteItemQuestion,
                   category ? m_kind.deleteCategoryCaption : m_kind.deleteItemCaption,
                   ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    std::vector<int> ids;
    for (int r : selected) ids.push_back(int(l.m_list->GetItemData(r)));
    // Each call deletes all the ids in one transaction, so a failure leaves every row stored.
    // Deleting categories removes their entries first.
    const bool ok = category ? helm::DeleteCategories(*m_kind.tables, ids)
                             : helm::DeleteCategoryItems(*m_kind.tables, ids);
    if (!ok) {
        // The rows leave the list only once the table has let them go.
        helm::TellWriteFailure(this, "删除失败!", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    m_filling = true;
    // Going from the last row up keeps the remaining indexes valid: for rows 1 and 3, row 3 goes
    // first and row 1 has not moved.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) l.m_list->DeleteItem(*it);
    // Rows above the first deleted one keep their numbers. After deleting rows 1 and 3 of five,
    // rows 1 and 2 are renumbered to 2 and 3.
    for (int r = selected.front(); r < l.m_list->GetItemCount(); ++r) l.m_list->SetItemText(r, 0, rowNumber(category, r));
    m_filling = false;
    if (!category) {
        OnItemChanged();
        return;
    }
    if (l.m_list->GetItemCount() > 0) l.m_list->SetItemSelected(0);
    // Called even when no category is left, so that the entry list is emptied.
    OnCategoryChanged();
}

void CCategoryListDlg::OnContextMenu(bool category, ui::Point screen) {
    ui::MenuHolder menu(ListContextMenu());
    const int popup = category ? m_kind.categoryPopup : m_kind.itemPopup;
    const int* commands = category ? m_kind.categoryCommands : m_kind.itemCommands;
    const int selected = list(category).m_list->GetSelectedCount();
    // Add always; delete with a selection; the rest with exactly one row.
    ui::Menu m = menu.GetSubMenu(popup);
    for (int i = 0; i < m.GetMenuItemCount(); ++i) {
        const int id = m.GetMenuItemID(i);
        const bool on = id == commands[0] || (id == commands[2] ? selected > 0 : selected == 1);
        if (!on) m.EnableMenuItem(id, ui::MF_GRAYED);
    }
    menu.TrackPopup(popup, screen, this);
}

void CCategoryListDlg::OnOK() {
    // Entries come first: storing a new category moves *m_kind.current, and a new entry still open
    // would then be added to that one.
    EndEdit(m_itemList);
    EndEdit(m_categoryList);
}

void CCategoryListDlg::OnCancel() {
    // A refused edit keeps the dialog open for the correction.
    if (!EndEdit(m_itemList) || !EndEdit(m_categoryList)) return;
    // Reached once both edits are closed. An edit that met another workstation's change also
    // returns false above, so the user gets to see the stored names.
    Dialog::OnCancel();
}

}  // namespace helmapp
