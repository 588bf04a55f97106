#pragma once
// The module's own small wizard: a modal sheet that owns an ordered list of
// child pages and shows one of them at a time over a placeholder control,
// with 上一步, 下一步, 创建 and 关闭. Pages are created on first show.
#include <QFont>
#include <string>
#include <vector>

#include "ui/dialog.h"

class QWidget;

namespace tessel {

class CTabSheetDlg;

class CTabPageDlg : public ui::Dialog {
public:
    CTabPageDlg(std::string className, int templateId);
    ~CTabPageDlg() override;

    // The page's answers to the sheet, by default those that never refuse.
    // FALSE from OnCreatePage aborts showing the page.
    virtual bool OnCreatePage() { return true; }
    virtual void OnPageDestroy() {}
    // FALSE keeps the page shown.
    virtual bool OnKillActive() { return true; }
    virtual void OnSetActive() {}
    // FALSE keeps the sheet open.
    virtual bool OnQueryCancel() { return true; }
    // 0 the previous / next page, -1 stay, another value the template id of
    // the page to show.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    // FALSE keeps the sheet open.
    virtual bool OnWizardFinish() { return true; }

    CTabSheetDlg* owner() const { return m_owner; }
    bool created() const { return m_created; }
    bool active() const { return m_active; }
    int templateId() const { return m_templateId; }

protected:
    // The bold font of the page's heading, made when the page is created.
    QFont m_font;
    // Esc inside a page: only the sheet closes.
    void OnCancel() override {}

private:
    friend class CTabSheetDlg;
    bool createIn(CTabSheetDlg& sheet, QWidget* host);
    void destroyPage();
    CTabSheetDlg* m_owner = nullptr;
    bool m_created = false;
    bool m_active = false;
    int m_templateId = 0;
};

class CTabSheetDlg : public ui::Dialog {
public:
    enum : int { IDC_BACK = 12323, IDC_NEXT = 12324, IDC_FINISH = 12325 };
    CTabSheetDlg(std::string className, std::string caption, ui::Wnd* parent = nullptr);

    // The control whose place the pages take; 0 clears it.
    void SetPlaceholder(int controlId) { m_placeholder = controlId; }
    // Appends the page (not owned) with its template id.
    void AddPage(CTabPageDlg* page, int templateId);
    bool ShowPage(CTabPageDlg* page);
    bool HideCurrentPage();
    // The first page of the list that is active; nullptr when none.
    CTabPageDlg* GetCurrentPage() const;
    CTabPageDlg* GetFirstPage() const;
    CTabPageDlg* GetLastPage() const;
    CTabPageDlg* GetPageByTemplate(int templateId) const;
    // Nothing happens when the template lacks the button.
    void EnableFinish(bool enable) { EnableDlgItem(IDC_FINISH, enable); }
    void EnableBack(bool enable) { EnableDlgItem(IDC_BACK, enable); }
    void EnableNext(bool enable) { EnableDlgItem(IDC_NEXT, enable); }

protected:
    // The sheet's own controls: a subclass builds its template and calls
    // this for the buttons' handlers.
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnBack();
    void OnNext();
    void OnFinish();

private:
    int indexOf(const CTabPageDlg* page) const;
    // Shows the page a page's answer asks for; whether one was shown.
    bool go(int answer, int step);
    std::vector<CTabPageDlg*> m_pages;
    int m_placeholder = 0;
};

}  // namespace tessel
