#pragma once
// Two dialogs of the 2004 build that no command opens, in layouts of our
// own: the check-out search over the user's templates (112) and the list of
// additional stamp files with their options (109).
#include <string>
#include <vector>

#include "project_data.h"
#include "template_list.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace sigil {

// What the check-out dialog keeps between its runs.
struct CheckOutState {
    long lower = -1, upper = -1;  // the last range searched; -1 none
    std::vector<std::vector<std::string>> conditions;  // per template, per attribute
    std::vector<StoredDrawingEntry> found;
    std::string folder;
};

class CCheckOutDlg : public ui::Dialog {
public:
    enum {
        IDD = 112,
        IDC_TEMPLATE = 1201,
        IDC_ATTRIBUTES = 1202,
        IDC_CONDITION = 1203,
        IDC_LOWER = 1204,
        IDC_UPPER = 1205,
        IDC_SEARCH = 1206,
        IDC_FOUND = 1207,
        IDC_VERSION_LABEL = 1208,
        IDC_VERSION = 1209,
        IDC_FOLDER = 1210,
        IDC_BROWSE = 1211,
    };
    CCheckOutDlg(ui::Wnd* parent, const std::vector<StampTemplateEntry>& templates, CheckOutState& state);
    int result() const { return m_result; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void showTemplate();
    void onSearch();
    void onFoundSelected();
    int selectedTemplate() const;

    const std::vector<StampTemplateEntry>& m_templates;
    CheckOutState& m_state;
    ui::ComboBox m_template;
    ui::ListCtrl m_attributes, m_found;
    int m_result = -1;
};

// 0 after OK, -1 after Cancel.
int ShowCheckOutDialog(ui::Wnd* parent, const std::vector<StampTemplateEntry>& templates, CheckOutState& state);

// An additional stamp file and its option bits (1, 2, 4, 8, 16).
struct AdditionalStampFile {
    std::string path;
    unsigned char options = 0;
};

class CAdditionalStampFilesDlg : public ui::Dialog {
public:
    enum { IDD = 109, IDC_ADD = 1014, IDC_DELETE = 1015, IDC_FIRST_OPTION = 1021, IDC_FILES = 1047 };
    static constexpr int kMaxFiles = 4;
    CAdditionalStampFilesDlg(ui::Wnd* parent, std::vector<AdditionalStampFile>& files);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void refill(int select);
    void showOptions();
    void onOption();
    void onAdd();
    void onDelete();

    std::vector<AdditionalStampFile>& m_files;
    ui::ListBox m_list;
};

void ShowAdditionalStampFilesDialog(ui::Wnd* parent, std::vector<AdditionalStampFile>& files);

}  // namespace sigil
