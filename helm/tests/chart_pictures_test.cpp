// Pictures of every graph type: painted into an image and saved as PNG, the
// centre of every bar the recording saw having the bar's colour; printed to
// PDF, one page per type, read back by poppler's tools.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chart_support.h"

namespace {

using namespace ct;
namespace fs = std::filesystem;

// The name does double duty: Build branches on it for the three samples of type 0, and the image
// test uses it as the PNG's file name, so two samples must not share one.
struct Sample {
    std::string name;
    int type;
    bool vertical;
    int quadrant;  // 0: from the data
};

// The order here is the page order of the PDF: entry 0 is page 1, entry 12 is page 13. Adding or
// removing an entry changes the page count, which the PDF test spells out as 13 in three places.
const Sample kSamples[] = {
    {"gantt_horizontal", 0, false, 0}, {"bars_vertical", 0, true, 0}, {"bars_negative", 0, true, 0},
    {"lines", 1, true, 0},              {"pie", 2, true, 0},           {"scatter", 3, true, 0},
    {"box", 4, true, 0},                {"stacked", 20, true, 0},      {"plain_lines", 21, true, 0},
    {"bars_3d", 30, true, 0},           {"ribbons_3d", 31, true, 0},   {"pie_3d", 32, true, 0},
    {"stacked_3d", 320, true, 0},
};

// Hands out a new chart on each call. Drawing can change a chart's own fields (the box renderer
// rewrites m_maxPointCount), so the tests build one for each surface instead of drawing the same
// chart twice.
std::unique_ptr<CStatGraph> Build(const Sample& s) {
    if (s.name == "gantt_horizontal") {
        auto g = PlanChart(Day(2026, 3, 1), Day(2026, 4, 5));
        // Start and end as days after 1 March; the chart ends at day 35. {9, 9} starts and ends on
        // one day, {20, 40} runs past the right end to 10 April, and {-3, 4} begins before the
        // left end, on 26 February.
        const int spans[][2] = {{2, 6}, {5, 12}, {9, 9}, {12, 25}, {20, 40}, {-3, 4}};
        for (int i = 0; i < 6; ++i) {
            auto t = Task("任务" + std::to_string(i + 1), helmapp::AddDays(Day(2026, 3, 1), spans[i][0]),
                          helmapp::AddDays(Day(2026, 3, 1), spans[i][1]));
            // The second pair is drawn in by a day at both ends. For {9, 9} that gives 10 and 8,
            // an end before its start, which the renderers have to cope with.
            t->AddDatePoint(1, helmapp::AddDays(Day(2026, 3, 1), spans[i][0] + 1),
                            helmapp::AddDays(Day(2026, 3, 1), spans[i][1] - 1));
            g->AddSeries(std::move(t));
        }
        return g;
    }
    auto g = std::make_unique<CStatGraph>(s.type);
    g->SetVertical(s.vertical);
    g->SetTitle("设计产值统计");
    g->SetValueAxisLabel("产值");
    g->SetCategoryAxisLabel("季度");
    g->ShowGrid(true);
    // Colours hold red in the low byte, so 0xFF0000 is blue and 0x0000FF is red.
    g->AddColor(0, 0xFF0000);
    g->AddColor(1, 0x00A000);
    g->AddColor(2, 0x0000FF);
    g->SetLegend(0, "建筑");
    g->SetLegend(1, "结构");
    g->SetLegend(2, "给排水");
    if (s.name == "bars_vertical") {
        // Date bars up a vertical date axis of fourteen days.
        g->SetValueRange(0, 14, 1);
        g->SetDateRange(Day(2026, 3, 1), Day(2026, 3, 15));
        const int spans[][2] = {{1, 5}, {3, 9}, {6, 13}, {2, 11}};
        for (int i = 0; i < 4; ++i) {
            auto t = Task("阶段" + std::to_string(i + 1), helmapp::AddDays(Day(2026, 3, 1), spans[i][0]),
                          helmapp::AddDays(Day(2026, 3, 1), spans[i][1]));
            // This pair is one day later than the first at both ends; {6, 13} becomes 7 to 14 and
            // so touches the end of the axis.
            t->AddDatePoint(1, helmapp::AddDays(Day(2026, 3, 1), spans[i][0] + 1),
                            helmapp::AddDays(Day(2026, 3, 1), spans[i][1] + 1));
            g->AddSeries(std::move(t));
        }
        return g;
    }
    if (s.name == "bars_negative") {
        // The range lies evenly around zero and the data has both signs. No quadrant is set here,
        // yet the image test expects m_quadrant to be 3 after painting.
        g->SetValueRange(-100, 100, 20);
        g->AddSeries(Series("一季度", {-60, 40, -20}));
        g->AddSeries(Series("二季度", {50, -80, 30}));
        g->AddSeries(Series("三季度", {-30, 70, 60}));
        return g;
    }
    g->SetValueRange(0, 100, 10);
    if (s.type == 3) {
        for (int i = 1; i <= 9; ++i) {
            auto p = std::make_unique<CStatGraphSeries>();
            // One point to a series, since the scatter draws just the first point of a category.
            // The remainder keeps y between 5 and 94, inside the range: i = 1 gives 42, i = 2
            // gives 79, i = 3 gives 26.
            p->AddPoint(i * 10, (i * 37) % 90 + 5);
            g->AddSeries(std::move(p));
        }
        return g;
    }
    if (s.type == 4) {
        // A box plot measures its values in ticks.
        g->SetValueRange(0, 10, 1);
        // The values are unsorted and the counts differ (5, 4 and 6), so both odd and even medians
        // occur.
        g->AddSeries(Series("一季度", {4, 1, 7, 5, 3}));
        g->AddSeries(Series("二季度", {6, 3, 8, 5}));
        g->AddSeries(Series("三季度", {2, 4, 3, 6, 9, 2}));
        return g;
    }
    if (s.type == 2 || s.type == 32) {
        // Each category is a pie of its own: two leave them room.
        g->AddSeries(Series("一季度", {45, 30, 60}));
        g->AddSeries(Series("二季度", {70, 55, 35}));
        return g;
    }
    // Stacked values are smaller because a category's groups add up: the tallest stack is 25 + 20
    // + 30 = 75 of 100, while the plain values would reach 85 + 60 + 75 = 220.
    bool stacked = s.type == 20 || s.type == 320;
    g->AddSeries(Series("一季度", stacked ? std::vector<int>{20, 15, 10} : std::vector<int>{45, 30, 60}));
    g->AddSeries(Series("二季度", stacked ? std::vector<int>{30, 10, 25} : std::vector<int>{70, 55, 35}));
    g->AddSeries(Series("三季度", stacked ? std::vector<int>{15, 30, 20} : std::vector<int>{55, 80, 50}));
    g->AddSeries(Series("四季度", stacked ? std::vector<int>{25, 20, 30} : std::vector<int>{85, 60, 75}));
    return g;
}

// A variable that is set but empty counts as unset. The fallback is relative to the working
// directory, and create_directories throws if the directory can't be made.
std::string Dir() {
    const char* env = std::getenv("ZUNRO_ARTIFACT_DIR");
    fs::path dir = fs::path(env && *env ? env : "artifacts/helm") / "chart";
    fs::create_directories(dir);
    return dir.string();
}

// Gives back standard output alone. A failed popen and a command that prints nothing both come out
// as an empty string, and the exit status is dropped, so callers judge by the text.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// "command -v" prints something for a tool it finds and nothing otherwise, which is why an empty
// output means missing.
bool Have(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

TEST_F(ChartTest, EveryGraphTypeIsPaintedIntoAnImage) {
    ui::PinFonts();
    for (const Sample& s : kSamples) {
        auto recorded = Build(s);
        auto painted = Build(s);
        // Both surfaces are 720 × 480, so a device coordinate from the recording addresses the
        // same pixel in the image.
        ui::RecordingDC rec(720, 480);
        recorded->Paint(&rec);
        recorded->DrawLegend(&rec);
        ui::ImageDC img(720, 480);
        painted->Paint(&img);
        painted->DrawLegend(&img);
        ASSERT_TRUE(img.SavePng(Dir() + "/" + s.name + ".png")) << s.name;
        EXPECT_EQ(painted->m_quadrant, recorded->m_quadrant);
        if (s.name == "bars_negative") {
            EXPECT_EQ(painted->m_quadrant, 3);
        }

        int bars = 0;
        for (const ui::DrawCall& c : rec.CallsOf("Rectangle")) {
            if (c.brush.color == 0xFFFFFF) continue;
            // The two corners can come in either order, so they are sorted before width and height
            // are taken.
            ui::Rect r{std::min(c.device[0].x, c.device[1].x), std::min(c.device[0].y, c.device[1].y),
                       std::max(c.device[0].x, c.device[1].x), std::max(c.device[0].y, c.device[1].y)};
            // In a sliver the centre may fall on the outline instead of the fill.
            if (r.Width() < 3 || r.Height() < 3) continue;
            ++bars;
            // A box's median line crosses its middle: look a quarter down.
            int x = (r.left + r.right) / 2, y = s.type == 4 ? r.top + r.Height() / 4 : (r.top + r.bottom) / 2;
            EXPECT_EQ(img.PixelAt(x, y), c.brush.color) << s.name << " at " << x << "," << y;
        }
        // Without this count a renderer that drew no rectangles would pass, as the loop above
        // would have nothing to compare.
        bool hasBars = s.type == 0 || s.type == 4 || s.type == 20 || s.type == 30 || s.type == 320;
        if (hasBars) {
            EXPECT_GT(bars, 3) << s.name;
        }
        EXPECT_TRUE(img.Faults().empty());
    }
}

TEST_F(ChartTest, EveryGraphTypeIsPrintedToAPdfPage) {
    if (!Have("pdfinfo") || !Have("pdftotext") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
    const std::string pdf = Dir() + "/charts.pdf";
    {
        // The inner block destroys the printer before poppler's tools open the file.
        ui::PrinterDC dc(pdf, 300);
        // 210 mm at 300 dpi is 2480.3 dots and 297 mm is 3507.9; the tolerance of 1 takes up the
        // rounding.
        EXPECT_NEAR(dc.TargetSize().cx, 2480, 1) << "A4 at 300 dpi";
        EXPECT_NEAR(dc.TargetSize().cy, 3508, 1);
        ASSERT_EQ(dc.StartDoc("图表"), 1);
        for (const Sample& s : kSamples) {
            auto g = Build(s);
            g->SetPrintArea(1, -15000, 720, 11000, -720);
            ASSERT_EQ(dc.StartPage(), 1);
            int bottom = g->Print(&dc);
            // The sum is -6570 for each sample, so the space a chart takes on paper doesn't depend
            // on its type or data.
            EXPECT_EQ(bottom, -720 - 5760 - 90) << s.name;
            dc.EndPage();
            EXPECT_TRUE(dc.Faults().empty());
        }
        ASSERT_EQ(dc.EndDoc(), 1);
    }
    std::string info = Shell("pdfinfo '" + pdf + "'");
    std::istringstream lines(info);
    std::string line, pages, size;
    while (std::getline(lines, line)) {
        // rfind with position 0 tests for a prefix. The 6 here and the 10 below are the lengths of
        // the labels, from where the padding blanks are skipped.
        if (line.rfind("Pages:", 0) == 0) pages = line.substr(line.find_first_not_of(' ', 6));
        if (line.rfind("Page size:", 0) == 0) size = line.substr(line.find_first_not_of(' ', 10));
    }
    EXPECT_EQ(pages, "13") << info;
    EXPECT_EQ(size, "595 x 842 pts (A4)") << info;
    for (int page = 1; page <= 13; ++page) {
        const Sample& s = kSamples[page - 1];
        std::string text = Shell("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
        if (s.name != "gantt_horizontal") {
            EXPECT_NE(text.find("设计产值统计"), std::string::npos) << s.name << ": " << text;
        }
        // Compares two truth values, so a legend missing elsewhere fails just as one on the
        // scatter page does.
        EXPECT_EQ(text.find("Legend") != std::string::npos, s.type != 3) << s.name << ": a scatter has no legend";
        if (s.type != 3) {
            EXPECT_NE(text.find(s.name == "gantt_horizontal" ? "计划时间" : "结构"), std::string::npos) << s.name;
        }
    }
    Shell("pdftoppm -png -r 40 '" + pdf + "' '" + Dir() + "/printed'");
    int pngs = 0;
    for (const auto& e : fs::directory_iterator(Dir()))
        if (e.path().filename().string().rfind("printed", 0) == 0 && e.path().extension() == ".png") ++pngs;
    // A lower bound, because Dir() doesn't empty the directory and pages of an earlier run may
    // still be there.
    EXPECT_GE(pngs, 13);
}

}  // namespace
