#pragma once
// File helpers shared by the profile and registry stores.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace win::detail {

// The whole file; nullopt when it cannot be opened or read (missing, a folder).
std::optional<std::string> readWholeFile(const std::string& path);

// Replaces path with content so that a reader sees either the old or the new
// file, never a half-written one: a temp file in the same folder, flushed, then
// renamed over. A symlink at path is followed, so the link stays a link.
bool replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode);

// mkdir -p; folders made here get mode. True when the folder exists at the end.
bool makeFolders(const std::string& path, mode_t mode);

// ASCII case folding: names are compared the way the original platform's
// profile and registry calls compare them for the Latin letters; other
// characters compare as they are.
bool equalsNoCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view s);

std::string_view trimBlanks(std::string_view s);

}  // namespace win::detail
