#include "win/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "fileio.h"
#include "win/gbk.h"

namespace win {
namespace {

using detail::equalsNoCase;
using detail::trimBlanks;

// One line of the file as the profile calls see it.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string text;   // the line as it stands, without its line end
    std::string name;   // section or key name, trimmed
    std::string value;  // the entry's value, trimmed and unquoted
};

Line classify(std::string text) {
    Line l;
    std::string_view t = trimBlanks(text);
    if (t.empty() || t.front() == ';' || t.front() == '#') {
        // blank or comment
    } else if (t.front() == '[') {
        l.kind = Line::Section;
        t.remove_prefix(1);
        auto close = t.find(']');
        l.name = std::string(trimBlanks(t.substr(0, close)));
    } else {
        l.kind = Line::Entry;
        auto eq = t.find('=');
        l.name = std::string(trimBlanks(t.substr(0, eq)));
        if (eq != std::string_view::npos) {
            std::string_view v = trimBlanks(t.substr(eq + 1));
            // One pair of surrounding double quotes is not part of the value.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            l.value = std::string(v);
        }
    }
    l.text = std::move(text);
    return l;
}

struct Profile {
    std::vector<Line> lines;
    bool exists = false;
    bool unreadable = false;  // there but not readable: never overwrite it
    mode_t mode = 0644;
};

// config.ini holds a few dozen lines; anything far larger is not one, and
// parsing it at every connection would cost the caller its memory and time.
constexpr size_t kMaxProfileBytes = 1 << 20;

Profile loadFromDisk(const std::string& path) {
    Profile p;
    auto raw = detail::readWholeFile(path, kMaxProfileBytes);
    if (!raw) {
        struct stat st {};
        p.unreadable = ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
        return p;
    }
    p.exists = true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) p.mode = st.st_mode & 07777;
    std::string_view all = *raw;
    if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);
    // A file wholly valid as UTF-8 is UTF-8; otherwise each line is judged on
    // its own, so an old GBK file edited in UTF-8 later still reads.
    bool utf8 = isValidUtf8(all);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t nl = all.find('\n', pos);
        std::string_view line =
            all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? all.size() : nl + 1;
        // Every CR before the LF belongs to the line end: lines are written
        // back with LF alone.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        p.lines.push_back(classify(utf8 ? std::string(line) : toUtf8Lenient(line)));
    }
    return p;
}

// Files read again and again (config.ini at every connection) are parsed once
// and reused while the file's identity, size and change time stay the same.
struct CachedProfile {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    timespec ctime;  // moves on a chmod too, which the mode and readability follow
    std::shared_ptr<const Profile> profile;
};

struct ProfileCache {
    std::mutex mutex;
    std::map<std::string, CachedProfile> files;
};

ProfileCache& profileCache() {
    static ProfileCache* cache = new ProfileCache;  // outlives every static user
    return *cache;
}

bool sameFile(const CachedProfile& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
           c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec &&
           c.ctime.tv_sec == st.st_ctim.tv_sec && c.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

// A change made after the read is seen only if it moves the change time. It
// does once the file's time lies further back than the file system's time
// step; a time on a whole millisecond hints at a coarse file system.
bool settled(const struct stat& st, const timespec& readAt) {
    const long long step = st.st_ctim.tv_nsec % 1000000 == 0 ? 3000000000LL : 100000000LL;
    const long long age = (readAt.tv_sec - st.st_ctim.tv_sec) * 1000000000LL +
                          (readAt.tv_nsec - st.st_ctim.tv_nsec);
    return age > step;
}

// Readers share the cached parse; a writer copies it before changing it.
std::shared_ptr<const Profile> load(const std::string& path) {
    constexpr size_t kMaxCached = 32;
    struct stat st {};
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    ProfileCache& cache = profileCache();
    if (regular) {
        std::lock_guard lock(cache.mutex);
        auto it = cache.files.find(path);
        if (it != cache.files.end() && sameFile(it->second, st)) return it->second.profile;
    }
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    auto p = std::make_shared<const Profile>(loadFromDisk(path));
    std::lock_guard lock(cache.mutex);
    if (regular && p->exists && settled(st, readAt)) {
        if (cache.files.size() >= kMaxCached) cache.files.clear();
        cache.files[path] = CachedProfile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, p};
    } else {
        cache.files.erase(path);
    }
    return p;
}

bool save(const Profile& p, const std::string& path) {
    if (p.unreadable) return false;
    std::string out;
    for (const Line& l : p.lines) {
        out += l.text;
        out += '\n';
    }
    mode_t mode = p.mode;
    if (!p.exists) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return detail::replaceFileAtomically(path, out, mode);
}

// Index of the first header of the section, or npos.
size_t findSection(const Profile& p, std::string_view section) {
    for (size_t i = 0; i < p.lines.size(); ++i) {
        if (p.lines[i].kind == Line::Section && equalsNoCase(p.lines[i].name, section)) return i;
    }
    return std::string::npos;
}

// The end of the section that starts at header: the next header or the end.
size_t sectionEnd(const Profile& p, size_t header) {
    size_t i = header + 1;
    while (i < p.lines.size() && p.lines[i].kind != Line::Section) ++i;
    return i;
}

size_t findKey(const Profile& p, size_t header, std::string_view key) {
    size_t end = sectionEnd(p, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (p.lines[i].kind == Line::Entry && equalsNoCase(p.lines[i].name, key)) return i;
    }
    return std::string::npos;
}

