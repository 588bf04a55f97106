// Two programs for the test of a message box on a shared display.
//   ui_box_probe clicks   a window with one button; a click on it prints
//                         "clicked" and ends the program.
//   ui_box_probe box      a window that holds the mouse, as a command that
//                         stores drawings does, and then shows a message box
//                         over it; once the box is answered it ends, 0 when
//                         its window holds the mouse again.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

#include "ui/message_box.h"
#include "ui/wnd.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "clicks") == 0) {
        QPushButton button(QStringLiteral("probe-clicks"));
        button.setWindowTitle(QStringLiteral("probe-clicks"));
        button.setGeometry(700, 0, 300, 200);
        QObject::connect(&button, &QPushButton::clicked, [] {
            std::printf("clicked\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        button.show();
        return app.exec();
    }
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("probe-owner"));
    owner.setGeometry(0, 0, 600, 400);
    owner.show();
    int held = 1;
    QTimer::singleShot(0, [&] {
        owner.activateWindow();
        ui::MouseCapture capture(&owner);
        ui::MessageBox(nullptr, "您不是该图档的设计人，无法入库！", "probe-box", ui::MB_OK | ui::MB_ICONINFORMATION);
        held = QWidget::mouseGrabber() == &owner ? 0 : 1;
        QCoreApplication::exit(0);
    });
    app.exec();
    return held;
}
