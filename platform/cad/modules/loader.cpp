/*
 * Loads shared libraries by full path and runs them in one of two ways. A module with
 * acrxEntryPoint is called for a message and returns. A module with SDS_EntryPoint is entered once
 * and stays in its own request loop: it calls sdsLink, which waits in a nested event loop and
 * returns the next request, so loadSds comes back only when that loop has been left. The address
 * of a module's LoadedModule serves as application id, command owner and lookup key. A busy count
 * puts off the unload of an acrxEntryPoint module while a CallGuard on it is open.
 */
#include <dlfcn.h>

#include <filesystem>

#include "cad/modules.h"
#include "cad/sds_link.h"
#include "../editor/text_util.h"
#include "sds_unwind.h"

namespace cad {

using detail::iequal;

namespace {
// Set by the constructor and cleared by the destructor of the same manager, so callers must expect
// null when no manager lives.
ModuleManager* g_manager = nullptr;
}

// The state of one request-loop module between its calls of sdsLink. A request moves from pending
// to lastRequest when it is handed over, and the module's next call brings the reply to
// lastRequest.
struct ModuleManager::SdsApp {
    Entry* entry = nullptr;
    std::string appName;
    // Zero means no request, and makes sdsLink wait in the event loop.
    int pending = 0;       // the request to hand over at the next wait
    int lastRequest = 0;   // the request the module works on
    int funcode = -1;
    // False until the first sdsLink call, whose reply answers no request and is therefore not
    // looked at.
    bool started = false;
    bool unloading = false;
    // True from dispatchSds until the module replies. Further commands are refused meanwhile, and
    // loadSds closes the command if the module ends before it replied.
    bool inCall = false;
    std::string runningCommand;
};

// Held through a unique_ptr, so the address of info stays the same while entries_ grows. Modules,
// guards and command owners all keep that address.
struct ModuleManager::Entry {
    LoadedModule info;
    AcrxEntryPointFn arx = nullptr;
    SdsEntryPointFn sds = nullptr;
    std::unique_ptr<SdsApp> app;
};

int apiVersionOf(Release r) {
    switch (r) {
        case Release::R14: return 14;
        case Release::R2000: return 15;
        case Release::R2004: return 16;
        // Not compared with a module's answer: load turns acrxEntryPoint modules away under
        // IntelliCAD before it asks for their version.
        case Release::IntelliCAD: return 0;
    }
    return 15;
}

DynamicLinker* acrxDynamicLinker() { return g_manager; }

ModuleManager* ModuleManager::current() { return g_manager; }

ModuleManager::ModuleManager(Editor& editor) : editor_(editor) {
    g_manager = this;
    setEventLoop(nullptr);
    editor_.demandLoad = [this](const std::string& name) { return demandLoad(name); };
    // The guard keeps the owning module loaded while its command runs, even when the command asks
    // to unload that module. A command whose owner is no loaded module runs without a guard.
    editor_.runModuleCommand = [this](const Command& cmd) {
        Entry* e = entryFor(cmd.owner);
        if (!e) return cmd.run ? cmd.run() : RTERROR;
        CallGuard guard(*this, &e->info);
        return cmd.run ? cmd.run() : RTERROR;
    };
    auto& cs = editor_.commands();
    cs.addCommand("ACAD_MODULES", "ARXLOAD", "ARXLOAD", ACRX_CMD_MODAL, [this]() {
        std::string path;
        int r = editor_.getString("Enter ARX/ADS file name:", true, path);
        if (r != RTNORM) return r;
        return load(detail::trim(path));
    });
    cs.addCommand("ACAD_MODULES", "ARXUNLOAD", "ARXUNLOAD", ACRX_CMD_MODAL, [this]() {
        std::string name;
        int r = editor_.getString("Enter ARX/ADS application name to unload:", true, name);
        if (r != RTNORM) return r;
        return unload(detail::trim(name)) ? RTNORM : RTERROR;
    });
    cs.addCommand("ACAD_MODULES", "APPLOAD", "APPLOAD", ACRX_CMD_MODAL, [this]() {
        const Command* c = editor_.commands().lookupGlobal("ARXLOAD");
        return c ? c->run() : RTERROR;
    });
}

// A null loop restores the default, which reads command prompts until the condition holds or
// commandPrompt returns false. sdsLink relies on any loop to return once the condition is true;
// returning earlier with nothing pending is taken as the host closing.
void ModuleManager::setEventLoop(EventLoop loop) {
    if (loop) {
        eventLoop_ = std::move(loop);
        return;
    }
    eventLoop_ = [this](const std::function<bool()>& until) {
        while (!until())
            if (!editor_.commandPrompt()) break;
    };
}

// The modules get their unload message while the editor hooks still work. The hooks and the
// command group go afterwards because their functions hold this manager's pointer.
ModuleManager::~ModuleManager() {
    unloadAll();
    editor_.demandLoad = nullptr;
    editor_.runModuleCommand = nullptr;
    editor_.commands().removeGroup("ACAD_MODULES");
    if (g_manager == this) g_manager = nullptr;
}

// Marks the module as running and makes it the registrant, so commands added during the call
// belong to it. The previous registrant is kept because calls nest: one module's command can lead
// into another module.
ModuleManager::CallGuard::CallGuard(ModuleManager& m, LoadedModule* mod) : m_(m), mod_(mod) {
    ++mod_->busy;
    prev_ = m_.editor_.commands().registrant();
    m_.editor_.commands().setRegistrant(mod_);
}

// Only the outermost guard carries out an unload asked for during the call. With two guards open,
// busy goes from 2 to 1 and nothing happens; the step from 1 to 0 finishes the unload and frees
// the entry.
ModuleManager::CallGuard::~CallGuard() {
    m_.editor_.commands().setRegistrant(prev_);
    if (--mod_->busy == 0 && mod_->unloadPending) {
        if (Entry* e = m_.entryFor(mod_)) m_.finishUnload(e);
    }
}

// Accepts the address of the LoadedModule or of the Entry; null for anything else, such as the
// owner of a command that belongs to no module.
ModuleManager::Entry* ModuleManager::entryFor(const void* key) const {
    for (auto& e : entries_)
        if (&e->info == key || e.get() == key) return e.get();
    return nullptr;
}

// The path must match exactly, the file name or its stem in any case: /opt/tools/draw.so is found
// as "DRAW.SO" or "Draw". With two modules of the same name the one loaded first wins.
ModuleManager::Entry* ModuleManager::findEntry(std::string_view pathOrName) const {
    for (auto& e : entries_)
        if (e->info.path == pathOrName || iequal(e->info.name, pathOrName) ||
            iequal(std::filesystem::path(e->info.name).stem().string(), pathOrName))
            return e.get();
    return nullptr;
}

const LoadedModule* ModuleManager::find(std::string_view pathOrName) const {
    Entry* e = findEntry(pathOrName);
    return e ? &e->info : nullptr;
}

std::vector<const LoadedModule*> ModuleManager::modules() const {
    std::vector<const LoadedModule*> out;
    for (auto& e : entries_) out.push_back(&e->info);
    return out;
}

// Turns the path into its stored form, opens the library and picks the way to run it by the entry
// point it exports. Each refusal after dlopen closes the handle, since no entry owns it yet.
int ModuleManager::load(const std::string& pathIn) {
    std::string path = pathIn;
    for (auto& c : path)
        if (c == '\\') c = '/';
    // A module is loaded by its full path only, never through a search path.
    if (path.empty() || path[0] != '/') {
        editor_.print("Cannot load \"" + pathIn + "\": a module is loaded by its full path.\n");
        return RTERROR;
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::filesystem::path p(path);
        std::string ext = detail::upper(p.extension().string());
        // Windows names are mapped only when no such file exists: "\opt\tools\Draw.arx" becomes
        // "/opt/tools/Draw.arx" and then "/opt/tools/Draw.so".
        if (ext == ".ARX" || ext == ".DLL") path = p.replace_extension(".so").string();
    }
    path = std::filesystem::path(path).lexically_normal().string();
    // Compared after normalising, so "/opt/x/../tools/a.so" and "/opt/tools/a.so" count as one
    // module.
    if (findEntry(path)) {
        editor_.print("Application \"" + path + "\" is already loaded.\n");
        return RTERROR;
    }
    // RTLD_NODELETE: objects a module made (entities in the drawing, their
    // virtual tables) outlive its unload, so its code stays mapped; the unload
    // message, the removal of its commands and a later fresh init still happen.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!h) {
        const char* err = ::dlerror();
        editor_.print("Cannot load \"" + path + "\": " + (err ? err : "unknown error") + "\n");
        return RTERROR;
    }
    auto e = std::make_unique<Entry>();
    e->info.path = path;
    e->info.name = std::filesystem::path(path).filename().string();
    e->info.handle = h;
    e->arx = reinterpret_cast<AcrxEntryPointFn>(::dlsym(h, "acrxEntryPoint"));
    if (!e->arx) e->sds = reinterpret_cast<SdsEntryPointFn>(::dlsym(h, "SDS_EntryPoint"));
    if (!e->arx && !e->sds) {
        editor_.print("\"" + path + "\" is no application: it has neither acrxEntryPoint nor SDS_EntryPoint.\n");
        ::dlclose(h);
        return RTERROR;
    }
    if (e->arx && editor_.release() == Release::IntelliCAD) {
        editor_.print("\"" + path + "\" is an AutoCAD application and is not loaded by IntelliCAD.\n");
        ::dlclose(h);
        return RTERROR;
    }
    if (e->arx) {
        auto ver = reinterpret_cast<AcrxGetApiVersionFn>(::dlsym(h, "acrxGetApiVersion"));
        int want = apiVersionOf(editor_.release());
        // Modules of R14 predate the version query; later releases insist on it.
        bool ok = ver ? ver() == want : editor_.release() == Release::R14;
        if (!ok) {
            editor_.print("\"" + path + "\" was built for another release and is not loaded.\n");
            ::dlclose(h);
            return RTERROR;
        }
        return loadArx(std::move(e));
    }
    e->info.kind = LoadedModule::Sds;
    return loadSds(std::move(e));
}

