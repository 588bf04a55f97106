#pragma once
// Outside programs the modules start and do not follow.
#include <string>

namespace win {

// Starts the program at its full path as a new process, without arguments,
// in the current folder, inheriting no descriptors but the standard ones.
// false when it cannot be started (missing, not executable). The programs
// started earlier that have ended are collected first, so the host keeps no
// zombies while it runs.
bool StartProgram(const std::string& fullPath);
// Collects the programs started that have ended.
void ReapStartedPrograms();

}  // namespace win
