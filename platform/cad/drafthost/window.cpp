// The windowed drafthost: the editor's prompts wait on the command line of the
// main window, running the Qt event loop until the user answers, so modules and
// their dialogs stay on the one UI thread.
#include "window.h"

#include <QApplication>
#include <QStatusBar>
#include <QEventLoop>
#include <deque>
#include <optional>

#include "cad/document.h"
#include "cad/editor.h"
#include "cad/input.h"
#include "cad/jig_overlay.h"
#include "cad/view.h"
#include "draft_window.h"
#include "host.h"
#include "win/paths.h"

namespace {

// The editor converts between world points and pixels of the view the user
// sees, so a module's pixel graphics land where the window draws.
void syncScreen(cad::Editor& ed, const cad::DrawingView& view) {
    const cad::ViewTransform& vt = view.viewTransform();
    if (vt.scale() <= 0 || view.height() <= 0) return;
    ed.setScreenSize(view.width(), view.height());
    ed.view().center = vt.centre();
    ed.view().height = view.height() / vt.scale();
}

class WindowInput : public cad::InputSource {
public:
    WindowInput(cad::DraftWindow& win, cad::Editor& ed, cad::JigOverlay& jig) : win_(win), ed_(ed), jig_(jig) {
        // While a module tracks the mouse, its moves and clicks in the view
        // are the answers.
        QObject::connect(win.view(), &cad::DrawingView::cursorMoved, [this](double x, double y) {
            jig_.setCursorPoint({x, y, 0});
            if (tracking_) push(cad::InputItem::motion({x, y, 0}));
        });
        QObject::connect(win.view(), &cad::DrawingView::pointClicked, [this](double x, double y) {
            if (tracking_ || picking_) push(cad::InputItem::point_({x, y, 0}));
        });
    }

    std::optional<cad::InputItem> next(const cad::PromptRequest& request) override {
        tracking_ = request.kind == cad::PromptKind::Track;
        // A click gives a point to a point prompt and picks what lies under it
        // for an entity or selection prompt (the editor finds the entity).
        picking_ = request.kind == cad::PromptKind::Point || request.kind == cad::PromptKind::Corner ||
                   request.kind == cad::PromptKind::Entity || request.kind == cad::PromptKind::Selection;
        if (!tracking_) win_.setPrompt(request.prompt.empty() ? "Command:" : request.prompt);
        syncScreen(ed_, *win_.view());
        if (request.base && (request.kind == cad::PromptKind::Point || request.kind == cad::PromptKind::Corner))
            jig_.setRubberBand(request.base, request.kind == cad::PromptKind::Corner);
        while (items_.empty() && !closed_) {
            QEventLoop loop;
            loop_ = &loop;
            loop.exec();
            loop_ = nullptr;
        }
        jig_.setRubberBand(std::nullopt, false);
        tracking_ = picking_ = false;
        if (closed_) return std::nullopt;
        cad::InputItem item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    void submit(const std::string& line) { push(cad::InputItem::fromLine(line)); }
    void close() {
        closed_ = true;
        if (loop_) loop_->quit();
    }
    bool closed() const { return closed_; }

private:
    void push(cad::InputItem item) {
        items_.push_back(std::move(item));
        if (loop_) loop_->quit();
    }

    cad::DraftWindow& win_;
    cad::Editor& ed_;
    cad::JigOverlay& jig_;
    bool picking_ = false;
    std::deque<cad::InputItem> items_;
    QEventLoop* loop_ = nullptr;
    bool closed_ = false;
    bool tracking_ = false;
};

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
    cad::JigOverlay jig(win.view());
    WindowInput input(win, ed, jig);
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
    ed.onOutput = nullptr;
    ed.onRedraw = nullptr;
    ed.onViewChanged = nullptr;
    ed.onStatusText = nullptr;
    ed.onHighlightChanged = nullptr;
    ed.onScreenChanged = nullptr;
    host.shutdown();
    return 0;
}
