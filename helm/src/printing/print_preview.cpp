// The preview window of the self-drawing reports, its canvas and the go-to
// dialog.
#include "printing/print_preview.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QWheelEvent>

#include "ui/message_box.h"
#include "ui/print.h"

namespace helmapp {

// The first page holds kPreviewFirstRows rows and each later one kPreviewNextRows. With one full
// later page and one row over, rest is kPreviewNextRows + 1: the division gives 1, plus 1 for the
// first page, and the remainder adds the third.
int PreviewPageCount(int rows) {
    // Integer division truncating towards zero, as the count has always been made.
    const int rest = rows - kPreviewFirstRows;
    int pages = rest / kPreviewNextRows + 1;
    // Only a positive remainder adds a page. When the rows fall short of a full first page by less
    // than kPreviewNextRows, the division gives 0, the remainder is negative or zero, and the
    // count stays at 1.
    if (rest % kPreviewNextRows > 0) ++pages;
    return pages;
}

// ---------------------------------------------------------------- the canvas

namespace {

// The highest position a bar takes: its range less the visible page.
int maxPos(const CPreviewCanvas::ScrollInfo& si) { return std::max(si.min, si.max - std::max(si.page - 1, 0)); }

// The canvas background: black and grey pixels in a checkerboard.
QBrush checkerBrush() {
    // The tile's side is even, so the checkerboard runs on without a seam where the brush repeats
    // it.
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, (x + y) % 2 ? qRgb(128, 128, 128) : qRgb(0, 0, 0));
    return QBrush(QPixmap::fromImage(pattern));
}

}  // namespace

// The Qt widget behind CPreviewCanvas. It holds no scroll state of its own: paint, resize, wheel
// and bar events all go to the owner, which computes the position and writes it back to the bars
// through syncBars.
class CanvasWidget : public QAbstractScrollArea {
public:
    CanvasWidget(CPreviewCanvas* owner, QWidget* parent) : QAbstractScrollArea(parent), m_owner(owner) {
        // Bars that are always shown keep the viewport's size independent of the ranges. Bars that
        // came and went would resize the viewport, and each resize sends the owner through OnSize,
        // which resets the scroll position.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFrameShape(QFrame::NoFrame);
        for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) bar->setSingleStep(kPreviewLineStep);
        // A drag of the bar is a thumb track; the bar's arrows step as the lines do.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            // valueChanged also fires when syncBars sets the bars from code; m_bSyncing keeps
            // those changes from coming back as a user's scroll.
            if (m_owner && !m_owner->m_bSyncing) m_owner->OnVScroll(SB_THUMBTRACK, v);
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            if (m_owner && !m_owner->m_bSyncing) m_owner->OnHScroll(SB_THUMBTRACK, v);
        });
    }
    // Cuts the link to the owner. Every handler tests m_owner, so events that arrive while the
    // widget is being torn down do nothing.
    void detach() { m_owner = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_owner) m_owner->paint(viewport());
    }
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        if (m_owner) m_owner->OnSize();
    }
    void wheelEvent(QWheelEvent* e) override {
        if (m_owner) m_owner->OnMouseWheel(e->angleDelta().y());
        // The base class is not called, so the bars don't scroll a second time by themselves, and
        // accepting the event keeps it from going on to the parent window.
        e->accept();
    }
    // Left empty because the page is drawn at the owner's offsets, not by shifting pixels;
    // scrollTo asks for the repaint.
    void scrollContentsBy(int, int) override {}

private:
    CPreviewCanvas* m_owner;
};

CPreviewCanvas::CPreviewCanvas() = default;

CPreviewCanvas::~CPreviewCanvas() {
    // The widget is also a child of the parent window's widget, and Qt deletes children with their
    // parent, so IsWindow is asked before it is touched. It is detached first, as its deletion can
    // still raise events.
    if (m_pCanvas && IsWindow()) {
        m_pCanvas->detach();
        delete m_pCanvas;
    }
}

