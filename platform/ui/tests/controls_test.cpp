// Combo, list box, edit and check-button behaviours the dialogs rely on.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

namespace {
// Carries the controls both fixture tests below work on and logs the two notifications of combo 1,
// so a test can tell which actions reached the dialog.
class Host : public ui::Dialog {
public:
    Host() : Dialog("Host") {}
    std::vector<std::string> events;

protected:
    void CreateControls() override {
        Add<ui::ComboBox>(1, ui::CBS_DROPDOWNLIST | ui::CBS_SORT);
        Add<ui::ComboBox>(2, ui::CBS_DROPDOWN);
        Add<ui::ListBox>(3, ui::LBS_SORT);
        Add<ui::Edit>(4);
        Add<ui::Edit>(5, "", ui::ES_NUMBER);
        // WS_GROUP starts the radio group here, and the next two buttons join it. Their order of
        // creation, 1212, 1213, 1047, gives them the indexes 0, 1 and 2.
        Add<ui::Button>(1212, "a", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP);
        Add<ui::Button>(1213, "b", ui::BS_AUTORADIOBUTTON);
        Add<ui::Button>(1047, "c", ui::BS_AUTORADIOBUTTON);
        OnNotify(1, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { events.push_back("dropdown"); });
        OnNotify(1, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { events.push_back("selchange"); });
    }
};
using ControlsTest = UiTest;
}  // namespace

TEST_F(ControlsTest, SortedListsKeepItemDataAndFindByPrefix) {
    Host h;
    driver.OnDialog("Host", [&](ui::Dialog& d) {
        for (int id : {1, 3}) {
            auto add = [&](const char* t, int data) {
                // In a sorted list AddString returns the place where the text landed. The data is
                // set there at once, since later texts can push the item further down, and its
                // data has to move with it.
                if (id == 1) return d.Item<ui::ComboBox>(1)->SetItemData(d.Item<ui::ComboBox>(1)->AddString(t), data);
                return d.Item<ui::ListBox>(3)->SetItemData(d.Item<ui::ListBox>(3)->AddString(t), data);
            };
            add("beta", 2);
            add("Alpha", 1);
            add("gamma", 3);
            add("alpine", 4);
        }
        auto& cb = *d.Item<ui::ComboBox>(1);
        auto& lb = *d.Item<ui::ListBox>(3);
        // Both controls got the same four texts, so they must agree row by row: Alpha, alpine,
        // beta, gamma.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(cb.GetLBText(i), lb.GetText(i));
        EXPECT_EQ(cb.GetLBText(0), "Alpha");
        EXPECT_EQ(cb.GetLBText(1), "alpine");
        EXPECT_EQ(cb.GetItemData(cb.FindStringExact(-1, "gamma")), 3);
        EXPECT_EQ(lb.GetItemData(lb.FindStringExact(-1, "beta")), 2);
        // Prefix search ignores case, starts after the given item and wraps.
        EXPECT_EQ(cb.FindString(-1, "AL"), 0);
        // Starting after item 0 finds alpine at 1. Starting after item 1 passes beta and gamma,
        // wraps round and finds Alpha at 0.
        EXPECT_EQ(cb.FindString(0, "al"), 1);
        EXPECT_EQ(cb.FindString(1, "al"), 0);
        EXPECT_EQ(cb.FindString(-1, "z"), ui::CB_ERR);
        EXPECT_EQ(cb.GetCurSel(), ui::CB_ERR);
        cb.SetCurSel(2);  // no notification from code
        cb.SetDroppedWidth(300);
        EXPECT_GE(cb.GetDroppedWidth(), 300);
        cb.UserDropDown();
        cb.UserSelect(3);
        // The User calls act as the user would and notify the dialog. The log checked at the end
        // holds one entry for each, and none for SetCurSel.
        EXPECT_EQ(cb.GetCurSel(), 3);

        auto& edit = *d.Item<ui::Edit>(2 + 2);
        edit.SetLimitText(5);
        edit.UserType("1234567");
        EXPECT_EQ(edit.GetWindowText(), "12345");
        edit.SetWindowText("longer than five");  // code is not limited
        EXPECT_EQ(edit.GetWindowText(), "longer than five");
        // A number field drops the letter alone and goes on with the digits after it.
        d.Item<ui::Edit>(5)->UserType("12a3");
        EXPECT_EQ(d.GetDlgItemText(5), "123");

        auto& dropdown = *d.Item<ui::ComboBox>(2);
        dropdown.AddString("x");
        dropdown.SetCurSel(0);
        dropdown.UserType("typed");
        // Typing replaces the text of the item chosen before, so no item counts as selected any
        // longer.
        EXPECT_EQ(dropdown.GetCurSel(), ui::CB_ERR);
        EXPECT_EQ(dropdown.GetWindowText(), "typed");

        // Radio buttons in creation order, not id order.
        d.CheckRadioButton(1047, 1213, 1213);
        EXPECT_EQ(d.GetCheckedRadioButton(1047, 1213), 1213);
        d.PressButton(1047);
        EXPECT_EQ(d.IsDlgButtonChecked(1213), ui::BST_UNCHECKED);
        EXPECT_EQ(d.IsDlgButtonChecked(1047), ui::BST_CHECKED);
        int index = -1;
        ui::DataExchange dx(d, true);
        // The exchange runs from the controls to the variable and gives the position within the
        // group that starts at 1212. The checked button 1047 was created third, hence 2, although
        // its id is the lowest.
        dx.Radio(1212, index);
        EXPECT_EQ(index, 2);
        d.EndDialog(ui::IDOK);
    });
    h.DoModal();
    EXPECT_EQ(h.events, (std::vector<std::string>{"dropdown", "selchange"}));
}

