#include "win/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "fileio.h"
#include "win/paths.h"

// The store file, UTF-8, one record a line, fields separated by TAB:
//   zunro-registry 1
//   K  <key path, hive first: HKEY_LOCAL_MACHINE\SOFTWARE\Tolvar\Zunro\UID>
//   S  <value name>  <text>        a REG_SZ value of the key above
//   D  <value name>  <decimal>     a REG_DWORD value of the key above
// In every field '%', TAB, line ends and other control bytes are written as
// %XX, so any text survives. The default value has the empty name.

namespace win::reg {
namespace {

using detail::equalsNoCase;

constexpr const char* kHeader = "zunro-registry 1";
constexpr const char* kMachineFile = "machine.reg";
constexpr const char* kOverlayFile = "user.reg";

struct NamedValue {
    std::string name;
    Value value;
};
struct KeyEntry {
    std::string path;
    std::vector<NamedValue> values;
};
using Doc = std::vector<KeyEntry>;

struct StoreFile {
    std::string folder;  // ends with '/'
    std::string path;
    mode_t fileMode;
    mode_t folderMode;
};

std::string storeEnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string storeWithSlash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

std::string homeFolder() {
    std::string home = storeEnvOrEmpty("HOME");
    if (!home.empty()) return home;
    passwd pw{};
    passwd* result = nullptr;
    char buf[4096];
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && pw.pw_dir) {
        return pw.pw_dir;
    }
    return {};
}

// The store of a build tree: a folder "registry" beside the running program,
// made by the user who runs it (make run makes it), so that what one tree
// registers reaches neither the machine nor another tree. "" when there is none.
std::string programStoreDir(const std::string& program, uid_t user) {
    const std::string folder = FolderOf(program);
    if (folder.empty()) return {};
    const std::string dir = folder + "registry";
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != user) return {};
    return dir + "/";
}

// The folder that stands in for the machine's store and the user's overlay
// alike: ZUNRO_REGISTRY_DIR, else the build tree's own; "" for neither.
constexpr const char* kMachineDir = "/var/lib/zunro/registry/";

std::string movedStoreDirOf(const std::string& registryDir, const std::string& program, uid_t user) {
    if (registryDir.empty()) return programStoreDir(program, user);
    // Naming the machine's own store is how an installation from a build
    // tree writes it: no move, so it stays readable by every user.
    const std::string moved = storeWithSlash(registryDir);
    return moved == kMachineDir ? std::string() : moved;
}

std::string movedStoreDir() {
    return movedStoreDirOf(storeEnvOrEmpty("ZUNRO_REGISTRY_DIR"), ExecutablePath(), ::geteuid());
}

StoreFile machineFile() {
    std::string dir = StoreDir();
    // A test's or a build tree's own folder stays private; the installed one is readable by all.
    bool moved = !movedStoreDir().empty();
    return {dir, dir + kMachineFile, 0644, static_cast<mode_t>(moved ? 0700 : 0755)};
}

StoreFile overlayFile() {
    std::string dir = UserStoreDir();
    return {dir, dir.empty() ? std::string() : dir + kOverlayFile, 0600, 0700};
}

std::string escape(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 &&
            hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(pos));
            return fields;
        }
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
}

// A damaged line is skipped: a reader should still get at the rest.
Doc parse(std::string_view text) {
    Doc doc;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        // A store copied through a Windows editor has CRLF line ends; a CR
        // inside a value is always written escaped, so a bare one ends a line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            first = false;
            if (line == kHeader) continue;
        }
        auto f = splitTabs(line);
        if (f.size() == 2 && f[0] == "K") {
            doc.push_back({unescape(f[1]), {}});
        } else if (f.size() == 3 && (f[0] == "S" || f[0] == "D") && !doc.empty()) {
            NamedValue nv{unescape(f[1]), {}};
            if (f[0] == "S") {
                nv.value.type = Type::String;
                nv.value.str = unescape(f[2]);
            } else {
                char* end = nullptr;
                std::string num(f[2]);
                errno = 0;
                unsigned long long v = std::strtoull(num.c_str(), &end, 10);
                if (num.empty() || *end || errno || v > 0xFFFFFFFFull) continue;
                nv.value.type = Type::DWord;
                nv.value.dword = static_cast<uint32_t>(v);
            }
            doc.back().values.push_back(std::move(nv));
        }
    }
    return doc;
}

std::string serialize(const Doc& doc) {
    std::string out = kHeader;
    out += '\n';
    for (const KeyEntry& k : doc) {
        out += "K\t" + escape(k.path) + "\n";
        for (const NamedValue& v : k.values) {
            if (v.value.type == Type::String) {
                out += "S\t" + escape(v.name) + "\t" + escape(v.value.str) + "\n";
            } else {
                out += "D\t" + escape(v.name) + "\t" + std::to_string(v.value.dword) + "\n";
            }
        }
    }
    return out;
}

