// The self-drawing reports' preview window driven headless: page counts and
// the toolbar's states, the go-to dialog, the canvas's page image and its
// scrolling, and the print command's printer errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "printing/print_preview.h"
#include "ui/app.h"
#include "ui/print.h"
#include "ui/test_driver.h"

namespace {

using helmapp::CGotoPageDlg;
using helmapp::CPreviewCanvas;
using helmapp::CPrintPreviewDlg;
using helmapp::PreviewJob;
using P = CPrintPreviewDlg;

// What the page callback was asked for.
struct Call {
    // The job's own fields as the callback received them, so a test can compare what the dialog
    // filled in with what the caller set.
    int page, pages, printing, rows;
    // Taken from the device context and not from the job, so a page sent to a printer shows up
    // even if the job's printing field stayed 0.
    bool onPrinter;
    std::vector<std::string> a1;
};
// Global because the page callback is a plain function with no place for a test object; it
// outlives each test and has to be cleared by hand.
std::vector<Call> g_calls;

void recordPage(ui::DC* dc, PreviewJob job, int, int, int, std::vector<std::string> a1, std::vector<std::string>,
                std::vector<std::string>) {
    // Every draw appends one entry, so back() is the latest request and an empty list means
    // nothing was drawn since the last clear.
    g_calls.push_back({job.page, job.pages, job.printing, job.rows, dc && dc->IsPrinting(), a1});
    // A mark the page image shows: a black square at the top left.
    ui::Brush black(ui::RGB(0, 0, 0));
    // The square covers pixels 0 to 9 each way, so the image test finds black at (5, 5) and still
    // finds paper at (20, 20).
    dc->FillRect(ui::Rect{0, 0, 10, 10}, &black);
}

// Each test hands preview() a body that runs inside the modal loop of the dialog, where it presses
// buttons and reads state; the driver supplies the dialogs and message answers that a person would
// give.
class PrintPreview : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureApplication();
        g_calls.clear();
        driver_ = std::make_unique<ui::TestDriver>();
    }
    // The macro evaluates the streamed part only when the check fails, so front() is not reached
    // on an empty list.
    void TearDown() override { EXPECT_TRUE(driver_->Faults().empty()) << driver_->Faults().front(); }
    // Runs the preview of that many rows with body on the open window.
    void preview(int rows, const std::function<void(P&)>& body) {
        // Queued before DoModal, which does not return until the dialog has ended; a body
        // installed later would never get its turn.
        driver_->QueueDialog("CPrintPreviewDlg", [&](ui::Dialog& d) {
            body(dynamic_cast<P&>(d));
            // A body may end the dialog itself; otherwise it is closed here, or DoModal would keep
            // waiting.
            if (!d.isEnded()) { EXPECT_TRUE(dynamic_cast<P&>(d).PressToolButton(P::ID_PREVIEW_CLOSE)); }
        });
        PreviewJob job;
        job.rows = rows;
        job.page = 1;
        // A value the preview has no use for: the page test reads it back from the canvas's job to
        // see that the caller's fields survive the trip.
        job.user[0] = 77;
        P dlg;
        dlg.SetPreviewData(recordPage, job, 1, 1, 1, {"a"}, {}, {});
        EXPECT_EQ(dlg.DoModal(), 0);
    }
    // Enabled first, previous, go to, next, last.
    static std::string states(const P& p) {
        // One digit a button in the order of the list below: "00111" is a first page with more to
        // come, "11100" a last page, "11111" one in between.
        std::string s;
        for (int id : {P::ID_PAGE_FIRST, P::ID_PAGE_PREV, P::ID_PAGE_GOTO, P::ID_PAGE_NEXT, P::ID_PAGE_LAST})
            s += p.IsButtonEnabled(id) ? '1' : '0';
        return s;
    }
    std::unique_ptr<ui::TestDriver> driver_;
};

