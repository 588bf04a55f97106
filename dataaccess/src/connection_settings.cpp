#include "dataaccess/connection_settings.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <mutex>

#include "dataaccess/profile.h"
#include "dataaccess/server_values.h"
#include "module_state.h"
#include "win/gbk.h"
#include "win/paths.h"
#include "win/profile.h"

namespace dataaccess {

namespace {

constexpr size_t kServerSize = kServerSettingSize;
constexpr size_t kCatalogSize = 100;
constexpr size_t kWideCatalogSize = 256;  // the deliverables without a default catalog

constexpr const char* kMainOleDb =
    "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%s;Password=%s;Initial Catalog=%s;"
    "Data Source=%s";
constexpr const char* kMainSqlOleDb = "PROVIDER=SQLOLEDB;SERVER=%s;UID=%s;PWD=%s;DATABASE=%s";
constexpr const char* kDistributedTest =
    "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%s;Password=%s;"
    "Initial Catalog=Zunro_distributed;Data Source=%s";
constexpr const char* kDistributedRw = "PROVIDER=SQLOLEDB;SERVER=%s;UID=%s;PWD=%s;DATABASE=%s";

// Fills the %s of a template in order, each value quoted as needed.
std::string fill(const char* tmpl, std::initializer_list<std::string> values) {
    std::string out;
    auto it = values.begin();
    for (const char* p = tmpl; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && it != values.end()) {
            out += QuoteConnectValue(*it++);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string moduleFileName(const std::string& name) {
    // The deliverables' Windows module names map to the shared objects built here.
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    std::string ext = name.substr(dot);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".arx" || ext == ".dll") return name.substr(0, dot) + ".so";
    return name;
}

const char g_anchor = 0;  // an address inside this deliverable's module

std::string findModuleFolder(const Profile& profile, bool& lasting) {
    std::string path;
    lasting = true;
    if (profile.configLookup == ConfigLookup::NamedModule && profile.moduleFileName) {
        path = win::FindLoadedModule(moduleFileName(profile.moduleFileName));
        if (path.empty()) {
            // The module may still be loaded later: ask again next time.
            lasting = false;
            path = win::ExecutablePath();
        }
    } else {
        path = win::ModulePathOf(&g_anchor);
    }
    return path.empty() ? std::string() : win::FolderOf(path);
}

// How many objects the process has loaded so far, as the loader counts them.
unsigned long long loadedObjects() {
    unsigned long long adds = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<unsigned long long*>(out) = info->dlpi_adds;
            return 1;
        },
        &adds);
    return adds;
}

// A loaded module stays where it was loaded from, so its folder is looked up
// once; a lookup that fell back to the executable holds until another
// module is loaded.
std::string moduleFolder(const Profile& profile) {
    static std::mutex mutex;
    static const Profile* found = nullptr;
    static std::string folder;
    static bool lasting = false;
    static unsigned long long adds = 0;
    std::lock_guard lock(mutex);
    const unsigned long long loaded = loadedObjects();
    if (found == &profile && (lasting || loaded == adds)) return folder;
    std::string now = findModuleFolder(profile, lasting);
    found = now.empty() ? nullptr : &profile;
    folder = now;
    adds = loaded;
    return now;
}

int configDirFrom(const std::string& moduleDir, std::string& folder) {
    if (moduleDir.empty()) return 0;
    std::string dir = win::ConfigDirFor(moduleDir);
    if (dir.empty()) return 0;
    if (dir.back() != '/') dir += '/';
    folder = dir;
    return static_cast<int>(folder.size());
}

std::string installBin(const InstallFolder& install) {
    std::string base = install.path;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    if (base.empty()) return {};
    return base + "/bin/";
}

struct Login {
    std::string name = kDefaultLoginName;
    std::string password;
};

// The last login read, reused while the checked file keeps its identity, size
// and change times; kept only once the file's change time lies further back
// than the file system's time step, so a later change always shows.
struct LoginCache {
    std::mutex mutex;
    bool valid = false;
    struct stat st {};
    Login login;
};

LoginCache& loginCache() {
    static LoginCache* cache = new LoginCache;  // outlives every static user
    return *cache;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file as when it was read: identity, size, owner, mode and times.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
           a.st_uid == b.st_uid && sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

// A file read at readAt may be trusted to show its next change in its times
// once its change time lies further back than the file system's time step.
bool settled(const struct stat& st, const timespec& readAt) {
    const long long step = st.st_ctim.tv_nsec % 1000000 == 0 ? 3000000000LL : 100000000LL;
    const long long age = (readAt.tv_sec - st.st_ctim.tv_sec) * 1000000000LL +
                          (readAt.tv_nsec - st.st_ctim.tv_nsec);
    return age > step;
}

bool cachedLogin(const struct stat& st, Login& login) {
    LoginCache& c = loginCache();
    std::lock_guard lock(c.mutex);
    if (!c.valid || !sameFile(c.st, st)) return false;
    login = c.login;
    return true;
}

void keepLogin(const struct stat& st, const timespec& readAt, const Login& login) {
    LoginCache& c = loginCache();
    std::lock_guard lock(c.mutex);
    c.valid = settled(st, readAt);
    c.st = st;
    c.login = login;
}

// Says once per file and reason why dblogin.ini is not used: without it the
// connection fails as if the login were wrong. Never shows the file's content.
void reportIgnoredLogin(const std::string& path, const std::string& reason, const struct stat& st) {
    static std::mutex mutex;
    static std::string last;
    const std::string key = path + '\n' + reason + '\n' + std::to_string(st.st_dev) + ':' +
                            std::to_string(st.st_ino) + ':' + std::to_string(st.st_mode) + ':' +
                            std::to_string(st.st_uid);
    std::lock_guard lock(mutex);
    if (key == last) return;
    last = key;
    std::fprintf(stderr, "zunro: %s is ignored: %s\n", path.c_str(), reason.c_str());
}

// Why a dblogin.ini with this status is not honoured, "" when it is.
std::string loginFileProblem(const struct stat& st) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & 077) != 0)
        return std::string("others than its owner may read it (mode ") + mode +
               "); make it readable by you only (chmod 600)";
    return {};
}

