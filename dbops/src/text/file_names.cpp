/*
 * Cuts the file name out of a path and splits a name into base and extension.
 */
#include "dbops/text/file_names.h"

#include <algorithm>

namespace dbops {

bool GetShortName(const std::string& path, std::string& name) {
    const size_t back = path.rfind('\\'), slash = path.rfind('/');
    // A separator at position 0 does not count.
    const bool hasBack = back != std::string::npos && back > 0;
    const bool hasSlash = slash != std::string::npos && slash > 0;
    size_t at;
    if (hasBack && hasSlash) at = std::min(back, slash);
    else if (hasBack) at = back;
    else if (hasSlash) at = slash;
    else return false;
    name = path.substr(at + 1);
    return true;
}

void SplitFileName(const std::string& name, std::string& base, std::string& extension) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        extension.clear();
        return;
    }
    // The last dot decides and belongs to neither part: a.b.dwg gives a.b and dwg.
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
}

}  // namespace dbops