// Readers do not lock: writers rename a complete file over the old one, so a
// reader sees one whole version. A missing or unreadable file is empty.
Doc load(const StoreFile& f) {
    if (f.path.empty()) return {};
    auto text = detail::readWholeFile(f.path);
    return text ? parse(*text) : Doc{};
}

thread_local std::string g_writeError;

// Whoever holds the flock of the open file: "process N (user U)", or "another
// process" when /proc/locks does not say.
std::string lockHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "another process";
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    auto locks = detail::readWholeFile("/proc/locks");
    if (!locks) return "another process";
    size_t pos = 0;
    while (pos < locks->size()) {
        size_t nl = locks->find('\n', pos);
        std::string line = locks->substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? locks->size() : nl + 1;
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters are marked "->".
        char kind[16] = {}, device[64] = {};
        long pid = 0;
        if (line.find("->") != std::string::npos ||
            std::sscanf(line.c_str(), "%*[^:]: %15s %*s %*s %ld %63s", kind, &pid, device) != 3)
            continue;
        if (std::string_view(kind) != "FLOCK" || std::string_view(device) != id || pid == ::getpid()) continue;
        std::string who = "process " + std::to_string(pid);
        struct stat proc {};
        if (::stat(("/proc/" + std::to_string(pid)).c_str(), &proc) == 0) {
            passwd pw{};
            passwd* found = nullptr;
            char buf[4096];
            if (::getpwuid_r(proc.st_uid, &pw, buf, sizeof buf, &found) == 0 && found && pw.pw_name)
                who += " (user " + std::string(pw.pw_name) + ")";
            else
                who += " (uid " + std::to_string(proc.st_uid) + ")";
        }
        return who;
    }
    return "another process";
}

// A writer waits this long for a lock whose holder writes nothing, then gives
// up and says who holds it: no other program can keep an installation or a
// login waiting for ever. Writers that keep replacing the store are progress,
// not a stall, so each of their writes starts the wait again. The bound is
// the process's, not each write's: the later writes of a run (an installation
// writes dozens) give up at once on the holder it has already waited for,
// until that holder lets go or the store changes.
constexpr int kLockWaitMs = 5000;
constexpr int kLockPollMs = 5;

// The wait spent on a held lock file, with the store's stamp it was spent on.
struct LockStall {
    std::string stamp;
    int waitedMs = 0;
};
std::mutex g_stallsMutex;
std::map<std::string, LockStall>& lockStalls() {
    static std::map<std::string, LockStall> stalls;
    return stalls;
}

// What a write of the store changes: it is replaced, so a new inode and time.
std::string storeStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
}

