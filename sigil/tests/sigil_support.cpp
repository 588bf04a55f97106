#include "sigil_support.h"

#include "win/paths.h"

namespace sigiltest {

std::string EngineName(const ::testing::TestParamInfo<zt::EngineKind>& info) { return zt::EngineName(info.param); }

std::string PluginPath(const char* fileName) { return win::FolderOf(win::ExecutablePath()) + fileName; }

}  // namespace sigiltest
