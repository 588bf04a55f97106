/*
 * Runs a set of pages inside one dialog, either behind a tab bar or as a wizard with Back, Next
 * and Finish. Creating the window puts one blank placeholder per page in a stacked widget, and a
 * page's real controls take that place when they are first needed. A page has the same index in
 * m_pages, in the stack and in the tab bar, and m_active holds the index on show, or -1 before the
 * first. Button presses arrive in OnCmdMsg, which asks the pages' hooks and then moves, applies or
 * ends the dialog.
 */
#include "ui/property_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "qt_util.h"

namespace ui {
using detail::q;

PropertyPage::PropertyPage(std::string className, std::string title) : Dialog(std::move(className), std::move(title)) {}

void PropertyPage::SetModified(bool changed) {
    m_modified = changed;
    if (changed && m_sheet) m_sheet->PageChanged();
}

bool PropertyPage::OnCmdMsg(int id) { return CmdTarget::OnCmdMsg(id); }

// The ordinary creation path is refused: a page gets its widget from makeControls, inside the
// sheet's stack.
bool PropertyPage::CreateWindowObject(Wnd*) { return false; }

void PropertyPage::makeControls(PropertySheet& sheet, QWidget* host) {
    m_sheet = &sheet;
    destroyWindowObject();
    auto* w = new QWidget(host);
    w->setWindowTitle(q(caption()));  // the page's tab shows it
    Attach(w, 0, &sheet, false);
    CreateControls();
    m_controlsMade = true;
}

bool PropertyPage::createPage(PropertySheet& sheet, QWidget* host) {
    // showPage calls placePage first, so the controls normally exist by now and only the
    // initialisation below is left.
    if (!m_controlsMade) makeControls(sheet, host);
    m_created = true;
    m_modified = false;
    OnInitDialog();
    return true;
}

PropertySheet::PropertySheet(std::string className, std::string caption, Wnd* parent, int startPage)
    : Dialog(std::move(className), std::move(caption), parent), m_start(startPage) {}

// The sheet keeps the bare pointer, so the page must stay alive while the sheet uses it. A page
// added while the stack exists gets its placeholder and tab at once; an earlier one gets them in
// CreateControls.
void PropertySheet::AddPage(PropertyPage* page) {
    if (!page) return;
    page->m_sheet = this;
    m_pages.push_back(page);
    if (m_stack) {
        m_stack->addWidget(new QWidget);
        if (m_tabs) m_tabs->addTab(q(page->caption()));
    }
}

PropertyPage* PropertySheet::GetPage(int index) const {
    return (index >= 0 && index < int(m_pages.size())) ? m_pages[std::size_t(index)] : nullptr;
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(m_active); }

bool PropertySheet::CreateWindowObject(Wnd* parent) {
    // Pages may still hold widgets from an earlier showing. With both flags reset, they are built
    // and initialised again when next shown.
    for (PropertyPage* p : m_pages) {
        p->destroyWindowObject();
        p->m_controlsMade = false;
        p->m_created = false;
    }
    m_active = -1;
    m_stack = nullptr;
    m_tabs = nullptr;
    return Dialog::CreateWindowObject(parent);
}

void PropertySheet::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    if (!m_wizard) {
        m_tabs = new QTabBar(w);
        for (PropertyPage* p : m_pages) m_tabs->addTab(q(p->caption()));
        lay->addWidget(m_tabs);
        // Connected after the tabs are added, because a QTabBar makes its first tab current and
        // emits this signal while being filled.
        QObject::connect(m_tabs, &QTabBar::currentChanged, m_tabs, [this](int index) {
            if (index == m_active || index < 0) return;
            if (!SetActivePage(index)) {
                // The bar has already moved when the page refuses to be left, so it is put back
                // without a second signal.
                QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(m_active);
            }
        });
    }
    m_stack = new QStackedWidget(w);
    for (std::size_t i = 0; i < m_pages.size(); ++i) m_stack->addWidget(new QWidget);
    lay->addWidget(m_stack, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto add = [&](int id, const char* text) { row->addWidget(Add<Button>(id, text).widget()); };
    if (m_wizard) {
        add(ID_WIZBACK, "< 上一步(&B)");
        add(ID_WIZNEXT, "下一步(&N) >");
        add(ID_WIZFINISH, "完成");
        add(IDCANCEL, "取消");
        add(IDHELP, "帮助");
        GetDlgItem(IDHELP)->ShowWindow(SW_HIDE);
        SetDefID(ID_WIZNEXT);
    } else {
        add(IDOK, "确定");
        add(IDCANCEL, "取消");
        add(ID_APPLY_NOW, "应用(&A)");
        add(IDHELP, "帮助");
        GetDlgItem(ID_APPLY_NOW)->EnableWindow(false);
        GetDlgItem(IDHELP)->ShowWindow(SW_HIDE);
        SetDefID(IDOK);
    }
    lay->addLayout(row);
}

bool PropertySheet::OnInitDialog() {
    Dialog::OnInitDialog();
    // A wizard is as large as its largest page from the start, so that Next
    // never resizes it: every page's controls are made now, each page is
    // initialised when first shown.
    if (m_wizard)
        for (int i = 0; i < int(m_pages.size()); ++i) placePage(i);
    // An out-of-range start is pulled in: with three pages, 7 opens page 2 and -1 opens page 0. An
    // empty sheet is kept out because std::clamp needs its upper bound, here -1, not to lie below
    // 0.
    if (!m_pages.empty()) showPage(std::clamp(m_start, 0, int(m_pages.size()) - 1));
    // Uses what m_wizButtons holds by now, including flags set before the window existed or by the
    // first page's OnSetActive.
    if (m_wizard) SetWizardButtons(m_wizButtons);
    applyPostedButtons();
    // The buttons stand where they will be shown, so that a sheet's own
    // initialisation can read their places and move one into another's.
    QWidget* w = widget();
    if (!w->testAttribute(Qt::WA_Resized)) w->adjustSize();
    // adjustSize lays out before it resizes, and a window not yet shown gets
    // its resize event only when shown: lay out again at the new size.
    if (QLayout* lay = w->layout()) {
        lay->invalidate();
        lay->activate();
    }
    return true;
}

void PropertySheet::placePage(int index) {
    PropertyPage* page = GetPage(index);
    if (!page || !m_stack || page->m_controlsMade) return;
    QWidget* placeholder = m_stack->widget(index);
    page->makeControls(*this, m_stack);
    m_stack->insertWidget(index, page->widget());
    m_stack->removeWidget(placeholder);
    delete placeholder;
}

// Does not ask the page being left; SetActivePage does that. The first showing also runs the
// page's initialisation, after which its tab is relabelled in case the caption changed there.
void PropertySheet::showPage(int index) {
    PropertyPage* page = GetPage(index);
    if (!page || !m_stack) return;
    if (!page->m_created) {
        placePage(index);
        page->createPage(*this, m_stack);
        if (m_tabs) m_tabs->setTabText(index, q(page->GetWindowText()));
    }
    m_active = index;
    m_stack->setCurrentIndex(index);
    // A wizard's title bar shows the caption of the page it shows.
    if (m_wizard) {
        const std::string title = page->GetWindowText();
        SetWindowText(title.empty() ? caption() : title);
    }
    if (m_tabs) {
        QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    // Comes last, so that the page finds itself active and its widget current, and can set the
    // wizard buttons for itself.
    page->OnSetActive();
}

bool PropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return false;
    if (index == m_active) return true;
    if (PropertyPage* cur = GetActivePage(); cur && !cur->OnKillActive()) return false;
    showPage(index);
    return true;
}

// The flags are stored even when there is no window to show them. PSWIZB_BACK with PSWIZB_FINISH
// enables Back, hides Next, and makes Finish visible, enabled and the default;
// PSWIZB_DISABLEDFINISH alone shows Finish greyed.
void PropertySheet::SetWizardButtons(unsigned flags) {
    m_wizButtons = flags;
    if (!m_wizard || !IsWindow()) return;
    bool finish = flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    if (Wnd* b = GetDlgItem(ID_WIZBACK)) b->EnableWindow(flags & PSWIZB_BACK);
    if (Wnd* n = GetDlgItem(ID_WIZNEXT)) {
        n->ShowWindow(finish ? SW_HIDE : SW_SHOW);
        n->EnableWindow(flags & PSWIZB_NEXT);
    }
    if (Wnd* f = GetDlgItem(ID_WIZFINISH)) {
        f->ShowWindow(finish ? SW_SHOW : SW_HIDE);
        f->EnableWindow(flags & PSWIZB_FINISH);
    }
    SetDefID(finish ? ID_WIZFINISH : ID_WIZNEXT);
}

// A negative value means nothing is posted. OnCmdMsg calls this after the page change, so posted
// flags win over those the new page set in OnSetActive.
void PropertySheet::applyPostedButtons() {
    if (m_postedButtons < 0) return;
    const unsigned flags = unsigned(m_postedButtons);
    m_postedButtons = -1;
    SetWizardButtons(flags);
}

void PropertySheet::SetFinishText(std::string_view text) {
    if (Wnd* f = GetDlgItem(ID_WIZFINISH)) f->SetWindowText(text);
    SetWizardButtons(PSWIZB_FINISH);
}

void PropertySheet::PageChanged() {
    if (Wnd* a = GetDlgItem(ID_APPLY_NOW)) a->EnableWindow(true);
}

// Stops at the first page that refuses: if page 1 fails, page 0 is already applied and page 2 is
// not asked. Pages that were never shown are skipped, and Apply is disabled only when all the
// others agree.
bool PropertySheet::applyAll() {
    if (PropertyPage* cur = GetActivePage(); cur && !cur->OnKillActive()) return false;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        PropertyPage* p = m_pages[i];
        if (!p->m_created) continue;
        if (!p->OnApply()) {
            showPage(int(i));
            return false;
        }
    }
    if (Wnd* a = GetDlgItem(ID_APPLY_NOW)) a->EnableWindow(false);
    return true;
}

