#pragma once
// Whole files as the stores read and replace them: only regular files are
// read, and a replacement is written beside the old file, flushed and renamed
// over it, so a reader sees the old file or the new one and never a half.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace win {

// The file's bytes; nothing when it is missing, no regular file or unreadable.
std::optional<std::string> ReadRegularFile(const std::string& path);
// Replaces (or creates) the file with content, mode 0644 before the umask; a
// symlink at path is replaced, not followed. false when it cannot be written.
bool ReplaceFile(const std::string& path, std::string_view content);
// The same with the mode the new file gets.
bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode);
// The same in two steps: the new file is written and flushed beside the old
// one, then beforeRename decides; false from it leaves the old file as it was.
bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode,
                 const std::function<bool()>& beforeRename);
// The same with the content written as produce hands it over, piece by piece,
// so that a large file is never held whole: produce calls its argument once
// per piece (false: that piece could not be written) and returns false when
// the content is not complete, which leaves the old file as it was.
using FilePieceWriter = std::function<bool(std::string_view)>;
bool ReplaceFileInPieces(const std::string& path, mode_t mode,
                         const std::function<bool(const FilePieceWriter&)>& produce,
                         const std::function<bool()>& beforeRename);

}  // namespace win