int ModuleManager::loadArx(std::unique_ptr<Entry> owned) {
    Entry* e = owned.get();
    // Stored before the init message is sent: during init the module passes its id to
    // unlockApplication and registerAppMDIAware, which find it through entries_.
    entries_.push_back(std::move(owned));
    AppRetCode rc;
    {
        CallGuard guard(*this, &e->info);
        try {
            rc = e->arx(kInitAppMsg, &e->info);
        } catch (...) {
            rc = kRetError;
        }
    }
    if (rc != kRetOK) {
        editor_.print("\"" + e->info.path + "\" failed to initialise.\n");
        // Commands the module added before it failed must go before its entry, which is their
        // owner.
        editor_.commands().removeOwnedBy(&e->info);
        release(e);
        return RTERROR;
    }
    // The module is in, so its commands need no demand loading any more.
    std::erase_if(demand_, [&](const auto& d) { return d.second == e->info.path; });
    return RTNORM;
}

// Enters the module and stays there for its whole life. Commands typed meanwhile are read by the
// event loop inside sdsLink, deeper on this same stack, and a second such module loaded from there
// nests inside the first.
int ModuleManager::loadSds(std::unique_ptr<Entry> owned) {
    Entry* e = owned.get();
    e->app = std::make_unique<SdsApp>();
    e->app->entry = e;
    e->app->appName = e->info.path;
    // Queued before the module is entered, so its first sdsLink call returns the load request
    // without waiting.
    e->app->pending = RQXLOAD;
    entries_.push_back(std::move(owned));
    std::erase_if(demand_, [&](const auto& d) { return d.second == e->info.path; });
    sdsStack_.push_back(e->app.get());
    int status = RTNORM;
    {
        CallGuard guard(*this, &e->info);
        try {
            e->sds();
            // The request loop never returns by itself; a module that does is gone.
        } catch (const sds::Unwind& u) {
            if (u.status != 0) status = RTNORM;
        } catch (...) {
            editor_.print("\"" + e->info.path + "\" ended with an error.\n");
        }
        e->info.unloadPending = false;  // the loop has been left: release below
    }
    std::erase(sdsStack_, e->app.get());
    // The module left in the middle of a command, so no reply will come; the editor is told here
    // that the command failed.
    if (e->app->inCall) editor_.commandFinished(e->app->runningCommand, RTERROR);
    // The command functions hold the raw SdsApp pointer, so they must be removed before release
    // frees it.
    editor_.commands().removeOwnedBy(&e->info);
    release(e);
    return status;
}

