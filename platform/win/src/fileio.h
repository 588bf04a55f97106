#pragma once
// File helpers shared by the profile and registry stores.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace win::detail {

// The whole file; nullopt when it cannot be opened or read, with errno saying
// why: ENOENT missing, EINVAL not a regular file (a folder, a FIFO, a device:
// opened without blocking, so a FIFO planted in a store's place cannot hang the
// reader), EFBIG larger than maxSize.
std::optional<std::string> readWholeFile(const std::string& path, size_t maxSize = SIZE_MAX);

// Replaces path with content so that a reader sees either the old or the new
// file, never a half-written one: a temp file in the same folder, flushed, then
// renamed over, and the folder flushed. A symlink at path is replaced by the
// file, never followed, so its target is left as it was.
bool replaceFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                           const std::function<bool()>& beforeRename = {});
// The same with the content handed over in pieces: produce calls its argument
// once per piece (false from it: the piece could not be written) and returns
// false when the content is not complete.
using PieceWriter = std::function<bool(std::string_view)>;
bool replaceFileAtomically(const std::string& path, mode_t mode, const std::function<bool(const PieceWriter&)>& produce,
                           const std::function<bool()>& beforeRename = {});

// The private temp folder under a shared base such as /tmp: base/zunro-<uid>,
// or, when someone else holds that name (a link, a file, another user's
// folder), a fresh private folder base/zunro-<uid>.XXXXXX made for this
// process and reused by it. "" when neither can be had.
std::string sharedTempFolder(const std::string& base);

// mkdir -p; folders made here get mode. True when the folder exists at the end.
bool makeFolders(const std::string& path, mode_t mode);

// ASCII case folding: names are compared the way the original platform's
// profile and registry calls compare them for the Latin letters; other
// characters compare as they are.
bool equalsNoCase(std::string_view a, std::string_view b);
std::string lowerAscii(std::string_view s);

std::string_view trimBlanks(std::string_view s);

}  // namespace win::detail
