#pragma once
// Printing a view the framework's way: the view prepares (the print dialog
// sets printer, page range and copies), then draws one page per OnPrint call
// on a printer DC while continuePrinting holds; a preview window draws the
// same pages on screen.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dc.h"
#include "ui/dialog.h"

class QPrinter;

namespace ui {

inline constexpr int kUnknownMaxPage = 0xFFFF;

struct PrintInfo {
    int minPage = 1;
    int maxPage = kUnknownMaxPage;
    int fromPage = 1;
    int toPage = kUnknownMaxPage;
    int curPage = 1;
    int copies = 1;
    bool continuePrinting = true;
    bool preview = false;
    // The print dialog offers no page range: every page prints.
    bool noPageNumbers = false;
    // The printable area of the page in device pixels.
    Rect rectDraw;
    // The page as the view wants it: DMORIENT_LANDSCAPE turns it, anything
    // else prints upright.
    int orientation = DMORIENT_PORTRAIT;
    // An installed printer's name, or empty for a PDF file at pdfPath.
    std::string printerName;
    std::string pdfPath;
    void SetMaxPage(int n) { maxPage = n; }
    int GetMaxPage() const { return maxPage; }
};

// The print dialog: the installed printers and a PDF file, all pages or a
// range within the view's pages, the copies. OK keeps the choice in the info.
class PrintDialog : public Dialog {
public:
    enum : int {
        IDC_PRINTER = 1139,
        IDC_PDF_PATH = 1140,
        IDC_ALL = 1056,
        IDC_RANGE = 1058,
        IDC_FROM = 1152,
        IDC_TO = 1153,
        IDC_COPIES = 1154,
    };
    static constexpr const char* kPdfFile = "PDF 文件";
    PrintDialog(PrintInfo& info, Wnd* parent = nullptr);
    // The names in the printer box: the installed printers, then the PDF file.
    static std::vector<std::string> PrinterNames();
    // Picks the PDF file with that path (for the driver's handlers).
    void ChoosePdf(const std::string& path);
    void ChoosePages(int from, int to);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    PrintInfo& m_info;
    std::vector<std::string> m_names;
};

class PrintView {
public:
    virtual ~PrintView() = default;
    // Sets the page count and runs DoPreparePrinting; false cancels.
    virtual bool OnPreparePrinting(PrintInfo& info) { return DoPreparePrinting(info); }
    virtual void OnBeginPrinting(DC&, PrintInfo&) {}
    // Before each page: with an unknown page count only page 1 is certain.
    virtual void OnPrepareDC(DC&, PrintInfo* info);
    virtual void OnPrint(DC& dc, PrintInfo& info) = 0;
    virtual void OnEndPrinting(DC&, PrintInfo&) {}
    // The print dialog, unless previewing; false when it is cancelled.
    bool DoPreparePrinting(PrintInfo& info);
    Wnd* printParent = nullptr;
};

class PrintJob {
public:
    // The whole command: prepare, make the printer DC, print the range.
    // Returns the pages printed; 0 when cancelled, when the printer cannot be
    // opened or the range holds no page.
    static int Print(PrintView& view, std::string_view docName);
    // The pages of the chosen range on that DC, as one document.
    static int PrintOn(PrintView& view, DC& dc, PrintInfo& info, std::string_view docName);
    // The DC of the info's printer or PDF file; null when it cannot be made.
    static std::unique_ptr<PrinterDC> MakePrinterDC(const PrintInfo& info, int dpi = 300);
};

// The preview of a view's pages on QPrintPreviewWidget, with a toolbar to
// print, page forward and back, zoom and close. Under the driver it runs the
// "CPreviewView" handler instead of its loop.
class PrintPreview : public Dialog {
public:
    enum : int {
        ID_PREVIEW_PRINT = 57607,
        ID_PREVIEW_NEXT = 58112,
        ID_PREVIEW_PREV = 58113,
        ID_PREVIEW_ZOOMIN = 58116,
        ID_PREVIEW_ZOOMOUT = 58117,
        ID_PREVIEW_CLOSE = 58118,
    };
    PrintPreview(PrintView& view, std::string docName, Wnd* parent = nullptr);
    ~PrintPreview() override;
    int PageCount() const;
    int CurrentPage() const;
    void SetCurrentPage(int page);
    double Zoom() const;
    // The page on screen as an image of the preview widget.
    bool GrabPng(const std::string& path) const;
    // How many times the print command printed.
    int Printed() const { return m_printed; }

protected:
    void CreateControls() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    PrintView& m_view;
    std::string m_docName;
    PrintInfo m_info;
    int m_printed = 0;
};

}  // namespace ui
