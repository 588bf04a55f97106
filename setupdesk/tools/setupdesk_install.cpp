// setupdesk-install: stands in for the outside installer. It starts the CAD
// host once, so that the host presents its releases in the registry store,
// then binds Setupdesk.so beside itself and registers the modules, menus and
// toolbars in the releases asked for (or removes them).
//
//   setupdesk-install [--install FOLDER] [--release CODE]... [--remove] [--unattended]
//
// FOLDER is the installation folder (its bin/ holds the programs; by default
// the folder above this program's). CODE is 14, 15, 16, 161 or 162 (by
// default 14, 15 and 16, the releases the host stands in for). With
// --unattended nobody is asked: what the installer would show in a box is
// printed, the rest is left undone and the exit status is 3, so that a caller
// such as make run can go on and try again later.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "setupdesk_exports.h"
#include "ui/message_box.h"
#include "win/files.h"
#include "win/paths.h"

extern char** environ;

namespace {

// The start of the library's refusal while a host of this installation runs.
constexpr const char* kHostRunning = "AutoCAD 正在运行,请先退出 AutoCAD";

int usage() {
    std::fprintf(stderr, "usage: setupdesk-install [--install FOLDER] [--release CODE]... [--remove] [--unattended]\n");
    return 2;
}

// The host by full path from this program's folder, headless and without
// modules: it writes its releases and ends.
bool presentHostReleases(const std::string& bin) {
    const std::string host = bin + "drafthost";
    std::vector<std::string> args = {host, "--headless", "--no-registered"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string bin = win::FolderOf(win::ExecutablePath());
    std::string install = win::FolderOf(bin.substr(0, bin.size() - 1));
    std::vector<int> codes;
    bool remove = false, unattended = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--install" && i + 1 < argc)
            install = argv[++i];
        else if (a == "--release" && i + 1 < argc)
            codes.push_back(std::atoi(argv[++i]));
        else if (a == "--remove")
            remove = true;
        else if (a == "--unattended")
            unattended = true;
        else
            return usage();
    }
    if (codes.empty()) codes = {14, 15, 16};
    QApplication app(argc, argv);
    // A running host refuses every release alike: the first refusal ends the
    // run, and the status asks the caller to try again later.
    bool refused = false;
    if (unattended)
        ui::SetUnattended([&refused](const std::string& what) {
            std::fprintf(stderr, "setupdesk-install: %s\n", what.c_str());
            if (what.find(kHostRunning) != std::string::npos) refused = true;
        });

    // The marker by which the library knows the folder for an installation
    // goes first: a folder that cannot take it gets no entries either.
    const std::string marker = install + "/bin/Velmfiles.so";
    bool madeMarker = false;
    if (!remove) {
        struct stat st {};
        madeMarker = ::lstat(marker.c_str(), &st) != 0;
        if (!win::ReplaceFile(marker, "Zunro installation marker\n")) {
            std::fprintf(stderr,
                         "setupdesk-install: the installation marker %s could not be written; nothing was registered\n",
                         marker.c_str());
            return 1;
        }
    }
    // Whatever stops the installation from here on takes the marker back
    // when this run made it and no release was registered.
    int registered = 0;
    auto takeBackMarker = [&] {
        if (madeMarker && registered == 0) ::unlink(marker.c_str());
    };

    if (!presentHostReleases(bin)) {
        std::fprintf(stderr, "setupdesk-install: drafthost could not be started from %s\n", bin.c_str());
        takeBackMarker();
        return 1;
    }
    void* lib = ::dlopen((bin + "Setupdesk.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "setupdesk-install: %s\n", ::dlerror());
        takeBackMarker();
        return 1;
    }
    auto config = reinterpret_cast<ConfigAutoCAD_t>(::dlsym(lib, "ConfigAutoCAD"));
    auto unconfig = reinterpret_cast<UnConfigAutoCAD_t>(::dlsym(lib, "UnConfigAutoCAD"));
    if (!config || !unconfig) {
        takeBackMarker();
        return 1;
    }
    int failed = 0;
    if (remove) {
        failed = unconfig(install.c_str()) == 1 ? 0 : 1;
        // Removed, the folder is no installation any more.
        if (!failed && ::unlink(marker.c_str()) != 0 && errno != ENOENT) {
            const int why = errno;
            std::fprintf(stderr, "setupdesk-install: the installation marker %s could not be removed (%s)\n",
                         marker.c_str(), std::strerror(why));
            failed = 1;
        }
        std::printf("removed from %s: %s\n", install.c_str(), failed ? "failed" : "done");
    } else {
        for (int code : codes) {
            const int r = config(install.c_str(), code);
            if (refused) break;
            std::printf("release %d: %s\n", code, r == 1 ? "registered" : "not registered");
            if (r == 1) ++registered;
            else failed = 1;
        }
        takeBackMarker();
    }
    ::dlclose(lib);
    return refused ? 3 : failed;
}
