#pragma once
// The picker of related specialities: every speciality with a check box; the
// choice given and taken back as names joined by commas, in list order.
#include <string>

#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace helmapp {

class CSelectSpecialtyDlg : public ui::Dialog {
public:
    enum : int { IDD = 274, IDC_INVERT = 1479, IDC_ALL = 1478, IDC_LIST = 1477 };

    explicit CSelectSpecialtyDlg(ui::Wnd* parent = nullptr);

    // Names joined by commas (blanks around them ignored) checked on opening.
    void SetSelection(const std::string& names) { m_strSelection = names; }
    // After IDOK: the checked names in list order, joined by commas.
    const std::string& GetSelection() const { return m_strSelection; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void CheckName(const std::string& name);

    ui::ListCtrl* m_list = nullptr;
    std::string m_strSelection;
};

}  // namespace helmapp
