/*
 * Opens regular files for reading through InputFile, which owns its descriptor, and passes
 * whole-file reads and replacements on to the helpers in detail. Those reads open their file
 * through InputFile too, so a folder, FIFO or device is refused the same way.
 */
#include "win/files.h"

#include "fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win {

InputFile::InputFile(const std::string& path, InputLinks links) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here. O_NOFOLLOW refuses a
    // link only as the last part of the path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                            (links == InputLinks::kRefuse ? O_NOFOLLOW : 0));
    if (fd < 0) return;
    struct stat st {};
    // Cleared only once the file is known to be regular: its reads then
    // behave as any reader expects.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return;
    }
    fd_ = fd;
    // The size at opening; the file can still grow afterwards.
    size_ = static_cast<uint64_t>(st.st_size);
}

InputFile::~InputFile() {
    if (fd_ < 0) return;
    // A reader's errno says why its read failed, not what close said.
    const int saved = errno;
    ::close(fd_);
    errno = saved;
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken; the self-check above keeps an
        // object from closing its own.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

// The caller must close the descriptor from here on, as the destructor then finds -1.
int InputFile::release() { return std::exchange(fd_, -1); }

bool IsInputFile(const std::string& path, InputLinks links) { return InputFile(path, links).ok(); }

std::optional<std::string> ReadRegularFile(const std::string& path) { return detail::readWholeFile(path); }

std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxSize) {
    return detail::readWholeFile(path, maxSize);
}

// Only the owner's write bit counts, so mode 0464 is read-only although its group may write.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// 0644 applies to a new file; an existing regular one keeps its own mode.
bool ReplaceFile(const std::string& path, std::string_view content) {
    return detail::replaceFileAtomically(path, content, 0644);
}

bool ReplaceFile(const std::string& path, std::string_view content, mode_t mode) {
    return detail::replaceFileAtomically(path, content, mode);
}

// beforeRename runs once the new content is written and closed; false from it drops that content
// and leaves the old file in place.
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
