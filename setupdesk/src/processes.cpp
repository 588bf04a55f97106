// Whether a program runs: the process folder walked as a snapshot.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "registration.h"
#include "win/paths.h"
#include "win/registry.h"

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

// The value of name in the process's environment, "" when unset or unreadable.
std::string environmentValue(const std::string& dir, const std::string& name) {
    std::ifstream environ(dir + "/environ", std::ios::binary);
    const std::string prefix = name + "=";
    for (std::string entry; std::getline(environ, entry, '\0');)
        if (entry.starts_with(prefix)) return entry.substr(prefix.size());
    return {};
}

std::string sameFolderForm(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
    return ec ? folder : canonical.string() + "/";
}

// Whether the host reads the registry store this process writes: another
// user's host of a machine-wide installation has loaded the same modules
// from the same machine store.
bool readsOurStore(const std::string& dir, const std::string& program, uid_t user) {
    const std::string theirs = win::reg::StoreDirOf(environmentValue(dir, "ZUNRO_REGISTRY_DIR"), program, user);
    return sameFolderForm(theirs) == sameFolderForm(win::reg::StoreDir());
}

std::string userName(uid_t user) {
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(user, &pw, buf, sizeof buf, &found) == 0 && found && pw.pw_name) return pw.pw_name;
    return "uid " + std::to_string(user);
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
        // A host of another installation uses modules of its own; another
        // user's host of this one holds what an installation replaces only
        // when it reads the same registry store (a machine-wide installation).
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return false;
        const std::string path = executablePath(dir);
        if (path.empty() || !isHostName(win::BaseName(path)) || canonicalFolder(path) != folder) return false;
        if (st.st_uid == me) check.hosts.push_back({pid, path, {}});
        else if (readsOurStore(dir, path, st.st_uid)) check.hosts.push_back({pid, path, userName(st.st_uid)});
        return false;
    });
    return check;
}

std::string HostRefusal(const char* text, const HostCheck& check) {
    std::string message = text;
    if (!check.listed) return message + "\n(无法读取进程列表)";
    for (const RunningHost& h : check.hosts) {
        message += "\n进程 " + std::to_string(h.pid);
        if (!h.otherUser.empty()) message += " (用户 " + h.otherUser + ")";
        message += ": " + h.path;
    }
    return message;
}

}  // namespace setupdesk
