#pragma once
// Output statistics: the projects ticked in a tree filtered by status, and
// the output register of those projects, kept between uses in "report.dat".
#include <array>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

class COutputStatDlg : public ui::Dialog {
public:
    enum : int { IDC_IN_PROGRESS = 1371, IDC_ALL = 1203, IDC_FINISHED = 1204, IDC_TREE = 1373 };
    explicit COutputStatDlg(ui::Wnd* parent = nullptr);
    ui::CheckTreeCtrl projectTree;
    int statusFilter = 0;
    void FillProjectTree();
    // The ticked projects below the root, depth first.
    std::vector<unsigned> TickedProjects() const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
};

class COutputRegisterDlg : public ui::Dialog {
public:
    enum : int { IDC_GRID = 1002, IDC_SAVE = 1085, IDC_LOAD = 1098, IDC_PRINT = 1093, IDC_REFRESH = 1094 };
    static constexpr int kColumns = 26;
    static constexpr int kHeadRows = 5;
    explicit COutputRegisterDlg(ui::Wnd* parent = nullptr);
    int SetProjectIds(const std::vector<unsigned>& ids);
    ui::GridCtrl grid;
    std::string registerPath;
    std::vector<unsigned> projectIds;

    void BuildRegister(bool ask);
    void FormatRegister();
    // The path of "report.dat": the folder of the program's config.ini.
    static std::string RegisterPath();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void InitRegister();
    void BuildRegisterHeader();
    void SetRowsFor(int blocks);
    void MergeBlock(int first);
    void FillBlock(int first, const std::vector<std::array<std::string, 26>>& rows);
};

}  // namespace helmapp
