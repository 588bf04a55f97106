// Whether a program runs: the process folder walked as a snapshot.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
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

// The target of exe, "" where it cannot be read (another user's process). A
// program file replaced while it runs is still the one that runs.
std::string executablePath(const std::string& dir) {
    char buf[4096];
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string target(buf, static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return target;
}

// The executable's file name: from exe where it can be read, otherwise the
// kernel's short name of the process.
std::string executableName(const std::string& dir) {
    if (std::string path = executablePath(dir); !path.empty()) return win::BaseName(path);
    std::ifstream comm(dir + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string canonicalFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::path(path).parent_path(), ec);
    return ec ? std::string() : folder.string();
}

// The folder this library was loaded from: the installation's programs lie there.
std::string ownFolder() {
    static const int anchor = 0;
    return canonicalFolder(win::ModulePathOf(&anchor));
}

bool isHostName(const std::string& name) {
    return name.find(kHostProgram) != std::string::npos || name.find(kHostProgramUpper) != std::string::npos;
}

bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

// Calls fn with the folder and id of each process but the idle one until fn
// says stop; false when the process list cannot be read.
template <class Fn>
bool eachProcess(Fn fn) {
    const std::string root = procFolder();
    DIR* d = ::opendir(root.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        if (!allDigits(e->d_name) || std::string(e->d_name) == "0") continue;
        if (fn(root + "/" + e->d_name, std::atoi(e->d_name))) break;
    }
    ::closedir(d);
    return true;
}

}  // namespace

int IsExeRunImpl(const std::string& name) {
    bool found = false;
    if (!eachProcess([&](const std::string& dir, int) {
            return found = executableName(dir).find(name) != std::string::npos;
        }))
        return -1;
    return found ? 1 : 0;
}

HostCheck RunningHosts() {
    HostCheck check;
    const std::string folder = ownFolder();
    const uid_t me = ::getuid();
    check.listed = eachProcess([&](const std::string& dir, int pid) {
        // Another user's host, or one of another installation, uses modules
        // and a registry store of its own: only this user's hosts of this
        // installation hold the files and entries an installation replaces.
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) return false;
        const std::string path = executablePath(dir);
        if (path.empty() || !isHostName(win::BaseName(path)) || canonicalFolder(path) != folder) return false;
        check.hosts.push_back({pid, path});
        return false;
    });
    return check;
}

std::string HostRefusal(const char* text, const HostCheck& check) {
    std::string message = text;
    if (!check.listed) return message + "\n(无法读取进程列表)";
    for (const RunningHost& h : check.hosts) message += "\n进程 " + std::to_string(h.pid) + ": " + h.path;
    return message;
}

}  // namespace setupdesk
