// The windowed drafthost: the editor's prompts wait on the command line of the
// main window, running the Qt event loop until the user answers, so modules and
// their dialogs stay on the one UI thread.
#include "window.h"

#include <QApplication>
#include <QEventLoop>
#include <deque>
#include <optional>

#include "cad/document.h"
#include "cad/editor.h"
#include "cad/input.h"
#include "cad/view.h"
#include "draft_window.h"
#include "host.h"
#include "win/paths.h"

namespace {

class WindowInput : public cad::InputSource {
public:
    explicit WindowInput(cad::DraftWindow& win) : win_(win) {}

    std::optional<cad::InputItem> next(const cad::PromptRequest& request) override {
        win_.setPrompt(request.prompt.empty() ? "Command:" : request.prompt);
        while (lines_.empty() && !closed_) {
            QEventLoop loop;
            loop_ = &loop;
            loop.exec();
            loop_ = nullptr;
        }
        if (closed_) return std::nullopt;
        std::string line = lines_.front();
        lines_.pop_front();
        return cad::InputItem::fromLine(line);
    }

    void submit(const std::string& line) {
        lines_.push_back(line);
        if (loop_) loop_->quit();
    }
    void close() {
        closed_ = true;
        if (loop_) loop_->quit();
    }
    bool closed() const { return closed_; }

private:
    cad::DraftWindow& win_;
    std::deque<std::string> lines_;
    QEventLoop* loop_ = nullptr;
    bool closed_ = false;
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
    WindowInput input(win);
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
    host.shutdown();
    return 0;
}
