// The paginated project report: the section dialog over the program's tree,
// form and statistics view, the pages it hands to the preview, and all pages
// printed to PDF and read back with pdftotext.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "helm_support.h"
#include "printing/default_printer.h"
#include "printing/paged_report.h"
#include "printing/print_preview.h"
#include "printing/print_select_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "testing/fixtures.h"
#include "tree_fixture.h"
#include "ui/print.h"
#include "ui/test_driver.h"

namespace ht {
namespace {

using helmapp::CPrintPreviewDlg;
using helmapp::CPrintSelectDlg;
using P = CPrintPreviewDlg;

// The texts a page draws.
std::vector<std::string> pageTexts(const helmapp::PreviewJob& job, const CPrintSelectDlg& s) {
    // Nothing is painted: the recording device keeps the draw calls, and the texts come back in
    // drawing order for the one page that job.page names.
    ui::RecordingDC dc(687, 971, 96);
    // The flags go in the order basic, statistics, tasks, but the rows in the order info, tasks,
    // statistics; swapping two of either kind would still compile.
    helmapp::DrawProjectReport(&dc, job, s.m_bBasic, s.m_bStats, s.m_bTasks, s.m_arrInfo, s.m_arrTasks, s.m_arrStats);
    std::vector<std::string> texts;
    for (const ui::DrawCall& c : dc.CallsOf("DrawText")) texts.push_back(c.text);
    return texts;
}

// Matches a whole drawn text, not a part of it, so the expected string must include its label and
// spacing.
bool has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// Uses local time. The result must fit in 63 characters, which the ten of a date like 2024-05-01
// do easily.
std::string today(const char* format) {
    char buf[64];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// Whether a page drawn since `day` (today() then) shows its date line: the
// day then or the day now, for midnight may fall between drawing and check.
bool datedSince(const std::string& day, const std::function<bool(const std::string&)>& shows) {
    // The caller takes day before drawing. If the page is drawn at 23:59 and checked at 00:00, the
    // first comparison matches; if midnight falls before the drawing, the second does.
    return shows("报表日期:" + day) || shows("报表日期:" + today("%Y-%m-%d"));
}

// Starts the program with one selected project and offers a helper that runs the section dialog.
// The preview opens modally from within that dialog, so a test queues the preview's body inside
// the section dialog's body, before pressing the button.
class PagedReportTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so without this check the
        // project would be added to a fixture that is not ready.
        if (IsSkipped()) return;
        // The %d in the name would be altered if the report ever used its title as a printf
        // format; the tests expect it unchanged.
        addProject({5, "报表%d楼", 0, 0, "R-5"});
        startAs();
        select(5);
    }
    // Runs the section dialog with body on it.
    void withSelect(const std::function<void(CPrintSelectDlg&)>& body) {
        driver_->QueueDialog("CPrintSelectDlg", [&](ui::Dialog& d) {
            body(dynamic_cast<CPrintSelectDlg&>(d));
            // Closes the dialog when the body has left it open, since DoModal would not return
            // otherwise.
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        CPrintSelectDlg dlg;
        dlg.DoModal();
    }
    int previews() const {
        int n = 0;
        // Counts over all dialogs the driver has recorded so far, adding one for each preview.
        for (const ui::DialogRecord& r : driver_->Dialogs()) n += r.className == "CPrintPreviewDlg";
        return n;
    }
};

TEST_P(PagedReportTest, NoSectionOrNoProjectGivesAMessageAndNoPreview) {
    struct Case {
        bool basic, stats, tasks, project;
        const char* message;
    };
    const Case cases[] = {
        {false, false, false, true, "至少选择一项进行打印预览!"},
        {true, false, false, false, "请选择一个项目进行打印预览!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        driver_->ClearMessages();
        // Nothing selects the project again within the test, so the case without a project has to
        // stand last.
        if (!c.project) helmapp::theApp.m_nCurProjectId = -1;
        withSelect([&](CPrintSelectDlg& d) {
            // All three start ticked.
            for (int id : {CPrintSelectDlg::IDC_BASIC, CPrintSelectDlg::IDC_TASKS, CPrintSelectDlg::IDC_STATS})
                EXPECT_EQ(d.IsDlgButtonChecked(id), 1);
            d.CheckDlgButton(CPrintSelectDlg::IDC_BASIC, c.basic);
            d.CheckDlgButton(CPrintSelectDlg::IDC_STATS, c.stats);
            d.CheckDlgButton(CPrintSelectDlg::IDC_TASKS, c.tasks);
            // Two answers, because the print button and Enter each raise the message once; the
            // count of two below relies on both.
            driver_->Answers({ui::IDOK, ui::IDOK});
            EXPECT_TRUE(d.PressButton(CPrintSelectDlg::IDC_PRINT));
            d.PressEnter();
            EXPECT_FALSE(d.isEnded()) << "the dialog stays";
        });
        ASSERT_EQ(driver_->Messages().size(), 2u);
        for (const ui::MessageRecord& m : driver_->Messages()) {
            EXPECT_EQ(m.text, c.message);
            EXPECT_EQ(m.caption, "提示");
            EXPECT_EQ(m.icon(), ui::MB_ICONINFORMATION);
        }
        EXPECT_EQ(previews(), 0);
    }
}

TEST_P(PagedReportTest, TheChosenSectionsAloneAreShown) {
    struct Case {
        bool basic, stats, tasks;
    };
    const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.basic << c.stats << c.tasks);
        withSelect([&](CPrintSelectDlg& d) {
            d.CheckDlgButton(CPrintSelectDlg::IDC_BASIC, c.basic);
            d.CheckDlgButton(CPrintSelectDlg::IDC_STATS, c.stats);
            d.CheckDlgButton(CPrintSelectDlg::IDC_TASKS, c.tasks);
            // Receives a copy of the job while the preview is open, as the preview is gone once
            // PressButton returns.
            helmapp::PreviewJob shown;
            driver_->QueueDialog("CPrintPreviewDlg", [&](ui::Dialog& pd) {
                auto& p = dynamic_cast<P&>(pd);
                shown = p.Job();
                EXPECT_EQ(p.Canvas()->RenderPage().width(), p.Canvas()->PageWidth());
                p.PressToolButton(P::ID_PREVIEW_CLOSE);
            });
            EXPECT_TRUE(d.PressButton(CPrintSelectDlg::IDC_PRINT));
            EXPECT_FALSE(d.isEnded());
            // Both lists are filled whichever sections are ticked; the flags alone decide what is
            // drawn.
            ASSERT_FALSE(d.m_arrInfo.empty());
            ASSERT_FALSE(d.m_arrStats.empty());
            // The rows are the last line's index; the form's and the view's lines as they show.
            int lines = (c.basic ? 7 : 0) + (c.tasks ? int(d.m_arrTasks.size()) + 2 : 0) +
                        (c.stats ? int(d.m_arrStats.size()) + 2 : 0);
            EXPECT_EQ(shown.rows, lines - 1);
            // With S statistics lines alone, the two extra lines make S + 2, so the last index is
            // S + 1.
            if (c.stats && !c.basic && !c.tasks) {
                EXPECT_EQ(shown.rows, int(d.m_arrStats.size()) + 1);
            }
            EXPECT_EQ(shown.page, 1);
            EXPECT_EQ(shown.printing, 0);
            EXPECT_EQ(shown.owner, &d);
            // Read again straight from the form and the view, to show that the dialog passes their
            // lines on unchanged.
            std::vector<std::string> info, tasks, roles, stats;
            form().GetPrintData(info, tasks, roles);
            helmapp::theApp.GetMainFrame()->GetView2()->GetPrintLines(stats);
            EXPECT_EQ(d.m_arrInfo, info);
            EXPECT_EQ(d.m_arrStats, stats);

            helmapp::PreviewJob job = shown;
            // The page count is worked out here from the rows, since the page footer prints it.
            job.pages = helmapp::PreviewPageCount(job.rows);
            const std::string day = today("%Y-%m-%d");
            const std::vector<std::string> texts = pageTexts(job, d);
            EXPECT_TRUE(has(texts, "报表%d楼--项目基本信息")) << "the title as it stands";
            EXPECT_EQ(has(texts, "项目资料"), c.basic);
            EXPECT_EQ(has(texts, "任务安排"), c.tasks);
            EXPECT_EQ(has(texts, d.m_arrStats.front()), c.stats);
            EXPECT_TRUE(datedSince(day, [&](const std::string& t) { return has(texts, t); }));
            EXPECT_TRUE(has(texts, "第 1 页/共 " + std::to_string(job.pages) + " 页"));
            if (c.basic) {
                EXPECT_TRUE(has(texts, "工程编号：    R-5"));
            }
        });
    }
    // Enter previews with the printing flag and then closes the dialog.
    int printing = -1;
    withSelect([&](CPrintSelectDlg& d) {
        driver_->QueueDialog("CPrintPreviewDlg", [&](ui::Dialog& pd) {
            printing = dynamic_cast<P&>(pd).Job().printing;
            pd.PressEscape();
        });
        d.PressEnter();
        EXPECT_TRUE(d.isEnded());
    });
    EXPECT_EQ(printing, 1);
}

// A project longer than a page, previewed and printed from the preview's toolbar.
TEST_P(PagedReportTest, ALongReportContinuesOnTheNextPagesWithDateAndPageNumbers) {
    const std::vector<std::string> info(6, "左^^右");
    std::vector<std::string> tasks = {"专业^^方案^^施工图"};
    // The closing x ends the number, so a search for one task cannot match the start of a longer
    // number.
    for (int i = 1; i <= 40; ++i) tasks.push_back("Task" + std::to_string(i) + "x^^A^^B");
    const std::vector<std::string> stats = {"图档统计：共1张", "序号^^图别^^图号^^图幅^^创建者姓名", "1^^建施^^J-1^^A1^^王"};
    const int lines = helmapp::ProjectReportLineCount(true, true, true, tasks.size(), stats.size());
    // Basic data take 7 lines. The 41 task lines and the 3 statistics lines each get 2 more, a
    // blank and a heading, which gives 43 and 5, 55 in all.
    ASSERT_EQ(lines, 7 + 43 + 5);
    zt::TempDir dir("paged-report");
    const std::string pdf = dir.file("report.pdf");
    int pages = 0;
    driver_->QueueDialog("CPrintPreviewDlg", [&](ui::Dialog& d) {
        auto& p = dynamic_cast<P&>(d);
        // Read before printing, because afterwards the job's rows hold the page count instead of
        // the last line's index.
        pages = p.PageCount();
        // Turns to page 2 first, so both pictures below show the continuation page.
        EXPECT_TRUE(p.PressToolButton(P::ID_PAGE_NEXT));
        EXPECT_TRUE(p.Canvas()->RenderPage().save(QString::fromStdString(ArtifactFile("paged_report_page2", GetParam()))));
        EXPECT_TRUE(SaveDialogPicture(d, "paged_report_preview", GetParam(), 900, 700));
        // The print dialog opens from the preview's toolbar button, so its body must be queued
        // before that button is pressed.
        driver_->QueueDialog("CPrintDialog", [&](ui::Dialog& pd) {
            // Every page prints: the dialog offers no range.
            EXPECT_FALSE(pd.GetDlgItem(ui::PrintDialog::IDC_RANGE)->IsWindowEnabled());
            dynamic_cast<ui::PrintDialog&>(pd).ChoosePdf(pdf);
            pd.PressButton(ui::IDOK);
        });
        EXPECT_TRUE(p.PressToolButton(P::ID_PREVIEW_PRINT));
        // The canvas keeps the page count in the rows after printing.
        EXPECT_EQ(p.Canvas()->Job().rows, pages);
        p.PressToolButton(P::ID_PREVIEW_CLOSE);
    });
    helmapp::PreviewJob job;
    job.rows = lines - 1;
    job.page = 1;
    const std::string day = today("%Y-%m-%d");
    CPrintPreviewDlg dlg;
    dlg.SetPreviewData(helmapp::DrawProjectReport, job, 1, 1, 1, info, tasks, stats);
    dlg.DoModal();
    // An assertion rather than an expectation, as the text of page 2 is read next.
    ASSERT_EQ(pages, 2);
    ASSERT_EQ(PdfPages(pdf), 2);
    // Line 30 is the report's thirtieth: basic data 7, a blank, the heading, then the tasks.
    const std::string one = PdfText(pdf, 1), two = PdfText(pdf, 2);
    EXPECT_NE(one.find("Task19x"), std::string::npos) << one;
    EXPECT_EQ(one.find("Task20x"), std::string::npos);
    EXPECT_NE(two.find("Task20x"), std::string::npos) << two;
    EXPECT_EQ(two.find("Task19x"), std::string::npos);
    EXPECT_EQ(two.find("项目资料"), std::string::npos) << "the basic data stand on page 1 only";
    EXPECT_NE(two.find("图档统计：共1张"), std::string::npos);
    for (const std::string& page : {one, two}) {
        EXPECT_TRUE(datedSince(day, [&](const std::string& t) { return page.find(t) != std::string::npos; })) << page;
        EXPECT_NE(page.find("报表%d楼--项目基本信息"), std::string::npos);
    }
    EXPECT_NE(one.find("第 1 页/共 2 页"), std::string::npos) << one;
    EXPECT_NE(two.find("第 2 页/共 2 页"), std::string::npos) << two;
    EXPECT_TRUE(driver_->Faults().empty());
}

// The pages the preview offers hold the report's last line, also where the
// lines fill them exactly (basic data 7, a blank, the heading and 21 task
// lines make 30: the thirtieth stands on page 2).
TEST_P(PagedReportTest, ThePagesHoldTheReportsLastLine) {
    // The cases sit on both sides of the page boundary. After the basic data 20 task lines still
    // fit one page and 21 need two; on their own 28 fit and 29 need two.
    struct Case {
        bool basic, stats, tasks;
        int taskLines, statLines, pages;
    } cases[] = {{true, false, true, 21, 0, 2}, {true, false, true, 20, 0, 1}, {true, false, true, 50, 0, 3},
                 {false, false, true, 28, 0, 1}, {false, false, true, 29, 0, 2}, {false, true, false, 0, 29, 2},
                 {true, true, true, 21, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.basic << c.stats << c.tasks << " " << c.taskLines << " " << c.statLines);
        const std::vector<std::string> info(6, "左^^右");
        std::vector<std::string> tasks, stats;
        // Only the final line of each section gets a distinct name, so finding it proves that the
        // end was drawn.
        for (int i = 1; i <= c.taskLines; ++i) tasks.push_back(i == c.taskLines ? "lastTask" : "T" + std::to_string(i));
        for (int i = 1; i <= c.statLines; ++i) stats.push_back(i == c.statLines ? "lastStat" : "S" + std::to_string(i));
        const int lastLine = helmapp::ProjectReportLineCount(c.basic, c.stats, c.tasks, tasks.size(), stats.size()) - 1;
        helmapp::PreviewJob job;
        job.rows = helmapp::ProjectReportRows(lastLine, c.basic, c.stats, c.tasks, info, tasks, stats);
        job.pages = helmapp::PreviewPageCount(job.rows);
        ASSERT_EQ(job.pages, c.pages);
        std::vector<std::string> texts;
        // Gathers the texts of exactly the pages the count promises; a count one too small would
        // lose the last line.
        for (job.page = 1; job.page <= job.pages; ++job.page) {
            ui::RecordingDC dc(687, 971, 96);
            helmapp::DrawProjectReport(&dc, job, c.basic, c.stats, c.tasks, info, tasks, stats);
            for (const ui::DrawCall& call : dc.CallsOf("DrawText")) texts.push_back(call.text);
        }
        // Statistics follow the tasks, so where they are shown their last line is the report's
        // last.
        EXPECT_TRUE(has(texts, c.stats ? "lastStat" : "lastTask"));
    }
}

TEST_P(PagedReportTest, APrinterThatCannotStartTheJobPrintsNothing) {
    zt::TempDir dir("paged-report-fail");
    // The folder missing is never created, so the PDF cannot be opened and the print job fails to
    // start.
    const std::string pdf = dir.file("missing/report.pdf");
    ui::PrinterDC dc(pdf);
    helmapp::PreviewJob job;
    job.rows = 40;
    job.pages = 2;
    job.printing = 1;
    // Queued beforehand, since the drawing call itself raises the error box and waits for its
    // answer.
    driver_->Answer(ui::IDOK);
    helmapp::DrawProjectReport(&dc, job, 1, 1, 1, std::vector<std::string>(6, "a^^b"), {"x^^y"}, {"s"});
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_EQ(driver_->Messages()[0].text, "连接到打印机化败!");
    EXPECT_EQ(driver_->Messages()[0].caption, "错误");
    EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONSTOP);
    EXPECT_EQ(dc.Pages(), 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_P(PagedReportTest, DefaultPrinterFunctionsFollowTheInstalledPrinters) {
    EXPECT_EQ(helmapp::CopyString(nullptr), std::nullopt);
    EXPECT_EQ(helmapp::CopyString("P1"), std::optional<std::string>("P1"));
    EXPECT_EQ(helmapp::GetPrinterDC(std::nullopt), nullptr);
    // The process id makes it unlikely that an installed printer happens to have this name.
    EXPECT_EQ(helmapp::GetPrinterDC(std::string("no such printer ") + std::to_string(::getpid())), nullptr);
    EXPECT_EQ(helmapp::GetDefaultPrinterDevMode("no such printer"), std::nullopt);
    const std::optional<std::string> name = helmapp::GetDefaultPrinterName();
    // The outcome depends on the machine: without a default printer there must be no device
    // either, and with one its device mode must carry the same name.
    if (!name) {
        EXPECT_EQ(helmapp::GetDefaultPrinterDC(), nullptr);
    } else {
        // Asserted first because the next line dereferences the optional.
        ASSERT_TRUE(helmapp::GetDefaultPrinterDevMode(*name));
        EXPECT_EQ(helmapp::GetDefaultPrinterDevMode(*name)->deviceName, *name);
    }
}

ZT_INSTANTIATE_ENGINES(PagedReportTest);

}  // namespace
}  // namespace ht
