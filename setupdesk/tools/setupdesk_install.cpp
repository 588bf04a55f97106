// setupdesk-install: stands in for the outside installer. It binds
// Setupdesk.so beside itself and calls its exports as the installer's steps,
// in the order an installer takes them (whatever the order on the command
// line); without a step named it registers the modules, menus and toolbars.
// `setupdesk-install --help` lists the steps.
//
// The registration starts the CAD host once, so that the host presents its
// releases in the registry store. With --unattended nobody is asked: what the
// installer would show in a box is printed, a page is not shown, the rest is
// left undone and the exit status is 3, so that a caller such as make run can
// go on and try again later.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "setupdesk_exports.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "win/files.h"
#include "win/paths.h"

extern char** environ;

namespace {

// The start of the library's refusal while a host of this installation runs.
constexpr const char* kHostRunning = "AutoCAD 正在运行,请先退出 AutoCAD";

// A set-up script is read whole before it runs; past this it is no script.
constexpr size_t kMaxScript = 16u << 20;

constexpr const char* kHelp =
    "usage: setupdesk-install [--install FOLDER] [STEP...] [--unattended]\n"
    "\n"
    "Calls the installation library Setupdesk.so as an installer does. FOLDER is the\n"
    "installation folder (its bin/ holds the programs; by default the folder above\n"
    "this program's). The steps run in this order, whatever their order here; without\n"
    "a step the modules are registered (--register).\n"
    "\n"
    "  --host-name                 print this computer's name\n"
    "  --check                     whether FOLDER holds an installation (status 1 when not)\n"
    "  --remove-old-files          delete the replaceable program files of FOLDER/bin\n"
    "                              before an update (the stamp and catalogue modules of\n"
    "                              R14 and 2000, zBar, Folio, zTask, Zunroer)\n"
    "  --register                  register the modules, menus and toolbars in the host's\n"
    "                              releases\n"
    "    --release CODE            only in this release (14, 15, 16, 161, 162; may be\n"
    "                              repeated; by default 14, 15 and 16)\n"
    "  --remove                    remove them from every release instead\n"
    "  --config SERVER DBNAME      write the database into FOLDER/bin/config.ini\n"
    "  --sql FILE                  run the set-up statements of FILE on that database\n"
    "  --data-source NAME DESCRIPTION FILE\n"
    "                              add the system ODBC data source NAME on the database\n"
    "                              file FILE (the attribute page reaches the catalog\n"
    "                              through the data source TOLVAR)\n"
    "  --working-path PATH         record PATH as the current working path\n"
    "  --pages                     the set-up pages: the database page (company name,\n"
    "                              distributed storage), then the attribute page\n"
    "    --templates FILE          the attribute page's example templates,\n"
    "                              FOLDER/database/FILE (default templates.ini)\n"
    "  --info NAME=TEXT            write an installation value (may be repeated)\n"
    "  --unattended                ask nobody (see above)\n"
    "\n"
    "Exit status: 0 every step done, 1 a step failed, 2 bad options, 3 nobody could\n"
    "answer (--unattended).\n";

int usage(const char* why) {
    std::fprintf(stderr, "setupdesk-install: %s\n", why);
    std::fprintf(stderr, "usage: setupdesk-install [--install FOLDER] [STEP...] [--unattended]; see --help\n");
    return 2;
}

struct Steps {
    std::string install;
    bool unattended = false;
    bool hostName = false, check = false, removeOldFiles = false;
    bool registerModules = false, remove = false;
    std::vector<int> codes;
    std::optional<std::pair<std::string, std::string>> config;
    std::optional<std::string> sqlFile;
    std::optional<std::array<std::string, 3>> dataSource;
    std::optional<std::string> workingPath;
    bool pages = false;
    std::string templates = "templates.ini";
    std::vector<std::pair<std::string, std::string>> info;

