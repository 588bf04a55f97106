#pragma once
// Replacing a file whole, for the stores and for the drawings alike.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace win {

// Replaces path with content so that a reader sees either the old or the new
// file, never a half-written one: a temp file in the same folder, flushed, then
// renamed over, and the folder flushed. A symlink at path is replaced by the
// file, never followed, so its target is left as it was.
bool replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode);

}  // namespace win