bool CPreviewCanvas::Create(ui::Wnd& parent) {
    m_pCanvas = new CanvasWidget(this, parent.widget());
    Attach(m_pCanvas, IDD, &parent, false);
    const QScreen* screen = m_pCanvas->screen() ? m_pCanvas->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        m_nDpiX = int(std::lround(screen->logicalDotsPerInchX()));
        m_nDpiY = int(std::lround(screen->logicalDotsPerInchY()));
    }
    // A B5 sheet, 182 by 257 mm.
    m_nPageWidth = m_nDpiX * 1820 / 254;
    // Tenths of a millimetre over 254 tenths to the inch, multiplied before dividing to keep the
    // precision in integers. At 96 dpi the sheet is 96 * 1820 / 254 = 687 by 96 * 2570 / 254 = 971
    // pixels.
    m_nPageHeight = m_nDpiY * 2570 / 254;
    const int lines = QApplication::wheelScrollLines();
    // A wheel notch is 120 units, so this is the turn that makes one line step: 40 for the usual
    // three lines. With no lines set, or more than 120, it is 0, and OnMouseWheel then ignores the
    // wheel.
    m_nWheelDelta = lines > 0 ? 120 / lines : 0;
    m_nWheelAccum = 0;
    m_siV = m_siH = ScrollInfo{};
    m_nVOffset = m_nHOffset = 0;
    syncBars();
    return true;
}

// The canvas works on its own copy, in which RenderPage and PrintPages overwrite job fields. A
// page below 1 in the job is taken as page 1.
void CPreviewCanvas::SetPreviewData(const PreviewData& data) {
    m_data = data;
    m_nCurPage = std::max(1, data.job.page);
    Invalidate();
}

// Changes the page without touching the scroll offsets, so the new page appears at the same scroll
// position. The update leads to paint, which renders the page.
void CPreviewCanvas::SetPage(int pageCount, int currentPage) {
    m_nPageCount = pageCount;
    m_nCurPage = currentPage;
    if (m_pCanvas && IsWindow()) m_pCanvas->viewport()->update();
}

// Rebuilds both scroll ranges for the new viewport and goes back to the top left corner.
void CPreviewCanvas::OnSize() {
    if (!m_pCanvas || !IsWindow()) return;
    const QSize client = m_pCanvas->viewport()->size();
    // The range is the sheet plus one inch, half an inch of margin on each side. At 96 dpi with a
    // viewport 600 high the range is 971 + 96 = 1067, and maxPos gives 1067 - 599 = 468 as the
    // last position.
    m_siV = ScrollInfo{0, m_nPageHeight + m_nDpiY, client.height(), 0};
    m_siH = ScrollInfo{0, m_nPageWidth + m_nDpiX, client.width(), 0};
    m_nVOffset = m_nHOffset = 0;
    syncBars();
    m_pCanvas->viewport()->update();
}

void CPreviewCanvas::syncBars() {
    if (!m_pCanvas || !IsWindow()) return;
    // setRange can move a bar's value to fit the new range, and setValue changes it too. The flag
    // must cover both, or the canvas would handle its own update as a thumb track halfway through.
    m_bSyncing = true;
    const std::pair<QScrollBar*, const ScrollInfo*> bars[] = {{m_pCanvas->verticalScrollBar(), &m_siV},
                                                              {m_pCanvas->horizontalScrollBar(), &m_siH}};
    for (auto [bar, si] : bars) {
        bar->setRange(si->min, maxPos(*si));
        bar->setPageStep(std::max(1, si->page));
        bar->setValue(si->pos);
    }
    m_bSyncing = false;
}

// The one place where a scroll takes effect. si and offset must be the canvas's own pair for one
// axis, because syncBars reads the members and not these arguments. maxPos is never below min, so
// the clamp's bounds are in order.
void CPreviewCanvas::scrollTo(ScrollInfo& si, int& offset, int pos, bool vertical) {
    pos = std::clamp(pos, si.min, maxPos(si));
    if (pos == si.pos) return;
    // The offset moves by the distance really travelled after clamping, so it stays in step with
    // the bar's position at both ends.
    offset += pos - si.pos;
    si.pos = pos;
    syncBars();
    if (m_pCanvas && IsWindow()) {
        m_pCanvas->viewport()->update();
        if (vertical && m_pCanvas->parentWidget()) m_pCanvas->parentWidget()->update();
    }
}

// Turns a scroll code into a wanted position; scrollTo does the clamping, so a step may overshoot
// here. trackPos counts only for SB_THUMBTRACK, and unlisted codes change nothing.
void CPreviewCanvas::OnVScroll(int code, int trackPos) {
    int pos = m_siV.pos;
    switch (code) {
    case SB_LINEUP: pos -= kPreviewLineStep; break;
    case SB_LINEDOWN: pos += kPreviewLineStep; break;
    case SB_PAGEUP: pos -= m_siV.page; break;
    case SB_PAGEDOWN: pos += m_siV.page; break;
    case SB_THUMBTRACK: pos = trackPos; break;
    case SB_TOP: pos = m_siV.min; break;
    // This lies beyond the last position the bar can take; the clamp in scrollTo brings it back to
    // maxPos.
    case SB_BOTTOM: pos = m_siV.max; break;
    default: return;
    }
    scrollTo(m_siV, m_nVOffset, pos, true);
}