TEST_F(ControlsTest, RangeValidationShowsTheMessageAndKeepsTheDialogOpen) {
    struct Range : ui::Dialog {
        Range() : Dialog("Range") {}
        int days = 1;
        void CreateControls() override { Add<ui::Edit>(1052); Add<ui::Button>(ui::IDOK, "确定"); }
        void DoDataExchange(ui::DataExchange& dx) override {
            // The order matters: Text first brings the field's value into days, and only then can
            // MinMaxInt check it against the limits.
            dx.Text(1052, days);
            dx.MinMaxInt(days, 1, 360);
        }
    } dlg;
    // Given before the dialog runs, because the message box comes up inside the OK press and needs
    // its answer there.
    driver.Answer(ui::IDOK);
    driver.OnDialog("Range", [](ui::Dialog& d) {
        d.SetDlgItemText(1052, "400");
        // 400 is above the limit of 360, so OK shows the message and the dialog stays open for
        // another try; 30 then passes.
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        d.SetDlgItemText(1052, "30");
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.days, 30);
    // Just one message: neither opening with the valid value 1 nor the second OK adds another.
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].text, "请输入一个介于 1 和 360 之间的整数。");
}

TEST(Fonts, FaceNamesResolveToInstalledFamilies) {
    ui::EnsureApplication();
    EXPECT_EQ(ui::ResolveFontFace("宋体"), "WenQuanYi Micro Hei");
    EXPECT_EQ(ui::ResolveFontFace("黑体"), "WenQuanYi Micro Hei");
    EXPECT_EQ(ui::ResolveFontFace("Arial"), "Liberation Sans");
    EXPECT_EQ(ui::ResolveFontFace("Times New Roman"), "Liberation Serif");
    EXPECT_TRUE(ui::PinFonts());
    // QFontInfo reports the font really found for the request, whereas QFont would only repeat the
    // family asked for.
    EXPECT_EQ(QFontInfo(ui::MakeFont("宋体", 9)).family().toStdString(), "WenQuanYi Micro Hei");
}

// A character the family has only as an empty outline is drawn by another
// family; everything else keeps the font asked for.
TEST(Fonts, ACharacterTheFamilyLeavesBlankIsDrawnByAnother) {
    ui::EnsureApplication();
    const QFont base = ui::MakeFont("宋体", 9);
    // The cases below depend on which characters this very family leaves blank, so with another
    // one they would mean nothing and the test stops.
    ASSERT_EQ(QFontInfo(base).family().toStdString(), "WenQuanYi Micro Hei");
    // Draws the text in black on white and counts the pixels darker than mid grey. A character
    // with an empty outline gives 0.
    const auto inked = [](const QFont& font, const QString& text) {
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, text);
        // Painting has to be finished before the pixels are read.
        p.end();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    const struct {
        const char* text;
        bool keepsFamily;
    } cases[] = {{"Ⅳ", true}, {"Ⅴ", false}, {"Ⅹ", false}, {"ⅤⅩ", false}, {"图框 Ⅴ", false},
                 {"给前一个字符画圈开始", true}, {"±", true}, {"", true}};
    // One blank character is enough to change the font for the whole text, as in 图框 Ⅴ; a text
    // without any, the empty one included, keeps its family.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QFont font = ui::FontDrawing(base, text);
        EXPECT_EQ(font.family() == base.family(), c.keepsFamily) << c.text << ": " << font.family().toStdString();
        EXPECT_EQ(font.pointSizeF(), base.pointSizeF()) << c.text;
        // Each character is drawn alone, so a blank one cannot hide behind its neighbours. Spaces
        // are skipped, having no ink in any font.
        for (const QChar ch : text) {
            if (!ch.isSpace()) {
                EXPECT_GT(inked(font, QString(ch)), 0) << c.text;
            }
        }
    }
}

// A path field keeps its width whatever path it is given and shows the
// path's end, the whole path as its tip; a plain edit widens to show it.
TEST_F(ControlsTest, APathFieldKeepsItsWidthAndShowsThePathsEnd) {
    Host h;
    driver.OnDialog("Host", [&](ui::Dialog& d) {
        auto& path = *d.Item<ui::Edit>(4);
        auto& plain = *d.Item<ui::Edit>(5);
        path.ShowPathEnds(20);
        const std::string longPath = "/home/designer/title-blocks/countersign-drawings/SEAL_A0.dxf";
        // Measured after ShowPathEnds but before any text is set, so later differences come from
        // the texts alone.
        const int pathWidth = path.widget()->width(), plainMinimum = plain.widget()->minimumWidth();
        path.SetWindowText(longPath);
        d.SetDlgItemText(5, "12345678901234567890123456789012345678901234567890");
        // The cast is unchecked and holds only as long as ui::Edit is built on a QLineEdit.
        auto* field = static_cast<QLineEdit*>(path.widget());
        EXPECT_EQ(field->width(), pathWidth);
        // The upper limit is pinned as well, so a layout cannot stretch the field either.
        EXPECT_EQ(field->maximumWidth(), pathWidth);
        // A line edit scrolls to keep its cursor in view, so a cursor at the end is what makes the
        // path's last part visible.
        EXPECT_EQ(field->cursorPosition(), int(field->text().size()));
        EXPECT_EQ(field->toolTip().toStdString(), longPath);
        EXPECT_GT(plain.widget()->minimumWidth(), plainMinimum);
        d.EndDialog(ui::IDOK);
    });
    h.DoModal();
}
