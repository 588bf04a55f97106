#pragma once
// The windowed drafthost: a main window with the drawing view, the command
// line and the text window over the host's editor. Returns the exit status.
namespace cad {
class Host;
}

int RunWindowed(cad::Host& host, int argc, char** argv);
