#include "win/files.h"

#include "fileio.h"

namespace win {

std::optional<std::string> ReadRegularFile(const std::string& path) { return detail::readWholeFile(path); }

bool ReplaceFile(const std::string& path, std::string_view content) {
    return detail::replaceFileAtomically(path, content, 0644);
}

bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
    return detail::replaceFileAtomically(path, content, mode);
}

bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode,
                 const std::function<bool()>& beforeRename) {
    return detail::replaceFileAtomically(path, content, mode, beforeRename);
}

bool ReplaceFileInPieces(const std::string& path, mode_t mode,
                         const std::function<bool(const FilePieceWriter&)>& produce,
                         const std::function<bool()>& beforeRename) {
    return detail::replaceFileAtomically(path, mode, produce, beforeRename);
}

}  // namespace win
