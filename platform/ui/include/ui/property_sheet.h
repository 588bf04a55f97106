#pragma once
// Property sheets and wizards: pages are dialogs shown one at a time in the
// sheet; the sheet's buttons are OK, Cancel and Apply, or Back, Next and
// Finish in wizard mode, all reachable by id like any control.
#include <string>
#include <vector>

#include "ui/dialog.h"

class QStackedWidget;
class QTabBar;

namespace ui {

class PropertySheet;

inline constexpr unsigned PSWIZB_BACK = 0x1;
inline constexpr unsigned PSWIZB_NEXT = 0x2;
inline constexpr unsigned PSWIZB_FINISH = 0x4;
inline constexpr unsigned PSWIZB_DISABLEDFINISH = 0x8;

class PropertyPage : public Dialog {
public:
    PropertyPage(std::string className, std::string title);
    PropertySheet* GetSheet() const { return m_sheet; }
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }
    bool isCreated() const { return m_created; }

    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return UpdateData(true); }
    virtual bool OnApply() { SetModified(false); return true; }
    virtual void OnReset() {}
    virtual bool OnQueryCancel() { return true; }
    // Wizard moves: 0 the next or previous page, -1 stay, or a page index.
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }
    virtual bool OnWizardFinish() { return true; }

    bool OnCmdMsg(int id) override;

protected:
    bool CreateWindowObject(Wnd* parent) override;

private:
    friend class PropertySheet;
    // The page's window and controls, not yet initialised.
    void makeControls(PropertySheet& sheet, QWidget* host);
    bool createPage(PropertySheet& sheet, QWidget* host);
    PropertySheet* m_sheet = nullptr;
    bool m_modified = false;
    bool m_controlsMade = false;
    bool m_created = false;
};

class PropertySheet : public Dialog {
public:
    PropertySheet(std::string className, std::string caption, Wnd* parent = nullptr, int startPage = 0);

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    PropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    bool SetActivePage(int index);
    void SetWizardMode() { m_wizard = true; }
    bool IsWizard() const { return m_wizard; }
    void SetWizardButtons(unsigned flags);
    unsigned GetWizardButtons() const { return m_wizButtons; }
    // As a posted message: the buttons change once the handler that asks
    // (a page's initialisation or its Back or Next) has returned.
    void PostWizardButtons(unsigned flags) { m_postedButtons = int(flags); }
    void SetFinishText(std::string_view text);
    void PageChanged();  // a page was modified: Apply becomes active

    bool OnCmdMsg(int id) override;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    bool CreateWindowObject(Wnd* parent) override;

private:
    bool applyAll();
    void showPage(int index);
    // Puts the page's window in its place in the stack, made once.
    void placePage(int index);
    std::vector<PropertyPage*> m_pages;
    QStackedWidget* m_stack = nullptr;
    QTabBar* m_tabs = nullptr;
    int m_active = -1;
    int m_start = 0;
    bool m_wizard = false;
    unsigned m_wizButtons = PSWIZB_NEXT;
    int m_postedButtons = -1;
    void applyPostedButtons();
};

}  // namespace ui
