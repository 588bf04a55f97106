#include "window_input.h"

#include <QEventLoop>

#include "cad/editor.h"
#include "cad/jig_overlay.h"
#include "cad/view.h"
#include "draft_window.h"

namespace cad {

void syncScreen(Editor& ed, const DrawingView& view) {
    const ViewTransform& vt = view.viewTransform();
    if (vt.scale() <= 0 || view.height() <= 0) return;
    ed.setScreenSize(view.width(), view.height());
    ed.view().center = vt.centre();
    ed.view().height = view.height() / vt.scale();
}

WindowInput::WindowInput(DraftWindow& win, Editor& ed, JigOverlay& jig) : win_(win), ed_(ed), jig_(jig) {
    // While a module tracks the mouse, its moves and clicks in the view are
    // the answers.
    QObject::connect(win.view(), &DrawingView::cursorMoved, [this](double x, double y) {
        jig_.setCursorPoint({x, y, 0});
        if (tracking_) push(InputItem::motion({x, y, 0}));
    });
    QObject::connect(win.view(), &DrawingView::pointClicked, [this](double x, double y, bool shift) {
        InputItem click = InputItem::point_({x, y, 0});
        click.shift = shift;
        if (tracking_ || picking_) push(click);
    });
    // A left drag draws a box, the selection's own at a selection prompt
    // (it answers it there); elsewhere it shows and is gone.
    win.view()->setLeftDragBoxes(true);
    QObject::connect(win.view(), &DrawingView::boxDragging, [this](double x1, double y1, double, double) {
        if (!tracking_) jig_.setRubberBand(Point3d{x1, y1, 0}, true, true);
    });
    QObject::connect(win.view(), &DrawingView::boxDragged, [this](double x1, double y1, double x2, double y2,
                                                                  bool shift) {
        if (tracking_) return;
        jig_.setRubberBand(band_.base, band_.rectangle, band_.selecting);
        if (selecting_) push(InputItem::box({x1, y1, 0}, {x2, y2, 0}, shift));
    });
    // The right button ends a module's tracking where it was pressed, as the
    // left one does, and is Enter to a point, entity or selection prompt.
    QObject::connect(win.view(), &DrawingView::rightPressed, [this](double x, double y) {
        if (tracking_) push(InputItem::point_({x, y, 0}));
        else if (picking_) push(InputItem::enter());
    });
}

std::optional<InputItem> WindowInput::next(const PromptRequest& request) {
    // A modeless dialog may ask for points while the command line waits: the
    // wait it interrupts goes on afterwards, as it was.
    QEventLoop* const outerLoop = loop_;
    const bool outerTracking = tracking_, outerPicking = picking_;
    const std::string outerPrompt = win_.prompt();
    tracking_ = request.kind == PromptKind::Track;
    // A click gives a point to a point prompt and picks what lies under it
    // for an entity or selection prompt (the editor finds the entity).
    picking_ = request.kind == PromptKind::Point || request.kind == PromptKind::Corner ||
               request.kind == PromptKind::Entity || request.kind == PromptKind::Selection;
    const bool outerSelecting = selecting_;
    selecting_ = request.kind == PromptKind::Selection;
    if (!tracking_) {
        // A pick asked without a text asks as the host's own picks do.
        const bool unnamedPick = request.prompt.empty() && request.kind == PromptKind::Entity;
        win_.setPrompt(unnamedPick ? "Select object:" : request.prompt);
        // Whatever came before (a command, a dialog, a pick) the keyboard
        // goes back to the command line, and the view shows what was drawn.
        if (request.kind == PromptKind::Command) win_.flushOutput();
        win_.focusCommandLine();
        win_.regen();
    }
    syncScreen(ed_, *win_.view());
    const Band outerBand = band_;
    band_ = request.base && (request.kind == PromptKind::Point || request.kind == PromptKind::Corner)
                ? Band{request.base, request.kind == PromptKind::Corner, request.selecting}
                : Band{};
    if (band_.base) jig_.setRubberBand(band_.base, band_.rectangle, band_.selecting);
    while (items_.empty() && !closed_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    jig_.setRubberBand(std::nullopt, false);
    band_ = outerBand;
    // Answered: the line shows no question that waits no more (a dialog back
    // from a pick, a command gone on), only the one still waiting outside.
    if (!tracking_) win_.setPrompt(outerLoop ? outerPrompt : std::string());
    loop_ = outerLoop;
    tracking_ = outerTracking;
    picking_ = outerPicking;
    selecting_ = outerSelecting;
    // What came while this one waited may already answer the outer wait.
    if (loop_ && (closed_ || items_.size() > 1)) loop_->quit();
    if (closed_) return std::nullopt;
    InputItem item = std::move(items_.front());
    items_.pop_front();
    return item;
}

void WindowInput::submit(const std::string& line) { push(InputItem::fromLine(line)); }

void WindowInput::close() {
    closed_ = true;
    if (loop_) loop_->quit();
}

void WindowInput::push(InputItem item) {
    items_.push_back(std::move(item));
    if (loop_) loop_->quit();
}

}  // namespace cad
