// The device context's GDI rules on the image target (pixels) and on the
// recording target (calls and the fixed text rule).
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "ui/app.h"
#include "ui/dc.h"

namespace {

// COLORREF holds blue in the high byte and red in the low one, so 0xFF0000 below is blue; white
// and black read the same either way.
constexpr ui::COLORREF kWhite = 0xFFFFFF;
constexpr ui::COLORREF kBlack = 0;

// Each case is checked in both directions, so a new one must convert to whole pixels without
// rounding, or the way back will not match.
struct MapCase {
    int dpi;
    ui::Point logical;
    ui::Point device;
};

TEST(DcMapping, TwipsAreInchesAtTheDeclaredResolutionWithYUpward) {
    // A twip is 1/1440 inch: x is logical * dpi / 1440 and y is the same with its sign turned. At
    // 300 dpi, (2880, -720) gives 2880 * 300 / 1440 = 600 and 720 * 300 / 1440 = 150.
    const MapCase cases[] = {
        {300, {1440, -1440}, {300, 300}},
        {300, {0, 0}, {0, 0}},
        {300, {2880, -720}, {600, 150}},
        {96, {1440, -2880}, {96, 192}},
        {600, {720, 720}, {300, -300}},
    };
    for (const MapCase& c : cases) {
        ui::RecordingDC dc(100, 100, c.dpi);
        // This has to run before the mode is set, as it checks the mapping a fresh context starts
        // with.
        EXPECT_EQ(dc.LPtoDP(c.logical), c.logical) << "MM_TEXT maps one to one";
        // SetMapMode returns the mode it replaces.
        EXPECT_EQ(dc.SetMapMode(ui::MM_TWIPS), ui::MM_TEXT);
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << c.dpi;
        EXPECT_EQ(dc.DPtoLP(c.device), c.logical) << c.dpi;
    }
}

TEST(DcMapping, TwipsFontHeightIsMeasuredInTwips) {
    ui::RecordingDC dc(100, 100, 300);
    dc.SetMapMode(ui::MM_TWIPS);
    ui::Font font;
    // A height of -480 in twips is 480 * 300 / 1440 = 100 pixels, which is the -100 expected
    // below; the sign survives the conversion.
    font.CreateFont(-480, 0, 0, 0, ui::FW_BOLD, false, false, false, 0, 0, 0, 0, 1, "Times New Roman");
    ui::Font* old = dc.SelectObject(&font);
    ui::TextMetric tm;
    dc.GetTextMetrics(tm);
    EXPECT_EQ(tm.tmHeight, 480);
    // The recording target takes half the height as the average width, here in logical units: 480
    // / 2.
    EXPECT_EQ(tm.tmAveCharWidth, 240);
    EXPECT_EQ(dc.fontDeviceHeight(font.spec()), -100) << "a third of an inch at 300 dpi";
    // The stock font keeps its device height: 16 pixels are 77 twips at 300 dpi.
    dc.SelectObject(old);
    dc.GetTextMetrics(tm);
    // 16 * 1440 / 300 is 76.8, so the height is rounded to the nearest twip and not cut to 76.
    EXPECT_EQ(tm.tmHeight, 77);
}

// The width is the sum over the characters of the text; the cell is the line height, which does
// not depend on the text.
struct ExtentCase {
    int height;
    const char* text;
    int width;
    int cell;
};

TEST(DcRecording, TextIsMeasuredByTheFixedRule) {
    // A wide character counts as the full cell and a narrow one as half of it, rounded down.
    // "日期ab" at 12 is 12 + 12 + 6 + 6 = 36. At 13 each narrow character is 6, so "ab" is 12, where
    // halving the sum would give 13.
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
        // The empty text has no width but still reports the full cell height, 20 in its case.
        EXPECT_EQ(ext.cy, c.cell) << c.text;
        ui::TextMetric tm;
        dc.GetTextMetrics(tm);
        // Integer division repeats the rounding of the narrow characters: a cell of 13 gives 6.
        EXPECT_EQ(tm.tmAveCharWidth, c.cell / 2);
        EXPECT_EQ(tm.tmMaxCharWidth, c.cell);
        // The font is declared after dc and so is destroyed before it. Without this line it would
        // die while still selected.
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
    // A fresh context holds the stock black pen and white brush, and SelectObject hands back the
    // object it replaces.
    EXPECT_EQ(oldPen, ui::GetStockObject(ui::BLACK_PEN));
    EXPECT_EQ(oldBrush, ui::GetStockObject(ui::WHITE_BRUSH));
    // MoveTo only sets the current position; it comes back as the first point of the recorded
    // LineTo.
    dc.MoveTo(0, 0);
    dc.LineTo(1440, -1440);
    dc.Rectangle(0, 0, 288, -288);
    dc.SetTextColor(0xFF0000);
    dc.TextOut(144, -144, "计划");
    // The objects are put back before the calls are looked at, so the checks below also show that
    // each record keeps the pen and brush of its own moment, not those selected now.
    EXPECT_EQ(dc.SelectObject(oldPen), &pen);
    EXPECT_EQ(dc.SelectObject(oldBrush), &brush);

    auto lines = dc.CallsOf("LineTo");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].logical, (std::vector<ui::Point>{{0, 0}, {1440, -1440}}));
    EXPECT_EQ(lines[0].device, (std::vector<ui::Point>{{0, 0}, {300, 300}}));
    EXPECT_EQ(lines[0].pen, (ui::PenSpec{ui::PS_DOT, 20, ui::RGB(128, 128, 128)}));
    auto rects = dc.CallsOf("Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    // 288 twips are 288 * 300 / 1440 = 60 pixels, and the negative logical y becomes a positive
    // device y.
    EXPECT_EQ(rects[0].device, (std::vector<ui::Point>{{0, 0}, {60, 60}}));
    EXPECT_EQ(rects[0].brush.color, 0x00FF00u);
    auto texts = dc.CallsOf("TextOut");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "计划");
    EXPECT_EQ(texts[0].textColor, 0xFF0000u);
    // The background mode and colour were not set above, so these are the defaults a fresh context
    // draws text with.
    EXPECT_EQ(texts[0].bkMode, ui::OPAQUE);
    EXPECT_EQ(texts[0].bkColor, kWhite);
    EXPECT_TRUE(dc.Faults().empty());
}

