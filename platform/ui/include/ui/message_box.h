#pragma once
// Message boxes: the caller's text, caption, icon and button set; the answer
// is one of the IDxxx results. Under an active TestDriver the box is recorded
// and answered from the driver's queue instead of being shown.
#include <string_view>

#include "ui/types.h"

namespace ui {

class Wnd;

int MessageBox(const Wnd* parent, std::string_view text, std::string_view caption, unsigned flags = MB_OK);
// The program's caption (AppName()).
int AfxMessageBox(std::string_view text, unsigned flags = MB_OK);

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
