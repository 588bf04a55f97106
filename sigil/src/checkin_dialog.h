#pragma once
// Dialog 111 "为文件选图框": which frames go in and how, the next stage, the
// recipient and switches of the notices, the remark and the drawing rights.
// Dialog 123 "工程图纸备份": the project of a drawing without frames. What
// they leave is read by the check-in (CheckinState() and the frame list).
#include <string>
#include <vector>

#include "queries.h"
#include "ui/dialog.h"

namespace ui {
class ComboBox;
class ListCtrl;
}  // namespace ui

namespace sigil {

enum CheckinDialogControl {
    IDC_CI_FRAMES = 1060, IDC_CI_STAGE = 1093, IDC_CI_RECIPIENT = 1094, IDC_CI_PROJECT = 1105,
    IDC_CI_NOTIFY = 1106, IDC_CI_REVIEW = 1148, IDC_CI_NEW = 1116, IDC_CI_VERSION = 1117, IDC_CI_OVERWRITE = 1118,
    IDC_CI_REMARK = 1120, IDC_CI_RIGHTS = 1122, IDC_CI_ALL = 1123, IDC_CI_CUT = 1145, IDC_CI_BIND = 1146,
};

// Column 0 of a frame row: its mode, and whether it names a stored drawing.
std::string CheckinModeText(int mode, bool stored);

class CCheckinDlg : public ui::Dialog {
public:
    explicit CCheckinDlg(ui::Wnd* parent);
    ~CCheckinDlg() override;
    ui::ListCtrl& frameList() const { return *m_frames; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void fillFrames();
    void takeTicks();
    void applyMode(int mode);
    void selectFrame(int row);
    void modeMenu(int row);

    ui::ListCtrl* m_frames = nullptr;
    std::vector<StageEntry> m_stages;
    std::vector<UserEntry> m_users;
    std::vector<bool> m_stored;
    int m_selected = -1;
    int m_menuRow = -1;
    bool m_filling = false;
};

class CBackupDlg : public ui::Dialog {
public:
    explicit CBackupDlg(ui::Wnd* parent);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    ui::ComboBox* m_projects = nullptr;
};

// 0 when the user confirmed the check-in, else the dialog was closed.
int ShowCheckinDialog(ui::Wnd* owner);
// 0 with the chosen project in CheckinState().backupProjectId; -1 closed.
int ShowBackupDialog(ui::Wnd* owner);

}  // namespace sigil
