#pragma once
// Importing projects back from a catalog that a move-out made: a list of the
// main server's catalogs to choose from.
#include <string>

#include "ui/dialog.h"

namespace ui {
class ComboBox;
class ProgressCtrl;
}  // namespace ui

namespace helmapp {

class CProjectImportDlg : public ui::Dialog {
public:
    explicit CProjectImportDlg(ui::Wnd* parent = nullptr);

    std::string m_strDatabase;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    ui::ProgressCtrl* m_progress = nullptr;
    ui::ComboBox* m_list = nullptr;
};

}  // namespace helmapp