// A settings file that may hold a secret, opened only when it is this user's
// own regular file that nobody else may read: its descriptor, or -1.
int openPrivateFile(const std::string& path, struct stat& st) {
    // Without blocking: a FIFO in its place must not hang the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat lst {};
        if (errno == ELOOP && ::lstat(path.c_str(), &lst) == 0)
            reportIgnoredLogin(path, "it is a symbolic link, not the file itself", lst);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    if (std::string why = loginFileProblem(st); !why.empty()) {
        reportIgnoredLogin(path, why, st);
        ::close(fd);
        return -1;
    }
    return fd;
}

// dblogin.ini beside config.ini, honoured only when it is this user's own
// regular file that nobody else may read.
Login readLogin(const std::string& configDir) {
    Login login;
    if (configDir.empty()) return login;
    struct stat st {};
    const int fd = openPrivateFile(configDir + "dblogin.ini", st);
    if (fd < 0) return login;
    if (cachedLogin(st, login)) {
        ::close(fd);
        return login;
    }
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    // Read through the descriptor that was checked, not the name again.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
    std::string name = win::GetPrivateProfileString("DATABASE", "login", "", viaFd);
    if (!name.empty()) login.name = name;
    login.password = win::GetPrivateProfileString("DATABASE", "password", "", viaFd);
    keepLogin(st, readAt, login);
    ::close(fd);
    return login;
}

Login currentLogin() {
    std::string dir;
    GetConfigDir(dir);
    return readLogin(dir);
}

// The main connection string last built, reused while config.ini and
// dblogin.ini are the files they were (a per-call open builds it each time).
struct MainCache {
    std::mutex mutex;
    bool valid = false;
    const Profile* profile = nullptr;
    std::string configDir;
    struct stat ini {}, login {};
    bool loginThere = false;
    std::string out, server, catalog;
};

MainCache& mainCache() {
    static MainCache* cache = new MainCache;  // outlives every static user
    return *cache;
}

// What the cache compares: config.ini as its reader sees it, dblogin.ini as
// itself (a link in its place is refused, so the link is what counts).
struct SettingFiles {
    struct stat ini {}, login {};
    bool iniThere = false, loginThere = false;
};

SettingFiles settingFiles(const std::string& configDir) {
    SettingFiles f;
    f.iniThere = ::stat((configDir + "config.ini").c_str(), &f.ini) == 0;
    f.loginThere = ::lstat((configDir + "dblogin.ini").c_str(), &f.login) == 0;
    return f;
}

bool cachedMain(const Profile& profile, const std::string& configDir, const SettingFiles& f, std::string& out) {
    MainCache& c = mainCache();
    std::lock_guard lock(c.mutex);
    if (!c.valid || c.profile != &profile || c.configDir != configDir || !f.iniThere || !sameFile(c.ini, f.ini) ||
        c.loginThere != f.loginThere || (f.loginThere && !sameFile(c.login, f.login)))
        return false;
    auto& st = detail::State();
    out = c.out;
    st.server = c.server;
    st.catalog = c.catalog;
    return true;
}