void CPreviewCanvas::OnHScroll(int code, int trackPos) {
    int pos = m_siH.pos;
    switch (code) {
    case SB_LINEUP: pos -= kPreviewLineStep; break;
    case SB_LINEDOWN: pos += kPreviewLineStep; break;
    case SB_PAGEUP: pos -= m_siH.page; break;
    case SB_PAGEDOWN: pos += m_siH.page; break;
    case SB_THUMBTRACK: pos = trackPos; break;
    default: return;
    }
    scrollTo(m_siH, m_nHOffset, pos, false);
}

// Collects wheel turns until they make whole line steps, and keeps the rest for the next event, so
// that fine-grained wheels and touchpads scroll too. With a step of 40, two turns of 30 make 60:
// one line up, and 20 stays in the accumulator. Negative turns scroll down in the same way.
void CPreviewCanvas::OnMouseWheel(int delta) {
    if (m_nWheelDelta == 0) return;
    m_nWheelAccum += delta;
    while (m_nWheelAccum >= m_nWheelDelta) {
        OnVScroll(SB_LINEUP);
        m_nWheelAccum -= m_nWheelDelta;
    }
    while (m_nWheelAccum <= -m_nWheelDelta) {
        OnVScroll(SB_LINEDOWN);
        m_nWheelAccum += m_nWheelDelta;
    }
}

// Runs the report's page procedure on an image of the sheet's size and returns the result. paint
// calls this for every repaint, so the procedure runs again on each scroll step and must be
// repeatable.
QImage CPreviewCanvas::RenderPage() {
    ui::ImageDC dc(m_nPageWidth, m_nPageHeight, m_nDpiY);
    if (m_data.proc) {
        m_data.job.page = m_nCurPage;
        // Set each time, because PrintPages leaves the flag at 1 in the same job.
        m_data.job.printing = 0;
        m_data.Call(&dc, m_data.job);
    }
    // The device context ends with this function, so the caller gets a deep copy that does not
    // depend on it.
    return dc.Image().copy();
}

void CPreviewCanvas::paint(QWidget* target) {
    QPainter p(target);
    // Built on the first paint and then kept; a QPixmap needs the running application, so it can't
    // be made at namespace scope.
    static const QBrush background = checkerBrush();
    p.fillRect(target->rect(), background);
    // Half an inch of margin round the page, moved by the scroll offsets.
    p.drawImage(QPoint(m_nDpiX / 2 - m_nHOffset, m_nDpiY / 2 - m_nVOffset), RenderPage());
}

// Asks for a printer and hands its device context to the same procedure that draws the preview, in
// a single call with printing set to 1. A cancelled dialog or a missing printer context ends it
// before the job is changed.
void CPreviewCanvas::PrintPages() {
    ui::PrintInfo info;
    info.noPageNumbers = true;
    ui::PrintDialog dlg(info, this);
    if (dlg.DoModal() != ui::IDOK) return;
    std::unique_ptr<ui::PrinterDC> dc = ui::PrintJob::MakePrinterDC(info);
    if (!dc) {
        ui::MessageBox(this, "打印机初始化失败!", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    if (!m_data.proc) return;
    ui::WaitCursor wait;
    m_data.job.rows = m_nPageCount;
    m_data.job.page = m_nCurPage;
    m_data.job.printing = 1;
    m_data.Call(dc.get(), m_data.job);
}

// ---------------------------------------------------------------- go to page

namespace {

// Runs a handler when a widget loses the keyboard focus.
class FocusOutFilter : public QObject {
public:
    // The parent is the QObject owner, so the filter is deleted along with it and needs no other
    // clean-up.
    FocusOutFilter(QObject* parent, std::function<void()> run) : QObject(parent), m_run(std::move(run)) {}
    // The handler runs before the watched widget sees the event. The base class returns false, so
    // the widget still gets its normal focus handling.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) m_run();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_run;
};

}  // namespace

CGotoPageDlg::CGotoPageDlg(int pageCount, int currentPage, ui::Wnd* parent)
    : Dialog("CGotoPageDlg", "转到页", parent), m_nPageCount(pageCount), m_nCurPage(currentPage) {}

void CGotoPageDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(Add<ui::Static>(0, "页码(&P):").widget(), 0, 0);
    m_edit.Create(*this, IDC_PAGE, "", ui::ES_NUMBER);
    lay->addWidget(m_edit.widget(), 0, 1);
    m_spin.Create(*this, IDC_SPIN, &m_edit);
    lay->addWidget(m_spin.widget(), 0, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_GOTO_OK, "确定(&O)").widget());
    buttons->addWidget(Add<ui::Button>(IDC_GOTO_CANCEL, "取消(&C)").widget());
    lay->addLayout(buttons, 1, 0, 1, 3);
    m_edit.widget()->installEventFilter(new FocusOutFilter(m_edit.widget(), [this] { OnKillFocusPage(); }));
    // A failed readPage leaves the dialog open. m_nPage is set only here, after the value has been
    // checked and clamped; the result 1 is what OnGoto tests for, and Cancel ends with 0.
    OnCommand(IDC_GOTO_OK, [this] {
        if (!readPage()) return;
        m_nPage = m_nValue;
        EndDialog(1);
    });
    OnCommand(IDC_GOTO_CANCEL, [this] { EndDialog(0); });
}