TEST(DcRecording, AnObjectDeletedWhileSelectedIsAFault) {
    ui::RecordingDC dc(50, 50);
    {
        ui::Brush brush(0x123456);
        // The brush goes out of scope at the closing brace while it is still selected, which is
        // the one fault expected.
        dc.SelectObject(&brush);
    }
    ASSERT_EQ(dc.Faults().size(), 1u);
    // The context falls back to the stock brush, so it does not keep a pointer to the destroyed
    // one.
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
    // Qt needs an application object before fonts and widgets are used. SetUp runs before each
    // test of the fixture, so the call is repeated within one process.
    void SetUp() override { ui::EnsureApplication(); }
};

TEST_F(DcImage, RectanglesAndLinesLeaveOutTheirLastPixels) {
    ui::ImageDC dc(40, 40);
    ui::Brush blue(0xFF0000);
    ui::Brush* old = dc.SelectObject(&blue);
    // The fill comes from the selected blue brush and the border from the default black pen. The
    // right and bottom edges are exclusive: 10 to 20 paints pixels 10 to 19, so the border stands
    // at 19 and pixel 20 stays white.
    dc.Rectangle(10, 10, 20, 20);
    dc.SelectObject(old);
    dc.MoveTo(5, 30);
    // The end point of a line is left out too: from 5 to 15 it paints pixels 5 to 14.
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
    // FillRect takes its brush as an argument, so nothing is selected and nothing has to be put
    // back. The rectangles are half open, so the three bands touch without overlapping.
    dc.FillRect({0, 0, 10, 10}, &blue);
    dc.FillRect({10, 0, 20, 10}, &green);
    dc.FillRect({20, 0, 30, 10}, &red);
    const QImage& img = dc.Image();
    // qRgb takes red first, so the COLORREF 0xFF0000 has to arrive in the image as (0, 0, 255).
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(15, 5), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(25, 5), qRgb(255, 0, 0));
    // PixelAt turns the image's colour back into a COLORREF, so callers compare it with ui::RGB
    // and not with qRgb.
    EXPECT_EQ(dc.PixelAt(25, 5), ui::RGB(255, 0, 0));
}

