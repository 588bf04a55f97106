#pragma once
// Dialog 1001 "图纸保密设置": the organisation as a tree of users, from which
// the read-only and read-write users of the selected drawings are composed,
// each with an optional time limit. It writes nothing; on 保存 it hands both
// lists back to the security dialog.
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace sheetguard {

class CDrawingSecrecyDlg : public ui::Dialog {
public:
    enum : int {
        IDC_USER_TREE = 1005,
        IDC_READONLY_LIST = 1004,
        IDC_READWRITE_LIST = 1007,
        IDC_ADD_READONLY = 3,
        IDC_REMOVE_READONLY = 4,
        IDC_ADD_READWRITE = 5,
        IDC_REMOVE_READWRITE = 6,
        IDC_LIMIT_DATE = 1028,
        IDC_LIMIT_TIME = 1029,
        IDC_APPLY_LIMIT = 1020,
        IDC_CLEAR_LIMIT = 1030,
    };

    CDrawingSecrecyDlg();

    int m_mode = 0;
    // Five texts per row: 序号, roles, name, time, user id in decimal.
    std::vector<std::string> m_readOnlyRows, m_readWriteRows;
    std::vector<unsigned> m_fids;
    std::vector<unsigned> m_readOnlyIds, m_readWriteIds;
    std::vector<std::string> m_readOnlyTimes, m_readWriteTimes;
    bool m_readOnlyActive = false, m_readWriteActive = false;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool FillUserTree();
    void OnTreeSelChanged();
    void OnAddReadOnly() { OnAdd(true); }
    void OnAddReadWrite() { OnAdd(false); }
    void OnAdd(bool toReadOnly);
    void OnRemoveReadOnly();
    void OnRemoveReadWrite();
    void OnReadOnlyClick();
    void OnReadWriteClick();
    void OnReadOnlyItemChanged() { OnItemChanged(m_readOnlyList); }
    void OnReadWriteItemChanged() { OnItemChanged(m_readWriteList); }
    void OnItemChanged(ui::ListCtrl& list);
    void OnApplyTimeLimit();
    void OnClearTimeLimit();
    void OnSave() { OnOK(); }
    void CollectTreeUsers(ui::HTREEITEM item, std::vector<unsigned>& ids) const;
    bool AddUser(unsigned userId, bool toReadOnly);

    ui::DateTimeCtrl m_timePicker;  // 1029
    ui::DateTimeCtrl m_datePicker;  // 1028
    ui::TreeCtrl m_tree;            // 1005
    ui::ListCtrl m_readWriteList;   // 1007
    ui::ListCtrl m_readOnlyList;    // 1004
};

// Sets up a user list of the rights dialogs: 序号, 角色, 用户, 时效.
void SetUpUserList(ui::ListCtrl& list, int roleWidth, bool centreNumber);
// Rewrites the 序号 column as 1, 2, 3 ...
void Renumber(ui::ListCtrl& list);

}  // namespace sheetguard
