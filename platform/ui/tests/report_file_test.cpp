// Report files: what the writer puts on disk, what the reader makes of our
// own files and of older ones, and a grid's round trip, merges and printout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <array>

#include <QHeaderView>
#include <QTableView>

#include "ui/choosers.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/print.h"
#include "ui/report_file.h"
#include "ui_fixture.h"
#include "win/gbk.h"

namespace fs = std::filesystem;

namespace {

using Row = std::vector<std::string>;

// Each case is checked both ways: the cells must format to the line, and the line must parse back
// to the same cells. A rule changed in the writer therefore has to be matched in the reader.
TEST(ReportFile, OnlyCellsWithASeparatorQuoteOrLineBreakAreQuoted) {
    struct Case {
        Row cells;
        const char* line;
    } cases[] = {
        {{"序号", "项目名/项目号", ""}, "序号,项目名/项目号,"},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"say \"hi\"", "x"}, "\"say \"\"hi\"\"\",x"},
        {{"two\nlines", "y"}, "\"two\nlines\",y"},
        {{"^", "plain"}, "^,plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::FormatReportLine(c.cells, ','), c.line);
        // The line break inside the quoted "two\nlines" must not end the row; the one added here
        // does.
        EXPECT_EQ(ui::ParseReport(std::string(c.line) + "\n", ','), ui::ReportRows{c.cells}) << c.line;
    }
    // Quoting depends on the separator in use. With '^' the cell a^b needs quotes, while in the
    // comma table above a lone ^ stays plain.
    EXPECT_EQ(ui::FormatReportLine({"a^b", "c"}, '^'), "\"a^b\"^c");
}

