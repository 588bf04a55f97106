// The link control on a dialog of its own: text and tip filling each other,
// the underline modes, the colours under the mouse and the click command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "link_static.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace sgt {
namespace {

using sheetguard::CLinkStatic;

// Puts one link on a dialog and counts its click commands. The tip is set before
// PreSubclassWindow, because that call is where an empty text is filled from the tip and the
// control takes its size.
class LinkHost : public ui::Dialog {
public:
    explicit LinkHost(std::string text) : ui::Dialog("LinkHost"), m_text(std::move(text)) {}
    CLinkStatic link;
    int clicks = 0;

protected:
    void CreateControls() override {
        link.Create(*this, 1016, m_text);
        OnCommand(1016, [this] { ++clicks; });
    }
    bool OnInitDialog() override {
        link.m_tipText = "提示";
        link.PreSubclassWindow();
        return ui::Dialog::OnInitDialog();
    }

private:
    std::string m_text;
};

// Sends the event directly to the widget. sendEvent returns after it has been handled, so the
// effect can be checked on the next line without a real pointer or pumping.
void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(w, &e);
    }
}

QColor colour(QWidget* w) { return w->palette().color(QPalette::WindowText); }

TEST(LinkStatic, TextAndTipFillEachOtherAndTheLinkFitsItsText) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    // The empty text must be replaced by the tip, while the given one stays beside it.
    for (const char* text : {"", "这里"}) {
        LinkHost host(text);
        driver.QueueDialog("LinkHost", [&](ui::Dialog&) {
            QWidget* w = host.link.widget();
            EXPECT_EQ(host.link.GetWindowText(), *text ? text : "提示");
            EXPECT_EQ(w->toolTip().toStdString(), "提示");
            // The expected width is measured with the underlined font, whatever the link shows at
            // rest, and includes the margins.
            QFont underlined = w->font();
            underlined.setUnderline(true);
            EXPECT_EQ(w->width(), QFontMetrics(underlined).horizontalAdvance(QString::fromStdString(host.link.GetWindowText())) +
                                      w->contentsMargins().left() + w->contentsMargins().right());
            // Ends the modal loop, so that DoModal below returns.
            host.EndDialog(ui::IDOK);
        });
        host.DoModal();
    }
    EXPECT_TRUE(driver.Faults().empty());
}

TEST(LinkStatic, UnderlineModesColoursAndTheClick) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    LinkHost host("这里");
    driver.QueueDialog("LinkHost", [&](ui::Dialog&) {
        CLinkStatic& link = host.link;
        QWidget* w = link.widget();
        struct Case {
            int mode;
            // Mode 0 gives no underline in either state, 1 gives it in both, and -1 only under the
            // mouse.
            bool atRest, hovering;
        } cases[] = {{0, false, false}, {1, true, true}, {-1, false, true}};
        for (const Case& c : cases) {
            link.SetUnderline(c.mode);
            EXPECT_EQ(link.IsUnderlined(), c.atRest) << c.mode;
            hover(w, true);
            EXPECT_EQ(link.IsUnderlined(), c.hovering) << c.mode;
            EXPECT_EQ(colour(w), QColor(255, 0, 0));
            // Leaving must bring back both the underline state and the colour of rest, which also
            // resets the link for the next mode.
            hover(w, false);
            EXPECT_EQ(link.IsUnderlined(), c.atRest) << c.mode;
            EXPECT_EQ(colour(w), QColor(0, 0, 238));
        }
        // The release alone counts as the click, without a press before it. The button is the left
        // one, and the set of buttons still held is empty.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
        EXPECT_EQ(host.clicks, 1);
        host.EndDialog(ui::IDOK);
    });
    host.DoModal();
    EXPECT_TRUE(driver.Faults().empty());
}

}  // namespace
}  // namespace sgt
