#pragma once
// The project picker: the parent project or one of its child projects. A
// caller prepares it, runs DoModal and reads the choice after IDOK.
#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

// One project: the parent project or one of its child projects.
class CSelectProjectDlg : public ui::Dialog {
public:
    explicit CSelectProjectDlg(ui::Wnd* parent = nullptr);
    ~CSelectProjectDlg() override;

    // The project whose child projects are offered.
    void SetParentProject(int projectId) { m_nParentProject = projectId; }
    // The chosen project id; read after DoModal gave IDOK.
    int GetSelectedProject() const { return m_nSelectedProject; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    ui::ListCtrl* m_list = nullptr;
    int m_nSelectedProject = 0;
    int m_nParentProject = -1;
};

}  // namespace helmapp
