#pragma once
// The parts of a file name or path, taken apart as text.
#include <string>

namespace dbops {

// The file-name part of a path split on '\' or '/'; false (name unchanged)
// when the path has no separator after its first byte.
bool GetShortName(const std::string& path, std::string& name);

// Splits at the last point: base before it, extension after it (empty without one).
void SplitFileName(const std::string& name, std::string& base, std::string& extension);

}  // namespace dbops
