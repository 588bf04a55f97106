#pragma once
// The dialogs of template creation: the notice, the ten files, the paper
// parameters and the attributes with name and scale of the new template.
#include <array>
#include <string>
#include <vector>

#include "template_creation.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace sigil {

inline constexpr const char* kTemplateNotice =
    "该功能只能管理员使用。图框只能产生一次。首先，您需要10个dxf文件作为图框。  \nA0-A4每个需要 2 dxf 文件。";

// Dialog 114: the notice, 继续 or 取消.
class CTemplateNoticeDlg : public ui::Dialog {
public:
    explicit CTemplateNoticeDlg(ui::Wnd* parent);

protected:
    void CreateControls() override;
};

// Dialog 115: a title-block and a countersign file per paper.
class CTemplateFilesDlg : public ui::Dialog {
public:
    static constexpr int kStampEdits[5] = {1084, 1088, 1092, 1096, 1100};
    static constexpr int kStampBrowse[5] = {1086, 1090, 1094, 1098, 1102};
    static constexpr int kSealEdits[5] = {1085, 1089, 1093, 1097, 1101};
    static constexpr int kSealBrowse[5] = {1087, 1091, 1095, 1099, 1103};

    CTemplateFilesDlg(ui::Wnd* parent, TemplateDrawings& drawings);

protected:
    void CreateControls() override;
    void OnOK() override;

private:
    void OnBrowse(bool seal, int row);
    TemplateDrawings& m_drawings;
};

// Dialog 122: margins, line widths and title-block position per paper.
class CTemplateParamsDlg : public ui::Dialog {
public:
    static constexpr int kControls[kParamColumns][5] = {
        {1136, 1138, 1141, 1149, 1157}, {1085, 1088, 1093, 1097, 1101}, {1086, 1090, 1094, 1098, 1102},
        {1087, 1091, 1095, 1099, 1103}, {1137, 1139, 1146, 1154, 1162}, {1089, 1092, 1096, 1100, 1104},
        {1142, 1143, 1002, 1003, 1004}};

    CTemplateParamsDlg(ui::Wnd* parent, TemplateParams& params);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    TemplateParams& m_params;
};

// Dialog 101: the template's attributes bound to grabbed texts, its name,
// description and scale.
class CNewTemplateDlg : public ui::Dialog {
public:
    enum : int {
        IDC_NAME = 1008, IDC_DESCRIPTION = 1009, IDC_NUMERATOR = 1035, IDC_DENOMINATOR = 1124,
        IDC_ATTRIBUTES = 1000, IDC_NAME_LIST = 1044, IDC_VALUE_LIST = 1043, IDC_ADD_NAMED = 1040,
        IDC_DELETE_LEFT = 1039, IDC_ADD_VALUE = 1038, IDC_REMOVE_VALUE = 1037, IDC_ADD_PLACEHOLDER = 1014,
        IDC_DELETE = 1015, IDC_PROJECT_NAME = 1094
    };

    CNewTemplateDlg(ui::Wnd* parent, StampTemplateEntry& entry, const std::vector<GrabPair>& pairs,
                    TemplateScale& scale);

    // An edited label always renames its attribute.
    void OnEndLabelEdit(int row, const std::string& text);
    const std::string& projectNameAttribute() const { return m_projectName; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int selectedRow() const;
    void showRow(int row);
    void addValue(int listIndex, int row);
    void offerTextFor(int row);
    void removeLastValue(int row);
    void addNamed();
    void addPlaceholder();
    void deleteRow(int row);
    void returnToValueList(const std::string& label);
    void refillProjectCombo();
    int rowAtScreen(ui::Point p) const;
    void dropRow(int row, ui::Point p);

    StampTemplateEntry& m_entry;
    const std::vector<GrabPair>& m_pairs;
    TemplateScale& m_scale;
    std::string m_projectName;
    ui::ListCtrl m_list;
    ui::ListBox m_names, m_values;
    ui::ComboBox m_projectCombo;
    int m_dragRow = -1;
};

}  // namespace sigil
