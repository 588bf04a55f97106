#pragma once
// The preview window of the paginated reports that draw themselves: a B5
// page at screen resolution on a scrollable canvas, a toolbar to go through
// the pages, close and print, and the small go-to-page dialog. The preview
// knows nothing of the report: the caller's page callback draws a page on the
// canvas's image or prints every page on a printer DC.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/scroll_bar.h"
#include "ui/dc.h"
#include "ui/dialog.h"

class QAction;
class QImage;
class QToolBar;

namespace helmapp {

// The job record handed to the page callback by value. The preview uses the
// first four fields; the rest belong to the caller and pass through.
struct PreviewJob {
    int32_t rows = 0;      // lines the caller prints; in the print call the page count
    int32_t pages = 0;     // set by the preview from the rows
    int32_t page = 0;      // the page to draw, from 1
    int32_t printing = 0;  // 0 for the page on screen, 1 to print
    // The caller's window, owner of its print messages.
    ui::Wnd* owner = nullptr;
    std::array<int32_t, 66> user{};
};

using PreviewPageProc = void (*)(ui::DC* dc, PreviewJob job, int n1, int n2, int n3, std::vector<std::string> a1,
                                 std::vector<std::string> a2, std::vector<std::string> a3);

// The caller's callback and data, kept as given.
struct PreviewData {
    PreviewPageProc proc = nullptr;
    PreviewJob job;
    int n1 = 1, n2 = 1, n3 = 1;
    std::vector<std::string> a1, a2, a3;
    void Call(ui::DC* dc, const PreviewJob& j) const {
        if (proc) proc(dc, j, n1, n2, n3, a1, a2, a3);
    }
};

// Lines on the first page and on each further page.
inline constexpr int kPreviewFirstRows = 29;
inline constexpr int kPreviewNextRows = 29;
// Pages needed for that many rows: 0 rows none, 1 to 29 one page.
int PreviewPageCount(int rows);

// Scroll-bar requests of the canvas (the thumb's, SB_THUMBTRACK, is the
// scroll bar's own).
enum : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_TOP = 6,
    SB_BOTTOM = 7,
};
inline constexpr int kPreviewLineStep = 15;

class CanvasWidget;

// The scrollable page of the preview (child dialog 230).
class CPreviewCanvas : public ui::Wnd {
public:
    enum { IDD = 230 };
    struct ScrollInfo {
        int min = 0, max = 0, page = 0, pos = 0;
    };

    CPreviewCanvas();
    ~CPreviewCanvas() override;
    // A child window of the parent; reads the screen resolution.
    bool Create(ui::Wnd& parent);
    void SetPreviewData(const PreviewData& data);
    void SetPage(int pageCount, int currentPage);
    int CurrentPage() const { return m_nCurPage; }
    int PageCount() const { return m_nPageCount; }
    // The print dialog, then the callback once with the printer DC.
    void PrintPages();

    // The page image as the paint draws it: the callback on a white image of
    // the page size at the screen's resolution.
    QImage RenderPage();
    int PageWidth() const { return m_nPageWidth; }
    int PageHeight() const { return m_nPageHeight; }
    int DpiX() const { return m_nDpiX; }
    int DpiY() const { return m_nDpiY; }
    const ScrollInfo& VScrollInfo() const { return m_siV; }
    const ScrollInfo& HScrollInfo() const { return m_siH; }
    int VerticalOffset() const { return m_nVOffset; }
    int HorizontalOffset() const { return m_nHOffset; }
    const PreviewJob& Job() const { return m_data.job; }

    // The window's messages.
    void OnSize();
    void OnVScroll(int code, int trackPos = 0);
    void OnHScroll(int code, int trackPos = 0);
    // Wheel delta as the mouse reports it (120 a notch, positive away from the user).
    void OnMouseWheel(int delta);

private:
    friend class CanvasWidget;
    void scrollTo(ScrollInfo& si, int& offset, int pos, bool vertical);
    void syncBars();
    void paint(QWidget* target);

    PreviewData m_data;
    int m_nPageCount = 1;
    int m_nCurPage = 1;
    int m_nDpiX = 96, m_nDpiY = 96;
    int m_nPageWidth = 0, m_nPageHeight = 0;
    int m_nWheelDelta = 0;
    int m_nWheelAccum = 0;
    int m_nVOffset = 0, m_nHOffset = 0;
    ScrollInfo m_siV, m_siH;
    CanvasWidget* m_pCanvas = nullptr;
    bool m_bSyncing = false;
};

// Dialog 229: a page number from 1 to the page count.
class CGotoPageDlg : public ui::Dialog {
public:
    enum { IDD = 229, IDC_PAGE = 1171, IDC_SPIN = 1398, IDC_GOTO_OK = 1395, IDC_GOTO_CANCEL = 1396 };
    CGotoPageDlg(int pageCount, int currentPage, ui::Wnd* parent = nullptr);
    int ChosenPage() const { return m_nPage; }
    // The edit lost the focus: the value read, kept within the pages and shown.
    void OnKillFocusPage();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    // Enter and Escape close nothing; only the two buttons do.
    void OnOK() override {}
    void OnCancel() override {}

private:
    bool readPage();
    int m_nPageCount;
    int m_nPage = 1;
    int m_nCurPage;
    int m_nValue = 1;
    ui::Edit m_edit;
    ui::SpinButtonCtrl m_spin;
    bool m_bInKillFocus = false;
};

// Dialog 226, maximised: the toolbar over the canvas.
class CPrintPreviewDlg : public ui::Dialog {
public:
    enum {
        IDD = 226,
        IDR_PREVIEW_TOOLBAR = 227,
        IDC_LINE1 = 1391,
        IDC_LINE2 = 1392,
        IDC_FOCUS_LIST = 1394,
        ID_PAGE_FIRST = 32828,
        ID_PAGE_PREV = 32829,
        ID_PAGE_GOTO = 32830,
        ID_PAGE_NEXT = 32831,
        ID_PAGE_LAST = 32832,
        ID_PREVIEW_CLOSE = 32833,
        ID_PREVIEW_PRINT = 32834,
    };
    explicit CPrintPreviewDlg(ui::Wnd* parent = nullptr);
    ~CPrintPreviewDlg() override;
    void SetPreviewData(PreviewPageProc proc, const PreviewJob& job, int n1, int n2, int n3,
                        const std::vector<std::string>& a1, const std::vector<std::string>& a2,
                        const std::vector<std::string>& a3);
    int PageCount() const { return m_nPageCount; }
    int CurrentPage() const { return m_nCurPage; }
    const PreviewJob& Job() const { return m_data.job; }
    CPreviewCanvas* Canvas() const { return m_pCanvas.get(); }
    bool IsButtonEnabled(int id) const;
    // A click on a toolbar button; false when it is missing or disabled.
    bool PressToolButton(int id);
    // The list box that holds the keyboard focus.
    ui::ListBox& FocusList() { return m_list; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void OnSize();
    void enable(std::initializer_list<int> ids, bool on);
    void showPage();
    void OnFirst();
    void OnPrev();
    void OnGoto();
    void OnNext();
    void OnLast();

    PreviewData m_data;
    int m_nTotalRows = 0;
    int m_nCurPage = 1;
    int m_nPageCount = 1;
    QToolBar* m_pToolBar = nullptr;
    std::map<int, QAction*> m_buttons;
    ui::Static m_line1, m_line2;
    ui::ListBox m_list;
    std::unique_ptr<CPreviewCanvas> m_pCanvas;
    std::unique_ptr<QObject> m_pFilter;
};

}  // namespace helmapp
