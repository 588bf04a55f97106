#pragma once
// Categories and their named entries in two lists side by side, each name
// edited in place and written when the edit is committed: the redline texts
// and the standard layers are this dialog with their tables and texts.
#include <map>
#include <string>
#include <vector>

#include "controls/sort_header_ctrl.h"
#include "reference/category_lists.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace helmapp {

// One of the two lists with its in-place editor and its pending edit.
class CCategoryList {
public:
    ui::ListCtrl* m_list = nullptr;
    ui::Edit* m_pEdit = nullptr;
    bool m_bCategoryList = false;
    bool m_bNewItem = false;
    int m_nEditItem = -1;
    std::string m_strOldText;
    // Each stored row's name as the list was filled with it, which a rename
    // must still find (the shown text may be a refused entry by then).
    std::map<int, std::string> m_loadedNames;
    int m_nLastStoredId = 0;  // the record of the edit committed last
    // The order the list shows: by name in the direction, or by id until the
    // name column's header is first used.
    bool m_bSortByName = false;
    bool m_bSortAscending = false;
    CSortHeaderCtrl m_header;  // shows the order on the name column's title

    bool Pending() const { return m_nEditItem >= 0; }
};

struct CategoryListKind {
    const char* className;
    const char* caption;
    const helm::CategoryTables* tables;
    int* current;  // the category whose entries are shown, kept between openings
    int categoryListId, itemListId;
    const char* categoryGroup;
    const char* itemGroup;
    int addCategory, modifyCategory, deleteCategory, addItem, modifyItem, deleteItem;
    // The context menus: popup of the list menu, then its add, modify and delete commands.
    int categoryPopup, categoryCommands[3];
    int itemPopup, itemCommands[3];
    const char* categoryHeading;
    int categoryWidth;
    const char* itemHeading;
    int itemWidth;
    const char* itemNumber;  // the row number's format in the entry list
    bool openAscending;      // the direction the lists open sorted by name
    size_t limit;            // names of this many bytes or more are refused
    const char* tooLong;
    const char* emptyCategory;
    const char* emptyItem;
    const char* duplicateCategory;
    const char* duplicateItem;
    const char* deleteCategoryQuestion;
    const char* deleteCategoryCaption;
    const char* deleteItemQuestion;
    const char* deleteItemCaption;
};

class CCategoryListDlg : public ui::Dialog {
public:
    explicit CCategoryListDlg(const CategoryListKind& kind);

    ui::Edit& Editor(bool category) { return *list(category).m_pEdit; }
    bool EditPending(bool category) { return list(category).Pending(); }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    // Enter commits the open editor; the dialog stays.
    void OnOK() override;
    void OnCancel() override;

    // The entry list's columns after the name, and a row's cells after the name.
    virtual void AddItemColumns(ui::ListCtrl&) {}
    virtual void FillItemCells(int, const helm::CategoryEntry&) {}
    virtual void OnItemClick(int, int) {}

    CCategoryList& list(bool category) { return category ? m_categoryList : m_itemList; }
    void FillList(bool category);
    // false when the edit was refused and the editor reopened.
    bool EndEdit(CCategoryList& l);
    const CategoryListKind& kind() const { return m_kind; }

private:
    void OnCategoryChanged();
    void OnItemChanged();
    void OnAdd(bool category);
    void OnModify(bool category);
    void OnDelete(bool category);
    void OnContextMenu(bool category, ui::Point screen);
    void BeginEdit(CCategoryList& l, int row);
    std::string rowNumber(bool category, int row) const;

    const CategoryListKind& m_kind;
    CCategoryList m_categoryList, m_itemList;
    bool m_filling = false;
};

}  // namespace helmapp
