#pragma once
// The module's command table: 20 commands, the entry's position its function
// code, each handler answering an SDS result code.
#include <cstddef>

namespace tessel {

struct CommandEntry {
    const char* name;  // "c:NAME": a command of the host's command line
    int (*handler)();
};

const CommandEntry* CommandTable(size_t& count);

// The prologue of the commands that need a login: Vaultdb bound, then the
// logged-in user. false after its message (if any) when the command must end.
bool CommandPrologue();

}  // namespace tessel
