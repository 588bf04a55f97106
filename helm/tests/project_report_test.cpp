// The project-information report printed to PDF through the print dialog and
// read back with pdfinfo and pdftotext, and shown in the preview window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "helm_support.h"
#include "printing/print_page.h"
#include "printing/project_report.h"
#include "printing/project_report_view.h"
#include "testing/fixtures.h"
#include "ui/print.h"
#include "ui/test_driver.h"

namespace {

using helmapp::CPrnPreview;

using ht::PdfPages;
using ht::PdfText;

// The words of a page with their top edge, from pdftotext -bbox.
std::vector<std::pair<std::string, double>> pdfWords(const std::string& pdf, int page) {
    // Giving the same number to -f and -l limits the output to one page, and the closing dash
    // sends it to standard output, where the helper picks it up.
    const std::string html = ht::CommandOutput("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                 pdf + "' -");
    std::vector<std::pair<std::string, double>> words;
    // Group 1 is the yMin attribute and group 2 the text of the word. The pattern depends on xMin
    // coming directly before yMin; the part up to the closing bracket skips the other corner.
    // pdftotext measures y from the top of the page, so a larger value stands lower.
    const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    // The iterator keeps pointers to both the text and the pattern, so they have to be named
    // variables that outlive the loop.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.emplace_back((*it)[2], std::stod((*it)[1]));
    return words;
}

// One small project in the line format the report reads: "^^" parts the fields of a line. The
// first task line holds the column headings, and commas inside a task cell part the names of
// several people. The statistics start with a summary line, then headings, then one line per
// drawing.
struct ReportData {
    std::string title = "测试项目";
    std::vector<std::string> info = {
        "工程编号：    P-001^^项目名称：    测试项目", "工程负责人：  王工^^工程类型：    住宅",
        "建设单位：\t   某公司^^基础类型：    桩基",    "结构质式：\t   框架^^立项时间：    2026-01-05",
        "创 建 人：\t   管理员^^状    态：    进行中", "所在服务器：  主服务器^^系统图框：    A1"};
    std::vector<std::string> tasks = {"专业^^方案^^施工图", "建筑^^张三,李四,王五^^赵六", "结构^^钱七^^"};
    std::vector<std::string> roles = {"项目经理^^王工", "审定^^孙八"};
    std::vector<std::string> stats = {"图档统计：该项目相关统计: 共2张图纸(建施=1, 结施=1)",
                                      "序号^^图别^^图号^^图幅^^创建者姓名", "1^^建施^^J-01^^A1^^张三",
                                      "2^^结施^^S-01^^A2^^李四"};
};

// The callbacks hold a reference to the data, not a copy. The ReportData must therefore outlive
// the view's use of the source, and a change made to it after SetSource is still seen. They assign
// to the vectors instead of appending, so being called repeatedly doesn't double the lines.
CPrnPreview::Source sourceOf(const ReportData& d) {
    CPrnPreview::Source s;
    s.title = [&d] { return d.title; };
    s.data = [&d](std::vector<std::string>& info, std::vector<std::string>& tasks, std::vector<std::string>& roles) {
        info = d.info;
        tasks = d.tasks;
        roles = d.roles;
    };
    s.stats = [&d](std::vector<std::string>& lines) { lines = d.stats; };
    return s;
}

class ProjectReport : public ::testing::Test {
protected:
    void SetUp() override { driver_ = std::make_unique<ui::TestDriver>(); }
    // Prints through the dialog, which picks the PDF file and the pages.
    int printTo(CPrnPreview& view, const std::string& pdf, int from = 0, int to = 0) {
        // The handler has to be queued before OnFilePrint, which opens the dialog and returns only
        // after it has ended. That is also why capturing the path by reference works here.
        driver_->QueueDialog("CPrintDialog", [&, from, to](ui::Dialog& d) {
            auto& dlg = dynamic_cast<ui::PrintDialog&>(d);
            dlg.ChoosePdf(pdf);
            // With from at 0 the page range stays as the dialog offers it, which is the whole
            // report.
            if (from > 0) dlg.ChoosePages(from, to);
            EXPECT_TRUE(dlg.PressButton(ui::IDOK));
        });
        // The result is the number of pages printed: 2 for the whole report, 0 when the range
        // holds no page or the dialog is cancelled.
        return view.OnFilePrint();
    }
    zt::TempDir dir_{"project-report"};
    std::unique_ptr<ui::TestDriver> driver_;
};

TEST_F(ProjectReport, TwoPagesWithTheRecordTasksRolesAndStatistics) {
    ReportData data;
    // The "%s" must come out as typed. If the title were used as a printf format, the heading
    // would lose it or read an argument that isn't there.
    data.title = "测试项目 100%s";
    CPrnPreview view;
    view.SetSource(sourceOf(data));
    const std::string pdf = dir_.file("report.pdf");
    EXPECT_EQ(printTo(view, pdf), 2);
    EXPECT_EQ(PdfPages(pdf), 2);
    const std::string one = PdfText(pdf, 1), two = PdfText(pdf, 2);
    for (const char* s : {"测试项目 100%s-项目信息", "项目资料", "任务安排", "项目角色:", "工程编号：", "P-001",
                          "项目经理: 王工", "审定: 孙八", "施工图", "当前第1页/共2页"})
        EXPECT_NE(one.find(s), std::string::npos) << s << "\n" << one;
    for (const char* s : {"测试项目 100%s-项目信息", "图档统计：该项目相关统计: 共2张图纸", "创建者姓名", "J-01", "S-01",
                          "当前第2页/共2页"})
        EXPECT_NE(two.find(s), std::string::npos) << s << "\n" << two;

    // The three names of one cell stand on three lines, one below the other.
    double y[3] = {-1, -1, -1};
    const char* names[3] = {"张三", "李四", "王五"};
    // Only page 1 is searched, because 张三 and 李四 occur again in the statistics on page 2 and would
    // overwrite the positions found in the task cell.
    for (const auto& [w, top] : pdfWords(pdf, 1))
        for (int i = 0; i < 3; ++i)
            if (w == names[i]) y[i] = top;
    // A name that wasn't found keeps -1. The first check catches that for 张三, and the rising order
    // catches it for the other two, since -1 is never above a positive top.
    EXPECT_GT(y[0], 0);
    EXPECT_GT(y[1], y[0]);
    EXPECT_GT(y[2], y[1]);

    // A PNG of each page for a person to look at.
    const std::string png = ht::ArtifactFile("project_report", zt::EngineKind::Sqlite);
    // Drops the four characters of ".png", because pdftoppm appends the page number and the
    // extension to the stem itself.
    const std::string stem = png.substr(0, png.size() - 4);
    ht::CommandOutput("pdftoppm -r 60 -png '" + pdf + "' '" + stem + "'");
    EXPECT_TRUE(std::filesystem::exists(stem + "-1.png"));
    EXPECT_TRUE(std::filesystem::exists(stem + "-2.png"));
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_F(ProjectReport, ThePrintDialogOffersTwoPagesAndNothingPastThem) {
    ReportData data;
    CPrnPreview view;
    view.SetSource(sourceOf(data));
    driver_->QueueDialog("CPrintDialog", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemInt(ui::PrintDialog::IDC_FROM), 1);
        EXPECT_EQ(d.GetDlgItemInt(ui::PrintDialog::IDC_TO), 2);
        auto* box = d.Item<ui::ComboBox>(ui::PrintDialog::IDC_PRINTER);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetCount(), int(ui::PrintDialog::PrinterNames().size()));
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(view.OnFilePrint(), 0) << "cancelled";

    const std::string third = dir_.file("third.pdf");
    EXPECT_EQ(printTo(view, third, 3, 3), 0);
    EXPECT_FALSE(std::filesystem::exists(third)) << "page 3 prints nothing";
    const std::string second = dir_.file("second.pdf");
    // A range that runs past the end is cut to the pages there are: 2 to 5 prints page 2 alone.
    // The footer still counts within the report, so the single page of this file reads page 2 of
    // 2.
    EXPECT_EQ(printTo(view, second, 2, 5), 1);
    EXPECT_EQ(PdfPages(second), 1);
    EXPECT_NE(PdfText(second).find("当前第2页/共2页"), std::string::npos);

    // Without a file name the dialog asks for one and stays.
    driver_->Answer(ui::IDOK);
    // The answer to the message box is set beforehand, since the box opens while OK is being
    // pressed. The press itself counts as handled although the dialog stays open, so Cancel is
    // needed to end it and let OnFilePrint return.
    driver_->QueueDialog("CPrintDialog", [](ui::Dialog& d) {
        dynamic_cast<ui::PrintDialog&>(d).ChoosePdf("");
        EXPECT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(view.OnFilePrint(), 0);
    EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"请输入文件名。"});
}

TEST_F(ProjectReport, ATaskGridTooWideGivesNoTaskTable) {
    ReportData data;
    std::string heading = "专业", row = "建筑";
    // Eleven stages and the leading column make 12 columns, 12 x 0.8 = 9.6 inches, more than the 8
    // inches of the page.
    for (int i = 0; i < 11; ++i) {
        heading += "^^阶段" + std::to_string(i);
        row += "^^人" + std::to_string(i);
    }
    data.tasks = {heading, row};
    data.roles.clear();
    // A recording of the page: 8 by 10.5 inches at 600 dpi hold ten columns of 0.8 inch.
    ui::RecordingDC dc(4800, 6300, 600);
    dc.SetPrinting(ui::DMORIENT_PORTRAIT);
    // In MM_TEXT one logical unit is one device dot, so the recorded positions can be compared
    // directly as dots at 600 dpi.
    helmapp::CPrintPage page(0, 0, 4800, 6300, &dc, ui::MM_TEXT);
    helmapp::PrintProjectInfoPage(&page, data.title, data.info, data.tasks, data.roles);
    std::vector<std::string> texts;
    for (const auto& c : dc.CallsOf("TextOut")) texts.push_back(c.text);
    // Compares whole output strings, so a text that merely contains the one sought doesn't count.
    auto has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
    EXPECT_TRUE(has("任务安排"));
    EXPECT_FALSE(has("阶段0")) << "no headings";
    EXPECT_FALSE(has("人0")) << "no cells";
    EXPECT_FALSE(has("项目角色:")) << "no role lines";
    EXPECT_TRUE(has("当前第1页/共2页"));
    // The footer follows the heading of the missing table by 0.5 + 0.2 inch.
    const auto outs = dc.CallsOf("TextOut");
    int headingBottom = 0, footerTop = 0;
    for (const auto& c : outs) {
        if (c.text == "任务安排") headingBottom = c.logical[0].y + 100;  // 12 points at 600 dpi
        if (c.text == "当前第1页/共2页") footerTop = c.logical[0].y;
    }
    // The heading is 12 / 72 x 600 = 100 dots high, half of that gives the 50 of the line spacing,
    // and 0.7 x 600 = 420. If either text were missing its position would stay 0 and the sum
    // wouldn't match.
    EXPECT_EQ(footerTop, headingBottom + 50 + 420) << "the 1.5 spacing of the page, then 0.7 inch";
}

TEST_F(ProjectReport, LinesSplitIntoFields) {
    struct Case {
        const char* line;
        bool body;
        std::vector<std::string> fields;
    };
    // An empty field between separators becomes a blank in a heading line but stays empty in a
    // body line. A single "^" doesn't part fields: in a body line it is dropped and its neighbours
    // join. An empty line still gives one empty field.
    const Case cases[] = {
        {"专业^^方案^^施工图", false, {"专业", "方案", "施工图"}},
        {"专业^^^^施工图", false, {"专业", " ", "施工图"}},
        {"建筑^^张三^李四", true, {"建筑", "张三李四"}},
        {"建筑^^^^王五", true, {"建筑", "", "王五"}},
        {"单独", true, {"单独"}},
        {"", false, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(helmapp::SplitReportLine(c.line, c.body), c.fields) << c.line;
}

TEST_F(ProjectReport, ThePreviewShowsBothPagesAndPrints) {
    ReportData data;
    CPrnPreview view;
    view.SetSource(sourceOf(data));
    const std::string pdf = dir_.file("from_preview.pdf");
    const std::string png = ht::ArtifactFile("project_preview", zt::EngineKind::Sqlite);
    // The whole walk runs inside OnFilePrintPreview, while the preview is open.
    driver_->QueueDialog("CPreviewView", [&](ui::Dialog& d) {
        auto& preview = dynamic_cast<ui::PrintPreview&>(d);
        EXPECT_EQ(preview.caption(), "打印预览");
        EXPECT_EQ(preview.PageCount(), 2);
        EXPECT_EQ(preview.CurrentPage(), 1);
        EXPECT_TRUE(preview.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_NEXT));
        EXPECT_EQ(preview.CurrentPage(), 2);
        // The command is reported as handled even on the last page, so the page number is what
        // shows that nothing moved.
        EXPECT_TRUE(preview.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_NEXT));
        EXPECT_EQ(preview.CurrentPage(), 2) << "no page after the last";
        EXPECT_TRUE(preview.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_PREV));
        EXPECT_EQ(preview.CurrentPage(), 1);
        const double zoom = preview.Zoom();
        preview.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_ZOOMIN);
        EXPECT_GT(preview.Zoom(), zoom);
        EXPECT_TRUE(preview.GrabPng(png));
        // Printing from the preview opens a second dialog within the first, so its handler must be
        // queued before the print command is sent.
        driver_->QueueDialog("CPrintDialog", [&](ui::Dialog& p) {
            dynamic_cast<ui::PrintDialog&>(p).ChoosePdf(pdf);
            p.PressButton(ui::IDOK);
        });
        preview.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_PRINT);
        preview.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_CLOSE);
        EXPECT_TRUE(preview.isEnded());
    });
    view.OnFilePrintPreview(nullptr);
    EXPECT_TRUE(view.Previewed());
    // The print started in the preview is counted by the view itself, which shows that both ways
    // of printing go through it.
    EXPECT_EQ(view.PrintCount(), 1);
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_TRUE(driver_->Faults().empty());
}

}  // namespace