class FileLock {
public:
    // The lock file is the owner's alone: flock needs no write access, so a
    // lock file others could open would let any user stall every writer.
    FileLock(const std::string& path, const std::string& store)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)) {
        if (fd_ < 0) {
            const int why = errno;
            g_writeError = path + " could not be opened (" + std::strerror(why) + ")";
            return;
        }
        struct stat st {};
        // One left by an earlier version, open to all, is closed now.
        if (::fstat(fd_, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(fd_, 0600);
        std::string stamp = storeStamp(store);
        int waited = 0;
        {
            std::lock_guard<std::mutex> g(g_stallsMutex);
            auto it = lockStalls().find(path);
            if (it != lockStalls().end() && it->second.stamp == stamp) waited = it->second.waitedMs;
        }
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                std::lock_guard<std::mutex> g(g_stallsMutex);
                lockStalls().erase(path);
                return;
            }
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || waited >= kLockWaitMs) {
                const int why = errno;
                if (why == EWOULDBLOCK) {
                    std::lock_guard<std::mutex> g(g_stallsMutex);
                    lockStalls()[path] = {stamp, waited};
                }
                g_writeError = why == EWOULDBLOCK ? path + " is held by " + lockHolder(fd_)
                                                  : path + " could not be locked (" + std::strerror(why) + ")";
                ::close(fd_);
                fd_ = -1;
                return;
            }
            ::usleep(kLockPollMs * 1000);
            waited += kLockPollMs;
            if (std::string now = storeStamp(store); now != stamp) {
                stamp = std::move(now);
                waited = 0;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Locks the file, reads it afresh, lets change edit it and writes it back
// atomically when change reports a change. change's result is the call's.
template <class Change>
bool modify(const StoreFile& f, Change change) {
    g_writeError.clear();
    if (f.path.empty()) {
        g_writeError = "the user has no home folder for the registry store";
        return false;
    }
    if (!detail::makeFolders(f.folder, f.folderMode)) {
        const int why = errno;
        g_writeError = f.folder + " could not be made (" + std::strerror(why) + ")";
        return false;
    }
    // The overlay holds the user's own values: keep its folder to the user.
    if (f.fileMode == 0600) ::chmod(f.folder.c_str(), 0700);
    FileLock lock(f.path + ".lock", f.path);
    if (!lock.held()) return false;
    Doc doc;
    auto text = detail::readWholeFile(f.path);
    if (text) {
        doc = parse(*text);
    } else if (errno != ENOENT) {
        // There but unreadable: writing would lose it.
        const int why = errno;
        g_writeError = f.path + " could not be read (" + std::strerror(why) + ")";
        return false;
    }
    bool changed = false;
    bool result = change(doc, changed);
    if (changed && !detail::replaceFileAtomically(f.path, serialize(doc), f.fileMode)) {
        const int why = errno;
        g_writeError = f.path + " could not be replaced (" + std::strerror(why) + ")";
        return false;
    }
    return result;
}

const char* hiveName(Hive h) {
    return h == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// The key's full path in the store, hive first, with empty parts dropped
// ("SOFTWARE\\Tolvar\\" and "SOFTWARE\\Tolvar" name one key).
std::string fullPath(Hive hive, const std::string& key) {
    std::string out = hiveName(hive);
    size_t pos = 0;
    while (pos <= key.size()) {
        size_t bs = key.find('\\', pos);
        if (bs == std::string::npos) bs = key.size();
        if (bs > pos) {
            out += '\\';
            out.append(key, pos, bs - pos);
        }
        pos = bs + 1;
    }
    return out;
}

bool isHiveRoot(const std::string& full) { return full.find('\\') == std::string::npos; }

// path is full or lies below it.
bool isAtOrBelow(const std::string& path, const std::string& full) {
    if (path.size() < full.size()) return false;
    if (!equalsNoCase(std::string_view(path).substr(0, full.size()), full)) return false;
    return path.size() == full.size() || path[full.size()] == '\\';
}

KeyEntry* findKey(Doc& doc, const std::string& full) {
    for (KeyEntry& k : doc) {
        if (equalsNoCase(k.path, full)) return &k;
    }
    return nullptr;
}

const NamedValue* findValue(const Doc& doc, const std::string& full, const std::string& name) {
    for (const KeyEntry& k : doc) {
        if (!equalsNoCase(k.path, full)) continue;
        for (const NamedValue& v : k.values) {
            if (equalsNoCase(v.name, name)) return &v;
        }
    }
    return nullptr;
}

// Creates the key and every key above it, as the registry does.
KeyEntry& ensureKey(Doc& doc, const std::string& full, bool& changed) {
    size_t pos = 0;
    for (;;) {
        size_t bs = full.find('\\', pos);
        std::string prefix = full.substr(0, bs);
        if (!findKey(doc, prefix)) {
            doc.push_back({prefix, {}});
            changed = true;
        }
        if (bs == std::string::npos) break;
        pos = bs + 1;
    }
    return *findKey(doc, full);
}

// The files a read of the hive consults, first one first.
std::vector<StoreFile> readOrder(Hive hive) {
    if (hive == Hive::CurrentUser) return {overlayFile()};
    return {overlayFile(), machineFile()};
}

StoreFile writeTarget(Hive hive, Store store) {
    return hive == Hive::LocalMachine && store == Store::Machine ? machineFile() : overlayFile();
}

bool setValue(Hive hive, const std::string& key, const std::string& name, const Value& value,
              Store store) {
    std::string full = fullPath(hive, key);
    return modify(writeTarget(hive, store), [&](Doc& doc, bool& changed) {
        KeyEntry& k = ensureKey(doc, full, changed);
        for (NamedValue& v : k.values) {
            if (equalsNoCase(v.name, name)) {
                // The name keeps the spelling it was created with.
                v.value = value;
                changed = true;
                return true;
            }
        }
        k.values.push_back({name, value});
        changed = true;
        return true;
    });
}

void addUnique(std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names) {
        if (equalsNoCase(n, name)) return;
    }
    names.push_back(name);
}

}  // namespace

std::string StoreDir() { return StoreDirOf(storeEnvOrEmpty("ZUNRO_REGISTRY_DIR"), ExecutablePath(), ::geteuid()); }

std::string StoreDirOf(const std::string& registryDir, const std::string& program, unsigned user) {
    std::string moved = movedStoreDirOf(registryDir, program, static_cast<uid_t>(user));
    return moved.empty() ? std::string(kMachineDir) : moved;
}

std::string UserStoreDir() {
    std::string moved = movedStoreDir();
    if (!moved.empty()) return moved;
    std::string config = storeEnvOrEmpty("XDG_CONFIG_HOME");
    // XDG base-directory rules ignore a relative XDG_CONFIG_HOME.
    if (config.empty() || config.front() != '/') {
        std::string home = homeFolder();
        if (home.empty()) return {};
        config = storeWithSlash(home) + ".config";
    }
    return storeWithSlash(config) + "zunro/";
}

std::string MachineFilePath() { return machineFile().path; }
const std::string& LastWriteError() { return g_writeError; }
std::string OverlayFilePath() { return overlayFile().path; }

bool KeyExists(Hive hive, const std::string& key) {
    std::string full = fullPath(hive, key);
    if (isHiveRoot(full)) return true;
    for (const StoreFile& f : readOrder(hive)) {
        for (const KeyEntry& k : load(f)) {
            if (isAtOrBelow(k.path, full)) return true;
        }
    }
    return false;
}

std::optional<Value> QueryValue(Hive hive, const std::string& key, const std::string& name) {
    std::string full = fullPath(hive, key);
    for (const StoreFile& f : readOrder(hive)) {
        Doc doc = load(f);
        if (const NamedValue* v = findValue(doc, full, name)) return v->value;
    }
    return std::nullopt;
}

std::optional<std::string> QueryString(Hive hive, const std::string& key, const std::string& name) {
    auto v = QueryValue(hive, key, name);
    if (!v || v->type != Type::String) return std::nullopt;
    return v->str;
}

std::optional<uint32_t> QueryDWord(Hive hive, const std::string& key, const std::string& name) {
    auto v = QueryValue(hive, key, name);
    if (!v || v->type != Type::DWord) return std::nullopt;
    return v->dword;
}

bool CreateKey(Hive hive, const std::string& key, Store store) {
    std::string full = fullPath(hive, key);
    if (isHiveRoot(full)) return true;
    return modify(writeTarget(hive, store), [&](Doc& doc, bool& changed) {
        ensureKey(doc, full, changed);
        return true;
    });
}

bool SetString(Hive hive, const std::string& key, const std::string& name,
               const std::string& value, Store store) {
    Value v;
    v.type = Type::String;
    v.str = value;
    return setValue(hive, key, name, v, store);
}

bool SetDWord(Hive hive, const std::string& key, const std::string& name, uint32_t value,
              Store store) {
    Value v;
    v.type = Type::DWord;
    v.dword = value;
    return setValue(hive, key, name, v, store);
}

bool DeleteValue(Hive hive, const std::string& key, const std::string& name, Store store) {
    std::string full = fullPath(hive, key);
    return modify(writeTarget(hive, store), [&](Doc& doc, bool& changed) {
        KeyEntry* k = findKey(doc, full);
        if (!k) return false;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (equalsNoCase(it->name, name)) {
                k->values.erase(it);
                changed = true;
                return true;
            }
        }
        return false;
    });
}

