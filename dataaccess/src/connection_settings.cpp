/*
 * Builds the connection strings for the main catalog, the distributed catalog and a data source
 * entry, from config.ini, the stored login and the deliverable's profile. A build finds the
 * configuration folder from the module's or the install's location, reads server and catalog
 * there, adds the login and fills a template. The main string is cached against the state of its
 * two files, and each main build also publishes the names it read to the module state, where
 * GetDbServerName and GetDbCatalogName find them. Those two therefore answer for the last build,
 * not for config.ini as it is now.
 */
#include "dataaccess/connection_settings.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "dataaccess/profile.h"
#include "dataaccess/server_values.h"
#include "login_file.h"
#include "module_state.h"
#include "win/gbk.h"
#include "win/paths.h"
#include "win/profile.h"

namespace dataaccess {

namespace {

using detail::Login;
using detail::SameFile;
using detail::Settled;

constexpr size_t kServerSize = kServerSettingSize;
constexpr size_t kCatalogSize = 100;
constexpr size_t kWideCatalogSize = 256;  // the deliverables without a default catalog

// The %s are filled by position, so each call of fill must list its values in its template's
// order: user, password, catalog and source here, but source first in the SERVER= forms.
constexpr const char* kMainOleDb =
    "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%s;Password=%s;Initial Catalog=%s;"
    "Data Source=%s";
constexpr const char* kMainSqlOleDb = "PROVIDER=SQLOLEDB;SERVER=%s;UID=%s;PWD=%s;DATABASE=%s";
constexpr const char* kDistributedTest =
    "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=%s;Password=%s;"
    "Initial Catalog=%s;Data Source=%s";
constexpr const char* kDistributedRw = "PROVIDER=SQLOLEDB;SERVER=%s;UID=%s;PWD=%s;DATABASE=%s";

// Fills the %s of a template in order, each value quoted as needed.
std::string fill(const char* tmpl, std::initializer_list<std::string> values) {
    // The template is scanned once and values go straight to the output, so a %s inside a password
    // is not taken for a placeholder. With the values used up, a further %s is copied as it
    // stands.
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
    // Tools.ARX becomes Tools.so: the extension is compared without case and the rest of the name
    // keeps its own. A name with no dot or another extension is returned unchanged.
    if (dot == std::string::npos) return name;
    std::string ext = name.substr(dot);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".arx" || ext == ".dll") return name.substr(0, dot) + ".so";
    return name;
}

const char g_anchor = 0;  // an address inside this deliverable's module

// Sets lasting to tell moduleFolder whether the answer may be kept for good; it is false only when
// the named module was not found and the executable's folder stands in for it.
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
            // The count is the same in every entry, so a nonzero return stops the iteration after
            // the first object.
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
    // Counted before the lookup: a module loaded while the lookup runs leaves the stored count
    // behind the real one, and the next call searches again.
    const unsigned long long loaded = loadedObjects();
    // Profiles are compared by address, so the cached folder holds for one Profile object at a
    // time.
    if (found == &profile && (lasting || loaded == adds)) return folder;
    std::string now = findModuleFolder(profile, lasting);
    // An empty result is not kept as found, so the next call looks again even if no module was
    // loaded since.
    found = now.empty() ? nullptr : &profile;
    folder = now;
    adds = loaded;
    return now;
}

// Gives the length of the folder path, or 0 with folder untouched, which is how callers tell that
// no folder was found. The closing slash is part of the result because callers append file names
// such as config.ini directly.
int configDirFrom(const std::string& moduleDir, std::string& folder) {
    if (moduleDir.empty()) return 0;
    std::string dir = win::ConfigDirFor(moduleDir);
    if (dir.empty()) return 0;
    if (dir.back() != '/') dir += '/';
    folder = dir;
    return static_cast<int>(folder.size());
}

// Trailing slashes of either kind are dropped first, so /opt/app// gives /opt/app/bin/. An empty
// install path gives an empty string, which configDirFrom answers with 0.
std::string installBin(const InstallFolder& install) {
    std::string base = install.path;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    if (base.empty()) return {};
    return base + "/bin/";
}

// Reads the login from the module's own configuration folder on each call; buildMainAnew instead
// reads it from the folder it was given, which may be an install's.
Login currentLogin() {
    std::string dir;
    GetConfigDir(dir);
    return detail::ReadLogin(dir);
}

// Leaves the catalog in the state as it was, for the case where the server value is refused before
// the catalog has been read.
void publishServer(const std::string& server) {
    detail::WithState([&](detail::ModuleState& st) { st.server = server; });
}

void publishNames(const std::string& server, const std::string& catalog) {
    detail::WithState([&](detail::ModuleState& st) {
        st.server = server;
        st.catalog = catalog;
    });
}

