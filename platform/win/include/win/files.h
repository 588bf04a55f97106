#pragma once
// Whole files as the stores read and replace them: only regular files are
// read, and a replacement is written beside the old file, flushed and renamed
// over it, so a reader sees the old file or the new one and never a half.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace win {

// Whether a symbolic link at the path is followed or refused (errno ELOOP).
enum class InputLinks { kFollow, kRefuse };

// A file opened to be read as input: opened without blocking, so a FIFO, a
// device or a socket at the path never makes the open wait for a peer, and
// kept only when it is a regular file; reads on it block again as usual.
class InputFile {
public:
    // errno after a refusal: what open() said, or EINVAL for no regular file.
    explicit InputFile(const std::string& path, InputLinks links = InputLinks::kFollow);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The size when it was opened.
    uint64_t size() const { return size_; }
    // The descriptor is the caller's from here on.
    int release();

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Whether path names a regular file that can be opened for reading, asked the
// same way InputFile opens it: a check before any row is written.
bool IsInputFile(const std::string& path, InputLinks links = InputLinks::kFollow);

// The file's bytes; nothing when it is missing, no regular file or unreadable.
std::optional<std::string> ReadRegularFile(const std::string& path);
// The same, and nothing for a file larger than maxSize bytes (errno EFBIG).
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxSize);
// Whether a file of this mode is read-only as the platform's read-only
// attribute: its owner may not write it (whoever runs the program).
bool IsReadOnlyMode(mode_t mode);
// Replaces (or creates) the file with content, mode 0644 before the umask; a
// symlink at path is replaced, not followed. false when it cannot be written,
// and (errno EACCES) when the file there is read-only. A file replaced keeps
// its mode; a private mode (nothing for group and others) keeps it private.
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

// While one lives on this thread, replacements are still written beside and
// renamed, but not flushed to the disk: for scratch files that a run writes,
// reads back into the catalog and forgets (a crash loses nothing kept), where
// one flush per file is what a run of many files would wait for.
class ScratchWrites {
public:
    ScratchWrites();
    ~ScratchWrites();
    ScratchWrites(const ScratchWrites&) = delete;
    ScratchWrites& operator=(const ScratchWrites&) = delete;
};

}  // namespace win
