#pragma once
// The drawing statistics under the project form.
#include <memory>
#include <string>
#include <vector>

#include "shell/helm_pane.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"

class QWidget;

namespace helmapp {

class CHelmApp;

// The drawing statistics of the current project: every drawing with its
// title-block identity, paper size, creator, dates and last version, and the
// count per paper size in the group box title.
class CHelmView2 : public CHelmPane {
public:
    enum : int { IDC_GROUP_STATS = 1135, IDC_GRID_STATS = 1092 };

    explicit CHelmView2(CHelmDoc* doc);
    ~CHelmView2() override;
    bool Create(QWidget* parent) override;
    void OnInitialUpdate();
    void OnSize();
    void Refresh();
    void GetPrintLines(std::vector<std::string>& lines) const;
    // The group box title as shown.
    std::string GroupTitle() const;

    std::string m_strTitle;
    ui::GridCtrl m_gridStats;

private:
    void setTitle(const std::string& title);
    // Loads the grid from a "^"-separated file whose first line is the header.
    bool loadGrid(const std::string& path);

    CHelmApp* m_pApp;
    std::unique_ptr<ui::Button> m_group;
};

}  // namespace helmapp