// The main connection string last built, reused while config.ini and
// dblogin.ini are the files they were (a per-call open builds it each time).
struct MainCache {
    // The profile, folder and file states are the key; out, server and catalog are the answer.
    // There is one entry, so builds for two folders in turn replace each other's.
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
    // A missing config.ini is a miss, but a missing dblogin.ini is a state like any other: it
    // matches if the file was missing at the earlier build too.
    if (!c.valid || c.profile != &profile || c.configDir != configDir || !f.iniThere || !SameFile(c.ini, f.ini) ||
        c.loginThere != f.loginThere || (f.loginThere && !SameFile(c.login, f.login)))
        return false;
    out = c.out;
    // A hit must publish the names as a fresh build does, or the state would keep those of a build
    // for another folder.
    publishNames(c.server, c.catalog);
    return true;
}

void keepMain(const Profile& profile, const std::string& configDir, const SettingFiles& f, const timespec& readAt,
              const std::string& out, const std::string& server, const std::string& catalog) {
    MainCache& c = mainCache();
    std::lock_guard lock(c.mutex);
    // The fields are stored in either case, but the entry is used only if config.ini was there and
    // Settled accepts each file present against the time taken before reading.
    c.valid = f.iniThere && Settled(f.ini, readAt) && (!f.loginThere || Settled(f.login, readAt));
    c.profile = &profile;
    c.configDir = configDir;
    c.ini = f.ini;
    c.login = f.login;
    c.loginThere = f.loginThere;
    c.out = out;
    c.server = server;
    c.catalog = catalog;
}

int buildMainAnew(std::string& out, const std::string& configDir, std::string& server, std::string& catalog);

int buildMain(std::string& out, const std::string& configDir) {
    out.clear();
    if (configDir.empty()) return 0;
    const Profile& profile = CurrentProfile();
    // The file states are taken before the files are read. A file replaced during the build then
    // differs from the stored state, and the next call builds anew instead of reusing a string
    // made from mixed contents.
    const SettingFiles files = settingFiles(configDir);
    if (cachedMain(profile, configDir, files, out)) return 1;
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    std::string server, catalog;
    const int built = buildMainAnew(out, configDir, server, catalog);
    // Only a built string is kept; after a failure the next call reads the files again.
    if (built) keepMain(profile, configDir, files, readAt, out, server, catalog);
    return built;
}

// The names read are the module's last ones even when the string cannot be built.
int buildMainAnew(std::string& out, const std::string& configDir, std::string& server, std::string& catalog) {
    const Profile& profile = CurrentProfile();
    const std::string ini = configDir + "config.ini";
    ReadConfigServer(ini, server, kServerSize);
    // A refused server ends the build with out still empty, before the catalog is read.
    if (!ServerValueProblem(server).empty()) {
        publishServer(server);
        return 0;
    }
    ReadConfigDbName(ini, catalog, profile.defaultCatalog ? kCatalogSize : kWideCatalogSize);
    if (catalog.empty()) {
        // A missing dbname is an error only for a profile without a default catalog; the empty
        // name is still published.
        if (!profile.defaultCatalog) {
            publishNames(server, catalog);
            return 0;
        }
        catalog = profile.defaultCatalog;
    }
    publishNames(server, catalog);
    const Login login = detail::ReadLogin(configDir);
    // The string carries the source worked out from the server value, while the state keeps the
    // value as config.ini has it.
    const std::string source = MainDataSource(server, configDir);
    if (profile.mainTemplate == MainTemplate::SqlOleDb)
        out = fill(kMainSqlOleDb, {source, login.name, login.password, catalog});
    else
        out = fill(kMainOleDb, {login.name, login.password, catalog, source});
    return 1;
}

}  // namespace

namespace detail {

// Differs from BuildDistributedConnectString in its template and its bool result; both leave out
// empty when the server cannot be resolved.
bool BuildDistributedCatalogString(std::string& out, const std::string& server) {
    out.clear();
    const std::string source = ResolveDistributedServer(server);
    if (source.empty()) return false;
    const Login login = currentLogin();
    out = fill(kDistributedTest, {login.name, login.password, DistributedCatalog(), source});
    return true;
}

}  // namespace detail

std::string DistributedCatalog() {
    const char* env = std::getenv("ZUNRO_DISTRIBUTED_CATALOG");
    if (!env || !*env) return kDistributedCatalog;
    const std::string name = env;
    // The override is taken whole or not at all: Dist_2 is accepted, while dist-2 or a name of 64
    // characters gives the built-in catalog. readKeyed compares a connection's catalog with this
    // result, so it has to agree with the strings built here.
    const bool plain = name.size() <= 63 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_';
    });
    return plain ? name : kDistributedCatalog;
}

int GetConfigDir(std::string& folder) {
    const Profile& profile = CurrentProfile();
    return configDirFrom(moduleFolder(profile), folder);
}

int GetConfigDir(std::string& folder, const InstallFolder& install) {
    return configDirFrom(installBin(install), folder);
}

