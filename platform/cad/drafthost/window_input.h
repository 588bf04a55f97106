#pragma once
// The answers of the editor's prompts in drafthost's window: lines typed on
// the command line, clicks in the view for point, corner, entity and
// selection prompts, and the cursor's moves and clicks while a module tracks
// the mouse. A prompt waits in the Qt event loop, so modules and their
// dialogs stay on the one UI thread.
#include <deque>
#include <optional>
#include <string>

#include "cad/geom.h"
#include "cad/input.h"

class QEventLoop;

namespace cad {

class DraftWindow;
class DrawingView;
class Editor;
class JigOverlay;

// The editor's screen follows the view: its size, centre and height, so that
// a module's pixel graphics land where the window draws.
void syncScreen(Editor& ed, const DrawingView& view);

class WindowInput : public InputSource {
public:
    WindowInput(DraftWindow& win, Editor& ed, JigOverlay& jig);

    std::optional<InputItem> next(const PromptRequest& request) override;
    // A line of the command line ("" a bare Enter, "^C" a cancel).
    void submit(const std::string& line);
    // No more input: the waiting prompt gets none.
    void close();
    bool closed() const { return closed_; }
    // A prompt waits for the user.
    bool waiting() const { return loop_ != nullptr; }

private:
    void push(InputItem item);

    DraftWindow& win_;
    Editor& ed_;
    JigOverlay& jig_;
    std::deque<InputItem> items_;
    QEventLoop* loop_ = nullptr;
    bool closed_ = false;
    bool tracking_ = false;
    bool picking_ = false;
    bool selecting_ = false;  // a selection prompt waits: a dragged box answers it
    // The band the waiting prompt shows, back once a dragged box is released.
    struct Band {
        std::optional<Point3d> base;
        bool rectangle = false, selecting = false;
    } band_;
};

}  // namespace cad
