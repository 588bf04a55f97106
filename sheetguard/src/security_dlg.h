#pragma once
// Dialog 1000 "图纸安全设置": drawings split into a public and a secret list,
// the users of the clicked secret drawing, and the way into the
// confidentiality settings. Mode 0 works on stored drawings and writes their
// rights on OK; mode 1 works on drawings being checked in and only decides
// which of them are secret.
#include <string>
#include <vector>

#include "rights_store.h"
#include "sheetguard_exports.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace sheetguard {

class CDrawingSecurityDlg : public ui::Dialog {
public:
    enum : int {
        IDC_PUBLIC_LIST = 1001,
        IDC_SECRET_LIST = 1002,
        IDC_READONLY_LIST = 1004,
        IDC_READWRITE_LIST = 1005,
        IDC_MOVE_RIGHT = 3,
        IDC_MOVE_LEFT = 4,
        IDC_MOVE_ALL_RIGHT = 5,
        IDC_MOVE_ALL_LEFT = 6,
        ID_MENU_MOVE_LEFT = 32771,
        ID_MENU_MOVE_ALL_LEFT = 32772,
        ID_MENU_SECRECY = 32773,
    };

    CDrawingSecurityDlg();

    int m_mode = 0;
    std::vector<FileRightsRecord*> m_records;
    RightsEntryArray m_rights;
    std::vector<unsigned> fids, projectIds, securities;
    std::vector<std::string> types, names, numbers;

    // The entry of a fid in m_rights, or null.
    const RightsEntry* FindEntry(unsigned fid) const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateButtons();
    void OnMoveRight();
    void OnMoveLeft();
    void OnMoveAllRight();
    void OnMoveAllLeft();
    void OnSecretClick();
    void OnSecretRClick(const ui::NotifyInfo& info);
    void OnSecrecySettings();
    void SyncRights();
    bool LoadRights(unsigned fid, std::vector<unsigned>& users, std::vector<unsigned>& flags,
                    bool fromDefaults, std::vector<std::string>* timeLimits);
    void MoveRow(ui::ListCtrl& from, ui::ListCtrl& to, int row, bool select);
    void FillSelectedFids();
    // Refills the two user lists: returns false when a user's roles and name
    // could not be read (the filling stops there).
    bool FillUserLists(const std::vector<unsigned>& users, const std::vector<unsigned>& flags,
                       const std::vector<std::string>& times);

    ui::ListCtrl m_readWriteList;  // 1005
    ui::ListCtrl m_readOnlyList;   // 1004
    ui::ListCtrl m_secretList;     // 1002
    ui::ListCtrl m_publicList;     // 1001
    int m_loaded = 0;
    std::vector<unsigned> m_selectedFids;
};

}  // namespace sheetguard