// A missing key reads as the empty default, so 0 covers both an absent and an empty setting.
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
    // When no folder was found dir is still empty, and buildMain answers that with 0 and an empty
    // out.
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
    out = fill(kDistributedRw, {source, login.name, login.password, DistributedCatalog()});
    return 1;
}

int BuildDataSourceConnectString(std::string& out, const std::string& connectText, const DataSourceEntryFn& entry) {
    out.clear();
    std::string dsn;
    size_t pos = 0;
    // The bound includes the end of the text, so a part after the last semicolon is still looked
    // at, and size + 1 ends the loop. In ODBC;DSN=plans; the parts are ODBC, DSN=plans and an
    // empty one, which gives plans. If DSN occurs twice the last one counts.
    while (pos <= connectText.size()) {
        size_t semi = connectText.find(';', pos);
        std::string part = connectText.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        pos = semi == std::string::npos ? connectText.size() + 1 : semi + 1;
        auto eq = part.find('=');
        if (eq != std::string::npos && win::textEqualsNoCase(part.substr(0, eq), "DSN")) dsn = part.substr(eq + 1);
    }
    if (dsn.empty() || !entry) return 0;
    const std::string database = entry(dsn, "Database");
    if (database.empty()) return 0;
    std::string server = entry(dsn, "Servername");
    std::string catalog = database;
    // An entry without a server is taken as a local database file, which must be an absolute path
    // ending in .sqlite: /data/jobs/plant.sqlite gives server sqlite:/data/jobs and catalog plant.
    // A port is looked up only when a server is named, so db1 with port 5432 gives db1:5432.
    if (server.empty()) {
        std::filesystem::path file(database);
        if (file.extension() != ".sqlite" || !file.is_absolute()) return 0;
        server = "sqlite:" + file.parent_path().string();
        catalog = file.stem().string();
    } else if (std::string port = entry(dsn, "Port"); !port.empty()) {
        server += ":" + port;
    }
    if (!ServerValueProblem(server).empty()) return 0;
    const Login login = currentLogin();
    std::string dir;
    GetConfigDir(dir);
    // Uses the OLE DB form whatever mainTemplate the profile has, and neither publishes the names
    // nor caches the string.
    out = fill(kMainOleDb, {login.name, login.password, catalog, MainDataSource(server, dir)});
    return 1;
}

std::string GetDbLoginName() { return currentLogin().name; }

std::string GetDbPassword() { return currentLogin().password; }

bool ReadPrivateProfile(const std::string& fileName, const std::function<void(const std::string&)>& read) {
    std::string dir;
    if (GetConfigDir(dir) == 0) return false;
    struct stat st {};
    const int fd = detail::OpenPrivateFile(dir + fileName, st);
    if (fd < 0) return false;
    // The callback gets a path to the open descriptor, so it reads the very file that was opened
    // even if the name is replaced meanwhile. The path is good only during the callback, as the
    // descriptor is closed right after; the callback's own success is not reported.
    read("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    return true;
}

void GetDbServerName(std::string& server) {
    server = detail::WithState([](detail::ModuleState& st) { return st.server; });
}

void GetDbCatalogName(std::string& catalog) {
    catalog = detail::WithState([](detail::ModuleState& st) { return st.catalog; });
}

namespace {
// The strings this deliverable opens its main catalog with: the one
// config.ini gives now and, for the deliverables that keep it, the first one.
std::vector<std::string> mainStrings() {
    std::vector<std::string> out;
    // This build publishes the names like any other, so asking whether a string is a main one also
    // refreshes the module state.
    if (std::string built; BuildConnectString(built) == 1) out.push_back(std::move(built));
    std::string kept = detail::WithState([](detail::ModuleState& st) { return st.cachedMain; });
    if (!kept.empty() && (out.empty() || out.front() != kept)) out.push_back(std::move(kept));
    return out;
}
}  // namespace

// The comparison is exact, so a string with the same settings in another order or template does
// not match.
bool IsMainConnectString(const std::string& connectionString) {
    if (connectionString.empty()) return false;
    for (const std::string& s : mainStrings())
        if (s == connectionString) return true;
    return false;
}

// The caller takes mark from adodb::FailureMark before its work. An unchanged mark answers at
// once, without building any strings; otherwise a loss counts only if it was on one of this
// deliverable's main strings.
bool MainCatalogLostSince(uint64_t mark) {
    if (adodb::FailureMark() == mark) return false;  // nothing failed at all
    for (const std::string& s : mainStrings())
        if (adodb::LostSince(mark, s)) return true;
    return false;
}

std::string ResolveDistributedServer(const std::string& name) {
    std::string dir;
    GetConfigDir(dir);
    std::string mainServer;
    // Without a configuration folder the main server stays empty, and DistributedDataSource has
    // only the name to go by.
    if (!dir.empty()) ReadConfigServer(dir + "config.ini", mainServer, kServerSize);
    return DistributedDataSource(name, mainServer, dir);
}

}  // namespace dataaccess
