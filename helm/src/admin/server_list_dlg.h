#pragma once
// The list of distributed storage servers (table dbconfig): add, change and
// delete a server, each as the logged-in user's rights allow.
#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

class CServerListDlg : public ui::Dialog {
public:
    explicit CServerListDlg(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void FillList();
    void Renumber();
    void OnEdit(bool isNew);
    void OnDelete();

    ui::ListCtrl* m_list = nullptr;
};

}  // namespace helmapp
