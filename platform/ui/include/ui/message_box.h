#pragma once
// Message boxes: the caller's text, caption, icon and button set; the answer
// is one of the IDxxx results. Under an active TestDriver the box is recorded
// and answered from the driver's queue instead of being shown.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/types.h"

class QMessageBox;
class QWidget;

namespace ui {

class Wnd;

int MessageBox(const Wnd* parent, std::string_view text, std::string_view caption, unsigned flags = MB_OK);
// The box MessageBox shows, not yet shown: its buttons carry their answers,
// and it is at least as wide as its caption needs. Checks of the program's
// boxes build them here too.
std::unique_ptr<QMessageBox> MakeMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                                            QWidget* owner = nullptr);
// The program's caption (AppName()).
int AfxMessageBox(std::string_view text, unsigned flags = MB_OK);

// A process that nobody can answer (a host running a script without a
// window) sets a handler: every modal dialog, message box and context menu is
// then told to it ("dialog <caption>", "message <caption>: <text>") and
// answered at once as dismissed (IDCANCEL, or IDNO / IDOK where the box has
// no Cancel) instead of waiting for ever. An active TestDriver comes first.
using UnattendedHandler = std::function<void(const std::string& what)>;
void SetUnattended(UnattendedHandler handler);
bool IsUnattended();
// Used by the UI layer: tells the handler when one is set.
bool ReportUnattended(const std::string& what);

// Hourglass for the lifetime of the object; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void Restore();  // puts the hourglass back after a message box took it away
    static int depth();

private:
    bool m_active = true;
};

}  // namespace ui