bool CGotoPageDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_spin.SetRange(1, m_nPageCount);
    m_spin.SetPos(m_nCurPage);
    m_nValue = m_nCurPage;
    UpdateData(false);
    return true;
}

// The fixed limits only catch absurd input. The real page count is applied afterwards, by the
// clamp in readPage.
void CGotoPageDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_PAGE, m_nValue);
    dx.MinMaxInt(m_nValue, 1, 999999);
}

// Reads the field, fits the value to the report and writes it back, so the user sees the page that
// will be used. With 7 pages, 50 passes the exchange's limits and becomes 7. The inner max keeps
// the clamp's bounds in order for a count below 1.
bool CGotoPageDlg::readPage() {
    if (!UpdateData(true)) return false;
    m_nValue = std::clamp(m_nValue, 1, std::max(1, m_nPageCount));
    UpdateData(false);
    return true;
}

void CGotoPageDlg::OnKillFocusPage() {
    // The range message takes the focus itself: no second round while it shows.
    if (m_bInKillFocus || isEnded()) return;
    m_bInKillFocus = true;
    readPage();
    m_bInKillFocus = false;
}

// ---------------------------------------------------------------- the window

namespace {

// The window's resizes, and the wheel turned while the hidden list box holds
// the focus: over the canvas it scrolls the canvas.
class PreviewFilter : public QObject {
public:
    PreviewFilter(std::function<void()> resized, std::function<bool(QWheelEvent*)> wheel)
        : m_resized(std::move(resized)), m_wheel(std::move(wheel)) {}
    // Resizes are only observed and go on to the widget. A wheel event is swallowed when the
    // handler returns true, so the list box doesn't act on a turn the canvas has already used.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Resize) m_resized();
        if (e->type() == QEvent::Wheel && m_wheel(static_cast<QWheelEvent*>(e))) return true;
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_resized;
    std::function<bool(QWheelEvent*)> m_wheel;
};

}  // namespace

CPrintPreviewDlg::CPrintPreviewDlg(ui::Wnd* parent) : Dialog("CPrintPreviewDlg", "打印预览", parent) {}

CPrintPreviewDlg::~CPrintPreviewDlg() = default;

// Must be called before the dialog is run: OnInitDialog hands m_data to the canvas and sets the
// buttons from the row count, and neither is done again afterwards.
void CPrintPreviewDlg::SetPreviewData(PreviewPageProc proc, const PreviewJob& job, int n1, int n2, int n3,
                                      const std::vector<std::string>& a1, const std::vector<std::string>& a2,
                                      const std::vector<std::string>& a3) {
    m_data = PreviewData{proc, job, n1, n2, n3, a1, a2, a3};
    m_nTotalRows = job.rows;
    m_nPageCount = PreviewPageCount(m_nTotalRows);
    m_data.job.pages = m_nPageCount;
}