    bool any() const {
        return hostName || check || removeOldFiles || registerModules || remove || config || sqlFile || dataSource ||
               workingPath || pages || !info.empty();
    }
};

// The parsed options, or the exit status of a run that ends here (help, usage).
std::variant<Steps, int> parse(int argc, char** argv, std::string defaultInstall) {
    Steps s;
    s.install = std::move(defaultInstall);
    bool templatesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The arguments the option takes, or nullptr when they are not all there.
        auto take = [&](int n) -> char** {
            if (i + n >= argc) return nullptr;
            char** at = argv + i + 1;
            i += n;
            return at;
        };
        char** v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--install" && (v = take(1))) {
            s.install = v[0];
        } else if (a == "--release" && (v = take(1))) {
            char* end = nullptr;
            const long code = std::strtol(v[0], &end, 10);
            if (!*v[0] || *end) return usage("--release takes a release code");
            s.codes.push_back(static_cast<int>(code));
            s.registerModules = true;
        } else if (a == "--register") {
            s.registerModules = true;
        } else if (a == "--remove") {
            s.remove = true;
        } else if (a == "--unattended") {
            s.unattended = true;
        } else if (a == "--host-name") {
            s.hostName = true;
        } else if (a == "--check") {
            s.check = true;
        } else if (a == "--remove-old-files") {
            s.removeOldFiles = true;
        } else if (a == "--config" && (v = take(2))) {
            s.config = {v[0], v[1]};
        } else if (a == "--sql" && (v = take(1))) {
            s.sqlFile = v[0];
        } else if (a == "--data-source" && (v = take(3))) {
            s.dataSource = {v[0], v[1], v[2]};
        } else if (a == "--working-path" && (v = take(1))) {
            s.workingPath = v[0];
        } else if (a == "--pages") {
            s.pages = true;
        } else if (a == "--templates" && (v = take(1))) {
            s.templates = v[0];
            templatesGiven = true;
        } else if (a == "--info" && (v = take(1))) {
            const std::string nv = v[0];
            const auto eq = nv.find('=');
            if (eq == std::string::npos || eq == 0) return usage("--info takes NAME=TEXT");
            s.info.emplace_back(nv.substr(0, eq), nv.substr(eq + 1));
        } else {
            return usage(("unknown option or missing argument: " + a).c_str());
        }
    }
    if (s.registerModules && s.remove) return usage("--register (or --release) and --remove exclude each other");
    if (templatesGiven && !s.pages) return usage("--templates belongs to --pages");
    if (!s.any()) s.registerModules = true;
    if (s.codes.empty()) s.codes = {14, 15, 16};
    return s;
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

