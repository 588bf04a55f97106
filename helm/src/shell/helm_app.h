#pragma once
// The administration program's application object: the start-up road from
// the single-instance check to the shown main window, and the exit.
#include <memory>
#include <string>

#include "shell/form_view.h"
#include "shell/helm_doc.h"
#include "shell/left_view.h"
#include "ui/single_instance.h"

namespace helmapp {

class CMainFrame;

// The titles the statistics pages put in place of the priority codes 0, 1, 2.
extern const char* const g_priorityTitles[3];

class CHelmApp {
public:
    CHelmApp();
    ~CHelmApp();

    bool InitInstance();
    int ExitInstance();
    void OnAppAbout();

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CHelmDoc* GetDocument() const { return m_pDocument.get(); }
    const std::string& title() const { return m_strTitle; }
    // Brings the main window forward, as a later start of the program asks.
    void BringForward();
    int raiseCount() const { return m_nRaised; }

    int m_nCurProjectId = -1;
    bool m_hCrashReport = false;
    CLeftView* m_pLeftView = nullptr;
    CHelmView* m_pHelmView = nullptr;
    std::string m_strHelpPath;

private:
    bool processShellCommand(int templateId);
    // isManager: the user's IsSysManager as the start-up read it.
    void cutMenu(int isManager);
    // The login dialog; its user id, or -1 when it was not confirmed.
    int runLogin();

    ui::SingleInstance m_instance;
    std::unique_ptr<CHelmDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::string m_strTitle;
    int m_nRaised = 0;
};

extern CHelmApp theApp;

}  // namespace helmapp