// The reader is told only the separator, so it has to work out the encoding, a leading byte order
// mark and the kind of line end from the bytes themselves.
TEST(ReportFile, ReaderTakesOlderFilesCrlfAndGbk) {
    struct Case {
        const char* what;
        std::string bytes;
        ui::ReportRows rows;
    } cases[] = {
        {"crlf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"gbk crlf", win::utf8ToGbk("登记日期,工程名称\r\n,塔楼\r\n"), {{"登记日期", "工程名称"}, {"", "塔楼"}}},
        {"bom", "\xEF\xBB\xBFx,y\n", {{"x", "y"}}},
        {"no last line end", "a,b\nc", {{"a", "b"}, {"c"}}},
        {"empty fields", ",,\n\n", {{"", "", ""}, {""}}},
        // An unquoted older cell that only starts with a quote stays as it was.
        {"stray quote", "\"5\" pipe,x\n", {{"\"5\" pipe", "x"}}},
        {"open quote", "\"abc,d\n", {{"\"abc", "d"}}},
    };
    // Some edge cases the table fixes: an empty line is a row with one empty cell, not a skipped
    // row; a last line without a line end still counts; and a quote that is never closed is plain
    // text, so the comma after it splits the cells as usual.
    for (const auto& c : cases) EXPECT_EQ(ui::ParseReport(c.bytes, ','), c.rows) << c.what;
    // Fields beyond the fiftieth are dropped.
    std::string wide;
    // Builds one line with the fields 0 to 59, separated by commas and closed by a line end.
    for (int i = 0; i < 60; ++i) wide += std::to_string(i) + (i < 59 ? "," : "\n");
    EXPECT_EQ(ui::ParseReport(wide, ',')[0].size(), size_t(ui::kReportMaxColumns));
}

// A bare dialog that gives the grid a parent window. The grid is a member, so a test can reach it
// from outside, but it has no window until CreateControls has run.
class ReportGridHost : public ui::Dialog {
public:
    ReportGridHost() : Dialog("ReportHost", "report") {}
    ui::GridCtrl grid;

protected:
    void CreateControls() override {
        widget()->resize(500, 300);
        grid.Create(*this, 1002);
        grid.widget()->setGeometry(0, 0, 500, 300);
    }
};

class ReportGridTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The process id and the test's name go into the path, so tests running side by side do
        // not share files. A directory left by an earlier process with the same id is removed
        // before use.
        dir_ = fs::temp_directory_path() / ("zunro-ui-report-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        UiTest::TearDown();
    }
    // Runs body on the grid while the host dialog is open, then ends the dialog. The script is
    // queued first because DoModal blocks; when run returns, body is done and files it wrote can
    // be examined.
    template <class F>
    void run(F body) {
        ReportGridHost host;
        driver.QueueDialog("ReportHost", [&](ui::Dialog&) {
            body(host.grid);
            host.EndDialog(ui::IDOK);
        });
        host.DoModal();
    }
    // Opened in binary mode so that line ends and encoded text arrive as they are on disk.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(ReportGridTest, SaveAndLoadGiveTheSameGridWithHardCellsAndRoomForTheRows) {
    run([&](ui::GridCtrl& g) {
        g.SetColumnCount(3);
        g.SetRowCount(4);
        g.SetFixedRowCount(1);
        // The cells hold what could break a round trip: a separator, quotes, a line break and
        // empty text, one of them at the end of a row.
        const Row texts[] = {{"序号", "名称", "备注"}, {"1", "塔楼,一期", "说\"明\""}, {"2", "", "两\n行"}, {"3", "x", ""}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) g.SetItemText(r, c, texts[r][size_t(c)]);
        // The texts are kept because the grid is emptied before loading; what is compared
        // afterwards can come only from the file.
        const auto before = g.RowTexts();
        const std::string path = (dir_ / "r.txt").string();
        // The start of the file is compared by bytes: six Chinese characters of three bytes each,
        // two commas and the line feed make 21.
        ASSERT_TRUE(g.Save(path));
        // UTF-8 with LF; plain cells as they stand.
        EXPECT_EQ(read(path).substr(0, 21), "序号,名称,备注\n");
        EXPECT_EQ(read(path).find('\r'), std::string::npos);
        g.DeleteAllItems();
        ASSERT_TRUE(g.Load(path, ',', 1000));
        EXPECT_EQ(g.RowTexts(), before);
        EXPECT_EQ(g.GetFixedRowCount(), 1);

        // Room for N rows: the grid has one row per line, text only in the first N+1.
        std::string many = "h1,h2\n";
        // With the heading this makes 1006 lines. At a limit of 1000 the heading fills row 0 and
        // the data rows 1 to 1000, so row 1000 reads "1000" and row 1001 exists but is empty.
        for (int i = 1; i <= 1005; ++i) many += std::to_string(i) + ",v\n";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Load opens the file.
        std::ofstream(dir_ / "many.txt") << many;
        ASSERT_TRUE(g.Load((dir_ / "many.txt").string(), ',', 1000));
        EXPECT_EQ(g.GetRowCount(), 1006);
        EXPECT_EQ(g.GetItemText(1000, 0), "1000");
        EXPECT_EQ(g.GetItemText(1001, 0), "");

        // A file that cannot be read leaves the grid and tells the user.
        driver.Answer(ui::IDOK);
        EXPECT_FALSE(g.Load((dir_ / "missing.txt").string()));
        EXPECT_EQ(g.GetRowCount(), 1006);
        EXPECT_EQ(driver.Messages().size(), 1u);
        driver.Answer(ui::IDOK);
        // The parent folders do not exist, so the file cannot be created. The answer is queued
        // beforehand because the message box would otherwise wait for a user.
        EXPECT_FALSE(g.Save((dir_ / "no" / "such" / "r.txt").string()));
    });
}

