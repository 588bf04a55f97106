// drafthost: the project's CAD host. With --script it runs headless.
#include <cstdio>
#include <iostream>

#include "host.h"
#include "ui/message_box.h"
#include "window.h"

int main(int argc, char** argv) {
    cad::HostOptions options;
    std::string error;
    if (!cad::parseHostArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "drafthost: %s\n%s", error.c_str(), cad::hostUsage().c_str());
        return 2;
    }
    if (options.help) {
        // The commands too, as the command line's HELP lists them without modules.
        cad::Editor ed(options.release);
        std::cout << cad::hostUsage() << "\n" << ed.commandListing();
        return 0;
    }
    cad::Host host(options);
    bool unanswered = false;
    if (options.headless) {
        host.editor().onOutput = [](std::string_view s) { std::cout << s << std::flush; };
        // Without a window nobody can answer a dialog or a box: the command
        // gets it dismissed, and the script stops there instead of waiting.
        ui::SetUnattended([&host, &unanswered](const std::string& what) {
            std::string command = host.editor().activeCommand();
            // The name the script typed, not the module's global one.
            if (const cad::Command* c = host.editor().commands().lookupGlobal(command); c && !c->localName.empty())
                command = c->localName;
            std::cout << std::flush;
            std::fprintf(stderr, "drafthost: %s: %s: no answer without a window; the rest of the script is not run\n",
                         command.empty() ? "command line" : command.c_str(), what.c_str());
            unanswered = true;
            host.editor().input().clear();
        });
    }
    int before = host.editor().failedCommands();
    if (!host.start()) return 2;
    if (!options.headless) return RunWindowed(host, argc, argv);
    int status = host.runQueued();
    if (host.editor().failedCommands() != before || unanswered) status = 1;
    host.shutdown();
    return status;
}
