#include "host.h"

#include <fstream>
#include <sstream>

#include "win/paths.h"

namespace cad {

bool parseHostArguments(int argc, char** argv, HostOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--release") {
            std::string r;
            if (!value(r)) return false;
            if (!parseRelease(r, out.release)) {
                error = "unknown release " + r + " (R14, 2000 or 2004)";
                return false;
            }
        } else if (a == "--script") {
            if (!value(out.script)) return false;
            out.headless = true;
        } else if (a == "--open") {
            if (!value(out.open)) return false;
        } else if (a == "--load") {
            std::string m;
            if (!value(m)) return false;
            out.load.push_back(m);
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--no-registered") {
            out.registered = false;
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    return true;
}

Host::Host(const HostOptions& options) : options_(options) {
    editor_ = std::make_unique<Editor>(options.release);
    modules_ = std::make_unique<ModuleManager>(*editor_);
    editor_->commands().addCommand("ACAD_HOST", "QUIT", "QUIT", ACRX_CMD_MODAL, [this]() {
        quit_ = true;
        modules_->requestQuit();
        return RTNORM;
    });
}

Host::~Host() {
    modules_.reset();
    editor_.reset();
}

bool Host::start() {
    presentReleases(win::FolderOf(win::ExecutablePath()));
    if (!options_.open.empty() && editor_->openDocument(options_.open) != RTNORM) return false;
    if (options_.registered) modules_->loadRegistered(options_.release);
    // Script input is queued before the modules load, so that a module's
    // request loop, which runs the host inside its wait, finds it.
    if (!options_.script.empty()) {
        std::ifstream in(options_.script, std::ios::binary);
        if (!in) {
            editor_->print("Cannot read the script " + options_.script + ".\n");
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        editor_->input().pushScript(ss.str());
    }
    std::vector<std::string> later;
    for (auto& m : options_.load) {
        std::string sym = m;
        // The IntelliCAD-style ones go last.
        later.push_back(sym);
    }
    for (auto& m : later) modules_->load(m);
    return true;
}

int Host::runQueued() {
    int before = editor_->failedCommands();
    while (!quit_ && editor_->commandPrompt()) {
    }
    return editor_->failedCommands() == before ? 0 : 1;
}

int Host::runScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 1;
    std::stringstream ss;
    ss << in.rdbuf();
    editor_->input().pushScript(ss.str());
    return runQueued();
}

void Host::shutdown() { modules_->unloadAll(); }

}  // namespace cad
