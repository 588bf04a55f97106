#pragma once
// Values of the workstation in the registry store under
// HKLM\SOFTWARE\Tolvar\Zunro\, and the module's temporary folder.
#include <string>

#include "dbops/settings/registry.h"

namespace sigil {

using dbops::kSaveAsKey;

inline constexpr const char* kZunroKey = "SOFTWARE\\Tolvar\\Zunro\\";
inline constexpr const char* kConfigKey = "SOFTWARE\\Tolvar\\Zunro\\Config";
inline constexpr const char* kAutoSaveKey = "SOFTWARE\\Tolvar\\Zunro\\AutoSave";
inline constexpr const char* kLocalWorkPathKey = "SOFTWARE\\Tolvar\\Zunro\\localWorkPath";

// The logged-in user: an id that names no user row, or none, is 0 or below.
int ReadUID();
int ReadSpecialty();
int ReadSaveAsFlag();
int ReadFstampOnLayer();
// Marks the module's own saves; failures are silent.
using dbops::SetSaveAsFlag;

// The module's temporary folder ("tolvar/" of the user's temp folder),
// created when missing: its length, 0 when it cannot be had or does not fit.
int GetZTempPath(unsigned size, std::string& path);

}  // namespace sigil