// The exports, bound by name from the library beside this program.
class Library {
public:
    explicit Library(const std::string& bin) : m_lib(::dlopen((bin + "Setupdesk.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!m_lib) m_error = ::dlerror();
    }
    ~Library() {
        if (m_lib) ::dlclose(m_lib);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& error() const { return m_error; }
    // The export, or nullptr (error() then says which).
    template <class Fn>
    Fn bind(const char* name) {
        if (!m_lib) return nullptr;
        auto fn = reinterpret_cast<Fn>(::dlsym(m_lib, name));
        if (!fn) m_error = std::string("Setupdesk.so has no export ") + name;
        return fn;
    }

private:
    void* m_lib;
    std::string m_error;
};

class Installer {
public:
    Installer(Steps steps, std::string bin) : m_s(std::move(steps)), m_bin(std::move(bin)), m_lib(m_bin) {}

    int run() {
        if (!m_lib.error().empty()) return fail(m_lib.error());
        // A running host refuses every release alike, and a page nobody can
        // answer is not shown: the first of either ends the run, and the
        // status asks the caller to try again later.
        if (m_s.unattended)
            ui::SetUnattended([this](const std::string& what) {
                std::fprintf(stderr, "setupdesk-install: %s\n", what.c_str());
                if (what.find(kHostRunning) != std::string::npos || what.rfind("dialog ", 0) == 0) m_unanswered = true;
            });
        const char* install = m_s.install.c_str();
        if (m_s.hostName) hostName();
        if (m_s.check) {
            auto has = m_lib.bind<hasInstall_t>("hasInstall");
            if (!has) return fail(m_lib.error());
            const bool found = has(install) == 0;
            std::printf("installation in %s: %s\n", install, found ? "found" : "not found");
            m_failed |= !found;
        }
        if (m_s.removeOldFiles) {
            auto removeOld = m_lib.bind<RemoveToUpdataFile_t>("RemoveToUpdataFile");
            if (!removeOld) return fail(m_lib.error());
            const bool listed = removeOld(install) == 0;
            std::printf("old program files of %s/bin: %s\n", install, listed ? "removed" : "the folder could not be listed");
            m_failed |= !listed;
        }
        if (m_s.registerModules || m_s.remove) {
            if (const int status = registration(); status != 0) return status;
        }
        if (m_s.config) {
            auto set = m_lib.bind<setConfig_t>("setConfig");
            if (!set) return fail(m_lib.error());
            report("config.ini of " + m_s.install + "/bin", set(install, m_s.config->first.c_str(), m_s.config->second.c_str()) == 1,
                   "written", "not written");
        }
        if (m_s.sqlFile) {
            auto execute = m_lib.bind<ExecuteDBSQL_t>("ExecuteDBSQL");
            if (!execute) return fail(m_lib.error());
            const auto script = win::ReadRegularFile(*m_s.sqlFile, kMaxScript);
            if (!script) {
                std::printf("set-up statements of %s: the file could not be read\n", m_s.sqlFile->c_str());
                m_failed = true;
            } else if (script->find('\0') != std::string::npos) {
                // The statements go over as one C text: a NUL would end them
                // there and the rest would silently never run.
                std::printf("set-up statements of %s: the file holds a NUL byte, which no statement takes\n",
                            m_s.sqlFile->c_str());
                m_failed = true;
            } else {
                report("set-up statements of " + *m_s.sqlFile, execute(script->c_str(), install) == 1, "executed", "failed");
            }
        }
        if (m_s.dataSource) {
            auto create = m_lib.bind<CreateAccessDSN_t>("CreateAccessDSN");
            if (!create) return fail(m_lib.error());
            const auto& [name, description, file] = *m_s.dataSource;
            report("data source " + name, create(name.c_str(), description.c_str(), file.c_str()) == 1, "added",
                   "not added");
        }
        if (m_s.workingPath) {
            auto update = m_lib.bind<UpdatePathtab_t>("UpdatePathtab");
            if (!update) return fail(m_lib.error());
            report("working path " + *m_s.workingPath, update(m_s.workingPath->c_str()) == 1, "recorded", "not recorded");
        }
        if (m_s.pages) {
            auto database = m_lib.bind<ShowDBConfigDlg_t>("ShowDBConfigDlg");
            auto attributes = m_lib.bind<ShowAttributeDlg_t>("ShowAttributeDlg");
            if (!database || !attributes) return fail(m_lib.error());
            // The pages tell their own results; the installer goes on to the
            // next page whichever way the user left one.
            database(install);
            if (m_unanswered) return 3;
            page("database page", "CDBConfigDlg");
            attributes(install, m_s.templates.c_str());
            if (m_unanswered) return 3;
            page("attribute page", "CAttributeDlg");
        }
        if (!m_s.info.empty()) {
            auto write = m_lib.bind<WriteInstallMsgToReg_t>("WriteInstallMsgToReg");
            if (!write) return fail(m_lib.error());
            for (const auto& [name, text] : m_s.info) {
                const int r = write(name.c_str(), text.c_str());
                if (r == 0) std::printf("installation value %s: written\n", name.c_str());
                else std::printf("installation value %s: not written (%d)\n", name.c_str(), r);
                m_failed |= r != 0;
            }
        }
        return m_failed ? 1 : 0;
    }

private:
    int fail(const std::string& why) {
        std::fprintf(stderr, "setupdesk-install: %s\n", why.c_str());
        return 1;
    }
    void report(const std::string& what, bool done, const char* yes, const char* no) {
        std::printf("%s: %s\n", what.c_str(), done ? yes : no);
        m_failed |= !done;
    }

    // A value the page refuses keeps it open; left without its values
    // stored, the page is a failed step.
    void page(const char* what, const char* dialogClass) {
        report(what, ui::Dialog::LastModalResult(dialogClass) == ui::IDOK, "stored", "left without storing its values");
    }

    void hostName() {
        auto get = m_lib.bind<GetHostName_t>("GetHostName");
        char name[16] = {};
        const bool read = get && get(name) != 0;
        if (read) std::printf("computer name: %s\n", name);
        else std::printf("computer name: could not be read\n");
        m_failed |= !read;
    }

    // The modules' registration (or removal) with the installation marker:
    // 0 to go on, or the run's exit status.
    int registration() {
        const std::string& install = m_s.install;
        // The marker by which the library knows the folder for an installation
        // goes first: a folder that cannot take it gets no entries either.
        const std::string marker = install + "/bin/Velmfiles.so";
        bool madeMarker = false;
        if (!m_s.remove) {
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
        if (!presentHostReleases(m_bin)) {
            std::fprintf(stderr, "setupdesk-install: drafthost could not be started from %s\n", m_bin.c_str());
            takeBackMarker();
            return 1;
        }
        auto config = m_lib.bind<ConfigAutoCAD_t>("ConfigAutoCAD");
        auto unconfig = m_lib.bind<UnConfigAutoCAD_t>("UnConfigAutoCAD");
        if (!config || !unconfig) {
            takeBackMarker();
            return fail(m_lib.error());
        }
        if (m_s.remove) {
            bool failed = unconfig(install.c_str()) != 1;
            // Removed, the folder is no installation any more.
            if (!failed && ::unlink(marker.c_str()) != 0 && errno != ENOENT) {
                const int why = errno;
                std::fprintf(stderr, "setupdesk-install: the installation marker %s could not be removed (%s)\n",
                             marker.c_str(), std::strerror(why));
                failed = true;
            }
            std::printf("removed from %s: %s\n", install.c_str(), failed ? "failed" : "done");
            m_failed |= failed;
            return m_unanswered ? 3 : 0;
        }
        for (int code : m_s.codes) {
            const int r = config(install.c_str(), code);
            if (m_unanswered) break;
            std::printf("release %d: %s\n", code, r == 1 ? "registered" : "not registered");
            if (r == 1) ++registered;
            else m_failed = true;
        }
        takeBackMarker();
        return m_unanswered ? 3 : 0;
    }

    Steps m_s;
    std::string m_bin;
    Library m_lib;
    bool m_failed = false;
    bool m_unanswered = false;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string bin = win::FolderOf(win::ExecutablePath());
    auto parsed = parse(argc, argv, win::FolderOf(bin.substr(0, bin.size() - 1)));
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    Steps steps = std::get<Steps>(std::move(parsed));
    // The folder goes into the registry and config files that programs
    // started from any folder read: it is made absolute here.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(steps.install, ec).lexically_normal();
    if (ec || steps.install.empty())
        return usage(("the installation folder \"" + steps.install + "\" cannot be made absolute").c_str());
    steps.install = absolute.string();
    while (steps.install.size() > 1 && steps.install.back() == '/') steps.install.pop_back();
    // Nobody is asked, so nothing is shown: no display is needed.
    if (steps.unattended) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Installer installer(std::move(steps), bin);
    return installer.run();
}