// Erasing the entry frees e, so the handle is copied first and e must not be used afterwards.
void ModuleManager::release(Entry* e) {
    void* h = e->info.handle;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->get() == e) {
            entries_.erase(it);
            break;
        }
    }
    if (h) ::dlclose(h);
}

// True means the unload is done or accepted, not that the module has gone: a request-loop module
// leaves at a later sdsLink call, a busy one when its outermost guard closes.
bool ModuleManager::unload(std::string_view pathOrName) {
    Entry* e = findEntry(pathOrName);
    if (!e) {
        editor_.print("Application \"" + std::string(pathOrName) + "\" is not loaded.\n");
        return false;
    }
    if (e->info.kind == LoadedModule::Arx && e->info.locked) {
        editor_.print("Application \"" + e->info.name + "\" is locked and cannot be unloaded.\n");
        return false;
    }
    if (e->info.kind == LoadedModule::Sds) {
        // It goes at its next wait for a request.
        if (!e->app->unloading) {
            e->app->unloading = true;
            e->app->pending = RQXUNLD;
        }
        return true;
    }
    if (e->info.busy > 0) {
        e->info.unloadPending = true;
        return true;
    }
    finishUnload(e);
    return true;
}

void ModuleManager::finishUnload(Entry* e) {
    if (e->info.kind == LoadedModule::Sds) return;  // the request loop unloads itself
    e->info.unloadPending = false;
    {
        // Counted by hand instead of with a CallGuard, whose end could start this unload again.
        // While the count is up, an unload request from the handler itself only sets the pending
        // flag.
        ++e->info.busy;
        try {
            e->arx(kUnloadAppMsg, &e->info);
        } catch (...) {
        }
        --e->info.busy;
    }
    editor_.commands().removeOwnedBy(&e->info);
    release(e);
}

