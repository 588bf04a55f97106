#pragma once
// The redline annotation texts "红线批注管理": categories and their texts in
// two lists, each name edited in place and written when the edit is committed.
#include <string>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace helmapp {

// One of the two lists with its in-place editor and its pending edit.
class CRedlineTextList {
public:
    ui::ListCtrl* m_list = nullptr;
    ui::Edit* m_pEdit = nullptr;
    bool m_bCategoryList = false;
    bool m_bNewItem = false;
    int m_nEditItem = -1;
    std::string m_strOldText;

    bool Pending() const { return m_nEditItem >= 0; }
};

class CRedlineTextDlg : public ui::Dialog {
public:
    enum : int {
        IDD = 292,
        IDC_CATEGORIES = 1483,
        IDC_TEXTS = 1484,
        IDC_ADD_CATEGORY = 3,
        IDC_MODIFY_CATEGORY = 4,
        IDC_DELETE_CATEGORY = 5,
        IDC_ADD_TEXT = 9,
        IDC_MODIFY_TEXT = 10,
        IDC_DELETE_TEXT = 11
    };
    CRedlineTextDlg();

    // The category whose texts are shown and to which new texts go; kept
    // between openings of the dialog.
    static int s_nCurContentType;

    ui::Edit& Editor(bool category) { return *list(category).m_pEdit; }
    bool EditPending(bool category) { return list(category).Pending(); }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    // Enter commits the open editor; the dialog stays.
    void OnOK() override;
    void OnCancel() override;

private:
    CRedlineTextList& list(bool category) { return category ? m_categoryList : m_textList; }
    void FillList(bool category);
    void OnCategoryChanged();
    void OnTextChanged();
    void OnAdd(bool category);
    void OnModify(bool category);
    void OnDelete(bool category);
    void BeginEdit(CRedlineTextList& l, int row);
    // false when the edit was refused and the editor reopened.
    bool EndEdit(CRedlineTextList& l);
    void Renumber(ui::ListCtrl& l, int from);

    CRedlineTextList m_categoryList, m_textList;
    bool m_filling = false;
};

}  // namespace helmapp
