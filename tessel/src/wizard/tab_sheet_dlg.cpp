/*
 * Runs a modal sheet that shows one of its pages at a time. A click on back or next asks the
 * current page for an answer, go turns the answer into a target page, and ShowPage creates it if
 * needed, hides the old page and activates the new one. No current index is stored: the current
 * page is found by scanning the list for the active flag. Finishing and cancelling poll the
 * created pages, any of which can refuse, and OnDestroy takes the pages down.
 */
#include "wizard/tab_sheet_dlg.h"

#include <QFont>
#include <QVBoxLayout>
#include <QWidget>

namespace tessel {

CTabPageDlg::CTabPageDlg(std::string className, int templateId)
    : Dialog(std::move(className), ""), m_templateId(templateId) {}

CTabPageDlg::~CTabPageDlg() = default;

// The order matters: the widget is attached and the font made before CreateControls, which uses
// both, and OnInitDialog runs once the controls exist. The page stays hidden until ShowPage
// reveals it.
bool CTabPageDlg::createIn(CTabSheetDlg& sheet, QWidget* host) {
    auto* w = new QWidget(host);
    Attach(w, m_templateId, &sheet, false);
    if (host) {
        // The first page gives the host its layout and later pages join it. Qt layouts give hidden
        // widgets no room, so the visible page fills the frame.
        if (!host->layout()) new QVBoxLayout(host);
        host->layout()->setContentsMargins(0, 0, 0, 0);
        host->layout()->addWidget(w);
    }
    m_font = w->font();
    m_font.setPixelSize(16);
    m_font.setWeight(QFont::Bold);
    CreateControls();
    OnInitDialog();
    w->hide();
    return true;
}

void CTabPageDlg::destroyPage() {
    destroyWindowObject();
}

CTabSheetDlg::CTabSheetDlg(std::string className, std::string caption, ui::Wnd* parent)
    : Dialog(std::move(className), std::move(caption), parent) {}

void CTabSheetDlg::CreateControls() {
    OnCommand(IDC_BACK, [this] { OnBack(); });
    OnCommand(IDC_NEXT, [this] { OnNext(); });
    OnCommand(IDC_FINISH, [this] { OnFinish(); });
}

void CTabSheetDlg::AddPage(CTabPageDlg* page, int templateId) {
    if (!page) return;
    page->m_templateId = templateId;
    m_pages.push_back(page);
}

int CTabSheetDlg::indexOf(const CTabPageDlg* page) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page) return static_cast<int>(i);
    return -1;
}

CTabPageDlg* CTabSheetDlg::GetCurrentPage() const {
    for (CTabPageDlg* p : m_pages)
        if (p->m_active) return p;
    return nullptr;
}

CTabPageDlg* CTabSheetDlg::GetFirstPage() const { return m_pages.empty() ? nullptr : m_pages.front(); }
CTabPageDlg* CTabSheetDlg::GetLastPage() const { return m_pages.empty() ? nullptr : m_pages.back(); }

CTabPageDlg* CTabSheetDlg::GetPageByTemplate(int templateId) const {
    for (CTabPageDlg* p : m_pages)
        if (p->m_templateId == templateId) return p;
    return nullptr;
}

// Also true when no page is active, which lets the very first ShowPage go through. The page's
// OnKillActive can veto.
bool CTabSheetDlg::HideCurrentPage() {
    CTabPageDlg* current = GetCurrentPage();
    if (!current) return true;
    if (!current->OnKillActive()) return false;
    if (current->widget()) current->widget()->hide();
    current->m_active = false;
    return true;
}

bool CTabSheetDlg::ShowPage(CTabPageDlg* page) {
    if (!page) return false;
    if (!page->m_created) {
        Wnd* holder = m_placeholder ? GetDlgItem(m_placeholder) : nullptr;
        // Without a placeholder control the page is put straight into the sheet's own widget.
        if (!page->createIn(*this, holder ? holder->widget() : widget())) return false;
        page->m_created = true;
        page->m_owner = this;
        if (!page->OnCreatePage()) return false;
    }
    // Hiding comes after creation, so if the new page cannot be created, or the current one
    // refuses to leave, the current page stays on screen.
    if (!HideCurrentPage()) return false;
    if (QWidget* w = page->widget()) {
        w->setEnabled(true);
        w->show();
        w->update();
    }
    // The active flag is set after this call, so inside OnSetActive GetCurrentPage still finds no
    // page.
    page->OnSetActive();
    page->m_active = true;
    if (widget()) widget()->update();
    return true;
}

bool CTabSheetDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!HideCurrentPage()) return true;
    EnableBack(false);
    // With three pages the sheet opens with only next enabled of the three; with a single page
    // finish is enabled at once.
    const bool single = m_pages.size() < 2;
    EnableFinish(single);
    EnableNext(!single);
    ShowPage(GetFirstPage());
    return true;
}

bool CTabSheetDlg::go(int answer, int step) {
    CTabPageDlg* current = GetCurrentPage();
    if (answer == -1) return false;
    CTabPageDlg* target = nullptr;
    if (answer == 0) {
        const int at = indexOf(current) + step;
        // The test of current is needed: indexOf(nullptr) is -1, and a step of 1 would make it 0,
        // a valid index.
        if (current && at >= 0 && at < static_cast<int>(m_pages.size())) target = m_pages[static_cast<size_t>(at)];
    } else {
        target = GetPageByTemplate(answer);
    }
    return target && ShowPage(target);
}

// Finish goes off only on reaching the first page. Of three pages, going back from the third to
// the second leaves it enabled, since the last page has been seen.
void CTabSheetDlg::OnBack() {
    CTabPageDlg* current = GetCurrentPage();
    if (!current || !go(current->OnWizardBack(), -1)) return;
    if (GetCurrentPage() == GetFirstPage()) {
        EnableBack(false);
        EnableFinish(false);
    }
    EnableNext(true);
}

void CTabSheetDlg::OnNext() {
    CTabPageDlg* current = GetCurrentPage();
    if (!current || !go(current->OnWizardNext(), 1)) return;
    // The current page is read again because an answer may have jumped to any page, not just the
    // neighbour.
    if (GetCurrentPage() == GetLastPage()) {
        EnableNext(false);
        EnableFinish(true);
    }
    EnableBack(true);
}

// The shown page must agree to leave first, then each created page is asked in list order and the
// first refusal stops the rest. Pages never shown are not asked.
void CTabSheetDlg::OnFinish() {
    if (CTabPageDlg* current = GetCurrentPage(); current && !current->OnKillActive()) return;
    for (CTabPageDlg* p : m_pages)
        if (p->m_created && !p->OnWizardFinish()) return;
    if (!UpdateData(true)) return;
    EndDialog(IDC_FINISH);
}

void CTabSheetDlg::OnCancel() {
    for (CTabPageDlg* p : m_pages)
        if (p->m_created && !p->OnQueryCancel()) return;
    EndDialog(ui::IDCANCEL);
}

void CTabSheetDlg::OnDestroy() {
    for (CTabPageDlg* p : m_pages) {
        // OnKillActive is asked of every created page here, shown or not.
        if (!p->m_created || !p->OnKillActive()) continue;
        p->OnPageDestroy();
        p->destroyPage();
        // Clearing the flags makes a later ShowPage create the page anew.
        p->m_created = false;
        p->m_active = false;
    }
    // The base comes last because the page widgets are children of the sheet's widget.
    Dialog::OnDestroy();
}

}  // namespace tessel
