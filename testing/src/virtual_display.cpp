#include "testing/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "testing/fixtures.h"
#include "testing/system_catalog.h"

namespace zt {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kXwd = "/usr/bin/xwd";

// The header fields of an xwd file (32-bit, most significant byte first).
enum XwdField {
    kHeaderSize = 0,
    kWidth = 4,
    kHeight = 5,
    kByteOrder = 7,
    kBitsPerPixel = 11,
    kBytesPerLine = 12,
    kRedMask = 14,
    kGreenMask = 15,
    kBlueMask = 16,
    kColours = 19,
    kFieldCount = 25,
};

uint32_t bigEndian(const std::string& d, size_t at) {
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8 |
           uint32_t(uint8_t(d[at + 3]));
}

// The 8-bit value of a channel whose mask is 8 bits wide.
uint32_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return (pixel & mask) >> shift & 0xff;
}

// A true-colour screen dump of 24 or 32 bits per pixel.
bool decodeXwd(const std::string& d, VirtualDisplay::Picture& out) {
    if (d.size() < kFieldCount * 4) return false;
    auto field = [&](int i) { return bigEndian(d, size_t(i) * 4); };
    const uint32_t bpp = field(kBitsPerPixel), line = field(kBytesPerLine);
    const uint32_t w = field(kWidth), h = field(kHeight);
    if ((bpp != 32 && bpp != 24) || w == 0 || h == 0 || w > 16384 || h > 16384 || line < w * bpp / 8) return false;
    const size_t start = size_t(field(kHeaderSize)) + size_t(field(kColours)) * 12;
    if (d.size() < start + size_t(line) * h) return false;
    const bool msbFirst = field(kByteOrder) == 1;
    const uint32_t red = field(kRedMask), green = field(kGreenMask), blue = field(kBlueMask);
    out.width = int(w);
    out.height = int(h);
    out.pixels.assign(size_t(w) * h, 0);
    const size_t bytes = bpp / 8;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const size_t at = start + size_t(y) * line + x * bytes;
            uint32_t v = 0;
            for (size_t b = 0; b < bytes; ++b) {
                const uint32_t byte = uint8_t(d[at + b]);
                v |= msbFirst ? byte << (8 * (bytes - 1 - b)) : byte << (8 * b);
            }
            out.pixels[size_t(y) * w + x] =
                0xff000000u | channel(v, red) << 16 | channel(v, green) << 8 | channel(v, blue);
        }
    }
    return true;
}

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) : width_(width), height_(height) {
    for (const char* tool : {kXvfb, kXdotool, kXwd}) {
        if (access(tool, X_OK) != 0) {
            why_ = std::string(tool) + " is not installed";
            return;
        }
    }
    // The server writes the number it chose to fd 3 once it accepts clients.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Without -noreset the server starts over each time its last client
    // leaves, and refuses a client that connects meanwhile: the short probes
    // made while a program starts would turn the program itself away.
    // Without -r a key whose release comes late, as it does when xdotool waits
    // for the processor between press and release, repeats: one key press
    // sent becomes several.
    const bool started = server_.Start(
        {kXvfb, "-displayfd", "3", "-noreset", "-r", "-screen", "0", screen, "-nolisten", "tcp"}, {}, "", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (started && number.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        why_ = "Xvfb did not start";
        server_.Stop();
        return;
    }
    name_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() { server_.Stop(); }

bool VirtualDisplay::xdotool(const std::vector<std::string>& args, std::string* out) const {
    if (!available()) return false;
    std::vector<std::string> argv{kXdotool};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, out, {displayEnv(), "LC_ALL=C.UTF-8"}) == 0;
}

unsigned long VirtualDisplay::FindWindow(const std::string& title) const {
    // Titles are compared here, byte for byte: xdotool's own matching does
    // not see every encoding of a non-Latin title.
    std::string ids;
    if (!xdotool({"search", "--onlyvisible", "--name", "."}, &ids)) return 0;
    std::istringstream in(ids);
    for (std::string id; in >> id;) {
        std::string name;
        if (xdotool({"getwindowname", id}, &name) && name.find(title) != std::string::npos)
            return std::strtoul(id.c_str(), nullptr, 10);
    }
    return 0;
}

unsigned long VirtualDisplay::WaitForWindow(const std::string& title, int timeoutMs) const {
    unsigned long w = 0;
    if (!PollUntil([&] { return (w = FindWindow(title)) != 0; }, timeoutMs)) return 0;
    return Focus(w) ? w : 0;
}

bool VirtualDisplay::Focus(unsigned long window) const {
    const std::string id = std::to_string(window);
    // Without a window manager the window is raised and given the focus here.
    xdotool({"windowraise", id});
    return PollUntil(
        [&] {
            std::string focused;
            xdotool({"windowfocus", id});
            return xdotool({"getwindowfocus", "-f"}, &focused) && std::strtoul(focused.c_str(), nullptr, 10) == window;
        },
        10000);
}

bool VirtualDisplay::FillScreen(unsigned long window) const {
    const std::string id = std::to_string(window);
    return xdotool({"windowmove", "--sync", id, "0", "0"}) &&
           xdotool({"windowsize", "--sync", id, std::to_string(width_), std::to_string(height_)});
}

bool VirtualDisplay::Type(const std::string& text) const { return xdotool({"type", "--delay", "20", text}); }

bool VirtualDisplay::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"key", "--delay", "50"};
    args.insert(args.end(), keys.begin(), keys.end());
    return xdotool(args);
}

bool VirtualDisplay::Capture(Picture& out) const {
    if (!available()) return false;
    TempDir tmp("zunro-xwd");
    const std::string file = tmp.file("screen.xwd");
    if (RunProgram({kXwd, "-root", "-silent", "-display", name_, "-out", file}) != 0) return false;
    return decodeXwd(ReadFile(file), out);
}

DisplayRun RunOnRealDisplay() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return DisplayRun::NoDisplay;
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char* here = std::getenv("ZUNRO_REAL_DISPLAY_CASE");
    if (here && name == here) return DisplayRun::Here;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return DisplayRun::NoDisplay;
    std::string out;
    const int status = RunProgram({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + name},
                                  &out, {"QT_QPA_PLATFORM=xcb", "ZUNRO_REAL_DISPLAY_CASE=" + name});
    // A case the program skipped, or one it did not find, saw no window.
    if (status != 0 || out.find("[  PASSED  ] 1 test.") == std::string::npos)
        ADD_FAILURE() << name << " on the display " << display << " (status " << status << "):\n" << out;
    return DisplayRun::Done;
}

}  // namespace zt
