// Built while the window is not there: drafthost runs headless only.
#include <cstdio>

#include "window.h"

int RunWindowed(cad::Host& host, int argc, char** argv) {
    (void)host;
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "drafthost: this build has no window; use --script FILE\n");
    return 2;
}