TEST_F(DcImage, PieRunsCounterClockwiseFromTheFirstRadial) {
    // The points a and b give the directions of the two radials from the centre (50, 50), with y
    // growing downward. Going counter-clockwise from left to bottom crosses only the lower left
    // quarter; swapping the two points gives the other three quarters. Equal radials give the
    // whole ellipse, not an empty one.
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
        // The pen has the brush's colour, so outline and filling count alike as red.
        ui::Pen pen(ui::PS_SOLID, 1, 0x0000FF);
        ui::Brush* ob = dc.SelectObject(&brush);
        ui::Pen* op = dc.SelectObject(&pen);
        dc.Pie(0, 0, 100, 100, c.a.x, c.a.y, c.b.x, c.b.y);
        dc.SelectObject(ob);
        dc.SelectObject(op);
        // The four samples lie 25 pixels from the centre on each axis, about 35 in a straight
        // line. That is inside the radius of 50 and well away from the radials.
        auto red = [&](int x, int y) { return dc.PixelAt(x, y) == 0x0000FFu; };
        EXPECT_EQ(red(25, 25), c.upperLeft) << c.name;
        EXPECT_EQ(red(25, 75), c.lowerLeft) << c.name;
        EXPECT_EQ(red(75, 75), c.lowerRight) << c.name;
        EXPECT_EQ(red(75, 25), c.upperRight) << c.name;
    }
}

