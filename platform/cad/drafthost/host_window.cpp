#include "host_window.h"

#include <QApplication>
#include <QStatusBar>

#include "cad/document.h"
#include "cad/editor.h"
#include "cad/view.h"
#include "host.h"
#include "profile_menus.h"
#include "ui/message_box.h"
#include "ui/types.h"
#include "win/paths.h"

namespace cad {

namespace {

std::string drawingName(Editor& ed) {
    Document* doc = ed.document();
    return doc ? win::BaseName(doc->path()) : std::string();
}

}  // namespace

HostWindow::HostWindow(Host& host) : host_(host), ed_(host.editor()), jig_(win_.view()), input_(win_, ed_, jig_) {
    // Modules put their progress bars on it and hold the mouse for it.
    host_.modules().setMainWindow(static_cast<QWidget*>(&win_));
    shown_ = ed_.database();
    shownName_ = drawingName(ed_);
    win_.setDatabase(shown_, shownName_);

    ed_.setInputSource(&input_);
    // A typing error asks again, as the command line of a drafting program does.
    ed_.setRepromptOnInvalid(true);
    ed_.onOutput = [this](std::string_view s) { win_.appendOutput(s); };
    ed_.onHighlightChanged = [this] {
        win_.view()->setHighlighted({ed_.highlighted().begin(), ed_.highlighted().end()});
    };
    ed_.onStatusText = [this](const std::string& text) { win_.statusBar()->showMessage(QString::fromStdString(text)); };
    // Escape from a modeless dialog: back at the command prompt the line
    // shows it again, whatever the dialog's picks asked last.
    ed_.onEscape = [this] {
        if (ed_.commandDepth() == 0) win_.setPrompt("Command:");
    };
    ed_.onScreenChanged = [this] {
        std::vector<std::pair<Point3d, Point3d>> lines;
        for (const auto& v : ed_.screenVectors()) lines.emplace_back(v.from, v.to);
        win_.view()->setOverlay(std::move(lines));
        std::vector<Extents3d> rects;
        for (const auto& r : ed_.invertedRects()) {
            Extents3d e;
            e.add(ed_.pixelToWorld(r.left, r.top));
            e.add(ed_.pixelToWorld(r.right, r.bottom));
            rects.push_back(e);
        }
        jig_.setInvertedRects(std::move(rects));
    };
    ed_.onRedraw = [this] { refresh(); };
    ed_.onViewChanged = [this] {
        refresh();
        applyView();
    };
    ed_.onHelp = [this](const std::string& listing) { win_.showHelp(listing); };
    ed_.askSaveChanges = [](const std::string& name) {
        int answer = ui::MessageBox(nullptr, Editor::saveChangesQuestion(name), "drafthost",
                                    ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
        return answer == ui::IDYES  ? Editor::SaveAnswer::Save
               : answer == ui::IDNO ? Editor::SaveAnswer::Discard
                                    : Editor::SaveAnswer::Cancel;
    };
    win_.setCommandHandler([this](const std::string& line) { input_.submit(line); });
    win_.setCancelHandler([this] { input_.submit("^C"); });
    win_.setHelpHandler([this] { win_.showHelp(ed_.commandListing()); });
    // The close button asks as QUIT does: the command line runs QUIT (after
    // cancelling what runs), and the window closes when the session ends.
    win_.setCloseHandler([this] {
        if (ending_) return true;
        if (!ed_.activeCommand().empty()) input_.submit("^C");
        input_.submit("_QUIT");
        return false;
    });
    // The menus and toolbars the user's profile lists for the release.
    InstallProfileMenus(win_, ReadProfileMenus(host_.options().release),
                        [this](const std::string& line) { input_.submit(line); });
    QObject::connect(qApp, &QApplication::lastWindowClosed, &win_, [this] { input_.close(); });
}

HostWindow::~HostWindow() {
    host_.modules().setEventLoop(nullptr);
    ed_.setInputSource(nullptr);
    ed_.setRepromptOnInvalid(false);
    host_.modules().setMainWindow(nullptr);
    ed_.onOutput = nullptr;
    ed_.onRedraw = nullptr;
    ed_.onViewChanged = nullptr;
    ed_.onStatusText = nullptr;
    ed_.onEscape = nullptr;
    ed_.onHighlightChanged = nullptr;
    ed_.onScreenChanged = nullptr;
    ed_.onHelp = nullptr;
    ed_.askSaveChanges = nullptr;
}

int HostWindow::run() {
    win_.show();
    auto commandLine = [this](const std::function<bool()>& until) {
        // A module's command has run when the wait comes back here: the
        // view shows what it changed before the next prompt.
        while (!until() && !input_.closed() && !ed_.quitRequested()) {
            refresh();
            if (!ed_.commandPrompt()) break;
        }
        refresh();
    };
    // An IntelliCAD-style module loaded now waits for its requests on this
    // command line; the loop returns when the module is unloaded.
    host_.modules().setEventLoop(commandLine);
    host_.loadDeferred();
    refresh();
    commandLine([] { return false; });
    win_.flushOutput();
    ending_ = true;
    win_.close();
    return 0;
}

void HostWindow::refresh() {
    if (ed_.database() != shown_) {
        // Another drawing in the window: the view keeps its place; a drawing
        // opened brings its own view.
        const ViewTransform keep = win_.view()->viewTransform();
        shown_ = ed_.database();
        win_.view()->setDatabase(shown_);
        if (win_.isVisible()) win_.view()->setViewTransform(keep);
        // What a module drew over the last drawing goes with it.
        ed_.clearScreenGraphics();
    } else {
        win_.regen();
    }
    if (std::string name = drawingName(ed_); name != shownName_) {
        shownName_ = name;
        win_.setDrawingName(name);
    }
    win_.view()->setHighlighted({ed_.highlighted().begin(), ed_.highlighted().end()});
}

// The view shows what the editor's view says: VIEWSIZE drawing units across
// the height, centred on VIEWCTR.
void HostWindow::applyView() {
    DrawingView* view = win_.view();
    const ViewState& v = ed_.view();
    if (!win_.isVisible() || v.height <= 0 || view->height() <= 0) return;
    view->setViewTransform(ViewTransform(v.center, view->height() / v.height, view->size()));
}

}  // namespace cad