void CPrintPreviewDlg::CreateControls() {
    QWidget* w = widget();
    // Changing the window flags hides a visible widget in Qt, so this belongs here, before the
    // dialog is shown.
    w->setWindowFlags(w->windowFlags() | Qt::WindowMinMaxButtonsHint);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(60, 70, 120));
    w->setPalette(pal);
    // Without this Qt would not paint the palette's window colour behind the controls.
    w->setAutoFillBackground(true);
    if (!QApplication::windowIcon().isNull()) w->setWindowIcon(QApplication::windowIcon());

    m_line1.Create(*this, IDC_LINE1);
    m_line2.Create(*this, IDC_LINE2);
    for (ui::Static* line : {&m_line1, &m_line2})
        if (auto* label = qobject_cast<QLabel*>(line->widget())) label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_list.Create(*this, IDC_FOCUS_LIST);

    m_pToolBar = new QToolBar(w);
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->setContentsMargins(4, 4, 0, 0);
    QStyle* style = w->style();
    const std::pair<int, QStyle::StandardPixmap> buttons[] = {
        {ID_PAGE_FIRST, QStyle::SP_MediaSkipBackward}, {ID_PAGE_PREV, QStyle::SP_MediaSeekBackward},
        {ID_PAGE_GOTO, QStyle::SP_FileDialogContentsView}, {ID_PAGE_NEXT, QStyle::SP_MediaSeekForward},
        {ID_PAGE_LAST, QStyle::SP_MediaSkipForward}, {ID_PREVIEW_CLOSE, QStyle::SP_DialogCloseButton},
        {ID_PREVIEW_PRINT, QStyle::SP_DialogSaveButton}};
    for (const auto& [id, pixmap] : buttons) {
        // The program's resources carry no tooltip texts for these commands.
        QAction* a = m_pToolBar->addAction(style->standardIcon(pixmap), QString());
        // A click goes through OnCmdMsg to the OnCommand handlers registered below. The id is
        // captured by an explicit copy, since a structured binding can't be captured by name
        // before C++20.
        QObject::connect(a, &QAction::triggered, w, [this, id = id] { OnCmdMsg(id); });
        m_buttons[id] = a;
    }
    OnCommand(ID_PAGE_FIRST, [this] { OnFirst(); });
    OnCommand(ID_PAGE_PREV, [this] { OnPrev(); });
    OnCommand(ID_PAGE_GOTO, [this] { OnGoto(); });
    OnCommand(ID_PAGE_NEXT, [this] { OnNext(); });
    OnCommand(ID_PAGE_LAST, [this] { OnLast(); });
    OnCommand(ID_PREVIEW_CLOSE, [this] { EndDialog(0); });
    OnCommand(ID_PREVIEW_PRINT, [this] {
        if (m_pCanvas) m_pCanvas->PrintPages();
    });
}

// The order matters: the canvas must exist and have its data before OnSize places it and SetPage
// shows a page. The preview opens on page 1, whatever page the job names.
bool CPrintPreviewDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    QWidget* w = widget();
    m_pFilter = std::make_unique<PreviewFilter>([this] { OnSize(); },
                                                [this](QWheelEvent* e) {
                                                    if (!m_pCanvas || !m_pCanvas->IsWindow()) return false;
                                                    QWidget* c = m_pCanvas->widget();
                                                    // The event's own position is relative to the widget
                                                    // that received it, the list box, so the test goes
                                                    // through global coordinates.
                                                    const QPoint at = c->mapFromGlobal(e->globalPosition().toPoint());
                                                    if (!c->rect().contains(at)) return false;
                                                    m_pCanvas->OnMouseWheel(e->angleDelta().y());
                                                    return true;
                                                });
    m_list.widget()->installEventFilter(m_pFilter.get());
    // The list box only serves to hold the keyboard focus, so it is moved out of sight instead of
    // hidden; a hidden widget can't take the focus.
    m_list.MoveWindow(ui::Rect{-1000, -1000, -990, -990});
    // Without a window manager a maximised state alone gives no size.
    if (const QScreen* screen = w->screen()) w->setGeometry(screen->availableGeometry());
    w->setWindowState(w->windowState() | Qt::WindowMaximized);

    m_pCanvas = std::make_unique<CPreviewCanvas>();
    m_pCanvas->Create(*this);
    m_pCanvas->widget()->show();
    m_pCanvas->SetPreviewData(m_data);
    w->installEventFilter(m_pFilter.get());
    OnSize();

    m_nCurPage = 1;
    enable({ID_PAGE_FIRST, ID_PAGE_PREV}, false);
    // A report that fits on the first page has nowhere to go, so all five page buttons stay off.
    enable({ID_PAGE_GOTO, ID_PAGE_NEXT, ID_PAGE_LAST}, m_nTotalRows > kPreviewFirstRows);
    m_pCanvas->SetPage(m_nPageCount, m_nCurPage);
    m_list.SetFocus();
    // The focus has just been set by hand; in the MFC convention false tells the dialog to leave
    // it there.
    return false;
}

