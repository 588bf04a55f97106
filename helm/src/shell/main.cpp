/*
 * Starts the application; a failed start skips the event loop, not ExitInstance.
 */
#include <QApplication>

#include "shell/helm_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!helmapp::theApp.InitInstance()) return helmapp::theApp.ExitInstance();
    QApplication::exec();
    return helmapp::theApp.ExitInstance();
}