// The extent of the non-white pixels.
ui::Rect inked(const QImage& img) {
    // The rectangle starts inside out, so the first inked pixel sets all four sides. A blank image
    // returns it unchanged, with left beyond right.
    ui::Rect r{img.width(), img.height(), -1, -1};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                // The right and bottom sides are exclusive, hence the + 1; a single pixel gives a
                // width of 1.
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST_F(DcImage, TextStandsAtTheTopLeftOfItsCellAndEscapementTurnsIt) {
    ui::Font flat, up;
    flat.CreateFont(-20, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, 16, "Arial");
    // Escapement counts in tenths of a degree, so 900 is a quarter turn counter-clockwise.
    up.CreateFont(-20, 0, 900, 0, 700, false, false, false, 0, 0, 0, 0, 16, "Arial");
    {
        ui::ImageDC dc(200, 200);
        ui::Font* old = dc.SelectObject(&flat);
        // Without a background only the strokes of the letters are drawn, which is what inked() is
        // meant to measure.
        dc.SetBkMode(ui::TRANSPARENT);
        dc.TextOut(50, 100, "WWWWWW");
        dc.SelectObject(old);
        ui::Rect r = inked(dc.Image());
        // The point given to TextOut is the top of the cell. If it were the baseline, most of the
        // ink would lie above row 100.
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
        // The bottom is exclusive, so 151 still allows ink in row 150, the row of the starting
        // point.
        EXPECT_LE(r.bottom, 151) << "text turned by 90 degrees runs upward from its point";
        EXPECT_GE(r.left, 50);
        EXPECT_GT(r.Height(), r.Width());
    }
    {
        // The opaque background fills the cell from its top-left corner.
        ui::ImageDC dc(200, 200);
        // A background colour unlike the image's white makes the cell itself visible, even where
        // the letter leaves its corner empty.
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
    // 1440 twips are 300 pixels and 144 are 30, so pixels 300 to 329 are painted on both axes.
    // With y upward the bottom has the smaller logical value; the fill must cope with that order.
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
    // Qt allows painting on a widget only during its paint event, so the context is created here
    // and is gone before the handler returns.
    void paintEvent(QPaintEvent*) override {
        ui::WidgetDC dc(this);
        // The size is kept for the test, since the context does not outlive this call.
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
    // grab() renders the widget without showing it and runs paintEvent before it returns, so both
    // the picture and w.size are ready on the next line.
    QImage shot = w.grab().toImage();
    EXPECT_EQ(w.size, (ui::Size{60, 40}));
    EXPECT_EQ(shot.pixel(20, 20), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(10, 10), qRgb(0, 0, 0));
    // Pixel 30 lies just outside the rectangle from 10 to 30 and shows the green laid down before
    // it.
    EXPECT_EQ(shot.pixel(30, 30), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(50, 5), qRgb(0, 255, 0));
}

}  // namespace

namespace {

// The window is given in logical units and the viewport in device units. The window's origin falls
// on the viewport's origin, and one extent is stretched onto the other.
struct AnisoCase {
    ui::Point winOrg;
    ui::Size winExt;
    ui::Point vpOrg;
    ui::Size vpExt;
    ui::Point logical;
    ui::Point device;
};

}  // namespace

TEST(DcMapping, AnisotropicScalesEachAxisBetweenWindowAndViewport) {
    // Each axis is (logical - window origin) * viewport extent / window extent + viewport origin.
    // In the last case x is (300 - 100) * 400 / 200 + 10 = 410, and y is (500 - 100) * 400 / -400
    // + 500 = 100; the negative window extent is what turns y upward.
    const AnisoCase cases[] = {
        {{0, 0}, {1000, 1000}, {50, 80}, {4800, 6600}, {0, 0}, {50, 80}},
        {{0, 0}, {1000, 1000}, {50, 80}, {4800, 6600}, {1000, 1000}, {4850, 6680}},
        {{0, 0}, {1000, 1000}, {0, 0}, {4800, 6600}, {500, 250}, {2400, 1650}},
        {{100, 100}, {200, -400}, {10, 500}, {400, 400}, {300, 500}, {410, 100}},  // y upward
    };
    for (const AnisoCase& c : cases) {
        ui::RecordingDC dc(5000, 7000, 600);
        // The mode is chosen before the extents, as GDI ignores extents set under MM_TEXT.
        EXPECT_EQ(dc.SetMapMode(ui::MM_ANISOTROPIC), ui::MM_TEXT);
        dc.SetWindowOrg(c.winOrg.x, c.winOrg.y);
        dc.SetWindowExt(c.winExt.cx, c.winExt.cy);
        dc.SetViewportOrg(c.vpOrg.x, c.vpOrg.y);
        dc.SetViewportExt(c.vpExt.cx, c.vpExt.cy);
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device);
        EXPECT_EQ(dc.DPtoLP(c.device), c.logical);
    }
    ui::RecordingDC dc(100, 100);
    dc.SetMapMode(ui::MM_ANISOTROPIC);
    // The window extent is a divisor in the mapping. The refused call returns the extent in force,
    // 1 by 1, and leaves it as it was.
    EXPECT_EQ(dc.SetWindowExt(0, 10), (ui::Size{1, 1})) << "a zero extent is refused";
    EXPECT_EQ(dc.GetWindowExt(), (ui::Size{1, 1}));
    ui::Rect rc{1, 2, 3, 4};
    dc.SetViewportExt(10, 20);
    // Rectangles are converted in place, corner by corner. With a window of 1 by 1 and a viewport
    // of 10 by 20, left 1 becomes 10 and top 2 becomes 40.
    dc.LPtoDP(rc);
    EXPECT_EQ(rc, (ui::Rect{10, 40, 30, 80}));
    dc.DPtoLP(rc);
    EXPECT_EQ(rc, (ui::Rect{1, 2, 3, 4}));
}

TEST(DcState, RestoreDcBringsBackMappingObjectsAndColours) {
    ui::RecordingDC dc(100, 100);
    ui::Pen pen(ui::PS_DASH, 3, 0x0000FF);
    ui::Font font;
    font.CreateFont(-20, 0, 0, 0, ui::FW_BOLD, false, false, false, 0, 0, 0, 0, 0, "Arial");
    ui::Pen* oldPen = dc.SelectObject(&pen);
    // SaveDC returns the depth of the stack, which RestoreDC accepts later. The dashed pen is
    // already selected here but the font is not, which decides what the first state brings back.
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetMapMode(ui::MM_ANISOTROPIC);
    dc.SetViewportOrg(5, 6);
    ui::Font* oldFont = dc.SelectObject(&font);
    dc.SelectStockObject(ui::NULL_PEN);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkMode(ui::TRANSPARENT);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(0x123456);
    // A negative argument counts back from the top: -1 takes the second state, undoing only the
    // colour set after it.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), 0xFFFFFFu) << "the last saved state";
    // A positive argument names a depth as returned by SaveDC. One state is left by now, so 1 is
    // that first one.
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.GetMapMode(), ui::MM_TEXT);
    EXPECT_EQ(dc.GetViewportOrg(), (ui::Point{0, 0}));
    EXPECT_EQ(dc.CurrentPen(), &pen);
    // The font was selected after the first save, so the one before it returns.
    EXPECT_EQ(dc.CurrentFont(), oldFont);
    EXPECT_EQ(dc.GetTextColor(), 0u);
    EXPECT_EQ(dc.GetBkMode(), ui::OPAQUE);
    EXPECT_FALSE(dc.RestoreDC(-1)) << "nothing left on the stack";
    EXPECT_FALSE(dc.RestoreDC(3));
    // RestoreDC has already taken the font out. With the pen put back as well, neither object is
    // selected when it is destroyed.
    dc.SelectObject(oldPen);
    EXPECT_TRUE(dc.Faults().empty());
}

