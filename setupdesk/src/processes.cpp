// Whether a program runs: the process folder walked as a snapshot.
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "registration.h"
#include "win/paths.h"

namespace setupdesk {

namespace {

std::string procFolder() {
    const char* moved = std::getenv("ZUNRO_PROC_DIR");
    return moved && *moved ? std::string(moved) : std::string("/proc");
}

// The executable's file name: the target of exe where it can be read (the
// user's own processes), otherwise the kernel's short name of the process.
std::string executableName(const std::string& dir) {
    char buf[4096];
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string target(buf, static_cast<size_t>(n));
        const std::string deleted = " (deleted)";
        if (target.size() > deleted.size() && target.ends_with(deleted)) target.resize(target.size() - deleted.size());
        return win::BaseName(target);
    }
    std::ifstream comm(dir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

}  // namespace

int IsExeRunImpl(const std::string& name) {
    const std::string root = procFolder();
    DIR* d = ::opendir(root.c_str());
    if (!d) return -1;
    int result = 0;
    while (dirent* e = ::readdir(d)) {
        if (!allDigits(e->d_name) || std::string(e->d_name) == "0") continue;
        if (executableName(root + "/" + e->d_name).find(name) != std::string::npos) {
            result = 1;
            break;
        }
    }
    ::closedir(d);
    return result;
}

bool HostRunning() { return IsExeRunImpl(kHostProgram) != 0 || IsExeRunImpl(kHostProgramUpper) != 0; }

}  // namespace setupdesk
