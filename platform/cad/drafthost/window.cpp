// The windowed drafthost: the application and the host's main window.
#include "window.h"

#include <QApplication>
#include <optional>

#include "host.h"
#include "host_window.h"

int RunWindowed(cad::Host& host, int argc, char** argv) {
    std::optional<QApplication> app;
    if (!QApplication::instance()) app.emplace(argc, argv);
    int status;
    {
        cad::HostWindow win(host);
        status = win.run();
    }
    host.shutdown();
    return status;
}
