// Printing a view: the print dialog, the page loop of a print job and the
// preview window.
#include "ui/print.h"

#include <algorithm>

#include <QAction>
#include <QKeySequence>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/app.h"
#include "ui/message_box.h"

namespace ui {

// ---- print dialog ----

PrintDialog::PrintDialog(PrintInfo& info, Wnd* parent) : Dialog("CPrintDialog", "打印", parent), m_info(info) {}

// The system's printers come first and the PDF entry is always last. OnInitDialog, ChoosePdf and
// OnOK recognise it by that position and not by its text, so nothing may be appended after it.
std::vector<std::string> PrintDialog::PrinterNames() {
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    names.push_back(kPdfFile);
    return names;
}

// The fields are built empty; OnInitDialog fills them from m_info once they all exist.
void PrintDialog::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* row = new QHBoxLayout;
    row->addWidget(Add<Static>(0, "打印机(&N):").widget());
    row->addWidget(Add<ComboBox>(IDC_PRINTER).widget(), 1);
    lay->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(Add<Static>(0, "文件名(&F):").widget());
    row->addWidget(Add<Edit>(IDC_PDF_PATH).widget(), 1);
    lay->addLayout(row);
    NewRadioGroup();
    lay->addWidget(Add<Button>(IDC_ALL, "全部(&A)", BS_AUTORADIOBUTTON).widget());
    row = new QHBoxLayout;
    row->addWidget(Add<Button>(IDC_RANGE, "页码范围(&G)", BS_AUTORADIOBUTTON).widget());
    row->addWidget(Add<Static>(0, "从(&F):").widget());
    row->addWidget(Add<Edit>(IDC_FROM, "", ES_NUMBER).widget());
    row->addWidget(Add<Static>(0, "到(&T):").widget());
    row->addWidget(Add<Edit>(IDC_TO, "", ES_NUMBER).widget());
    lay->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(Add<Static>(0, "份数(&C):").widget());
    row->addWidget(Add<Edit>(IDC_COPIES, "", ES_NUMBER).widget());
    row->addStretch(1);
    row->addWidget(Add<Button>(IDOK, "确定", BS_DEFPUSHBUTTON).widget());
    row->addWidget(Add<Button>(IDCANCEL, "取消").widget());
    lay->addLayout(row);
}

bool PrintDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    m_names = PrinterNames();
    auto* box = Item<ComboBox>(IDC_PRINTER);
    // The PDF entry is the starting choice and stays chosen when no printer matches. With two
    // printers the list has three entries: chosen starts at 2 and the loop compares only 0 and 1,
    // so a wanted name is never matched against the PDF entry.
    int chosen = int(m_names.size()) - 1;
    const std::string wanted =
        m_info.printerName.empty() ? QPrinterInfo::defaultPrinterName().toStdString() : m_info.printerName;
    for (size_t i = 0; i + 1 < m_names.size(); ++i)
        if (!wanted.empty() && m_names[i] == wanted) chosen = int(i);
    for (const std::string& n : m_names) box->AddString(n);
    box->SetCurSel(chosen);
    SetDlgItemText(IDC_PDF_PATH, m_info.pdfPath);
    CheckRadioButton(IDC_ALL, IDC_RANGE, IDC_ALL);
    SetDlgItemInt(IDC_FROM, m_info.minPage);
    // An unknown last page is a marker and not a number to show, so the field then repeats the
    // first page.
    SetDlgItemInt(IDC_TO, m_info.maxPage == kUnknownMaxPage ? m_info.minPage : m_info.maxPage);
    SetDlgItemInt(IDC_COPIES, std::max(1, m_info.copies));
    if (m_info.noPageNumbers)
        for (int id : {IDC_RANGE, IDC_FROM, IDC_TO}) EnableDlgItem(id, false);
    // Without a printer the file name is what the user has to give.
    if (chosen == int(m_names.size()) - 1) {
        // The focus is placed here, and false reports that; the other path returns true and leaves
        // the focus alone.
        GotoDlgCtrl(IDC_PDF_PATH);
        return false;
    }
    return true;
}

// Changes the controls only; m_info gets the path in OnOK. The index comes from m_names, so
// OnInitDialog must have run before.
void PrintDialog::ChoosePdf(const std::string& path) {
    Item<ComboBox>(IDC_PRINTER)->SetCurSel(int(m_names.size()) - 1);
    SetDlgItemText(IDC_PDF_PATH, path);
}

// The numbers are not checked here, since OnOK limits them to the view's pages when it reads them
// back.
void PrintDialog::ChoosePages(int from, int to) {
    CheckRadioButton(IDC_ALL, IDC_RANGE, IDC_RANGE);
    SetDlgItemInt(IDC_FROM, from);
    SetDlgItemInt(IDC_TO, to);
}