bool PropertySheet::OnCmdMsg(int id) {
    if (CmdTarget::OnCmdMsg(id)) return true;
    PropertyPage* cur = GetActivePage();
    switch (id) {
    case IDOK:
        if (applyAll()) EndDialog(IDOK);
        return true;
    case ID_APPLY_NOW: applyAll(); return true;
    case IDCANCEL:
        if (cur && !cur->OnQueryCancel()) return true;
        for (PropertyPage* p : m_pages)
            if (p->m_created) p->OnReset();
        EndDialog(IDCANCEL);
        return true;
    case ID_WIZNEXT: {
        if (!cur) return true;
        // The page answers -1 to stay, 0 for the neighbour, or a page index to jump to. From page
        // 1, 0 leads to page 2 and 3 leads to page 3. On the last page the neighbour is out of
        // range, so SetActivePage refuses and the sheet stays.
        int to = cur->OnWizardNext();
        if (to != -1) SetActivePage(to == 0 ? m_active + 1 : to);
        applyPostedButtons();
        return true;
    }
    case ID_WIZBACK: {
        if (!cur) return true;
        int to = cur->OnWizardBack();
        if (to != -1) SetActivePage(to == 0 ? m_active - 1 : to);
        applyPostedButtons();
        return true;
    }
    case ID_WIZFINISH:
        // Finish ends the dialog on the current page's word alone; OnApply is not called for the
        // pages.
        if (!cur || cur->OnWizardFinish()) EndDialog(ID_WIZFINISH);
        return true;
    default: return false;
    }
}

}  // namespace ui