bool DeleteKey(Hive hive, const std::string& key, Store store) {
    std::string full = fullPath(hive, key);
    if (isHiveRoot(full)) return false;
    return modify(writeTarget(hive, store), [&](Doc& doc, bool& changed) {
        auto before = doc.size();
        std::erase_if(doc, [&](const KeyEntry& k) { return isAtOrBelow(k.path, full); });
        changed = doc.size() != before;
        return changed;
    });
}

bool DeleteEmptyKey(Hive hive, const std::string& key, Store store) {
    std::string full = fullPath(hive, key);
    if (isHiveRoot(full)) return false;
    return modify(writeTarget(hive, store), [&](Doc& doc, bool& changed) {
        bool found = false;
        for (const KeyEntry& k : doc) {
            if (!isAtOrBelow(k.path, full)) continue;
            if (k.path.size() > full.size()) return false;  // a subkey
            found = true;
        }
        if (!found) return false;
        std::erase_if(doc, [&](const KeyEntry& k) { return equalsNoCase(k.path, full); });
        changed = true;
        return true;
    });
}

std::vector<std::string> EnumSubKeys(Hive hive, const std::string& key) {
    std::string full = fullPath(hive, key);
    std::vector<std::string> names;
    for (const StoreFile& f : readOrder(hive)) {
        for (const KeyEntry& k : load(f)) {
            if (k.path.size() <= full.size() || !isAtOrBelow(k.path, full)) continue;
            std::string rest = k.path.substr(full.size() + 1);
            addUnique(names, rest.substr(0, rest.find('\\')));
        }
    }
    return names;
}

std::vector<std::string> EnumValueNames(Hive hive, const std::string& key) {
    std::string full = fullPath(hive, key);
    std::vector<std::string> names;
    for (const StoreFile& f : readOrder(hive)) {
        for (const KeyEntry& k : load(f)) {
            if (!equalsNoCase(k.path, full)) continue;
            for (const NamedValue& v : k.values) addUnique(names, v.name);
        }
    }
    return names;
}

}  // namespace win::reg