void PrintDialog::OnOK() {
    const int sel = Item<ComboBox>(IDC_PRINTER)->GetCurSel();
    // No selection at all counts as the PDF entry, which also keeps a negative index away from
    // m_names below.
    const bool pdf = sel < 0 || sel == int(m_names.size()) - 1;
    const std::string path = GetDlgItemText(IDC_PDF_PATH);
    if (pdf && path.empty()) {
        MessageBox("请输入文件名。", "打印", MB_OK | MB_ICONEXCLAMATION);
        GotoDlgCtrl(IDC_PDF_PATH);
        return;
    }
    // One target is filled and the other cleared, so a path left in the edit field cannot turn a
    // job for a printer into a file: PrinterDC looks at the path first.
    m_info.printerName = pdf ? std::string() : m_names[size_t(sel)];
    m_info.pdfPath = pdf ? path : std::string();
    m_info.fromPage = m_info.minPage;
    m_info.toPage = m_info.maxPage;
    // For a view with pages 1 to 10, entering 5 to 20 gives 5 to 10. Entering 12 to 15 gives 12 to
    // 10, and PrintOn's loop then runs no page.
    if (!m_info.noPageNumbers && GetCheckedRadioButton(IDC_ALL, IDC_RANGE) == IDC_RANGE) {
        // A range is kept within the view's pages; one past them prints nothing.
        m_info.fromPage = std::max(m_info.minPage, GetDlgItemInt(IDC_FROM));
        m_info.toPage = std::min(m_info.maxPage, GetDlgItemInt(IDC_TO));
    }
    m_info.copies = std::max(1, GetDlgItemInt(IDC_COPIES));
    Dialog::OnOK();
}

// ---- the print job ----

void PrintView::OnPrepareDC(DC&, PrintInfo* info) {
    // While the page count is unknown, only page 1 goes on by default. A view that finds its end
    // as it prints has to override this and set continuePrinting itself for the later pages.
    if (info) info->continuePrinting = info->maxPage != kUnknownMaxPage || info->curPage == 1;
}

// A preview needs no choices from the user and goes straight on; otherwise a cancelled dialog
// returns false, which stops the job.
bool PrintView::DoPreparePrinting(PrintInfo& info) {
    if (info.preview) return true;
    PrintDialog dlg(info, printParent);
    return dlg.DoModal() == IDOK;
}

// Returns null when no target was chosen or the device reports no width. Copies are set here
// because the printer needs them before StartDoc begins painting.
std::unique_ptr<PrinterDC> PrintJob::MakePrinterDC(const PrintInfo& info, int dpi) {
    if (info.printerName.empty() && info.pdfPath.empty()) return nullptr;
    auto dc = std::make_unique<PrinterDC>(info.pdfPath, dpi, info.orientation, info.printerName);
    dc->SetCopies(info.copies);
    if (dc->GetDeviceCaps(HORZRES) <= 0) return nullptr;
    return dc;
}

