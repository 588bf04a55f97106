#pragma once
// The result file of the rights dialog for drawings not yet stored, which the
// 2004 stamp module reads back: per record of the caller's list a record line
// "record=<index>", then one entry line per user ("user@0@<id>"), per flag
// ("flag@1@<flag>") and per time limit ("limit@2@<text>").
#include <vector>

#include "sheetguard_exports.h"

namespace sheetguard {

inline constexpr const char* kRightsResultFile = "SheetguardTemp.txt";

// Replaces the file in the private temporary folder; false when it cannot.
bool WriteRightsResultFile(const std::vector<FileRightsRecord*>& records);

}  // namespace sheetguard