void ModuleManager::unloadAll() {
    // Ends the wait in sdsLink. Request-loop modules are passed over below because, with nothing
    // pending, that wait then answers RQXUNLD.
    quit_ = true;
    for (size_t i = entries_.size(); i-- > 0;) {
        // An unload handler may unload further modules, so the list can shrink by more than one
        // entry in a step.
        if (i >= entries_.size()) continue;
        Entry* e = entries_[i].get();
        if (e->info.kind == LoadedModule::Sds) continue;
        if (e->info.busy > 0) {
            e->info.unloadPending = true;
            continue;
        }
        finishUnload(e);
    }
}

bool ModuleManager::unlockApplication(void* appId) {
    Entry* e = entryFor(appId);
    if (!e) return false;
    e->info.locked = false;
    return true;
}
bool ModuleManager::lockApplication(void* appId) {
    Entry* e = entryFor(appId);
    if (!e) return false;
    e->info.locked = true;
    return true;
}
bool ModuleManager::registerAppMDIAware(void* appId) {
    Entry* e = entryFor(appId);
    if (!e) return false;
    e->info.mdiAware = true;
    return true;
}

// ---------------------------------------------------------------------------
// The request loop's side of the host

ModuleManager::SdsApp* ModuleManager::activeSdsApp() const { return sdsStack_.empty() ? nullptr : sdsStack_.back(); }

// Only leaves the request for sdsLink to pick up; the module's code runs after the caller has
// returned to the event loop. Callers therefore answer kCommandContinues, and commandFinished
// reports the result later.
void ModuleManager::dispatchSds(SdsApp* app, int funcode, const std::string& name) {
    app->pending = RQSUBR;
    app->funcode = funcode;
    app->runningCommand = name;
    app->inCall = true;
}

