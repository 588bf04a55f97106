/*
 * Answers questions about the local machine: the program and temp folders, the IPv4 address, and
 * whether a file exists; it also copies files into the temp folder. GetBinPath and GetZTempPath
 * share one contract: the length of the path, or 0 with path untouched. CopyFile2Local builds its
 * destination from GetZTempPath, so it fails when that does.
 */
#include "dbops/settings/workstation.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dataaccess/profile.h"
#include "win/paths.h"

namespace dbops {

namespace {

// Only the address counts: it lies in the module holding this code, which ModulePathOf is asked to
// find.
const char g_anchor = 0;

// Windows-style wildcards: '*' any run, '?' one character (one UTF-8 sequence).
bool wildMatch(const char* pattern, const char* name) {
    // The whole name has to match, so "*.dw" does not accept "a.dwg".
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        // Tries each run from empty to the full rest: "*b" on "ab" fails at "ab" and succeeds at
        // "b".
        for (const char* n = name;; ++n) {
            if (wildMatch(pattern + 1, n)) return true;
            if (*n == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*pattern == '?') {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so a three-byte character is
        // passed in one step.
        const char* next = name + 1;
        while ((static_cast<unsigned char>(*next) & 0xC0) == 0x80) ++next;
        return wildMatch(pattern + 1, next);
    }
    return *pattern == *name && wildMatch(pattern + 1, name + 1);
}

}  // namespace

int GetBinPath(std::string& path, unsigned int size) {
    const dataaccess::Profile& profile = dataaccess::CurrentProfile();
    std::string module;
    if (profile.configLookup == dataaccess::ConfigLookup::NamedModule && profile.moduleFileName) {
        std::string name = profile.moduleFileName;
        const size_t dot = name.rfind('.');
        // The extension is replaced, so "abc.dll" is looked up as "abc.so"; a name without a dot
        // is used unchanged.
        if (dot != std::string::npos) name = name.substr(0, dot) + ".so";
        module = win::FindLoadedModule(name);
        if (module.empty()) module = win::ExecutablePath();
    } else {
        module = win::ModulePathOf(&g_anchor);
    }
    const std::string folder = win::FolderOf(module);
    // size includes room for a terminating null: with 256, the longest folder accepted has 255
    // bytes.
    if (folder.empty() || folder.size() + 1 > size) return 0;
    path = folder;
    return static_cast<int>(folder.size());
}

int GetZTempPath(unsigned int size, std::string& path) {
    const std::string folder = win::GetTolvarTempDir();
    if (folder.empty() || folder.size() + 1 > size) return 0;
    path = folder;
    return static_cast<int>(folder.size());
}

void GetHostIP(std::string& ip) {
    char host[129] = {};
    // One byte less than the array is offered, so the zeroed last byte ends the name even if it
    // was cut.
    if (gethostname(host, 128) != 0) return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    // The address is in network byte order, so reading its bytes in memory order gives the dotted
    // order on any processor.
    const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    freeaddrinfo(res);
    // Appended, so text the caller already had in ip stays in front.
    ip += text;
}

bool LocalFileExists(const std::string& path) {
    const auto cut = path.find_last_of('/');
    const std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    // Wildcards are honoured only after the last slash. Without them stat decides, and a folder
    // counts as existing too.
    if (leaf.find_first_of("*?") == std::string::npos) {
        struct stat st {};
        return !path.empty() && ::stat(path.c_str(), &st) == 0;
    }
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (wildMatch(leaf.c_str(), it->path().filename().c_str())) return true;
    }
    return false;
}

int CopyFile2Local(const std::string& source, std::string& target) {
    std::error_code ec;
    if (source.empty() || !std::filesystem::is_regular_file(source, ec)) return 0;
    std::string folder;
    const std::string base = win::SafeFileName(win::BaseName(source));
    if (GetZTempPath(256, folder) == 0 || base.empty()) {
        target.clear();
        return 0;
    }
    const std::string dest = folder + base;
    // copy_file reports an error when both paths are the same file, so that case is settled first.
    if (std::filesystem::exists(dest, ec) &&
        std::filesystem::equivalent(source, dest, ec)) {
        target = dest;  // already the file in the temp folder
        return 1;
    }
    if (!std::filesystem::copy_file(source, dest, std::filesystem::copy_options::overwrite_existing,
                                    ec)) {
        target.clear();
        return 0;
    }
    target = dest;
    return 1;
}

}  // namespace dbops