TEST_F(ReportGridTest, MergesShowAsOneCellAndHeadingMergesTurnTheHeaderIntoCells) {
    run([&](ui::GridCtrl& g) {
        g.SetColumnCount(4);
        g.SetRowCount(8);
        g.SetFixedRowCount(2);
        auto* v = g.view();
        EXPECT_TRUE(v->horizontalHeader()->isVisible());
        // Rows 2 to 5 make a span of four. While the header is shown it takes grid row 0, so view
        // rows lie one below grid rows; once the header is hidden, the two numbers agree.
        EXPECT_TRUE(g.MergeCells(2, 0, 5, 0));
        EXPECT_EQ(v->rowSpan(1, 0), 4);  // row 2 is view row 1 under the header
        EXPECT_TRUE(g.MergeCells(0, 1, 1, 2));
        // The heading merge shows the fixed rows as cells.
        EXPECT_FALSE(v->horizontalHeader()->isVisible());
        EXPECT_EQ(v->rowSpan(2, 0), 4);
        EXPECT_EQ(v->columnSpan(0, 1), 2);
        // Asked at the far corner of the merge, the grid must still return the whole range, rows 0
        // to 1 and columns 1 to 2.
        const ui::GridCellRange r = g.GetMergedRange(1, 2);
        EXPECT_EQ((std::array{r.minRow, r.minCol, r.maxRow, r.maxCol}), (std::array{0, 1, 1, 2}));
        // A merge replaces those it overlaps; one past the grid is cut to it.
        EXPECT_TRUE(g.MergeCells(5, 0, 9, 1));
        // The new merge shares cell (5, 0) with the one over rows 2 to 5, so that one is dissolved
        // entirely, including row 2. The grid has eight rows, so the requested row 9 is cut to 7.
        EXPECT_FALSE(g.IsMergedCell(2, 0));
        EXPECT_EQ(g.GetMergedRange(7, 1).maxRow, 7);
        g.UnMergeAll();
        // The heading merge was what hid the header, so removing it brings the header back.
        EXPECT_TRUE(v->horizontalHeader()->isVisible());
        EXPECT_FALSE(g.IsMergedCell(0, 1));
    });
}