int PrintJob::PrintOn(PrintView& view, DC& dc, PrintInfo& info, std::string_view docName) {
    info.rectDraw = Rect{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    info.continuePrinting = true;
    view.OnBeginPrinting(dc, info);
    // Both ends are limited again because info need not come from the dialog. A request for 2 to 5
    // in a view with pages 1 to 3 prints 2 and 3.
    const int first = std::max(info.fromPage, info.minPage);
    const int last = std::min(info.toPage, info.maxPage);
    int printed = 0;
    bool started = false;
    for (int page = first; page <= last && info.continuePrinting; ++page) {
        info.curPage = page;
        // This runs before StartPage and, for the first page, before StartDoc. A PrinterDC's
        // painter has not begun at that point, so the view can decide here whether to go on but
        // cannot draw yet.
        view.OnPrepareDC(dc, &info);
        if (!info.continuePrinting) break;
        // The document starts with its first page: a range without pages leaves no file.
        if (!started) {
            if (dc.StartDoc(docName) <= 0) break;
            started = true;
        }
        if (dc.StartPage() <= 0) break;
        view.OnPrint(dc, info);
        dc.EndPage();
        ++printed;
    }
    // A failed StartDoc leaves started false, so only a document that was opened is closed.
    // OnEndPrinting follows every way out of the loop and so always pairs with OnBeginPrinting.
    if (started) dc.EndDoc();
    view.OnEndPrinting(dc, info);
    return printed;
}

// Zero covers a cancelled dialog, a missing target and a job without pages alike.
int PrintJob::Print(PrintView& view, std::string_view docName) {
    PrintInfo info;
    if (!view.OnPreparePrinting(info)) return 0;
    std::unique_ptr<PrinterDC> dc = MakePrinterDC(info);
    if (!dc) return 0;
    return PrintOn(view, *dc, info, docName);
}

// ---- preview ----

struct PrintPreview::Impl {
    QPrinter printer{QPrinter::HighResolution};
    // Null until CreateControls has run, which is why the accessors below test it.
    QPrintPreviewWidget* preview = nullptr;
};

PrintPreview::PrintPreview(PrintView& view, std::string docName, Wnd* parent)
    : Dialog("CPreviewView", "打印预览", parent), m_view(view), m_docName(std::move(docName)) {
    EnsureApplication();
    m_impl = std::make_unique<Impl>();
    // PrinterDC takes its resolution from this printer, so preview pages are laid out at 300 dots
    // per inch.
    m_impl->printer.setResolution(300);
    m_impl->printer.setPageSize(QPageSize(QPageSize::A4));
    m_impl->printer.setFullPage(true);
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::CreateControls() {
    QWidget* w = widget();
    w->resize(800, 900);
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(w);
    struct ToolButton {
        int id;
        const char* text;
        QKeySequence key;
    };
    const ToolButton buttons[] = {
        {ID_PREVIEW_PRINT, "打印(&P)...", QKeySequence(QKeySequence::Print)},
        {ID_PREVIEW_NEXT, "下一页(&N)", QKeySequence(Qt::Key_PageDown)},
        {ID_PREVIEW_PREV, "上一页(&V)", QKeySequence(Qt::Key_PageUp)},
        {ID_PREVIEW_ZOOMIN, "放大(&I)", QKeySequence(QKeySequence::ZoomIn)},
        {ID_PREVIEW_ZOOMOUT, "缩小(&O)", QKeySequence(QKeySequence::ZoomOut)},
        {ID_PREVIEW_CLOSE, "关闭(&C)", QKeySequence()}};
    for (const ToolButton& b : buttons) {
        QAction* a = bar->addAction(QString::fromUtf8(b.text));
        a->setShortcut(b.key);
        // The id is captured by value because the handler outlives the loop and the local array.
        QObject::connect(a, &QAction::triggered, w, [this, id = b.id] { OnCmdMsg(id); });
    }
    lay->addWidget(bar);
    m_impl->preview = new QPrintPreviewWidget(&m_impl->printer, w);
    lay->addWidget(m_impl->preview, 1);
    m_info = PrintInfo{};
    m_info.preview = true;
    // Each repaint request runs the whole print job again into the preview's printer. It works on
    // a copy of m_info, so what one run changes, such as curPage or continuePrinting, does not
    // reach the next.
    QObject::connect(m_impl->preview, &QPrintPreviewWidget::paintRequested, w, [this](QPrinter* p) {
        PrinterDC dc(*p);
        dc.SetShownScaled(true);
        PrintInfo info = m_info;
        info.fromPage = info.minPage;
        info.toPage = info.maxPage;
        PrintJob::PrintOn(m_view, dc, info, m_docName);
    });
    // The view sets its page limits in m_info here, before updatePreview asks for the pages and
    // the handler above copies them.
    m_view.OnPreparePrinting(m_info);
    m_impl->preview->fitInView();
    m_impl->preview->updatePreview();
    OnCommand(ID_PREVIEW_NEXT, [this] { SetCurrentPage(CurrentPage() + 1); });
    OnCommand(ID_PREVIEW_PREV, [this] { SetCurrentPage(CurrentPage() - 1); });
    OnCommand(ID_PREVIEW_ZOOMIN, [this] { m_impl->preview->zoomIn(); });
    OnCommand(ID_PREVIEW_ZOOMOUT, [this] { m_impl->preview->zoomOut(); });
    OnCommand(ID_PREVIEW_CLOSE, [this] { EndDialog(IDCANCEL); });
    // Print starts from a fresh PrintInfo, not the preview's, so the print dialog can appear, with
    // this window as its parent. m_printed counts jobs that printed at least one page, not pages.
    OnCommand(ID_PREVIEW_PRINT, [this] {
        m_view.printParent = this;
        if (PrintJob::Print(m_view, m_docName) > 0) ++m_printed;
    });
}

int PrintPreview::PageCount() const { return m_impl->preview ? m_impl->preview->pageCount() : 0; }

int PrintPreview::CurrentPage() const { return m_impl->preview ? m_impl->preview->currentPage() : 0; }

// Pages count from 1, and a number outside the range is ignored, so Next on the last page and
// Previous on the first do nothing.
void PrintPreview::SetCurrentPage(int page) {
    if (m_impl->preview && page >= 1 && page <= PageCount()) m_impl->preview->setCurrentPage(page);
}

double PrintPreview::Zoom() const { return m_impl->preview ? m_impl->preview->zoomFactor() : 0.0; }

// Saves the window as shown, toolbar included, and not a page at print resolution.
bool PrintPreview::GrabPng(const std::string& path) const {
    if (!m_impl->preview) return false;
    return widget()->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace ui
