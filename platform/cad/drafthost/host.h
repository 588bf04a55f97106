#pragma once
// drafthost's core: the editor and the module loader of one release, the
// modules registered for it, and headless runs of scripts.
#include <memory>
#include <string>
#include <vector>

#include "cad/editor.h"
#include "cad/modules.h"

namespace cad {

struct HostOptions {
    Release release = Release::R2000;
    std::string script;             // --script FILE
    std::string open;               // --open FILE
    std::vector<std::string> load;  // --load MODULE (full path)
    bool headless = false;          // --script implies it; --headless
    bool registered = true;         // --no-registered: skip the registry's modules
    bool help = false;              // --help
};

// What --help prints: the arguments and how a script reads.
std::string hostUsage();

// Parses the arguments; false with a message in error on a bad one.
bool parseHostArguments(int argc, char** argv, HostOptions& out, std::string& error);

class Host {
public:
    explicit Host(const HostOptions& options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostOptions& options() const { return options_; }
    Editor& editor() { return *editor_; }
    ModuleManager& modules() { return *modules_; }

    // Presents the releases in the registry store, opens the drawing of
    // --open and loads the registered modules and those of --load
    // (IntelliCAD-style ones last: they run the rest inside their loop).
    // Returns false when the drawing cannot be opened. Without --headless the
    // modules of --load wait for loadDeferred, which the window calls once
    // it shows.
    bool start();
    // Loads the modules of --load not loaded yet; an IntelliCAD-style one
    // returns only when it is unloaded.
    void loadDeferred();
    // Queues the script and runs the queued input; 0 when every command
    // succeeded, 1 otherwise.
    int runScript(const std::string& path);
    int runQueued();
    // Ends the modules (IntelliCAD-style ones at their next wait).
    void shutdown();

private:
    HostOptions options_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<ModuleManager> modules_;
    std::vector<std::string> pendingLoad_;
    bool quit_ = false;
};

}  // namespace cad
