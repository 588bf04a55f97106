// The special-character picker and the rectangle intersection.
#include <array>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>

#include "sg_support.h"
#include "testing/widget_fit.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace sgt {
namespace {

// Each input holds left, right, bottom, top, but the result comes back as left, right, top,
// bottom. In the overlap case x runs from max(0, 5) = 5 to min(10, 20) = 10 and y likewise, giving
// {5, 10, 10, 5} with the higher y third.
TEST(IntersectionRect, CasesInLeftRightBottomTopOrder) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto intersect = SG_BIND(lib, GetIntersectionRect);
    using R = std::array<int32_t, 4>;
    // A first rectangle of zero width or height is judged by its left bottom corner, not clipped:
    // {5, 50, 3, 3} comes back with its right edge at 50 although the second rectangle ends at 10.
    // Empty results are four zeros.
    struct Case {
        const char* what;
        R a, b, expected;
    } cases[] = {
        {"overlap", {0, 10, 0, 10}, {5, 20, 5, 20}, {5, 10, 10, 5}},
        {"reversed corners are normalised", {10, 0, 10, 0}, {20, 5, 20, 5}, {5, 10, 10, 5}},
        {"disjoint", {0, 10, 0, 10}, {20, 30, 20, 30}, {0, 0, 0, 0}},
        {"touching edges only", {0, 10, 0, 10}, {10, 20, 0, 10}, {0, 0, 0, 0}},
        {"inside", {2, 4, 2, 4}, {0, 10, 0, 10}, {2, 4, 4, 2}},
        {"zero height, left inside the x range, kept whole", {5, 50, 3, 3}, {0, 10, 0, 10}, {5, 50, 3, 3}},
        {"zero width, bottom inside the y range", {-5, -5, 0, 8}, {0, 10, 0, 10}, {-5, -5, 8, 0}},
        {"zero height outside both ranges", {20, 30, 20, 20}, {0, 10, 0, 10}, {0, 0, 0, 0}},
        {"point on the edge is not strictly inside", {0, 0, 10, 10}, {0, 10, 0, 10}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // No case expects a 9, so an export that leaves the output untouched on a disjoint pair
        // fails instead of passing by chance.
        R out{9, 9, 9, 9};
        intersect(c.a.data(), c.b.data(), out.data());
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

class Picker : public EngineTest {
protected:
    // Gives the two templates different text types: 标准图框 leads through sfid 5 to sttexttype 1 for
    // both values of dwgflag, 新图框 through sfid 6 to sttexttype 0. The tests rely on this
    // difference to get two spellings of the same character.
    void SetUp() override {
        EngineTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp only returns from that function, so it has
        // to be checked here before the catalog is used.
        if (IsSkipped() || HasFatalFailure()) return;
        catalog().execRaw(
            "INSERT INTO stemplates (sid, sname, tag, sfid) VALUES (1, '标准图框', 0, 5);"
            "INSERT INTO stemplates (sid, sname, tag, sfid) VALUES (2, '新图框', 0, 6);"
            "INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (1, 5, 0, 1);"
            "INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (2, 5, 1, 1);"
            "INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (3, 6, 0, 0);");
    }
    // Runs the picker for a template, pressing the buttons 2000 + k in order
    // and ending with `end` (IDOK or IDCANCEL); returns the caller's text.
    std::string pick(const std::string& templateName, std::vector<int> presses, int end,
                     std::string start = {}) {
        // The script has to be queued before the export is called, because the export opens the
        // dialog and returns only when it has ended. The lambda copies the presses and the end
        // code, so it holds no reference into this call.
        driver().QueueDialog("CTitleCharDlg", [presses, end](ui::Dialog& d) {
            for (int k : presses) EXPECT_TRUE(d.PressButton(2000 + k)) << k;
            if (end == ui::IDOK) EXPECT_TRUE(d.PressButton(ui::IDOK));
            else d.PressEscape();
        });
        // The text is both input and output of the export, which is how the cancel case can show
        // that its start value survives.
        std::string text = std::move(start);
        SG_BIND(lib(), GetCADString)(text, templateName);
        return text;
    }
};

TEST_P(Picker, ButtonsAppendTheFormOfTheTemplatesTextType) {
    // Button 2032 stands for code 128: text type 1 writes it in decimal as %%128, type 0 in
    // hexadecimal as \U+0080.
    EXPECT_EQ(pick("标准图框", {32}, ui::IDOK), "%%128");
    EXPECT_EQ(pick("新图框", {32}, ui::IDOK), "\\U+0080");
    // A template name that is not in the catalog gets the same form as text type 0.
    EXPECT_EQ(pick("没有这个图框", {32}, ui::IDOK), "\\U+0080");
    EXPECT_EQ(pick("标准图框", {0, 30, 56}, ui::IDOK), "%%169%%127%%191");
    // Buttons 2053 and 2054 both yield code 0098, so the mapping from button to code is not one to
    // one.
    EXPECT_EQ(pick("新图框", {24, 53, 54}, ui::IDOK), "\\U+008E\\U+0098\\U+0098");
    // Cancel leaves the caller's text as it was.
    EXPECT_EQ(pick("标准图框", {1, 2}, ui::IDCANCEL, "旧"), "旧");
    // One dialog for each pick above, the cancelled one included.
    EXPECT_EQ(driver().Dialogs().size(), 6u);
}

// Control 1032 is the edit that collects the text, 1039 the label that shows the tip. The first
// opening mixes buttons, clearing and typing; the second confirms an edit that was cleared.
TEST_P(Picker, ClearTypingAndTips) {
    driver().QueueDialog("CTitleCharDlg", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(1039), "");
        ASSERT_TRUE(d.PressButton(2032));
        ASSERT_TRUE(d.PressButton(1021));  // 清空
        EXPECT_EQ(d.GetDlgItemText(1032), "");
        // Typed text and button codes share one edit: the A stays and button 2034 adds its code
        // behind it, giving A%%148.
        d.Item<ui::Edit>(1032)->UserType("A");
        ASSERT_TRUE(d.PressButton(2034));
        EXPECT_EQ(d.GetDlgItemText(1032), "A%%148");

        QWidget* button = d.GetDlgItem(2016)->widget();
        // sendEvent delivers the event before it returns, so the tip can be read on the next line
        // without running the event loop or moving a real pointer.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_EQ(d.GetDlgItemText(1039), "索引号上标开始(须与索引号下标开始，索引号结束一起使用)");
        // Entering the dialog's own surface, outside the buttons, empties the tip again.
        QEvent free(QEvent::Enter);
        QCoreApplication::sendEvent(d.widget(), &free);
        EXPECT_EQ(d.GetDlgItemText(1039), "");
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    std::string text;
    SG_BIND(lib(), GetCADString)(text, "标准图框");
    // Showing and clearing the tip added nothing to the text.
    EXPECT_EQ(text, "A%%148");

    driver().QueueDialog("CTitleCharDlg", [](ui::Dialog& d) {
        ASSERT_TRUE(d.PressButton(2000));
        ASSERT_TRUE(d.PressButton(1021));
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    text.clear();
    SG_BIND(lib(), GetCADString)(text, "标准图框");
    EXPECT_EQ(text, "");
}

// Pixels darker than the light face a text or a picture is drawn on.
int Inked(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison adds 0 or 1 per pixel. The alpha test is needed because a fully
            // transparent pixel may be stored as black: its gray value 0 would otherwise count as
            // ink and a blank icon would pass.
            dark += qAlpha(p) > 128 && qGray(p) < 128;
        }
    return dark;
}

// Every button shows its character and every tip its text, Ⅴ and Ⅹ too; no
// tip moves a button or resizes the dialog, this opening or the next.
TEST_P(Picker, EveryCharacterAndTipIsDrawnAndNoTipMovesTheButtons) {
    QSize firstSize;
    for (int opening = 0; opening < 2; ++opening) {
        // Capturing by reference is sound here because the export call further down runs the
        // script while the locals of this iteration still exist.
        driver().QueueDialog("CTitleCharDlg", [&](ui::Dialog& d) {
            QWidget* w = d.widget();
            // Pending layout work is done first, so that the size and the button positions taken
            // below are the settled ones.
            QApplication::processEvents();
            const QSize size = w->size();
            if (opening == 0) firstSize = size;
            EXPECT_EQ(size, firstSize) << "opening " << opening;
            auto* tips = qobject_cast<QLabel*>(d.GetDlgItem(1039)->widget());
            ASSERT_TRUE(tips);
            std::vector<QPoint> places;
            // Positions are taken relative to the dialog, so moving the whole window would not
            // count as a moved button.
            for (int k = 0; k < 57; ++k) places.push_back(d.GetDlgItem(2000 + k)->widget()->mapTo(w, QPoint()));
            for (int k = 0; k < 57; ++k) {
                auto* button = qobject_cast<QAbstractButton*>(d.GetDlgItem(2000 + k)->widget());
                ASSERT_TRUE(button);
                EXPECT_GT(Inked(button->icon().pixmap(button->iconSize()).toImage()), 0) << "button " << 2000 + k;
                QEvent enter(QEvent::Enter);
                QCoreApplication::sendEvent(button, &enter);
                // Lets the label lay itself out and repaint for the new tip before it is measured
                // and grabbed.
                QApplication::processEvents();
                EXPECT_FALSE(d.GetDlgItemText(1039).empty()) << k;
                EXPECT_GT(Inked(tips->grab().toImage()), 0) << "tip of " << 2000 + k << ": " << d.GetDlgItemText(1039);
                // A label narrower than its size hint would cut the tip off even though some of
                // its pixels are drawn.
                EXPECT_GE(tips->width(), tips->sizeHint().width()) << d.GetDlgItemText(1039);
                EXPECT_EQ(w->size(), size) << "after the tip of " << 2000 + k;
                // Each of the 57 tips is checked against all 57 button positions; the break
                // reports just the first moved button for a tip.
                for (int j = 0; j < 57; ++j) {
                    if (d.GetDlgItem(2000 + j)->widget()->mapTo(w, QPoint()) != places[size_t(j)]) {
                        ADD_FAILURE() << "the tip of " << 2000 + k << " moved button " << 2000 + j;
                        break;
                    }
                }
                if (k == 44 || k == 49) {
                    EXPECT_EQ(d.GetDlgItemText(1039), k == 44 ? "Ⅴ" : "Ⅹ");
                }
            }
            for (const auto& problem : zt::FitProblems(*w)) ADD_FAILURE() << problem;
            EXPECT_TRUE(d.PressButton(ui::IDOK));
        });
        std::string text;
        SG_BIND(lib(), GetCADString)(text, "标准图框");
    }
    EXPECT_EQ(driver().Dialogs().size(), 2u);
}

// 600 characters go in and 511 come back. They are single-byte characters, so the cut cannot fall
// inside one.
TEST_P(Picker, LongTextIsCutToTheCallersBuffer) {
    driver().QueueDialog("CTitleCharDlg", [](ui::Dialog& d) {
        d.SetDlgItemText(1032, std::string(600, 'x'));
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    std::string text;
    SG_BIND(lib(), GetCADString)(text, "标准图框");
    EXPECT_EQ(text, std::string(511, 'x'));
}

// TEST_P bodies run only for the engines instantiated here.
ZT_INSTANTIATE_ENGINES(Picker);

}  // namespace
}  // namespace sgt