TEST(PreviewPages, TwentyNineRowsAPage) {
    // Each full page is followed by the row that spills over: 29 rows fit one page and 30 need
    // two, 58 fit two and 59 need three, 88 = 3 * 29 + 1 need four. No rows give no page.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {29, 1}, {30, 2}, {58, 2}, {59, 3}, {88, 4}};
    for (auto [rows, pages] : cases) EXPECT_EQ(helmapp::PreviewPageCount(rows), pages) << rows;
}

TEST_F(PrintPreview, PageCommandsWalkThePagesWithTheirButtonStates) {
    struct Step {
        int command;  // 0: the state on opening
        int page;
        const char* states;
    };
    struct Case {
        int rows, pages;
        std::vector<Step> steps;
    };
    // A single page disables all five buttons, the go-to included. With two pages each end is
    // reached in one step; 59 rows add a middle page where everything is enabled.
    const Case cases[] = {
        {29, 1, {{0, 1, "00000"}}},
        {58, 2, {{0, 1, "00111"}, {P::ID_PAGE_NEXT, 2, "11100"}, {P::ID_PAGE_PREV, 1, "00111"},
                 {P::ID_PAGE_LAST, 2, "11100"}, {P::ID_PAGE_FIRST, 1, "00111"}}},
        {59, 3, {{0, 1, "00111"}, {P::ID_PAGE_NEXT, 2, "11111"}, {P::ID_PAGE_NEXT, 3, "11100"},
                 {P::ID_PAGE_PREV, 2, "11111"}, {P::ID_PAGE_PREV, 1, "00111"}, {P::ID_PAGE_LAST, 3, "11100"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // Without this a case could pass on the drawing requests left by the one before it.
        g_calls.clear();
        preview(c.rows, [&](P& p) {
            EXPECT_EQ(p.PageCount(), c.pages);
            EXPECT_EQ(p.Job().pages, c.pages);
            for (const Step& s : c.steps) {
                SCOPED_TRACE(s.command);
                if (s.command) { EXPECT_TRUE(p.PressToolButton(s.command)); }
                EXPECT_EQ(p.CurrentPage(), s.page);
                // The dialog and its canvas each report a page; both are compared after every
                // step, as the toolbar could move one and leave the other behind.
                EXPECT_EQ(p.Canvas()->CurrentPage(), s.page);
                EXPECT_EQ(states(p), s.states);
                // The canvas draws the page on screen, the caller's fields untouched.
                p.Canvas()->RenderPage();
                // Stops the body before back() is called on an empty list. It leaves only this
                // lambda, so preview() still closes the dialog.
                ASSERT_FALSE(g_calls.empty());
                EXPECT_EQ(g_calls.back().page, s.page);
                EXPECT_EQ(g_calls.back().printing, 0);
                EXPECT_FALSE(g_calls.back().onPrinter);
                EXPECT_EQ(g_calls.back().a1, std::vector<std::string>{"a"});
                EXPECT_EQ(p.Canvas()->Job().user[0], 77);
            }
            // A disabled button does nothing.
            if (c.pages == 1) { EXPECT_FALSE(p.PressToolButton(P::ID_PAGE_NEXT)); }
        });
    }
}

TEST_F(PrintPreview, GoToPageKeepsTheNumberWithinThePagesAndIgnoresEnter) {
    struct Case {
        const char* typed;
        const char* shownAfterLeaving;  // null: the range message
        int page;
        const char* states;
    };
    // 59 rows make three pages. A 7 is pulled back to 3 when the field is left, 2 and 1 stand as
    // typed, and 1000000 brings up a message instead, after which the dialog is cancelled and page
    // 1 stays.
    const Case cases[] = {
        {"7", "3", 3, "11100"},
        {"2", "2", 2, "11111"},
        {"1", "1", 1, "00111"},
        {"1000000", nullptr, 1, "00111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The driver lives through all the cases, and the count of one message below is meant for
        // a single case.
        driver_->ClearMessages();
        preview(59, [&](P& p) {
            driver_->QueueDialog("CGotoPageDlg", [&](ui::Dialog& d) {
                auto& dlg = dynamic_cast<CGotoPageDlg&>(d);
                EXPECT_EQ(d.GetDlgItemText(CGotoPageDlg::IDC_PAGE), "1");
                d.Item<ui::Edit>(CGotoPageDlg::IDC_PAGE)->UserType(c.typed);
                // The answer has to be waiting before the focus leaves, because the message comes
                // up while that event is being handled.
                if (!c.shownAfterLeaving) driver_->Answer(ui::IDOK);
                QFocusEvent out(QEvent::FocusOut);
                // sendEvent delivers at once, so the number has been checked and corrected by the
                // time the next line runs.
                QCoreApplication::sendEvent(d.GetDlgItem(CGotoPageDlg::IDC_PAGE)->widget(), &out);
                // Enter and Escape leave it open.
                d.PressEnter();
                d.PressEscape();
                EXPECT_FALSE(d.isEnded());
                if (c.shownAfterLeaving) {
                    EXPECT_EQ(d.GetDlgItemText(CGotoPageDlg::IDC_PAGE), c.shownAfterLeaving);
                    EXPECT_TRUE(d.PressButton(CGotoPageDlg::IDC_GOTO_OK));
                    EXPECT_EQ(dlg.ChosenPage(), c.page);
                } else {
                    // Exactly one: leaving the field reports the range, and the Enter and Escape
                    // that follow add no second message.
                    EXPECT_EQ(driver_->Messages().size(), 1u);
                    EXPECT_TRUE(d.PressButton(CGotoPageDlg::IDC_GOTO_CANCEL));
                }
                EXPECT_TRUE(d.isEnded());
            });
            // The go-to dialog runs inside this press, so the page and the button states read next
            // are those after it has closed.
            EXPECT_TRUE(p.PressToolButton(P::ID_PAGE_GOTO));
            EXPECT_EQ(p.CurrentPage(), c.page);
            EXPECT_EQ(states(p), c.states);
        });
    }
}

TEST_F(PrintPreview, TheCanvasShowsAB5PageAtScreenResolutionAndScrolls) {
    preview(58, [&](P& p) {
        CPreviewCanvas& canvas = *p.Canvas();
        const int dpi = canvas.DpiY();
        // The paper is 182 by 257 mm, counted in tenths of a millimetre with 254 to the inch, and
        // the division drops the fraction: at 96 dpi 96 * 1820 / 254 = 687 and 96 * 2570 / 254 =
        // 971.
        EXPECT_EQ(canvas.PageWidth(), canvas.DpiX() * 1820 / 254);
        EXPECT_EQ(canvas.PageHeight(), dpi * 2570 / 254);
        if (dpi == 96) {
            EXPECT_EQ(canvas.PageWidth(), 687);
            EXPECT_EQ(canvas.PageHeight(), 971);
        }
        const QImage image = canvas.RenderPage();
        EXPECT_EQ(image.width(), canvas.PageWidth());
        EXPECT_EQ(image.height(), canvas.PageHeight());
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));
        EXPECT_EQ(canvas.VScrollInfo().min, 0);
        // The range is the page plus one inch, at 96 dpi 971 + 96 = 1067.
        EXPECT_EQ(canvas.VScrollInfo().max, canvas.PageHeight() + dpi);
        if (dpi == 96) { EXPECT_EQ(canvas.VScrollInfo().max, 1067); }
        EXPECT_EQ(canvas.HScrollInfo().max, canvas.PageWidth() + canvas.DpiX());
        // The page of the bar is the client height, inside the window.
        ASSERT_GT(canvas.VScrollInfo().page, 0);
        EXPECT_LE(canvas.VScrollInfo().page, canvas.widget()->height());

        // The wheel over the canvas while the hidden list box has the focus:
        // 15 pixels a wheel line, down for a turn towards the user.
        const int lines = QApplication::wheelScrollLines();
        // The line count is a setting of the desktop and divides 120 below, so zero must stop the
        // test here.
        ASSERT_GT(lines, 0);
        QWidget* list = p.FocusList().widget();
        const QPoint inside = canvas.widget()->mapToGlobal(QPoint(20, 20));
        const QPoint outside = canvas.widget()->mapToGlobal(QPoint(20, -10));
        // The event goes to the list box whatever the position; only the global point tells
        // whether the pointer is over the canvas.
        auto turn = [&](QPoint at, int delta) {
            QWheelEvent e(list->mapFromGlobal(at), at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list, &e);
        };
        turn(inside, -120);
        EXPECT_EQ(canvas.VerticalOffset(), 15 * lines);
        // One line's share of a notch, back up: with 3 lines a turn of 40 takes the offset from 45
        // to 30.
        turn(inside, 120 / lines);
        EXPECT_EQ(canvas.VerticalOffset(), 15 * (lines - 1));
        // The point lies 10 pixels above the canvas, so the same full notch must leave the offset
        // alone.
        turn(outside, -120);
        EXPECT_EQ(canvas.VerticalOffset(), 15 * (lines - 1));

        // The bar stops at its range less the page; the offset follows it.
        canvas.OnVScroll(helmapp::SB_BOTTOM);
        const auto& v = canvas.VScrollInfo();
        // With a range of 1067 and a page of 600 the last position is 1067 - 599 = 468.
        EXPECT_EQ(v.pos, v.max - (v.page - 1));
        EXPECT_EQ(canvas.VerticalOffset(), v.pos);
        canvas.OnVScroll(helmapp::SB_LINEDOWN);
        EXPECT_EQ(canvas.VerticalOffset(), v.pos);
        canvas.OnVScroll(helmapp::SB_TOP);
        canvas.OnVScroll(helmapp::SB_LINEUP);
        EXPECT_EQ(canvas.VerticalOffset(), 0);
        // Across, a page narrower than the window does not move.
        const auto& h = canvas.HScrollInfo();
        canvas.OnHScroll(helmapp::SB_LINEDOWN);
        // One line is 15 pixels, cut to the room there is. A range of 783 with a page of 700
        // leaves 84, so it moves 15; with a page of 800 the room is negative, is taken as 0, and
        // nothing moves.
        EXPECT_EQ(canvas.HorizontalOffset(), std::clamp(15, 0, std::max(0, h.max - (h.page - 1))));
    });
}

TEST_F(PrintPreview, PrintingWithoutAPrinterDCShowsTheMessage) {
    // The preview may repaint behind the print dialog; nothing is printed.
    auto printed = [] {
        // Either sign of printing counts, the job's field or the device context itself; plain
        // screen repaints have neither.
        return std::any_of(g_calls.begin(), g_calls.end(), [](const Call& c) { return c.printing || c.onPrinter; });
    };
    preview(59, [&](P& p) {
        // The dialog left with OK and no printer chosen.
        driver_->QueueDialog("CPrintDialog", [](ui::Dialog& d) { d.EndDialog(ui::IDOK); });
        driver_->Answer(ui::IDOK);
        // Drops the draws made while the preview opened, so the check covers what follows the
        // print command.
        g_calls.clear();
        EXPECT_TRUE(p.PressToolButton(P::ID_PREVIEW_PRINT));
        ASSERT_EQ(driver_->Messages().size(), 1u);
        EXPECT_EQ(driver_->Messages()[0].text, "打印机初始化失败!");
        EXPECT_EQ(driver_->Messages()[0].caption, "错误");
        EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONERROR);
        EXPECT_FALSE(printed());
        // Cancelled: nothing either.
        driver_->QueueDialog("CPrintDialog", [](ui::Dialog& d) { d.EndDialog(ui::IDCANCEL); });
        EXPECT_TRUE(p.PressToolButton(P::ID_PREVIEW_PRINT));
        EXPECT_FALSE(printed());
        // Still the one message from the first attempt: cancelling the print dialog is not
        // reported as an error.
        EXPECT_EQ(driver_->Messages().size(), 1u);
    });
}

}  // namespace
