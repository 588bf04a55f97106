// The windowed drafthost: the editor's prompts wait on the command line of the
// main window, running the Qt event loop until the user answers, so modules and
// their dialogs stay on the one UI thread.
#include "window.h"

#include <QApplication>
#include <QStatusBar>
#include <optional>

#include "cad/document.h"
#include "cad/editor.h"
#include "cad/input.h"
#include "cad/jig_overlay.h"
#include "cad/view.h"
#include "draft_window.h"
#include "host.h"
#include "window_input.h"
#include "win/paths.h"

namespace {

std::string drawingName(cad::Editor& ed) {
    cad::Document* doc = ed.document();
    return doc ? win::BaseName(doc->path()) : std::string();
}

}  // namespace

int RunWindowed(cad::Host& host, int argc, char** argv) {
    std::optional<QApplication> app;
    if (!QApplication::instance()) app.emplace(argc, argv);

    cad::Editor& ed = host.editor();
    cad::DraftWindow win;
    // Modules put their progress bars on it and hold the mouse for it.
    host.modules().setMainWindow(static_cast<QWidget*>(&win));
    cad::JigOverlay jig(win.view());
    cad::WindowInput input(win, ed, jig);
    const cad::Database* shown = ed.database();
    win.setDatabase(shown, drawingName(ed));

    ed.setInputSource(&input);
    ed.onOutput = [&](std::string_view s) {
        std::string text(s);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (!text.empty()) win.appendText(text);
    };
    auto refresh = [&] {
        if (ed.database() != shown) {
            shown = ed.database();
            win.setDatabase(shown, drawingName(ed));
        } else {
            win.regen();
        }
        win.view()->setHighlighted({ed.highlighted().begin(), ed.highlighted().end()});
    };
    ed.onHighlightChanged = [&] { win.view()->setHighlighted({ed.highlighted().begin(), ed.highlighted().end()}); };
    ed.onStatusText = [&](const std::string& text) { win.statusBar()->showMessage(QString::fromStdString(text)); };
    ed.onScreenChanged = [&] {
        std::vector<std::pair<cad::Point3d, cad::Point3d>> lines;
        for (const auto& v : ed.screenVectors()) lines.emplace_back(v.from, v.to);
        win.view()->setOverlay(std::move(lines));
        std::vector<cad::Extents3d> rects;
        for (const auto& r : ed.invertedRects()) {
            cad::Extents3d e;
            e.add(ed.pixelToWorld(r.left, r.top));
            e.add(ed.pixelToWorld(r.right, r.bottom));
            rects.push_back(e);
        }
        jig.setInvertedRects(std::move(rects));
    };
    ed.onRedraw = refresh;
    ed.onViewChanged = [&] {
        refresh();
        win.view()->zoomExtents();
    };
    win.setCommandHandler([&](const std::string& line) { input.submit(line); });
    win.setCancelHandler([&] { input.submit("^C"); });
    QObject::connect(qApp, &QApplication::lastWindowClosed, [&] { input.close(); });

    win.show();
    while (!input.closed()) {
        if (!ed.commandPrompt()) break;
        refresh();
    }
    ed.setInputSource(nullptr);
    host.modules().setMainWindow(nullptr);
    ed.onOutput = nullptr;
    ed.onRedraw = nullptr;
    ed.onViewChanged = nullptr;
    ed.onStatusText = nullptr;
    ed.onHighlightChanged = nullptr;
    ed.onScreenChanged = nullptr;
    host.shutdown();
    return 0;
}
