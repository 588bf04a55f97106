// The print preview shows a page scaled down: text in a bold the font has no
// style for reads as strokes there, not as the smears the font engine's
// thickening makes at the page's size once scaled.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/dc.h"
#include "ui/print.h"
#include "ui_fixture.h"
#include "testing/fixtures.h"

namespace {

// One page with a line of Chinese text in the weight given (none: blank).
class TextPage : public ui::PrintView {
public:
    TextPage(int weight, const char* face) : m_weight(weight), m_face(face) {}
    bool OnPreparePrinting(ui::PrintInfo& info) override {
        info.SetMaxPage(1);
        return DoPreparePrinting(info);
    }
    void OnPrint(ui::DC& dc, ui::PrintInfo&) override {
        if (m_weight == 0) return;
        ui::Font font;
        font.CreateFont(-120, 0, 0, 0, m_weight, false, false, false, 134, 3, 2, 1, 0x22, m_face);
        ui::Font* old = dc.SelectObject(&font);
        dc.TextOut(200, 300, "项目资料 图档统计 任务安排");
        dc.SelectObject(old);
    }

private:
    int m_weight;
    const char* m_face;
};

using PrintPreviewTest = UiTest;

TEST_F(PrintPreviewTest, MadeUpBoldChineseIsDrawnAsStrokesInThePreview) {
    zt::TempDir dir{"zunro-preview"};
    // A Chinese face without a bold style, and a Latin face with one whose
    // Chinese glyphs come from a fallback face without.
    for (const char* face : {"黑体", "Times New Roman"}) {
        SCOPED_TRACE(face);
        // The darkness the text adds to the preview's picture.
        auto inkOf = [&](int weight) {
            TextPage page(weight, face);
            const std::string png = dir.file("page" + std::to_string(weight) + ".png");
            driver.QueueDialog("CPreviewView", [&](ui::Dialog& d) {
                EXPECT_TRUE(dynamic_cast<ui::PrintPreview&>(d).GrabPng(png));
                d.OnCmdMsg(ui::PrintPreview::ID_PREVIEW_CLOSE);
            });
            ui::PrintPreview preview(page, "page");
            preview.DoModal();
            QImage img(QString::fromStdString(png));
            EXPECT_FALSE(img.isNull()) << png;
            double ink = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) ink += 255 - qGray(img.pixel(x, y));
            return ink;
        };
        const double blank = inkOf(0), normal = inkOf(ui::FW_NORMAL) - blank, bold = inkOf(ui::FW_BOLD) - blank;
        ASSERT_GT(normal, 0);
        // Bold is darker, but its strokes stay apart: glyphs the font engine
        // thickened for the page's size came to three times the ink of the
        // normal weight once scaled down on screen, or to no bold at all where
        // the preview draws them as outlines.
        EXPECT_GT(bold, 1.1 * normal);
        EXPECT_LT(bold, 2.0 * normal);
    }
}

}  // namespace
