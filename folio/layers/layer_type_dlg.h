#pragma once
// Dialog 176 "图层类型": the user picks one layer category.
#include <string>

#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace folio {

class CLayerTypeDlg : public ui::Dialog {
public:
    enum : int { IDC_TYPE_LIST = 1121 };
    explicit CLayerTypeDlg(ui::Wnd* parent = nullptr);
    // The category chosen on OK; empty before.
    const std::string& ChosenName() const { return m_chosenName; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_chosenName;
    ui::ListCtrl* m_list = nullptr;
};

}  // namespace folio