void keepMain(const Profile& profile, const std::string& configDir, const SettingFiles& f, const timespec& readAt,
              const std::string& out) {
    MainCache& c = mainCache();
    std::lock_guard lock(c.mutex);
    const auto& st = detail::State();
    c.valid = f.iniThere && settled(f.ini, readAt) && (!f.loginThere || settled(f.login, readAt));
    c.profile = &profile;
    c.configDir = configDir;
    c.ini = f.ini;
    c.login = f.login;
    c.loginThere = f.loginThere;
    c.out = out;
    c.server = st.server;
    c.catalog = st.catalog;
}

int buildMainAnew(std::string& out, const std::string& configDir);

int buildMain(std::string& out, const std::string& configDir) {
    out.clear();
    if (configDir.empty()) return 0;
    const Profile& profile = CurrentProfile();
    const SettingFiles files = settingFiles(configDir);
    if (cachedMain(profile, configDir, files, out)) return 1;
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    const int built = buildMainAnew(out, configDir);
    if (built) keepMain(profile, configDir, files, readAt, out);
    return built;
}

int buildMainAnew(std::string& out, const std::string& configDir) {
    const Profile& profile = CurrentProfile();
    auto& st = detail::State();
    const std::string ini = configDir + "config.ini";
    ReadConfigServer(ini, st.server, kServerSize);
    if (!ServerValueProblem(st.server).empty()) return 0;
    ReadConfigDbName(ini, st.catalog, profile.defaultCatalog ? kCatalogSize : kWideCatalogSize);
    if (st.catalog.empty()) {
        if (!profile.defaultCatalog) return 0;
        st.catalog = profile.defaultCatalog;
    }
    const Login login = readLogin(configDir);
    const std::string source = MainDataSource(st.server, configDir);
    if (profile.mainTemplate == MainTemplate::SqlOleDb)
        out = fill(kMainSqlOleDb, {source, login.name, login.password, st.catalog});
    else
        out = fill(kMainOleDb, {login.name, login.password, st.catalog, source});
    return 1;
}

}  // namespace

namespace detail {

bool BuildDistributedCatalogString(std::string& out, const std::string& server) {
    out.clear();
    const std::string source = ResolveDistributedServer(server);
    if (source.empty()) return false;
    const Login login = currentLogin();
    out = fill(kDistributedTest, {login.name, login.password, source});
    return true;
}

}  // namespace detail

int GetConfigDir(std::string& folder) {
    const Profile& profile = CurrentProfile();
    return configDirFrom(moduleFolder(profile), folder);
}

int GetConfigDir(std::string& folder, const InstallFolder& install) {
    return configDirFrom(installBin(install), folder);
}

int ReadConfigServer(const std::string& iniPath, std::string& server, size_t size) {
    server = win::GetPrivateProfileString("DATABASE", "server", "", iniPath, size);
    return static_cast<int>(server.size());
}

int ReadConfigDbName(const std::string& iniPath, std::string& dbname, size_t size) {
    dbname = win::GetPrivateProfileString("DATABASE", "dbname", "", iniPath, size);
    return static_cast<int>(dbname.size());
}

int BuildConnectString(std::string& out) {
    std::string dir;
    GetConfigDir(dir);
    return buildMain(out, dir);
}

int BuildConnectString(std::string& out, const InstallFolder& install) {
    std::string dir;
    GetConfigDir(dir, install);
    return buildMain(out, dir);
}

int BuildDistributedConnectString(std::string& out, const std::string& server) {
    out.clear();
    const std::string source = ResolveDistributedServer(server);
    if (source.empty()) return 0;
    const Login login = currentLogin();
    out = fill(kDistributedRw, {source, login.name, login.password, kDistributedCatalog});
    return 1;
}

std::string GetDbLoginName() { return currentLogin().name; }

std::string GetDbPassword() { return currentLogin().password; }

bool ReadPrivateProfile(const std::string& fileName, const std::function<void(const std::string&)>& read) {
    std::string dir;
    if (GetConfigDir(dir) == 0) return false;
    struct stat st {};
    const int fd = openPrivateFile(dir + fileName, st);
    if (fd < 0) return false;
    read("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    return true;
}

void GetDbServerName(std::string& server) { server = detail::State().server; }

void GetDbCatalogName(std::string& catalog) { catalog = detail::State().catalog; }

std::string ResolveDistributedServer(const std::string& name) {
    std::string dir;
    GetConfigDir(dir);
    std::string mainServer;
    if (!dir.empty()) ReadConfigServer(dir + "config.ini", mainServer, kServerSize);
    return DistributedDataSource(name, mainServer, dir);
}

}  // namespace dataaccess
