/*
 * Serves a two-page report to the print framework: the preview and the print job are each handed
 * this view, which reports the page count and then draws whichever page is asked for. The texts
 * are fetched through the source callbacks at each drawing, and a callback that is not set gives
 * an empty title or empty lists.
 */
#include "printing/project_report_view.h"

#include <memory>

#include <QFrame>

#include "printing/print_page.h"
#include "printing/project_report.h"

namespace helmapp {

CPrnPreview::~CPrnPreview() { DestroyWindow(); }

bool CPrnPreview::Create(QWidget* parent) {
    // A frame from an earlier call goes first, so calling again replaces it.
    DestroyWindow();
    m_pWidget = new QFrame(parent);
    if (parent) m_pWidget->setGeometry(parent->rect());
    m_pWidget->show();
    return true;
}

void CPrnPreview::DestroyWindow() {
    delete m_pWidget;
    m_pWidget = nullptr;
}

void CPrnPreview::Hide() {
    if (m_pWidget) m_pWidget->hide();
}

std::string CPrnPreview::Title() const {
    // The item's text is joined, never used as a format.
    return (m_source.title ? m_source.title() : std::string()) + "-项目信息";
}

bool CPrnPreview::OnPreparePrinting(ui::PrintInfo& info) {
    info.SetMaxPage(2);
    return DoPreparePrinting(info);
}

void CPrnPreview::OnPrint(ui::DC& dc, ui::PrintInfo& info) {
    const ui::Rect& rc = info.rectDraw;
    if (info.curPage == 1) {
        auto page = std::make_unique<CPrintPage>(rc.left, rc.top, rc.right, rc.bottom, &dc, ui::MM_TEXT);
        std::vector<std::string> lines, tasks, roles;
        if (m_source.data) m_source.data(lines, tasks, roles);
        PrintProjectInfoPage(page.get(), Title(), lines, tasks, roles);
    } else if (info.curPage == 2) {
        auto page = std::make_unique<CPrintPage>(rc.left, rc.top, rc.right, rc.bottom, &dc, ui::MM_TEXT);
        std::vector<std::string> lines;
        if (m_source.stats) m_source.stats(lines);
        PrintDrawingStatPage(page.get(), Title(), lines);
    }
    // Any page but the first ends the job, so a number past 2 stops too, with nothing drawn.
    if (info.curPage != 1) info.continuePrinting = false;
}

void CPrnPreview::OnFilePrintPreview(ui::Wnd* parent) {
    m_bPreviewed = true;
    ui::PrintPreview preview(*this, Title(), parent);
    preview.DoModal();
    m_nPrinted += preview.Printed();
}

int CPrnPreview::OnFilePrint() {
    const int pages = ui::PrintJob::Print(*this, Title());
    // One job counts once, however many pages it printed.
    if (pages > 0) ++m_nPrinted;
    return pages;
}

}  // namespace helmapp
