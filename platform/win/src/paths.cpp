#include "win/paths.h"

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio.h"

namespace win {
namespace {

std::string realPath(const char* p) {
    if (!p || !*p) return {};
    char buf[PATH_MAX];
    return ::realpath(p, buf) ? std::string(buf) : std::string();
}

std::string withSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

std::string envOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Makes folder (mode 0700) or accepts it when it is there, but only when it is
// a real folder of this user: a link or a folder that someone else made in a
// shared place could hand our files to them.
bool privateFolder(const std::string& folder, bool tighten) {
    std::string p = folder;
    // lstat on "x/" would follow a link at x.
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty()) return false;
    if (::mkdir(p.c_str(), 0700) == 0) {
        ::chmod(p.c_str(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if (tighten && (st.st_mode & 077) != 0 && ::chmod(p.c_str(), 0700) != 0) return false;
    return true;
}

struct ModuleSearch {
    std::string wanted;  // lower-case file name
    std::string found;
};

int matchModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    std::string path = info->dlpi_name && *info->dlpi_name ? std::string(info->dlpi_name)
                                                           : ExecutablePath();
    if (path.empty()) return 0;
    if (detail::equalsNoCase(BaseName(path), search->wanted)) {
        std::string real = realPath(path.c_str());
        search->found = real.empty() ? path : real;
        return 1;
    }
    return 0;
}

}  // namespace

namespace detail {

std::string sharedTempFolder(const std::string& base) {
    std::string root = withSlash(base);
    std::string usual = root + "zunro-" + std::to_string(::geteuid());
    if (privateFolder(usual, true)) return usual;
    // Anyone may make that name first in a shared folder; refusing theirs must
    // not leave the user without a temp folder, so this process makes its own.
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard lock(mutex);
    auto it = made.find(root);
    if (it != made.end() && privateFolder(it->second, true)) return it->second;
    std::string tmpl = usual + ".XXXXXX";
    if (!::mkdtemp(tmpl.data())) return {};
    std::fprintf(stderr,
                 "zunro: %s is not a private folder of this user; using %s for temporary files\n",
                 usual.c_str(), tmpl.c_str());
    made[root] = tmpl;
    return tmpl;
}

}  // namespace detail

std::string ExecutablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string ModulePathOf(const void* addressInModule) {
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        return {};
    }
    // The program itself has no name in its link map; dli_fname would only be
    // argv[0], which may be relative or a bare name found on PATH.
    if (!map || !map->l_name || !*map->l_name) return ExecutablePath();
    std::string real = realPath(map->l_name);
    return real.empty() ? realPath(info.dli_fname) : real;
}

std::string FindLoadedModule(const std::string& fileName) {
    ModuleSearch search{BaseName(fileName), {}};
    if (search.wanted.empty()) return {};
    ::dl_iterate_phdr(matchModule, &search);
    return search.found;
}

std::string FolderOf(const std::string& path) {
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string BaseName(const std::string& path) {
    auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ConfigDirFor(const std::string& moduleFolder) {
    std::string dir = envOrEmpty("ZUNRO_CONFIG_DIR");
    return withSlash(dir.empty() ? moduleFolder : dir);
}

// Programs of one installation or build tree share a temp folder; another
// tree's, even of the same user, gets its own, as the files there are named
// by ids that two catalogs share. A tree is known by the folder its config.ini
// is read from.
std::string TreeKey() {
    std::string folder = ConfigDirFor(FolderOf(ExecutablePath()));
    if (std::string real = realPath(folder.c_str()); !real.empty()) folder = real;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "tree-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

std::string GetTempPath() {
    std::string dir = envOrEmpty("ZUNRO_TEMP_DIR");
    if (dir.empty()) {
        std::string runtime = envOrEmpty("XDG_RUNTIME_DIR");
        struct stat st {};
        if (!runtime.empty() && ::stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            dir = withSlash(runtime) + "zunro";
            if (!privateFolder(dir, true)) return {};
        } else {
            dir = detail::sharedTempFolder("/tmp");
            if (dir.empty()) return {};
        }
        dir = withSlash(dir) + TreeKey();
        if (!privateFolder(dir, true)) return {};
        return withSlash(dir);
    }
    // Only the last folder is ours to make private; its parents are the user's choice.
    std::string parent = FolderOf(dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir);
    if (!parent.empty() && !detail::makeFolders(parent, 0700)) return {};
    if (!privateFolder(dir, false)) return {};
    return withSlash(dir);
}

std::string GetTolvarTempDir() {
    std::string base = GetTempPath();
    if (base.empty()) return {};
    std::string dir = base + "tolvar";
    if (!privateFolder(dir, true)) return {};
    return dir + "/";
}

std::string SafeFileName(const std::string& name) {
    std::string base = BaseName(name);
    if (base.empty() || base == "." || base == "..") return {};
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7F) return {};
    }
    return base;
}

}  // namespace win
