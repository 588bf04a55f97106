#pragma once
// The modules' registration in one release of the CAD host, and the test
// whether the host runs.
#include <string>
#include <vector>

#include "releases.h"

namespace setupdesk {

// The host program's names for the process test (the lower- and upper-case
// forms an installer of the original platform tested).
inline constexpr const char* kHostProgram = "drafthost";
inline constexpr const char* kHostProgramUpper = "DRAFTHOST";

// 1 running, 0 not, -1 the process list cannot be read. The process folder is
// /proc, or ZUNRO_PROC_DIR when set (tests).
int IsExeRunImpl(const std::string& name);

// The hosts that stop an installation: those whose program lies in this
// library's folder (the installation's programs), of this user or of another
// user who reads the same registry store. A process list that cannot be read
// stops it too.
struct RunningHost {
    int pid;
    std::string path;
    std::string otherUser;  // the name of the host's user when not this one
};
struct HostCheck {
    bool listed = false;
    std::vector<RunningHost> hosts;
    bool stops() const { return !listed || !hosts.empty(); }
};
HostCheck RunningHosts();
// The refusal's text followed by what stopped it, one host a line.
std::string HostRefusal(const char* text, const HostCheck& check);

bool ConfigRelease(const std::string& installFolder, int code);
void UnconfigRelease(const std::string& installFolder, int code);
bool RegisterModules2004(const std::string& versionKey, const std::string& installFolder);
bool UnregisterModules2004(const std::string& versionKey);

}  // namespace setupdesk
