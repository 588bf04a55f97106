#pragma once
// The administration program's main window: the project tree beside the
// project form and the statistics view, the menus with their update rules,
// and the placement kept between runs.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/form_view.h"
#include "shell/helm_doc.h"
#include "shell/left_view.h"
#include "shell/project_list.h"
#include "shell/stats_view.h"
#include "ui/frame.h"

namespace helmapp {

class CMainFrame : public ui::FrameWnd {
public:
    // The user's standing as the start-up read it (IsSysManager), kept as a
    // read of the rules would keep it.
    void RememberStanding(int isManager);
    explicit CMainFrame(int templateId);
    ~CMainFrame() override;

    // Creation in the template's order; false ends the start-up.
    bool LoadFrame(CHelmDoc* doc);

    CHelmView2* GetView2() const { return m_pView2.get(); }
    CHelmView* GetHelmView() const { return m_pHelmView.get(); }
    CLeftView* GetLeftView() const { return m_pLeftView.get(); }
    static CHelmView* GetProjectFormView();
    void GetSpecialityName(int id, std::string& name) const;
    void LoadSpecialities();
    const std::vector<IdNameEntry>& Specialities() const { return m_arrSpecialities; }
    // The project roles (id, name) by id, which the program lists them from;
    // the project-role dialog keeps it in step with what it stores.
    std::vector<IdNameEntry>& WorkStages() { return m_arrWorkStages; }
    void LoadWorkStages();

    int templateId() const { return m_nTemplateId; }
    const ui::Rect& restoredRect() const { return m_rcRestored; }
    bool projectStatAll() const { return m_bProjectStatAll; }
    int innerRowHeight(int row) const { return m_wndSplitter2.GetRowHeight(row); }
    int leftPaneWidth() const { return m_wndSplitter.GetColumnWidth(0); }

    void WinHelp(unsigned data, unsigned command = 0);
    unsigned OnHelpHitTest() const { return 73729; }
    void RecalcLayout();

    // The commands. Those whose dialog comes with a later module are here so
    // that the menus and their update rules are complete.
    void OnDataBackup();
    void OnDrawingExport();
    void OnProjectStat();
    void OnSystemStat();
    void OnSystemLog();
    void OnBorrowLog();
    void OnProjectLog();
    void OnSystemOption();
    void OnUserManage();
    void OnProjectRoleManage();
    void OnDepartmentManage();
    void OnSpecialtyManage();
    void OnProjectTypeManage();
    void OnBaseTypeManage();
    void OnStructTypeManage();
    void OnStampTemplateManage();
    void OnRoleGroupManage();
    void OnRoleManage();
    void OnStampAttrValue();
    void OnFileStateManage();
    void OnStdLayerManage();
    void OnRedlineTextManage();
    void OnDrawingTypeManage();
    void OnProjectAdd();
    void OnProjectStatus();
    void OnProjectDelete();
    void OnProjectRights();
    void OnProjectPlan();
    void OnProjectQuery();
    void OnProjectRefresh();
    void OnPrintProjectInfo();
    void OnOutputStat();
    void OnPlotStat();
    void OnServerList();
    void OnMoveOut();
    void OnProjectImport();

protected:
    void PreCreateWindow();
    bool OnCreate();
    bool OnCreateClient(CHelmDoc* doc);
    void OnClose() override;

private:
    void mapCommands();
    void mapUpdateRules();
    // The update rules: a right, or the project rules on the selected project.
    void ruleRight(ui::CmdUI& ui, int right) const;
    void ruleA(ui::CmdUI& ui, int right) const;
    void ruleB(ui::CmdUI& ui, int right) const;
    bool isSystemManager() const;
    // A system manager's check for the commands over the whole catalog; the
    // lost catalog told when it could not be read.
    bool mayTouchWholeCatalog() const;
    int userRight(int right) const;
    int projectRight(int project, int right) const;
    // What the rules ask of the user's rights, read once and kept until a
    // command is done (a rights dialog, a login), so an idle program asks
    // the catalog nothing. A read the catalog could not answer (gone, busy)
    // keeps the value known before and is tried again.
    int remembered(std::array<int, 4> key, const std::function<int()>& read) const;
    struct Remembered {
        int value;
        bool fresh;
    };
    mutable std::map<std::array<int, 4>, Remembered> m_rights;
    // Each user's rights, read in one statement for all the rules.
    mutable std::map<int, std::set<int>> m_rightIds;
    mutable uint64_t m_rightsAt = 0;

    int m_nTemplateId;
    ui::SplitterWnd m_wndSplitter;
    ui::SplitterWnd m_wndSplitter2;
    std::unique_ptr<CHelmView> m_pHelmView;
    std::unique_ptr<CLeftView> m_pLeftView;
    std::unique_ptr<CHelmView2> m_pView2;
    ui::Rect m_rcRestored;
    std::vector<IdNameEntry> m_arrSpecialities;
    std::vector<IdNameEntry> m_arrWorkStages;
    bool m_bProjectStatAll = false;
};

}  // namespace helmapp