void CPrintPreviewDlg::OnDestroy() {
    // Taken off first, so that a late resize of the window doesn't run the layout while the canvas
    // is going away.
    if (m_pFilter && widget()) widget()->removeEventFilter(m_pFilter.get());
    m_pCanvas.reset();
}

// Stacks the toolbar, the second line and the canvas from the top down. With a bar 30 high, the
// line takes 30 to 32 and the canvas the rest from 32. Resizes that come before CreateControls has
// made the toolbar are ignored.
void CPrintPreviewDlg::OnSize() {
    QWidget* w = widget();
    if (!w || !m_pToolBar) return;
    const int width = w->width(), height = w->height();
    const int barHeight = m_pToolBar->sizeHint().height();
    m_pToolBar->setGeometry(0, 0, width, barHeight);
    m_line1.MoveWindow(ui::Rect{0, 0, width, 2});
    m_line2.MoveWindow(ui::Rect{0, barHeight, width, barHeight + 2});
    if (m_pCanvas && m_pCanvas->IsWindow()) m_pCanvas->MoveWindow(ui::Rect{0, barHeight + 2, width, height});
}

bool CPrintPreviewDlg::IsButtonEnabled(int id) const {
    auto it = m_buttons.find(id);
    return it != m_buttons.end() && it->second->isEnabled();
}

// Triggers the same action as a mouse click. Returns false for a closed dialog, a disabled button
// or an unknown id; that check also means the at() below finds its entry.
bool CPrintPreviewDlg::PressToolButton(int id) {
    if (isEnded() || !IsButtonEnabled(id)) return false;
    m_buttons.at(id)->trigger();
    return true;
}

void CPrintPreviewDlg::enable(std::initializer_list<int> ids, bool on) {
    for (int id : ids)
        if (auto it = m_buttons.find(id); it != m_buttons.end()) it->second->setEnabled(on);
}

void CPrintPreviewDlg::showPage() {
    if (m_pCanvas) m_pCanvas->SetPage(m_nPageCount, m_nCurPage);
}

void CPrintPreviewDlg::OnFirst() {
    m_nCurPage = 1;
    enable({ID_PAGE_FIRST, ID_PAGE_PREV}, false);
    enable({ID_PAGE_NEXT, ID_PAGE_LAST}, true);
    showPage();
}

// Does not check for page 1 itself: it relies on the button being off there. Going from page 2 to
// 1 turns First and Previous off again.
void CPrintPreviewDlg::OnPrev() {
    --m_nCurPage;
    const bool inner = m_nCurPage > 1;
    enable({ID_PAGE_FIRST, ID_PAGE_PREV}, inner);
    enable({ID_PAGE_NEXT, ID_PAGE_LAST}, true);
    showPage();
}

void CPrintPreviewDlg::OnNext() {
    ++m_nCurPage;
    enable({ID_PAGE_FIRST, ID_PAGE_PREV}, true);
    int remaining = m_nTotalRows - kPreviewNextRows * m_nCurPage;
    if (m_nCurPage < 3) remaining += kPreviewNextRows - kPreviewFirstRows;
    enable({ID_PAGE_NEXT, ID_PAGE_LAST}, remaining >= 1);
    showPage();
}

void CPrintPreviewDlg::OnLast() {
    m_nCurPage = m_nPageCount;
    enable({ID_PAGE_FIRST, ID_PAGE_PREV}, true);
    enable({ID_PAGE_NEXT, ID_PAGE_LAST}, false);
    showPage();
}

// The ends go through OnFirst and OnLast, so the buttons follow one set of rules. With 5 pages, 1
// and 5 take those paths, while 3 has pages on both sides and turns all four buttons on.
void CPrintPreviewDlg::OnGoto() {
    const int count = m_nPageCount;
    CGotoPageDlg dlg(count, m_nCurPage, this);
    if (dlg.DoModal() != 1) return;
    const int page = dlg.ChosenPage();
    if (page <= 1) {
        OnFirst();
    } else if (page >= count) {
        OnLast();
    } else {
        m_nCurPage = page;
        enable({ID_PAGE_FIRST, ID_PAGE_PREV, ID_PAGE_NEXT, ID_PAGE_LAST}, true);
        showPage();
    }
}

}  // namespace helmapp
