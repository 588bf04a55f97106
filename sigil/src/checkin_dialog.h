#pragma once
// Dialog 111 "为文件选图框": which frames go in and how, the next stage, the
// recipient and switches of the notices, the remark and the drawing rights.
// Dialog 123 "工程图纸备份": the project of a drawing without frames. What
// they leave is read by the check-in (CheckinState() and the frame list).
#include <string>
#include <vector>

#include "queries.h"
#include "value_controls.h"
#include "ui/dialog.h"

class QWidget;

namespace ui {
class ComboBox;
class Edit;
class ListCtrl;
}  // namespace ui

namespace sigil {

enum CheckinDialogControl {
    IDC_CI_FRAMES = 1060, IDC_CI_STAGE = 1093, IDC_CI_RECIPIENT = 1094, IDC_CI_PROJECT = 1105,
    IDC_CI_NOTIFY = 1106, IDC_CI_REVIEW = 1148, IDC_CI_NEW = 1116, IDC_CI_VERSION = 1117, IDC_CI_OVERWRITE = 1118,
    IDC_CI_REMARK = 1120, IDC_CI_RIGHTS = 1122, IDC_CI_ALL = 1123, IDC_CI_CUT = 1145, IDC_CI_BIND = 1146,
    IDC_CI_ATTRS = 1040, IDC_CI_ATTR_NAME = 1058, IDC_CI_VALUE = 1065, IDC_CI_VALUE2 = 1063, IDC_CI_VALUE3 = 1064,
    IDC_CI_VALUE4 = 1066, IDC_CI_SPECIAL = 1144, IDC_CI_CHARMAP = 1138, IDC_CI_PICK = 1087, IDC_CI_UPDATE = 1102,
    IDC_CI_EDIT = 1061,
};

// Profile sections of the frame list's column widths and order.
inline constexpr const char* kHeaderWidthSection = "file_header_width";
inline constexpr const char* kHeaderOrderSection = "file_header_order";

// Column 0 of a frame row: its mode, and whether it names a stored drawing.
std::string CheckinModeText(int mode, bool stored);

class CCheckinDlg : public ui::Dialog {
public:
    explicit CCheckinDlg(ui::Wnd* parent);
    ~CCheckinDlg() override;
    ui::ListCtrl& frameList() const { return *m_frames; }
    ui::ListCtrl& attributeList() const { return *m_attributes; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // However the dialog ends, the history lets go of the value combo.
    void OnDestroy() override;

private:
    void fillFrames();
    void showFrameRow(int row, bool fromCopy);
    ValueControls valueControls() const;
    void fillChoiceCombos();
    void takeTicks();
    void applyMode(int mode);
    void selectFrame(int row);
    void showFrameMode();
    void fillAttributes();
    void selectAttribute(int row);
    void onValueEdited();
    void modeMenu(int row);
    void saveColumns();
    void applyReduced();
    void zoomToFrame() const;
    int attributeColumn(int row) const;
    bool copiesDiffer() const;

    ui::ListCtrl* m_frames = nullptr;
    ui::ListCtrl* m_attributes = nullptr;
    ui::ComboBox* m_value = nullptr;
    ui::Edit* m_parts[3] = {nullptr, nullptr, nullptr};
    QWidget* m_details = nullptr;
    std::vector<StageEntry> m_stages;
    std::vector<UserEntry> m_users;
    std::vector<std::string> m_projectNames;
    // Every attribute in id order: the columns of the frame list and the
    // rows of a copy.
    std::vector<std::string> m_allNames;
    std::vector<bool> m_stored;
    // The widths the frame list's columns were fitted to their texts with,
    // by column; -1 for a column of the user's own width.
    std::vector<int> m_fitted;
    int m_projectDropWidth = 0;
    int m_menuRow = -1;
    bool m_update = false;
    bool m_filling = false;
};

// Dialog 120: the values checked in differ from the drawing's.
class CCheckinDiffDlg : public ui::Dialog {
public:
    explicit CCheckinDiffDlg(ui::Wnd* parent);

protected:
    void CreateControls() override;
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
    int m_dropWidth = 0;
};

// 0 when the user confirmed the check-in, else the dialog was closed. After
// ">>" the user picks a text in the drawing for the selected attribute and
// the dialog opens again.
int ShowCheckinDialog(ui::Wnd* owner);
// What the dialog keeps across its openings starts afresh (module load).
void ResetCheckinDialog();
// 0 with the chosen project in CheckinState().backupProjectId; -1 closed.
int ShowBackupDialog(ui::Wnd* owner);

}  // namespace sigil