TEST(DcState, DeviceCapsOfRecordingAndPrinterTargets) {
    // This is A4 at 600 dpi: 8.27 * 600 = 4962 and 11.69 * 600 = 7014.
    ui::RecordingDC rec(4962, 7014, 600);
    EXPECT_EQ(rec.GetDeviceCaps(ui::LOGPIXELSX), 600);
    EXPECT_EQ(rec.GetDeviceCaps(ui::LOGPIXELSY), 600);
    EXPECT_EQ(rec.GetDeviceCaps(ui::HORZRES), 4962);
    EXPECT_EQ(rec.GetDeviceCaps(ui::VERTRES), 7014);
    EXPECT_EQ(rec.GetDeviceCaps(ui::PHYSICALWIDTH), 4962);
    // The recording target has no unprintable margin: its physical width equals its drawable width
    // and the offset is zero.
    EXPECT_EQ(rec.GetDeviceCaps(ui::PHYSICALOFFSETX), 0);
    EXPECT_FALSE(rec.IsPrinting());
    rec.SetPrinting(ui::DMORIENT_LANDSCAPE);
    EXPECT_TRUE(rec.IsPrinting());
    EXPECT_EQ(rec.PrintOrientation(), ui::DMORIENT_LANDSCAPE);

    const std::string dir = ::testing::TempDir();
    ui::PrinterDC portrait(dir + "/caps_portrait.pdf", 300);
    ui::PrinterDC landscape(dir + "/caps_landscape.pdf", 300, ui::DMORIENT_LANDSCAPE);
    EXPECT_TRUE(portrait.IsPrinting());
    // A4 at 300 dpi: 8.27 by 11.69 inches.
    EXPECT_NEAR(portrait.GetDeviceCaps(ui::HORZRES), 2480, 2);
    EXPECT_NEAR(portrait.GetDeviceCaps(ui::VERTRES), 3508, 2);
    // Landscape swaps the sides, so the long one is now the width.
    EXPECT_NEAR(landscape.GetDeviceCaps(ui::HORZRES), 3508, 2);
    EXPECT_EQ(landscape.PrintOrientation(), ui::DMORIENT_LANDSCAPE);
}

