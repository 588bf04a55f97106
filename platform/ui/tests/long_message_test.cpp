// A message box of a long list (one line per frame of a long check-in) stays
// on the screen: its text scrolls, and its button is where a click reaches
// it. No driver: the box the program really shows, answered by a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <string>

#include "testing/user_click.h"
#include "ui/app.h"
#include "ui/message_box.h"

namespace {

TEST(LongMessage, TwoHundredLinesScrollInABoxThatFitsTheScreenAndClosesByItsButton) {
    ui::EnsureApplication();
    std::string text = "0 图框入库\n200 个图框未入库：\n第 1 个图框：写入图档记录失败，图框未入库";
    for (int k = 2; k <= 200; ++k) text += "\n第 " + std::to_string(k) + " 个图框：入库在第 1 个图框处中止，图框未入库";
    QRect box, button, screen;
    bool scrolls = false, clicked = false;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown) return;
        QApplication::processEvents();
        box = shown->frameGeometry();
        screen = shown->screen()->availableGeometry();
        if (auto* scroll = shown->findChild<QScrollArea*>())
            scrolls = scroll->isVisible() && scroll->verticalScrollBar()->maximum() > 0;
        QPushButton* ok = zt::ButtonNamed(*shown, "确定");
        if (!ok) return;
        button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        zt::UserClick(*ok);
        clicked = true;
    });
    EXPECT_EQ(ui::MessageBox(nullptr, text, "图框入库", ui::MB_OK | ui::MB_ICONINFORMATION), ui::IDOK);
    ASSERT_TRUE(clicked) << "the box showed its 确定";
    EXPECT_TRUE(screen.contains(box)) << "box " << box.height() << " px high on a screen of " << screen.height();
    EXPECT_TRUE(screen.contains(button));
    EXPECT_TRUE(scrolls) << "the list scrolls";

    // A short text is shown whole, as before.
    std::unique_ptr<QMessageBox> small = ui::MakeMessageBox("3 图框入库", "图框入库", ui::MB_OK);
    EXPECT_EQ(small->findChild<QScrollArea*>(), nullptr);
}

}  // namespace
