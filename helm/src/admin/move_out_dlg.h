#pragma once
// Choosing finished projects to move out (or back up) into a catalog of their
// own: a tree of the finished projects with check boxes.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {
class CheckTreeCtrl;
class ProgressCtrl;
}  // namespace ui

namespace helmapp {

class CHelmView;

class CMoveOutDlg : public ui::Dialog {
public:
    explicit CMoveOutDlg(ui::Wnd* parent = nullptr);
    ~CMoveOutDlg() override;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void FillTree();

    ui::ProgressCtrl* m_progress = nullptr;
    ui::CheckTreeCtrl* m_tree = nullptr;
    CHelmView* m_pView = nullptr;
    int m_nSavedQueryKind = 8;
    bool m_bKindSaved = false;
    std::vector<std::string> m_arrAttrNames;
};

}  // namespace helmapp
