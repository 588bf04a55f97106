#pragma once
// The windowed drafthost: the host's editor behind the main window. The
// editor's prompts wait on the command line, running the Qt event loop until
// the user answers, so modules and their dialogs stay on the one UI thread.
// The window follows the editor: its view, the drawing's name in the title,
// the help page; QUIT, EXIT and the close button end the session alike.
#include <string>

#include "cad/jig_overlay.h"
#include "draft_window.h"
#include "window_input.h"

namespace cad {

class Database;
class Host;

class HostWindow {
public:
    explicit HostWindow(Host& host);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    DraftWindow& window() { return win_; }
    WindowInput& input() { return input_; }

    // Shows the window and runs the command line until the session ends (or
    // the input does); then the window closes. Returns the exit status.
    int run();

private:
    void refresh();
    void applyView();

    Host& host_;
    Editor& ed_;
    DraftWindow win_;
    JigOverlay jig_;
    WindowInput input_;
    const Database* shown_ = nullptr;
    std::string shownName_;
    bool ending_ = false;
};

}  // namespace cad
