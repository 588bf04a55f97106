/*
 * Writes a backtrace to disk when the process dies of a fatal signal. Installation does in advance
 * the work that does not belong in a handler: it copies the report root into a static buffer,
 * makes a first backtrace call and registers a separate signal stack. The handler then builds its
 * paths in static buffers, makes a folder for the crash, writes the signal number and the frames
 * there and raises the signal again. InstallCrashHandler has to run first, since the handler takes
 * the root from g_root.
 */
#include "ui/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include "win/paths.h"

namespace ui {

namespace {

// Everything the handler needs is prepared here: it may not allocate.
char g_root[1024];
char g_folder[1200];
char g_file[1300];
std::vector<char> g_altStack;

// Cuts rather than overruns: copying stops one byte short of cap, which leaves room for the zero.
// dst must already be terminated, because its end is found with strlen.
void append(char* dst, size_t cap, const char* src) {
    size_t n = std::strlen(dst);
    while (*src && n + 1 < cap) dst[n++] = *src++;
    dst[n] = '\0';
}

void appendNumber(char* dst, size_t cap, unsigned long value) {
    char digits[24];
    int i = 0;
    // Digits come out lowest first: 407 is stored as 7, 0, 4 and reversed below. The do loop makes
    // zero give one digit.
    do {
        digits[i++] = char('0' + value % 10);
        value /= 10;
    } while (value && i < 23);
    char text[24];
    int j = 0;
    while (i > 0) text[j++] = digits[--i];
    text[j] = '\0';
    append(dst, cap, text);
}

void writeText(int fd, const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w <= 0) return;
        text += w;
        n -= size_t(w);
    }
}

void onFatalSignal(int sig) {
    g_folder[0] = '\0';
    append(g_folder, sizeof g_folder, g_root);
    appendNumber(g_folder, sizeof g_folder, static_cast<unsigned long>(::time(nullptr)));
    append(g_folder, sizeof g_folder, "-");
    appendNumber(g_folder, sizeof g_folder, static_cast<unsigned long>(::getpid()));
    ::mkdir(g_root, 0700);
    if (::mkdir(g_folder, 0700) == 0) {
        g_file[0] = '\0';
        append(g_file, sizeof g_file, g_folder);
        append(g_file, sizeof g_file, "/backtrace.txt");
        int fd = ::open(g_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char line[64] = "signal ";
            appendNumber(line, sizeof line, static_cast<unsigned long>(sig));
            append(line, sizeof line, "\n");
            writeText(fd, line);
            void* frames[128];
            int n = ::backtrace(frames, 128);
            ::backtrace_symbols_fd(frames, n, fd);
            ::close(fd);
        }
    }
    // The disposition was reset on entry: the signal now ends the process as usual.
    ::raise(sig);
}

}  // namespace

std::string CrashReportRoot(const std::string& appName) {
    return win::GetTempPath() + appName + "-crash/";
}

bool InstallCrashHandler(const std::string& appName) {
    std::string root = CrashReportRoot(appName);
    if (root.size() + 64 >= sizeof g_root) return false;
    std::strcpy(g_root, root.c_str());
    // backtrace() loads its unwinder on first use, which a handler must not do.
    void* warm[1];
    ::backtrace(warm, 1);
    // A stack overflow leaves no stack for the handler: it gets its own.
    g_altStack.assign(size_t(1) << 16, 0);
    stack_t ss{};
    ss.ss_sp = g_altStack.data();
    ss.ss_size = g_altStack.size();
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    // The signal stays blocked while its handler runs, so the raise at the end of the handler
    // takes effect on return.
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    bool ok = true;
    // A failed registration makes the result false, but the remaining signals are still tried.
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
    return ok;
}

}  // namespace ui
