#pragma once
// Module loading: AutoCAD-style modules (acrxEntryPoint) and the
// IntelliCAD-style module (SDS_EntryPoint with its request loop), loaded with
// dlopen by full path, all on the one UI thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/editor.h"

namespace cad {

enum AppMsgCode {
    kNullMsg = 0,
    kInitAppMsg = 1,
    kUnloadAppMsg = 2,
    kLoadDwgMsg = 3,
    kUnloadDwgMsg = 4,
    kInvkSubrMsg = 5,
    kCfgMsg = 6,
    kEndMsg = 7,
    kQuitMsg = 8,
    kSaveMsg = 9,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };

// The API version a module built for a release reports from acrxGetApiVersion.
int apiVersionOf(Release r);

using AcrxEntryPointFn = AppRetCode (*)(AppMsgCode msg, void* appId);
using AcrxGetApiVersionFn = int (*)();
using SdsEntryPointFn = void (*)();

// What a release looks like in the registry store.
struct ReleaseInfo {
    Release release;
    int code;                // 14, 15, 16
    const char* releaseKey;  // "SOFTWARE\Autodesk\AutoCAD\R14.0"
    bool curVerInCurrentUser;
    const char* curVer;      // the value of CurVer drafthost writes
    const char* productName;
    const char* arg;         // "R14", "2000", "2004"
};
const ReleaseInfo& releaseInfo(Release r);
// From the --release argument; false when unknown.
bool parseRelease(std::string_view arg, Release& out);
// release key + "\" + CurVer.
std::string versionKey(Release r);

// Writes the release keys, CurVer, AcadLocation and ProductName of every
// release drafthost stands for (in the user's overlay of the store), and the
// user's profile of each (the default value of "Profiles" and its Menus and
// Toolbars keys), so that an installer finds it as installed.
void presentReleases(const std::string& acadLocation);

struct LoadedModule {
    enum Kind { Arx, Sds };
    Kind kind = Arx;
    std::string path;
    std::string name;  // file name
    void* handle = nullptr;
    bool locked = true;  // AutoCAD-style: an unlocked module may be unloaded
    bool mdiAware = false;
    int busy = 0;        // calls into the module that have not returned
    bool unloadPending = false;
};

// The dynamic linker services modules call during initialisation.
class DynamicLinker {
public:
    virtual ~DynamicLinker() = default;
    virtual bool unlockApplication(void* appId) = 0;
    virtual bool lockApplication(void* appId) = 0;
    virtual bool registerAppMDIAware(void* appId) = 0;
};
// The linker of the running module manager (nullptr when none).
DynamicLinker* acrxDynamicLinker();

class ModuleManager : public DynamicLinker {
public:
    explicit ModuleManager(Editor& editor);
    ~ModuleManager() override;
    ModuleManager(const ModuleManager&) = delete;
    ModuleManager& operator=(const ModuleManager&) = delete;
    static ModuleManager* current();

    // Loads a module by its full path (a path of the registration with "\"
    // or an ".arx"/".dll" name is mapped to the ".so" file). RTNORM, or
    // RTERROR with a message on the command line. An IntelliCAD-style module
    // runs its request loop inside this call, with the host's event loop
    // running inside the loop's wait; the call returns when it is unloaded.
    int load(const std::string& path);
    // Unloads by path or file name; a module whose call is running goes when
    // the call returns. false when it is not loaded or refuses (locked).
    bool unload(std::string_view pathOrName);
    void unloadAll();
    const LoadedModule* find(std::string_view pathOrName) const;
    std::vector<const LoadedModule*> modules() const;

    // Loads what the registry store registers for the release: modules with
    // LOADCTRLS bit 2 now, and the commands of modules with bit 4 for demand
    // loading. Returns how many modules it loaded.
    int loadRegistered(Release r);
    // A typed command that a registered module provides: loads it.
    bool demandLoad(const std::string& command);

    // The host's event loop, run inside an IntelliCAD-style module's wait for
    // its next request until `until` holds. Headless default: runs queued
    // input at the command prompt, and asks the module to unload when it is
    // used up.
    using EventLoop = std::function<void(const std::function<bool()>& until)>;
    // nullptr puts the headless default back.
    void setEventLoop(EventLoop loop);
    // Asks an IntelliCAD-style module to run its function of that code, as a
    // call by code from the command line does, for the running command
    // command (which then returns kCommandContinues; it ends with the
    // module's reply). RTERROR when no such module waits.
    int callSdsFunction(std::string_view pathOrName, int funcode, const std::string& command);
    // Asks every IntelliCAD-style module to unload at its next wait.
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // DynamicLinker
    bool unlockApplication(void* appId) override;
    bool lockApplication(void* appId) override;
    bool registerAppMDIAware(void* appId) override;

    // Used by the request-loop functions.
    struct SdsApp;
    SdsApp* activeSdsApp() const;
    int sdsLink(int reply);
    int sdsDefun(std::string_view name, int funcode);
    int sdsUndef(std::string_view name, int funcode);
    int sdsFuncode() const;
    std::string sdsAppName() const;
    void* sdsInstance() const;
    // The host's main window handed to modules (the window sets it).
    void setMainWindow(void* w) { mainWindow_ = w; }
    void* mainWindow() const { return mainWindow_; }
    Editor& editor() { return editor_; }
    // Keeps a module loaded while one of its calls runs.
    class CallGuard {
    public:
        CallGuard(ModuleManager& m, LoadedModule* mod);
        ~CallGuard();
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;
    private:
        ModuleManager& m_;
        LoadedModule* mod_;
        const void* prev_ = nullptr;
    };

private:
    struct Entry;
    Entry* entryFor(const void* key) const;
    Entry* findEntry(std::string_view pathOrName) const;
    int loadArx(std::unique_ptr<Entry> e);
    int loadSds(std::unique_ptr<Entry> e);
    void finishUnload(Entry* e);
    void release(Entry* e);
    void dispatchSds(SdsApp* app, int funcode, const std::string& name);

    Editor& editor_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<SdsApp*> sdsStack_;  // innermost last
    std::vector<std::pair<std::string, std::string>> demand_;  // command, module path
    EventLoop eventLoop_;
    bool quit_ = false;
    void* mainWindow_ = nullptr;
};

}  // namespace cad
