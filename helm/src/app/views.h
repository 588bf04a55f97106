#pragma once
// The document and the three views of the main frame: the project tree on the
// left, the project form above and the drawing statistics below.
#include <string>

#include "ui/frame.h"
#include "ui/wnd.h"

class QWidget;

namespace helmapp {

class CHelmDoc {
public:
    CHelmDoc() = default;
    virtual ~CHelmDoc() = default;
    virtual bool OnNewDocument() { return true; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    const std::string& GetTitle() const { return m_strTitle; }

private:
    std::string m_strTitle;
};

// A pane of the frame: a window that takes commands and update requests when
// it is the active view.
class CHelmPane : public ui::Wnd, public ui::CmdUITarget {
public:
    explicit CHelmPane(CHelmDoc* doc) : m_pDocument(doc) {}
    CHelmDoc* GetDocument() const { return m_pDocument; }
    // Creates the pane's window as a child of parent.
    virtual bool Create(QWidget* parent) = 0;

protected:
    CHelmDoc* m_pDocument;
};

class CLeftView : public CHelmPane {
public:
    using CHelmPane::CHelmPane;
    bool Create(QWidget* parent) override;
    void FillProjectTree();
    void OnDeleteProject();
    void OnPrintProjectInfo();
};

class CHelmView : public CHelmPane {
public:
    using CHelmPane::CHelmPane;
    bool Create(QWidget* parent) override;
    void OnUserManage();
    void OnProjectRoleManage();
    void OnProjectStatus();
    void OnProjectQuery();
    void ShowProjectLog();
};

class CHelmView2 : public CHelmPane {
public:
    using CHelmPane::CHelmPane;
    bool Create(QWidget* parent) override;
};

}  // namespace helmapp
