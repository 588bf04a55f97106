#pragma once
// A small user-management dialog and frame built the way the program's own
// dialogs are, for driving in tests and for the screenshot.
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/frame.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace sample {

enum : int {
    IDC_GRID = 1002,
    IDC_ADD = 1013,
    IDC_DELETE = 1029,
    IDC_MODIFY = 1023,
    IDC_NAME = 1036,
    IDC_LIST = 1004,
    IDC_TREE = 1386,
    IDC_DEPT = 1357,
};

// The editor opened from the user dialog.
class CUserDlg : public ui::Dialog {
public:
    explicit CUserDlg(ui::Wnd* parent) : Dialog("CUserDlg", "用户信息", parent) {}
    std::string name;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override { dx.Text(IDC_NAME, name); dx.MaxChars(name, 20); }
};

class CUserManageDlg : public ui::Dialog {
public:
    CUserManageDlg() : Dialog("CUserManageDlg", "用户管理") {}

    std::vector<std::string> users{"张三", "李四", "王五"};
    std::vector<std::string> log;
    int lastEditorResult = 0;

    ui::GridCtrl m_grid;
    ui::ListCtrl m_list;
    ui::CheckTreeCtrl m_tree;
    ui::ComboBox m_dept;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void fillGrid();
    void onDelete();
    void onModify();
};

// A frame with the project menu; a table of rights decides what is enabled.
class SampleFrame : public ui::FrameWnd {
public:
    explicit SampleFrame(std::vector<int> rights);
    bool holds(int right) const;
    std::vector<int> rights;
    std::vector<int> ran;
    ui::SplitterWnd outer, inner;
};

ui::MenuResource sampleMenu();

}  // namespace sample
