// The device context's GDI rules on the image target (pixels) and on the
// recording target (calls and the fixed text rule).
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "ui/app.h"
#include "ui/dc.h"

namespace {

constexpr ui::COLORREF kWhite = 0xFFFFFF;
constexpr ui::COLORREF kBlack = 0;

struct MapCase {
    int dpi;
    ui::Point logical;
    ui::Point device;
};

TEST(DcMapping, TwipsAreInchesAtTheDeclaredResolutionWithYUpward) {
    const MapCase cases[] = {
        {300, {1440, -1440}, {300, 300}},
        {300, {0, 0}, {0, 0}},
        {300, {2880, -720}, {600, 150}},
        {96, {1440, -2880}, {96, 192}},
        {600, {720, 720}, {300, -300}},
    };
    for (const MapCase& c : cases) {
        ui::RecordingDC dc(100, 100, c.dpi);
        EXPECT_EQ(dc.LPtoDP(c.logical), c.logical) << "MM_TEXT maps one to one";
        EXPECT_EQ(dc.SetMapMode(ui::MM_TWIPS), ui::MM_TEXT);
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << c.dpi;
        EXPECT_EQ(dc.DPtoLP(c.device), c.logical) << c.dpi;
    }
}

TEST(DcMapping, TwipsFontHeightIsMeasuredInTwips) {
    ui::RecordingDC dc(100, 100, 300);
    dc.SetMapMode(ui::MM_TWIPS);
    ui::Font font;
    font.CreateFont(-480, 0, 0, 0, ui::FW_BOLD, false, false, false, 0, 0, 0, 0, 1, "Times New Roman");
    ui::Font* old = dc.SelectObject(&font);
    ui::TextMetric tm;
    dc.GetTextMetrics(tm);
    EXPECT_EQ(tm.tmHeight, 480);
    EXPECT_EQ(tm.tmAveCharWidth, 240);
    EXPECT_EQ(dc.fontDeviceHeight(font.spec()), -100) << "a third of an inch at 300 dpi";
    // The stock font keeps its device height: 16 pixels are 77 twips at 300 dpi.
    dc.SelectObject(old);
    dc.GetTextMetrics(tm);
    EXPECT_EQ(tm.tmHeight, 77);
}

struct ExtentCase {
    int height;
    const char* text;
    int width;
    int cell;
};

TEST(DcRecording, TextIsMeasuredByTheFixedRule) {
    const ExtentCase cases[] = {
        {-12, "日期ab", 36, 12},     // two wide characters and two half ones
        {12, "0", 6, 12},             // a positive height is the cell
        {-13, "ab", 12, 13},          // each narrow character truncated alone
        {-16, "图例", 32, 16},
        {-20, "", 0, 20},
        {0, "AB", 16, 16},            // the default height is 16 pixels
    };
    for (const ExtentCase& c : cases) {
        ui::RecordingDC dc(200, 200);
        ui::Font font;
        font.CreateFont(c.height, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 16, "Arial");
        ui::Font* old = dc.SelectObject(&font);
        ui::Size ext = dc.GetTextExtent(c.text);
        EXPECT_EQ(ext.cx, c.width) << c.text;
        EXPECT_EQ(ext.cy, c.cell) << c.text;
        ui::TextMetric tm;
        dc.GetTextMetrics(tm);
        EXPECT_EQ(tm.tmAveCharWidth, c.cell / 2);
        EXPECT_EQ(tm.tmMaxCharWidth, c.cell);
        dc.SelectObject(old);
    }
}

TEST(DcRecording, KeepsEachCallWithItsObjectsAndBothCoordinates) {
    ui::RecordingDC dc(500, 500, 300);
    dc.SetMapMode(ui::MM_TWIPS);
    ui::Pen pen(ui::PS_DOT, 20, ui::RGB(128, 128, 128));
    ui::Brush brush(0x00FF00);
    ui::Pen* oldPen = dc.SelectObject(&pen);
    ui::Brush* oldBrush = dc.SelectObject(&brush);
    EXPECT_EQ(oldPen, ui::GetStockObject(ui::BLACK_PEN));
    EXPECT_EQ(oldBrush, ui::GetStockObject(ui::WHITE_BRUSH));
    dc.MoveTo(0, 0);
    dc.LineTo(1440, -1440);
    dc.Rectangle(0, 0, 288, -288);
    dc.SetTextColor(0xFF0000);
    dc.TextOut(144, -144, "计划");
    EXPECT_EQ(dc.SelectObject(oldPen), &pen);
    EXPECT_EQ(dc.SelectObject(oldBrush), &brush);

    auto lines = dc.CallsOf("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].logical, (std::vector<ui::Point>{{0, 0}, {1440, -1440}}));
    EXPECT_EQ(lines[0].device, (std::vector<ui::Point>{{0, 0}, {300, 300}}));
    EXPECT_EQ(lines[0].pen, (ui::PenSpec{ui::PS_DOT, 20, ui::RGB(128, 128, 128)}));
    auto rects = dc.CallsOf("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].device, (std::vector<ui::Point>{{0, 0}, {60, 60}}));
    EXPECT_EQ(rects[0].brush.color, 0x00FF00u);
    auto texts = dc.CallsOf("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "计划");
    EXPECT_EQ(texts[0].textColor, 0xFF0000u);
    EXPECT_EQ(texts[0].bkMode, ui::OPAQUE);
    EXPECT_EQ(texts[0].bkColor, kWhite);
    EXPECT_TRUE(dc.Faults().empty());
}

TEST(DcRecording, AnObjectDeletedWhileSelectedIsAFault) {
    ui::RecordingDC dc(50, 50);
    {
        ui::Brush brush(0x123456);
        dc.SelectObject(&brush);
    }
    ASSERT_EQ(dc.Faults().size(), 1u);
    EXPECT_EQ(dc.CurrentBrush(), ui::GetStockObject(ui::WHITE_BRUSH));
    // Selected back in time, nothing is wrong.
    ui::RecordingDC dc2(50, 50);
    {
        ui::Pen pen(ui::PS_SOLID, 1, 0xFF);
        ui::Pen* old = dc2.SelectObject(&pen);
        dc2.SelectObject(old);
    }
    EXPECT_TRUE(dc2.Faults().empty());
}

class DcImage : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
};

TEST_F(DcImage, RectanglesAndLinesLeaveOutTheirLastPixels) {
    ui::ImageDC dc(40, 40);
    ui::Brush blue(0xFF0000);
    ui::Brush* old = dc.SelectObject(&blue);
    dc.Rectangle(10, 10, 20, 20);
    dc.SelectObject(old);
    dc.MoveTo(5, 30);
    dc.LineTo(15, 30);
    dc.MoveTo(30, 5);
    dc.LineTo(30, 15);
    struct Px {
        int x, y;
        ui::COLORREF color;
    } cases[] = {
        {10, 10, kBlack}, {19, 19, kBlack}, {19, 10, kBlack}, {20, 20, kWhite}, {20, 15, kWhite},
        {15, 20, kWhite}, {15, 15, 0xFF0000}, {5, 30, kBlack}, {14, 30, kBlack}, {15, 30, kWhite},
        {30, 14, kBlack}, {30, 15, kWhite},
    };
    for (const Px& p : cases) EXPECT_EQ(dc.PixelAt(p.x, p.y), p.color) << p.x << "," << p.y;
}

TEST_F(DcImage, ColoursAreBlueGreenRed) {
    ui::ImageDC dc(30, 10);
    ui::Brush blue(0xFF0000), green(0x00FF00), red(0x0000FF);
    dc.FillRect({0, 0, 10, 10}, &blue);
    dc.FillRect({10, 0, 20, 10}, &green);
    dc.FillRect({20, 0, 30, 10}, &red);
    const QImage& img = dc.Image();
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(15, 5), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(25, 5), qRgb(255, 0, 0));
    EXPECT_EQ(dc.PixelAt(25, 5), ui::RGB(255, 0, 0));
}

TEST_F(DcImage, PieRunsCounterClockwiseFromTheFirstRadial) {
    struct Case {
        const char* name;
        ui::Point a, b;
        bool upperLeft, lowerLeft, lowerRight, upperRight;
    } cases[] = {
        {"left to bottom", {0, 50}, {50, 100}, false, true, false, false},
        {"bottom to left", {50, 100}, {0, 50}, true, false, true, true},
        {"left to right", {0, 50}, {100, 50}, false, true, true, false},
        {"equal radials", {0, 50}, {0, 50}, true, true, true, true},
    };
    for (const Case& c : cases) {
        ui::ImageDC dc(101, 101);
        ui::Brush brush(0x0000FF);
        ui::Pen pen(ui::PS_SOLID, 1, 0x0000FF);
        ui::Brush* ob = dc.SelectObject(&brush);
        ui::Pen* op = dc.SelectObject(&pen);
        dc.Pie(0, 0, 100, 100, c.a.x, c.a.y, c.b.x, c.b.y);
        dc.SelectObject(ob);
        dc.SelectObject(op);
        auto red = [&](int x, int y) { return dc.PixelAt(x, y) == 0x0000FFu; };
        EXPECT_EQ(red(25, 25), c.upperLeft) << c.name;
        EXPECT_EQ(red(25, 75), c.lowerLeft) << c.name;
        EXPECT_EQ(red(75, 75), c.lowerRight) << c.name;
        EXPECT_EQ(red(75, 25), c.upperRight) << c.name;
    }
}

// The extent of the non-white pixels.
ui::Rect inked(const QImage& img) {
    ui::Rect r{img.width(), img.height(), -1, -1};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST_F(DcImage, TextStandsAtTheTopLeftOfItsCellAndEscapementTurnsIt) {
    ui::Font flat, up;
    flat.CreateFont(-20, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, 16, "Arial");
    up.CreateFont(-20, 0, 900, 0, 700, false, false, false, 0, 0, 0, 0, 16, "Arial");
    {
        ui::ImageDC dc(200, 200);
        ui::Font* old = dc.SelectObject(&flat);
        dc.SetBkMode(ui::TRANSPARENT);
        dc.TextOut(50, 100, "WWWWWW");
        dc.SelectObject(old);
        ui::Rect r = inked(dc.Image());
        EXPECT_GE(r.top, 100);
        EXPECT_GE(r.left, 50);
        EXPECT_GT(r.Width(), r.Height());
    }
    {
        ui::ImageDC dc(200, 200);
        ui::Font* old = dc.SelectObject(&up);
        dc.SetBkMode(ui::TRANSPARENT);
        dc.TextOut(50, 150, "WWWWWW");
        dc.SelectObject(old);
        ui::Rect r = inked(dc.Image());
        EXPECT_LE(r.bottom, 151) << "text turned by 90 degrees runs upward from its point";
        EXPECT_GE(r.left, 50);
        EXPECT_GT(r.Height(), r.Width());
    }
    {
        // The opaque background fills the cell from its top-left corner.
        ui::ImageDC dc(200, 200);
        dc.SetBkColor(0x00FF00);
        dc.TextOut(10, 10, "x");
        EXPECT_EQ(dc.PixelAt(10, 10), 0x00FF00u);
        EXPECT_EQ(dc.PixelAt(9, 9), kWhite);
    }
}

TEST_F(DcImage, TwipsDrawUprightAtTheDeclaredResolution) {
    ui::ImageDC dc(400, 400, 300);
    dc.SetMapMode(ui::MM_TWIPS);
    ui::Brush black(0);
    dc.FillRect({1440, -1440, 1440 + 144, -1440 - 144}, &black);  // a tenth of an inch below one inch
    EXPECT_EQ(dc.PixelAt(300, 300), kBlack);
    EXPECT_EQ(dc.PixelAt(329, 329), kBlack);
    EXPECT_EQ(dc.PixelAt(330, 330), kWhite);
    EXPECT_EQ(dc.PixelAt(299, 299), kWhite);
}

}  // namespace

namespace {

// A widget that paints through the DC in its paint event.
class PaintedWidget : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        ui::WidgetDC dc(this);
        size = dc.TargetSize();
        ui::Brush green(0x00FF00);
        dc.FillRect({0, 0, size.cx, size.cy}, &green);
        ui::Brush blue(0xFF0000);
        ui::Brush* old = dc.SelectObject(&blue);
        dc.Rectangle(10, 10, 30, 30);
        dc.SelectObject(old);
    }

public:
    ui::Size size;
};

TEST_F(DcImage, AWidgetPaintsThroughItsPaintEvent) {
    PaintedWidget w;
    w.resize(60, 40);
    QImage shot = w.grab().toImage();
    EXPECT_EQ(w.size, (ui::Size{60, 40}));
    EXPECT_EQ(shot.pixel(20, 20), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(30, 30), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(50, 5), qRgb(0, 255, 0));
}

}  // namespace