namespace {

struct DrawTextCase {
    const char* name;
    const char* text;
    ui::Rect rc;
    unsigned format;
    // Points are logical and name the top left of each line, after alignment and with prefixes,
    // tabs and line breaks already worked out.
    std::vector<std::pair<ui::Point, std::string>> lines;  // TextOut calls
    int height;
};

}  // namespace

TEST(DcDrawText, LaysOutLinesByTheFormat) {
    // Font -12 on the recording rule: a narrow character 6 wide, a wide one 12, lines 12 high.
    using L = std::vector<std::pair<ui::Point, std::string>>;
    // Centred: 10 + (100 - 12) / 2 = 54; right: 110 - 12 = 98; vertically centred: 20 + (40 - 12)
    // / 2 = 34. "aaa bbb" takes 42 of 45 units, so "ccc" wraps and the space at the break is
    // dropped. Three wide characters take 36 of 40, which leaves 2 on each side. A tab fills up to
    // the next multiple of eight characters, here with seven spaces.
    const DrawTextCase cases[] = {
        {"left", "ab", {10, 20, 110, 60}, ui::DT_SINGLELINE, L{{{10, 20}, "ab"}}, 12},
        {"centre", "ab", {10, 20, 110, 60}, ui::DT_SINGLELINE | ui::DT_CENTER, L{{{54, 20}, "ab"}}, 12},
        {"right", "ab", {10, 20, 110, 60}, ui::DT_SINGLELINE | ui::DT_RIGHT, L{{{98, 20}, "ab"}}, 12},
        {"vcentre", "ab", {10, 20, 110, 60}, ui::DT_SINGLELINE | ui::DT_VCENTER, L{{{10, 34}, "ab"}}, 12},
        {"bottom", "ab", {10, 20, 110, 60}, ui::DT_SINGLELINE | ui::DT_BOTTOM, L{{{10, 48}, "ab"}}, 12},
        {"vcentre ignored on many lines", "a\nb", {0, 0, 100, 100}, ui::DT_VCENTER,
         L{{{0, 0}, "a"}, {{0, 12}, "b"}}, 24},
        {"line breaks", "张三\r\n李四\n王五", {0, 0, 100, 100}, 0,
         L{{{0, 0}, "张三"}, {{0, 12}, "李四"}, {{0, 24}, "王五"}}, 36},
        {"word break at a space", "aaa bbb ccc", {0, 0, 45, 100}, ui::DT_WORDBREAK,
         L{{{0, 0}, "aaa bbb"}, {{0, 12}, "ccc"}}, 24},
        {"a long word is cut", "abcdefghij", {0, 0, 30, 100}, ui::DT_WORDBREAK,
         L{{{0, 0}, "abcde"}, {{0, 12}, "fghij"}}, 24},
        {"wide characters break anywhere", "项目资料信息", {0, 0, 40, 100}, ui::DT_WORDBREAK | ui::DT_CENTER,
         L{{{2, 0}, "项目资"}, {{2, 12}, "料信息"}}, 24},
        {"without word break no wrap", "aaa bbb ccc", {0, 0, 45, 100}, 0, L{{{0, 0}, "aaa bbb ccc"}}, 12},
        {"prefix", "&File && more", {0, 0, 200, 20}, ui::DT_SINGLELINE, L{{{0, 0}, "File & more"}}, 12},
        {"no prefix", "100%&", {0, 0, 200, 20}, ui::DT_SINGLELINE | ui::DT_NOPREFIX, L{{{0, 0}, "100%&"}}, 12},
        {"tabs expanded", "a\tb", {0, 0, 200, 20}, ui::DT_SINGLELINE | ui::DT_EXPANDTABS | ui::DT_NOPREFIX,
         L{{{0, 0}, "a       b"}}, 12},
        {"empty", "", {0, 0, 100, 100}, 0, L{}, 0},
    };
    for (const DrawTextCase& c : cases) {
        ui::RecordingDC dc(300, 300);
        ui::Font font;
        font.CreateFont(-12, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Arial");
        ui::Font* old = dc.SelectObject(&font);
        ui::Rect rc = c.rc;
        EXPECT_EQ(dc.DrawText(c.text, rc, c.format), c.height) << c.name;
        EXPECT_EQ(rc, c.rc) << c.name << ": only DT_CALCRECT changes the rectangle";
        // DrawText is recorded once as itself and then once more as a TextOut for each line. The
        // empty text leaves the first record but no TextOut.
        auto draws = dc.CallsOf("DrawText");
        ASSERT_EQ(draws.size(), 1u) << c.name;
        EXPECT_EQ(draws[0].format, c.format) << c.name;
        auto outs = dc.CallsOf("TextOut");
        ASSERT_EQ(outs.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < outs.size(); ++i) {
            EXPECT_EQ(outs[i].logical[0], c.lines[i].first) << c.name << " line " << i;
            EXPECT_EQ(outs[i].text, c.lines[i].second) << c.name << " line " << i;
        }
        dc.SelectObject(old);
    }
}

TEST(DcDrawText, CalcRectMeasuresWithoutDrawing) {
    ui::RecordingDC dc(300, 300, 600);
    dc.SetMapMode(ui::MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    // Two device pixels to a logical unit make a result given in device units stand out.
    dc.SetViewportExt(2000, 2000);
    ui::Font font;
    font.CreateFont(-10, 0, 0, 0, 400, false, false, false, 0, 0, 0, 0, 0, "Arial");
    ui::Font* old = dc.SelectObject(&font);
    ui::Rect rc{5, 7, 40, 0};
    // The rectangle is 40 - 5 = 35 units wide and "aaa bbb" needs 7 * 5 = 35, so an exact fit does
    // not wrap. The return value is the height of two lines of 10.
    EXPECT_EQ(dc.DrawText("aaa bbb ccc", rc, ui::DT_WORDBREAK | ui::DT_CALCRECT), 20);
    EXPECT_EQ(rc, (ui::Rect{5, 7, 5 + 35, 27})) << "the widest line and two lines, in logical units";
    EXPECT_TRUE(dc.Calls().empty());
    // For a single line the width passed in does not matter: the rectangle grows from nothing to
    // 10 + 5 = 15.
    rc = {0, 0, 0, 0};
    dc.DrawText("宽a", rc, ui::DT_SINGLELINE | ui::DT_CALCRECT);
    EXPECT_EQ(rc, (ui::Rect{0, 0, 15, 10}));
    dc.SelectObject(old);
}

TEST(DcDrawText, PaintsOnlyInsideTheRectangleUnlessNoClip) {
    for (bool noClip : {false, true}) {
        ui::ImageDC dc(120, 40);
        ui::Font font;
        font.CreateFont(-30, 0, 0, 0, 700, false, false, false, 0, 0, 0, 0, 0, "DejaVu Sans");
        ui::Font* old = dc.SelectObject(&font);
        dc.SetBkMode(ui::TRANSPARENT);
        ui::Rect rc{0, 0, 12, 40};
        dc.DrawText("WWWW", rc, ui::DT_SINGLELINE | (noClip ? ui::DT_NOCLIP : 0u));
        dc.SelectObject(old);
        bool inkOutside = false;
        // The rectangle ends at x = 12. The scan starts at 14 to allow for slight spill at the
        // edge.
        for (int y = 0; y < 40; ++y)
            for (int x = 14; x < 120; ++x)
                if (dc.PixelAt(x, y) != kWhite) inkOutside = true;
        EXPECT_EQ(inkOutside, noClip);
    }
}

TEST(DcBitmap, StretchDIBitsScalesTheRowsBottomUp) {
    // 2 x 2, 24 bits: bottom row red, blue; top row green, white.
    const uint8_t bits[] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
    // Rows of a DIB are padded to four bytes: two pixels of three bytes make 6, padded to 8, so
    // both rows together need 16 bytes.
    ui::DibInfo info;
    info.width = 2;
    info.height = 2;
    info.bitCount = 24;
    ui::ImageDC img(40, 40);
    // Each source pixel becomes a block of 20 by 10, and the samples below lie well inside the
    // blocks, away from the seams.
    ASSERT_TRUE(img.StretchDIBits(0, 0, 40, 20, 0, 0, 2, 2, bits, sizeof bits, info));
    EXPECT_EQ(img.PixelAt(5, 2), ui::RGB(0, 255, 0));
    EXPECT_EQ(img.PixelAt(35, 2), ui::RGB(255, 255, 255));
    EXPECT_EQ(img.PixelAt(5, 17), ui::RGB(255, 0, 0));
    EXPECT_EQ(img.PixelAt(35, 17), ui::RGB(0, 0, 255));
    EXPECT_EQ(img.PixelAt(5, 25), kWhite) << "nothing below the destination";

    // 4 bits with a palette; a pixel beyond the palette is black.
    const uint8_t nibbles[] = {0x12, 0, 0, 0};
    ui::DibInfo pal;
    pal.width = 2;
    pal.height = 1;
    pal.bitCount = 4;
    // Palette entries have red in the high byte, unlike a COLORREF: 0xFF0000 is read back below as
    // ui::RGB(255, 0, 0).
    pal.colors = {0x000000, 0xFF0000};
    ui::ImageDC img4(2, 1);
    ASSERT_TRUE(img4.StretchDIBits(0, 0, 2, 1, 0, 0, 2, 1, nibbles, sizeof nibbles, pal));
    EXPECT_EQ(img4.PixelAt(0, 0), ui::RGB(255, 0, 0));
    EXPECT_EQ(img4.PixelAt(1, 0), kBlack);

    ui::RecordingDC rec(300, 300);
    EXPECT_FALSE(rec.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, sizeof bits - 1, info)) << "bits too short";
    ui::DibInfo rle = info;
    rle.compression = 1;
    EXPECT_FALSE(rec.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, bits, sizeof bits, rle));
    // A refused call returns false and leaves no record, so a recorded StretchDIBits was an
    // accepted one.
    EXPECT_TRUE(rec.Calls().empty());
    ASSERT_TRUE(rec.StretchDIBits(20, 10, 200, 50, 0, 0, 2, 2, bits, sizeof bits, info));
    auto calls = rec.CallsOf("StretchDIBits");
    ASSERT_EQ(calls.size(), 1u);
    // The first two points are the corners of the destination, (20 + 200, 10 + 50) being the far
    // one; the third matches the 2 by 2 source.
    EXPECT_EQ(calls[0].logical, (std::vector<ui::Point>{{20, 10}, {220, 60}, {2, 2}}));
}

TEST(DcPens, DashedDottedAndDashDotLinesLeaveGaps) {
    for (int style : {ui::PS_DASH, ui::PS_DOT, ui::PS_DASHDOT, ui::PS_DASHDOTDOT}) {
        ui::ImageDC dc(200, 10);
        // GDI draws these broken styles only with pens of width 1.
        ui::Pen pen(style, 1, 0);
        ui::Pen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, 5);
        dc.LineTo(200, 5);
        dc.SelectObject(old);
        int ink = 0;
        for (int x = 0; x < 200; ++x) ink += dc.PixelAt(x, 5) == kBlack;
        // The bounds are wide on purpose: they ask for a visible line with more than ten pixels of
        // gaps in 200, without fixing the pattern of any style.
        EXPECT_GT(ink, 20) << style;
        EXPECT_LT(ink, 190) << style << ": a broken line";
    }
}