// Takes the page count from pdfinfo's "Pages:" line. It returns -1 when that line is absent, for
// instance because the tool did not run or the file could not be read.
int pdfPages(const std::string& pdf) {
    std::string out;
    if (FILE* p = ::popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    const auto at = out.find("Pages:");
    // Skips the six characters of "Pages:"; atoi passes over the blanks that follow and stops
    // after the digits.
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

// Returns the text of a single page, counted from 1, by giving the same number as first and last
// page. The lone dash sends the text to standard output; a failure gives an empty string.
std::string pdfText(const std::string& pdf, int page) {
    std::string out;
    const std::string cmd = "pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' - 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

TEST_F(ReportGridTest, PrintingPutsTheTitleOnEveryPageAndTheFootPageOfPages) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils missing";
    const std::string pdf = (dir_ / "grid.pdf").string();
    run([&](ui::GridCtrl& g) {
        g.SetColumnCount(3);
        g.SetRowCount(121);
        g.SetFixedRowCount(1);
        g.SetItemText(0, 0, "序号");
        g.SetItemText(0, 1, "名称");
        for (int r = 1; r < 121; ++r) {
            g.SetItemText(r, 0, std::to_string(r));
            g.SetItemText(r, 1, "row" + std::to_string(r));
        }
        g.MergeCells(1, 2, 3, 2);
        g.SetItemText(1, 2, "merged");
        g.SetTitle("统计报告");
        // Print opens the print dialog, so the script that picks the PDF file has to be queued
        // before the call.
        driver.QueueDialog("CPrintDialog", [&](ui::Dialog& d) {
            dynamic_cast<ui::PrintDialog&>(d).ChoosePdf(pdf);
            d.PressButton(ui::IDOK);
        });
        EXPECT_GE(g.Print(), 2);
    });
    const int pages = pdfPages(pdf);
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p) {
        const std::string text = pdfText(pdf, p);
        EXPECT_NE(text.find("统计报告"), std::string::npos) << p;
        EXPECT_NE(text.find("序号"), std::string::npos) << "heading on page " << p;
        EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << text;
    }
    // The last row must be missing from the first page and present on the last, which shows that
    // the rows really run on across pages.
    EXPECT_EQ(pdfText(pdf, 1).find("row120"), std::string::npos);
    EXPECT_NE(pdfText(pdf, pages).find("row120"), std::string::npos);
    EXPECT_NE(pdfText(pdf, 1).find("merged"), std::string::npos);
}

// A grid that fits an upright page prints upright; one too wide for it at a
// readable size turns the page; one too wide for that too goes on over pages
// side by side, each with the fixed column, and every cell stays on paper.
TEST_F(ReportGridTest, AWideGridTurnsThePageAndThenGoesOnAcross) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils missing";
    struct Case {
        int columns;
        const char* size;  // pdfinfo's page size
        int pages;
    } cases[] = {{6, "595 x 842", 1}, {14, "842 x 595", 1}, {60, "842 x 595", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        const std::string pdf = (dir_ / ("wide" + std::to_string(c.columns) + ".pdf")).string();
        run([&](ui::GridCtrl& g) {
            g.SetColumnCount(c.columns);
            g.SetRowCount(4);
            g.SetFixedRowCount(1);
            g.SetFixedColumnCount(1);
            for (int col = 0; col < c.columns; ++col) {
                g.SetColumnWidth(col, 70);
                g.SetItemText(0, col, "C" + std::to_string(col));
                for (int r = 1; r < 4; ++r) g.SetItemText(r, col, "v" + std::to_string(r) + "x" + std::to_string(col));
            }
            // Replaces "v1x0" in the fixed column with a word that occurs nowhere else, so finding
            // it on a page proves the column was repeated there.
            g.SetItemText(1, 0, "first");
            driver.QueueDialog("CPrintDialog", [&](ui::Dialog& d) {
                dynamic_cast<ui::PrintDialog&>(d).ChoosePdf(pdf);
                d.PressButton(ui::IDOK);
            });
            EXPECT_EQ(g.Print(), c.pages);
        });
        ASSERT_EQ(pdfPages(pdf), c.pages);
        std::string info;
        if (FILE* p = ::popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) info += buf;
            ::pclose(p);
        }
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
        std::string all;
        for (int p = 1; p <= c.pages; ++p) {
            const std::string text = pdfText(pdf, p);
            EXPECT_NE(text.find("first"), std::string::npos) << "the fixed column on page " << p;
            all += text;
        }
        // A page may hold just part of the columns, so the search runs over the text of the pages
        // joined together. The last row stands for the others.
        for (int col = 1; col < c.columns; ++col)
            EXPECT_NE(all.find("v3x" + std::to_string(col)), std::string::npos) << col;
    }
}

TEST_F(ReportGridTest, TheSaveDialogAsksBeforeReplacingAFile) {
    std::ofstream(dir_ / "old.txt") << "x";
    struct Case {
        const char* name;
        bool prompt;
        int answer;  // 0: no question expected
        bool taken;
    } cases[] = {{"old.txt", true, ui::IDNO, false}, {"old.txt", true, ui::IDYES, true},
                 {"new.txt", true, 0, true}, {"old.txt", false, 0, true}};
    for (const auto& c : cases) {
        ui::FileSaveDialog dlg;
        dlg.overwritePrompt = c.prompt;
        dlg.defaultExt = "txt";
        driver.ClearMessages();
        // An answer is queued only when a question is expected, and the message count below checks
        // that the question came up exactly then.
        if (c.answer) driver.Answer(c.answer);
        bool taken = false;
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& d) {
            dynamic_cast<ui::FileSaveDialog&>(d).Choose((dir_ / c.name).string());
            d.PressButton(ui::IDOK);
            // OK ends the dialog only if the name was accepted. After a No it stays open, so the
            // script cancels it to let DoModal return.
            taken = d.isEnded();
            if (!taken) d.PressButton(ui::IDCANCEL);
        });
        dlg.DoModal();
        EXPECT_EQ(taken, c.taken) << c.name << c.answer;
        EXPECT_EQ(driver.Messages().size(), c.answer ? 1u : 0u) << c.name;
        if (c.answer) {
            EXPECT_NE(driver.Messages()[0].text.find("已存在"), std::string::npos);
        }
    }
}

}  // namespace