const Line* lookup(const Profile& p, const std::string& section, const std::string& key) {
    std::string_view sec = trimBlanks(section);
    std::string_view k = trimBlanks(key);
    size_t h = findSection(p, sec);
    if (h == std::string::npos) return nullptr;
    size_t i = findKey(p, h, k);
    return i == std::string::npos ? nullptr : &p.lines[i];
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Text for the value on disk. A value whose ends are blanks, or that is itself
// wrapped in quotes, is quoted so that it reads back as written.
std::string storedValue(const std::string& value) {
    bool needsQuotes = trimBlanks(value).size() != value.size() ||
                       (value.size() >= 2 && value.front() == '"' && value.back() == '"');
    return needsQuotes ? "\"" + value + "\"" : value;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path,
                                    size_t size) {
    auto shared = load(path);
    const Profile& p = *shared;
    const Line* l = lookup(p, section, key);
    std::string v;
    if (l) {
        v = l->value;
    } else {
        // The default loses its trailing blanks, as with the original call.
        v = defaultValue;
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    }
    if (size > 0) v = gbkTruncate(v, size - 1);
    return v;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path) {
    auto shared = load(path);
    const Profile& p = *shared;
    const Line* l = lookup(p, section, key);
    // An empty value is taken as no value, as the original call does.
    if (!l || l->value.empty()) return defaultValue;
    std::string_view v = l->value;
    bool negative = false;
    size_t i = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

namespace {

// A line break would let a value write other keys or sections into the file.
bool writableEntry(const std::string& sec, const std::string& k, const std::string& value) {
    return !(sec.empty() || k.empty() || hasLineBreak(sec) || hasLineBreak(k) || hasLineBreak(value) ||
             sec.find(']') != std::string::npos || k.find('=') != std::string::npos || k.front() == '[' ||
             k.front() == ';' || k.front() == '#');
}

// Sets one entry in the loaded file; sec and k are trimmed and writable.
void setEntry(Profile& p, const std::string& sec, const std::string& k, const std::string& value) {
    std::string stored = storedValue(value);
    size_t h = findSection(p, sec);
    if (h == std::string::npos) {
        if (!p.lines.empty() && !trimBlanks(p.lines.back().text).empty()) {
            p.lines.push_back(classify(""));
        }
        p.lines.push_back(classify("[" + sec + "]"));
        p.lines.push_back(classify(k + "=" + stored));
        return;
    }
    size_t i = findKey(p, h, k);
    if (i != std::string::npos) {
        // The key keeps the spelling it has in the file.
        Line& l = p.lines[i];
        l = classify(l.name + "=" + stored);
        return;
    }
    // After the section's last entry, so that blank lines and comments that
    // lead into the next section stay with it.
    size_t end = sectionEnd(p, h);
    size_t at = h + 1;
    for (size_t j = h + 1; j < end; ++j) {
        if (p.lines[j].kind == Line::Entry) at = j + 1;
    }
    p.lines.insert(p.lines.begin() + static_cast<std::ptrdiff_t>(at), classify(k + "=" + stored));
}

}  // namespace

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path) {
    return WritePrivateProfileStrings(section, {{key, value}}, path);
}

bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& path) {
    std::string sec(trimBlanks(section));
    for (const auto& [key, value] : entries)
        if (!writableEntry(sec, std::string(trimBlanks(key)), value)) return false;
    if (entries.empty()) return true;
    Profile p = *load(path);
    for (const auto& [key, value] : entries) setEntry(p, sec, std::string(trimBlanks(key)), value);
    return save(p, path);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& path) {
    Profile p = *load(path);
    if (!p.exists) return !p.unreadable;
    std::string_view sec = trimBlanks(section);
    std::string_view k = trimBlanks(key);
    size_t h = findSection(p, sec);
    if (h == std::string::npos) return true;
    bool changed = false;
    // Every copy of the key goes, so that a later duplicate does not surface.
    for (size_t i = sectionEnd(p, h); i-- > h + 1;) {
        if (p.lines[i].kind == Line::Entry && equalsNoCase(p.lines[i].name, k)) {
            p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    return changed ? save(p, path) : true;
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& path) {
    Profile p = *load(path);
    if (!p.exists) return !p.unreadable;
    std::string_view sec = trimBlanks(section);
    bool changed = false;
    for (size_t h = findSection(p, sec); h != std::string::npos; h = findSection(p, sec)) {
        size_t end = sectionEnd(p, h);
        p.lines.erase(p.lines.begin() + static_cast<std::ptrdiff_t>(h),
                      p.lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    return changed ? save(p, path) : true;
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path) {
    auto shared = load(path);
    const Profile& p = *shared;
    std::vector<std::string> names;
    for (const Line& l : p.lines) {
        if (l.kind != Line::Section) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || equalsNoCase(n, l.name);
        if (!seen) names.push_back(l.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    const std::string& section, const std::string& path) {
    auto shared = load(path);
    const Profile& p = *shared;
    std::vector<std::pair<std::string, std::string>> out;
    size_t h = findSection(p, trimBlanks(section));
    if (h == std::string::npos) return out;
    size_t end = sectionEnd(p, h);
    for (size_t i = h + 1; i < end; ++i) {
        if (p.lines[i].kind == Line::Entry) out.emplace_back(p.lines[i].name, p.lines[i].value);
    }
    return out;
}

}  // namespace win
