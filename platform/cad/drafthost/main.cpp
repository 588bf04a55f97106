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
        // The commands too, as the command line's HELP lists them before any
        // module loads: the host's own with the loader's (ARXLOAD, APPLOAD).
        cad::HostOptions bare = options;
        bare.registered = false;
        cad::Host host(bare);
        std::cout << cad::hostUsage() << "\n" << host.editor().commandListing();
        return 0;
    }
    cad::Host host(options);
    bool unanswered = false;
    if (options.headless) {
        host.editor().onOutput = [](std::string_view s) { std::cout << s << std::flush; };
        // Without a window nobody can answer a dialog, a box or a question the
        // script left open: the command gets it dismissed, and the script
        // stops there, saying what was asked, instead of waiting.
        auto say = [&host, &unanswered](const std::string& what) {
            std::string command = host.editor().activeCommand();
            // The name the script typed, not the module's global one.
            if (const cad::Command* c = host.editor().commands().lookupGlobal(command); c && !c->localName.empty())
                command = c->localName;
            std::cout << std::flush;
            std::fprintf(stderr, "drafthost: %s: %s\n", command.empty() ? "command line" : command.c_str(),
                         what.c_str());
            unanswered = true;
            host.editor().input().clear();
        };
        ui::SetUnattended([say](const std::string& what) {
            say(what + ": no answer without a window; the rest of the script is not run");
        });
        host.editor().onInputEnded = [say, &unanswered](const cad::PromptRequest& req) {
            // Once: the prompts after it are the command ending.
            if (unanswered) return;
            std::string question = req.prompt;
            for (char& c : question)
                if (c == '\n') c = ' ';
            say(question + " no line of the script is left to answer it");
        };
    }
    int before = host.editor().failedCommands();
    if (!host.start()) return 2;
    if (!options.headless) return RunWindowed(host, argc, argv);
    int status = host.runQueued();
    if (host.editor().failedCommands() != before || unanswered) status = 1;
    host.shutdown();
    return status;
}