// One turn of the request loop: takes the reply to the last request, waits for the next one and
// returns it. A command gives RQSUBR, the module reads its number through sdsFuncode, and its next
// call here with RSRSLT finishes the command with RTNORM, with any other reply RTERROR.
int ModuleManager::sdsLink(int reply) {
    SdsApp* app = activeSdsApp();
    if (!app) return -1;
    if (!app->started) {
        app->started = true;
    } else {
        switch (app->lastRequest) {
            case RQXLOAD:
                if (reply != RSRSLT) editor_.print("\"" + app->entry->info.name + "\" reported an error while loading.\n");
                break;
            case RQSUBR:
                if (app->inCall) {
                    app->inCall = false;
                    editor_.commandFinished(app->runningCommand, reply == RSRSLT ? RTNORM : RTERROR);
                }
                break;
            case RQXUNLD:
                // The module has handled its unload request. The exception leaves the module's
                // loop through its own frames and is caught in loadSds, which releases it.
                throw sds::Unwind{1};
            default:
                break;
        }
    }
    if (app->pending == 0) {
        eventLoop_([this, app] { return app->pending != 0 || quit_; });
        if (app->pending == 0) {
            // The host closes: the module's last request is its unload.
            app->pending = RQXUNLD;
            app->unloading = true;
        }
    }
    int req = app->pending;
    app->pending = 0;
    app->lastRequest = req;
    return req;
}

// Refused unless the module is the innermost request loop, idle and not on its way out, since only
// that one is waiting for a request.
int ModuleManager::callSdsFunction(std::string_view pathOrName, int funcode, const std::string& command) {
    Entry* e = findEntry(pathOrName);
    SdsApp* app = e ? e->app.get() : nullptr;
    if (!app || activeSdsApp() != app || app->inCall || app->unloading) return RTERROR;
    dispatchSds(app, funcode, command);
    return kCommandContinues;
}

int ModuleManager::sdsDefun(std::string_view name, int funcode) {
    SdsApp* app = activeSdsApp();
    if (!app || name.empty()) return RTERROR;
    // "C:DRAW" defines the command DRAW; a bare "c:" names no command.
    if (name.size() > 2 && iequal(name.substr(0, 2), "c:")) {
        std::string cmd(name.substr(2));
        auto& cs = editor_.commands();
        const void* prev = cs.registrant();
        // The command must belong to this application, so that removeOwnedBy finds it when the
        // loop ends.
        cs.setRegistrant(&app->entry->info);
        bool ok = cs.addCommand(app->entry->info.name, cmd, cmd, ACRX_CMD_MODAL,
                                std::function<int()>([this, app, funcode, cmd]() {
                                    if (activeSdsApp() != app || app->inCall || app->unloading) {
                                        editor_.print("\"" + cmd + "\" cannot run now: its application is busy.\n");
                                        return RTERROR;
                                    }
                                    dispatchSds(app, funcode, cmd);
                                    return kCommandContinues;
                                }),
                                funcode);
        cs.setRegistrant(prev);
        return ok ? RTNORM : RTERROR;
    }
    // Functions without "c:" have no command; nothing in the host calls them yet.
    return RTNORM;
}

int ModuleManager::sdsUndef(std::string_view name, int funcode) {
    (void)funcode;
    SdsApp* app = activeSdsApp();
    if (!app) return RTERROR;
    if (name.size() > 2 && iequal(name.substr(0, 2), "c:"))
        return editor_.commands().removeCmd(app->entry->info.name, name.substr(2)) ? RTNORM : RTERROR;
    return RTNORM;
}

int ModuleManager::sdsFuncode() const {
    SdsApp* app = activeSdsApp();
    return app ? app->funcode : -1;
}

std::string ModuleManager::sdsAppName() const {
    SdsApp* app = activeSdsApp();
    return app ? app->appName : std::string();
}

void* ModuleManager::sdsInstance() const {
    SdsApp* app = activeSdsApp();
    return app ? app->entry->info.handle : nullptr;
}

}  // namespace cad
