#pragma once
// The modules' registration in one release of the CAD host, and the test
// whether the host runs.
#include <string>

#include "releases.h"

namespace setupdesk {

// The host program's names for the process test (the lower- and upper-case
// forms an installer of the original platform tested).
inline constexpr const char* kHostProgram = "drafthost";
inline constexpr const char* kHostProgramUpper = "DRAFTHOST";

// 1 running, 0 not, -1 the process list cannot be read. The process folder is
// /proc, or ZUNRO_PROC_DIR when set (tests).
int IsExeRunImpl(const std::string& name);
bool HostRunning();

bool ConfigRelease(const std::string& installFolder, int code);
void UnconfigRelease(const std::string& installFolder, int code);
bool RegisterModules2004(const std::string& versionKey, const std::string& installFolder);
bool UnregisterModules2004(const std::string& versionKey);

}  // namespace setupdesk
