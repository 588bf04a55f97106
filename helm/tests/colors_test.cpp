// Layer colours: the colour texts and swatches, the palette cells, and the
// colour chooser's field, preview and refusal.
#include <gtest/gtest.h>

#include <string>

#include "dbops/text/trims.h"
#include "reference/colors.h"
#include "reference/select_color_dlg.h"
#include "ui/controls.h"
#include "ui/test_driver.h"

namespace ht {
namespace {

using helmapp::CColorPaletteCtrl;
using helmapp::CSelectColorDlg;

// Swatches run in blocks: after the first 8 come rows of 24, one column per ten numbers. So 12 is
// 8 + 24 * 3 + 1 = 81, 10 is one row further at 105, and the odd numbers start after the even
// ones, with 11 at 129. Surrounding blanks are ignored, and leading digits are enough, as in
// "12ab".
TEST(ColorsTest, TextsNumbersAndSwatchesAgree) {
    struct Case {
        const char* text;
        int swatch;
        int number;
    } cases[] = {
        {"红色", 0, 1}, {"白色", 6, 7}, {"7", 6, 7}, {"9", 8, 9}, {"10", 105, 10}, {"18", 9, 18},
        {"11", 129, 11}, {"248", 8 + 24 * 0 + 24, 248}, {"249", 248, 249}, {"250", 249, 250},
        {"255", 254, 255}, {"256", 255, 256}, {"0", -1, 0}, {"-5", -1, -5}, {" 12 ", 8 + 24 * 3 + 1, 12},
        {"12ab", 8 + 24 * 3 + 1, 12}, {"红", -1, 0}, {"", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helm::ColorTextToImage(c.text), c.swatch) << c.text;
        EXPECT_EQ(helm::ColorTextToNumber(c.text), c.number) << c.text;
    }
    // Every colour's text leads back to it, and its swatch shows its colour.
    for (int n = 1; n <= 255; ++n) {
        const std::string text = helm::ColorNumberToText(n);
        EXPECT_EQ(helm::ColorTextToNumber(text), n);
        EXPECT_TRUE(helm::IsValidColorText(text)) << n;
        EXPECT_EQ(helm::SwatchRgb(helm::ColorTextToImage(text)), helm::ColorRgb(n)) << n;
    }
    EXPECT_EQ(helm::ColorNumberToText(3), "绿色");
    EXPECT_EQ(helm::ColorNumberToText(8), "8");

    // The channels are truncated, not rounded: 255 / 2 gives 0x7F for 11, and 255 / 4 gives 0x3F
    // for 20. The greys from 250 to 255 climb from 51 in steps of 40.8, so 251 is 91 (0x5B).
    struct Rgb {
        int number;
        unsigned rgb;
    } colours[] = {{1, 0xFF0000}, {7, 0xFFFFFF}, {8, 0x808080}, {9, 0xC0C0C0}, {10, 0xFF0000},
                   {11, 0xFF7F7F}, {18, 0x4C0000}, {20, 0xFF3F00}, {21, 0xFF9F7F}, {250, 0x333333},
                   {251, 0x5B5B5B}, {252, 0x848484}, {253, 0xADADAD}, {254, 0xD6D6D6}, {255, 0xFFFFFF}};
    for (const Rgb& c : colours) EXPECT_EQ(helm::ColorRgb(c.number), c.rgb) << c.number;
}

// The palettes, the text field and the preview must stay in step: a click writes the field, and
// the field decides the swatch. The lambda holds the checks made while the dialog is open, so it
// is queued before DoModal.
TEST(ColorsTest, PaletteCellsAndTheChooser) {
    ui::TestDriver driver;
    struct Cell {
        int control, column, row;
        const char* text;
        int x = -1;  // a pixel column of its own, for the edge
    } cells[] = {
        {CSelectColorDlg::IDC_UPPER, 0, 0, "18"},    {CSelectColorDlg::IDC_UPPER, 23, 4, "240"},
        {CSelectColorDlg::IDC_LOWER, 23, 4, "249"},  {CSelectColorDlg::IDC_LOWER, 0, 0, "11"},
        {CSelectColorDlg::IDC_GRAY, 5, 0, "255"},    {CSelectColorDlg::IDC_STANDARD, 2, 0, "绿色"},
        {CSelectColorDlg::IDC_STANDARD, 8, 0, "9"},  {CSelectColorDlg::IDC_STANDARD, 0, 0, "10", 126},
        {CSelectColorDlg::IDC_GRAY, 0, 0, "256", 85}, {CSelectColorDlg::IDC_UPPER, 0, 0, "258", 336},
    };
    CSelectColorDlg dlg;
    dlg.m_strColor = " 蓝色 ";
    driver.QueueDialog("CSelectColorDlg", [&](ui::Dialog& d) {
        auto* preview = d.Item<helmapp::CSwatchPreview>(CSelectColorDlg::IDC_PREVIEW);
        EXPECT_EQ(d.GetDlgItemText(CSelectColorDlg::IDC_COLOR), " 蓝色 ");
        EXPECT_EQ(preview->GetSwatch(), 4);
        for (const Cell& c : cells) {
            auto* pal = d.Item<CColorPaletteCtrl>(c.control);
            // Cells are 14 by 11 pixels and the click goes near the middle: column 23, row 4 is
            // (329, 49). The edge rows give x directly, and 336 / 14 is column 24, one past the
            // last, which yields 18 + 24 * 10 = 258.
            const int x = c.x >= 0 ? c.x : c.column * 14 + 7, y = c.row * 11 + 5;
            pal->UserClick(x, y);
            EXPECT_EQ(d.GetDlgItemText(CSelectColorDlg::IDC_COLOR), c.text) << c.control;
            const int swatch = helm::ColorTextToImage(c.text);
            // Swatch 255 stands for no valid colour. It covers both texts without a swatch and
            // "256", whose own swatch number is already 255.
            EXPECT_EQ(preview->GetSwatch(), swatch >= 0 && swatch < 255 ? swatch : 255) << c.text;
            // The bitmap shows the cell's colour where it was clicked.
            if (c.x < 0) {
                // The mask drops the top byte of the pixel so that only RGB is compared.
                EXPECT_EQ(pal->Bitmap().pixel(x, y) & 0xFFFFFF, helm::ColorRgb(helm::ColorTextToNumber(c.text)))
                    << c.text;
            }
        }
        // The accepted text comes last because it ends the dialog; the refused ones leave it open
        // for the next row.
        struct Typed {
            const char* text;
            bool accepted;
        } typed[] = {{"0", false}, {"256", false}, {"-5", false}, {"", false}, {"红", false},
                     {"12ab", true}};
        for (const Typed& t : typed) {
            d.Item<ui::Edit>(CSelectColorDlg::IDC_COLOR)->UserType(t.text);
            driver.ClearMessages();
            // An answer is queued only where a refusal message is expected.
            if (!t.accepted) driver.Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(d.isEnded(), t.accepted) << t.text;
            if (!t.accepted) {
                EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"非有效颜色名或值！"}) << t.text;
                EXPECT_EQ(preview->GetSwatch(), 255) << t.text;
            }
        }
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // The text is handed back as typed, not reduced to the number 12 it was read as.
    EXPECT_EQ(dlg.m_strColor, "12ab");

    // Each text needs a dialog of its own, since OK ends it. Accepted text comes back trimmed, so
    // " 12 " becomes "12", while a colour name stays a name.
    for (const char* text : {" 12 ", " 红色 ", "白色", "7"}) {
        CSelectColorDlg again;
        driver.QueueDialog("CSelectColorDlg", [&](ui::Dialog& d) {
            d.Item<ui::Edit>(CSelectColorDlg::IDC_COLOR)->UserType(text);
            d.PressButton(ui::IDOK);
        });
        EXPECT_EQ(again.DoModal(), ui::IDOK) << text;
        EXPECT_EQ(again.m_strColor, dbops::TrimWhiteSpace(text)) << text;
    }
    for (const auto& f : driver.Faults()) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace ht
