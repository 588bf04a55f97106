#pragma once
// A private X display (Xvfb) for a program under test, driven through the X
// server as a person would: windows found by their title, keys typed into the
// focused one (xdotool), the screen captured (xwd).
#include <cstdint>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace zt {

class VirtualDisplay {
public:
    // Starts Xvfb on a display number it finds free.
    explicit VirtualDisplay(int width = 1280, int height = 1024);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False when Xvfb, xdotool or xwd is missing or the server did not come
    // up; why() says which.
    bool available() const { return !name_.empty(); }
    const std::string& why() const { return why_; }
    // "DISPLAY=:N", for a program started on this display.
    std::string displayEnv() const { return "DISPLAY=" + name_; }

    // xdotool with these arguments on this display; true on exit status 0.
    bool xdotool(const std::vector<std::string>& args, std::string* out = nullptr) const;
    // A shown window whose title contains the text; 0 when there is none.
    unsigned long FindWindow(const std::string& title) const;
    // Waits up to timeoutMs for such a window and gives it the keyboard.
    unsigned long WaitForWindow(const std::string& title, int timeoutMs) const;
    bool Focus(unsigned long window) const;
    // Moves and sizes a window to fill the screen.
    bool FillScreen(unsigned long window) const;
    // Types the text into the focused window.
    bool Type(const std::string& text) const;
    // Presses keys one after the other: "Tab", "Return", "alt+p".
    bool Keys(const std::vector<std::string>& keys) const;

    // The screen as 0xffRRGGBB pixels, row by row from the top.
    struct Picture {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    bool Capture(Picture& out) const;

private:
    ChildProcess server_;
    std::string name_, why_;
    int width_, height_;
};

// A case that must see its windows as a real display lays them out: it runs
// once more, alone, in a program of its own on the run's X display (DISPLAY,
// which the suite's run provides) under Qt's xcb platform. In that program
// RunOnRealDisplay answers Here and the case goes on; in the test's own
// program it runs that program, reports its failures and answers Done;
// without a display it answers NoDisplay. ZT_ON_REAL_DISPLAY() does the three.
enum class DisplayRun { Here, Done, NoDisplay };
DisplayRun RunOnRealDisplay();

}  // namespace zt

#define ZT_ON_REAL_DISPLAY()                                          \
    switch (::zt::RunOnRealDisplay()) {                               \
        case ::zt::DisplayRun::NoDisplay: GTEST_SKIP() << "no display"; \
        case ::zt::DisplayRun::Done: return;                          \
        case ::zt::DisplayRun::Here: break;                           \
    }
