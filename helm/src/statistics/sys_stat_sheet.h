#pragma once
// The statistics sheet: the project count page for the whole system, or the
// member and drawing pages of one chosen project.
#include <array>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/property_sheet.h"

namespace helmapp {

// Controls the statistics pages share.
enum : int {
    IDC_STAT_GRID = 1091,
    IDC_STAT_TITLE = 1090,
    IDC_STAT_REFRESH = 1094,
    IDC_STAT_SAVE = 1085,
    IDC_STAT_LOAD = 1098,
    IDC_STAT_PRINT = 1093,
    IDC_STAT_PROJECT = 1104,
};

// Every project with its creation day, manager and number of files.
class CPropSysStatPage1 : public ui::PropertyPage {
public:
    enum : int { IDC_ALL_PROJECTS = 1095, IDC_IN_RANGE = 1096, IDC_FROM = 1027, IDC_TO = 1028 };
    CPropSysStatPage1();
    ui::GridCtrl grid;
    void OnRefresh();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
};

// What both project pages share: the project list, the rights check and the
// report buttons.
class CProjStatPage : public ui::PropertyPage {
public:
    struct Switch {
        int id;
        const char* caption;
        bool initially;
    };
    CProjStatPage(std::string className, std::string caption, std::string title, std::vector<Switch> switches);
    bool allProjects = false;
    ui::GridCtrl grid;
    virtual void OnRefresh() = 0;
    // The chosen project, -1 without one.
    int ChosenProject() const;
    bool IsSwitchOn(int id) const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    // false when the list stays empty (the sheet closes then).
    bool FillProjectCombo();
    // The chosen project when the user may count it, else -1 (after telling him).
    int CheckedProject();
    void OnComboDropDown();
    std::vector<std::string> Heading(std::vector<std::string> fixed) const;
    std::vector<Switch> m_switches;
    std::string m_title;
    bool m_widened = false;
};

class CPropProjStatPage1 : public CProjStatPage {
public:
    CPropProjStatPage1();
    void OnRefresh() override;
};

class CPropProjStatPage2 : public CProjStatPage {
public:
    CPropProjStatPage2();
    void OnRefresh() override;
};

class CPropSysStat : public ui::PropertySheet {
public:
    CPropSysStat(const std::string& caption, ui::Wnd* parent = nullptr, int startPage = 0, bool allProjects = false);
    CPropProjStatPage2 m_projPage2;
    CPropProjStatPage1 m_projPage1;
    CPropSysStatPage1 m_sysPage1;

protected:
    bool OnInitDialog() override;
};

}  // namespace helmapp
