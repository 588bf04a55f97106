/*
 * Turns the command line into options and runs one editor with its module manager on them. The
 * expected order is parseHostArguments, the constructor, start, then runQueued or a window's own
 * loop, and shutdown. Input reaches the editor through its script queue, and commandPrompt
 * consumes it until it reports an end or quit_ is set by the editor's onQuit.
 */
#include "host.h"

#include <cerrno>
#include <utility>

#include "cad/dxf.h"

#include "win/files.h"
#include "win/paths.h"

namespace cad {

// Options parsed before a bad argument stay in out, so the caller should not use it after false. A
// repeated --load adds a module, whereas a repeated --open or --script replaces the earlier value.
bool parseHostArguments(int argc, char** argv, HostOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances the loop's own i, so the value isn't parsed again as an argument. The next
        // argument is taken as it stands, even when it begins with dashes.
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
                error = "unknown release " + r + " (R14, 2000, 2004 or IntelliCAD)";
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
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad argument later in the line still wins over the
            // help.
            out.help = true;
        } else {
            error = "unknown argument " + a;
            return false;
        }
    }
    return true;
}

Host::Host(const HostOptions& options) : options_(options), pendingLoad_(options.load) {
    editor_ = std::make_unique<Editor>(options.release);
    modules_ = std::make_unique<ModuleManager>(*editor_);
    // QUIT and EXIT end the session once the drawing is saved or given up.
    editor_->onQuit = [this]() {
        // quit_ stops the loop in runQueued; the request to the manager is for modules that run a
        // loop of their own.
        quit_ = true;
        modules_->requestQuit();
    };
}

std::string hostUsage() {
    return "usage: drafthost [--release R14|2000|2004|IntelliCAD] [--open FILE] [--script FILE]\n"
           "                 [--load MODULE] [--headless] [--no-registered] [--help]\n"
           "\n"
           "The project's CAD host: it opens, draws, shows and saves DXF drawings and\n"
           "runs the modules registered for its release.\n"
           "\n"
           "  --release R     the release it stands in for (2000 when not given);\n"
           "                  IntelliCAD loads IntelliCAD-style modules only\n"
           "  --open FILE     opens the drawing FILE\n"
           "  --script FILE   runs the commands of FILE without a window, one command or\n"
           "                  answer a line (an empty line is Enter, a line starting with\n"
           "                  \";\" a comment); the exit status is 1 when a command failed.\n"
           "                  A command that opens a dialog or a message box, or asks\n"
           "                  what no line of the script is left to answer, fails at\n"
           "                  once: its name and the dialog's title (the message, the\n"
           "                  question) go to standard error and the rest of the script\n"
           "                  is not run\n"
           "  --load MODULE   loads the module (full path) as well\n"
           "  --headless      no window: runs what the modules queue, then ends\n"
           "  --no-registered skips the modules registered for the release\n"
           "  --help          this text\n"
           "\n"
           "Type HELP (or press F1) in the window for the commands of the host and the\n"
           "loaded modules.\n";
}

Host::~Host() {
    // The manager was built on a reference to the editor, so it has to go first.
    modules_.reset();
    editor_.reset();
}

bool Host::start() {
    presentReleases(win::FolderOf(win::ExecutablePath()));
    // The drawing is opened ahead of the modules, so they load with it in place, and a failure
    // here returns before any module is loaded.
    if (!options_.open.empty() && editor_->openDocument(options_.open) != RTNORM) return false;
    if (options_.registered) modules_->loadRegistered(options_.release);
    // Script input is queued before the modules load, so that a module's
    // request loop, which runs the host inside its wait, finds it.
    if (!options_.script.empty()) {
        const auto script = win::ReadRegularFile(options_.script);
        if (!script) {
            editor_->print("Cannot read the script " + options_.script + ": " + inputRefusal(errno) + ".\n");
            // An unreadable script fails the start just as a drawing that doesn't open does.
            return false;
        }
        editor_->input().pushScript(*script);
    }
    // With a window they wait for it: an IntelliCAD-style module's wait then
    // runs the window's command line instead of ending with the empty queue.
    if (options_.headless) loadDeferred();
    return true;
}

void Host::loadDeferred() {
    // The list is emptied before the first load, because a load may run the host inside it: a
    // nested or later call then finds nothing and loads no module twice.
    std::vector<std::string> pending = std::exchange(pendingLoad_, {});
    for (auto& m : pending) modules_->load(m);
}

int Host::runQueued() {
    // Failures are counted from here on: a count going from 2 to 3 gives 1, while the 2 earlier
    // ones don't affect the result.
    int before = editor_->failedCommands();
    // The body is empty because the prompt in the condition does the work; quit_ is tested first,
    // so no further prompt is made after QUIT.
    while (!quit_ && editor_->commandPrompt()) {
    }
    return editor_->failedCommands() == before ? 0 : 1;
}

int Host::runScript(const std::string& path) {
    const auto script = win::ReadRegularFile(path);
    // Gives the same 1 as a failed command, and prints nothing.
    if (!script) return 1;
    editor_->input().pushScript(*script);
    return runQueued();
}

void Host::shutdown() { modules_->unloadAll(); }

}  // namespace cad
