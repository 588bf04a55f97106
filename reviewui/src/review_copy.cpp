/*
 * Reads and writes the review marks of a drawing, writes the copy a check-in stores, and keeps
 * that copy from being cleaned up while it is in use. HeldReviewCopy and RemoveLeftReviewCopies
 * agree through an flock on the copy itself: the holder keeps the lock as long as it lives, and
 * the clean-up unlinks only a file whose lock it can take. The kernel drops the lock when its
 * process dies, so a killed check-in's copy becomes removable without any record of it. Both sides
 * lock first and then check that the path still leads to the locked file.
 */
#include "reviewui/review_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cad/dxf.h"
#include "cad/objects.h"

namespace reviewui {

namespace fs = std::filesystem;

namespace {

// Whether the open file is still the one linked under path.
bool stillLinked(int fd, const std::string& path) {
    struct stat held {}, linked {};
    // Device and inode together identify the file. lstat keeps a symbolic link put at path from
    // passing for the file it points to.
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &linked) == 0 && held.st_dev == linked.st_dev &&
           held.st_ino == linked.st_ino;
}

}  // namespace

std::optional<long> ReadReviewMark(const cad::Database& db, const char* key) {
    const cad::Dictionary* nod = db.namedObjects();
    const auto* rec = nod ? db.get<cad::XRecord>(nod->find(key)) : nullptr;
    if (!rec) return std::nullopt;
    // The first group-2 item decides; items of other codes before it are skipped.
    for (const cad::Group& g : rec->data)
        if (g.code == 2) return std::strtol(g.value.c_str(), nullptr, 10);
    return std::nullopt;
}

void WriteReviewMark(cad::Database& db, const char* key, long value) {
    auto rec = std::make_unique<cad::XRecord>();
    rec->data.push_back(cad::Group::str(2, std::to_string(value)));
    // The old record goes first, so its object is erased from the database and does not stay
    // behind without a dictionary entry.
    RemoveReviewMark(db, key);
    db.addToDictionary(db.namedObjects(), key, std::move(rec));
}

bool RemoveReviewMark(cad::Database& db, const char* key) {
    cad::Dictionary* nod = db.namedObjects();
    const cad::Handle h = nod ? nod->find(key) : 0;
    if (!h) return false;
    // Entry and object both go: erasing the object alone would leave the key pointing at a handle
    // that no longer exists.
    nod->remove(key);
    db.erase(h);
    return true;
}

// Without marks the file is copied byte for byte; with them it is read into a database of its own,
// marked and written out anew, so saved is only read. Failures come back as false, through the
// error code or the catch, and a half-written copy is left for HeldReviewCopy::Make to unlink.
bool WriteReviewCopy(const std::string& saved, const std::string& copy, const std::optional<ReviewOwnerMarks>& marks) {
    std::error_code ec;
    if (!marks) return fs::copy_file(saved, copy, fs::copy_options::overwrite_existing, ec);
    try {
        const std::unique_ptr<cad::Database> db = cad::readDxfFile(saved);
        if (!db) return false;
        WriteReviewMark(*db, kReviewRecordKey, marks->recordId);
        WriteReviewMark(*db, kReviewerKey, marks->reviewer);
        cad::writeDxfFile(*db, copy);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

HeldReviewCopy::~HeldReviewCopy() {
    if (m_path.empty()) return;
    // Removed while still held: no clean-up elsewhere takes it first.
    if (m_fd >= 0 && stillLinked(m_fd, m_path)) ::unlink(m_path.c_str());
    // Closing gives up the lock, so it comes after the unlink.
    if (m_fd >= 0) ::close(m_fd);
}

bool HeldReviewCopy::Make(const std::string& path, const std::function<bool()>& write) {
    m_path = path;
    // Another host's clean-up may take the file between its writing and its
    // hold: written again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A retry lets go of the descriptor of the attempt before, and of any lock on it, before
        // the file is written again.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        if (!write()) {
            // A copy cut short (a full folder) is no copy: nothing of it stays.
            ::unlink(path.c_str());
            return false;
        }
        m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) continue;
        // A refused lock means somebody else has the file locked right now; a lock on a file no
        // longer linked means it was removed between open and flock. Either way the path cannot be
        // relied on, and the next attempt writes it afresh.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && stillLinked(m_fd, path)) return true;
    }
    return false;
}

void RemoveLeftReviewCopies(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // is_regular_file follows links, so a link to a regular file needs the second test to be
        // passed over.
        if (name.rfind(kReviewCopyPrefix, 0) != 0 || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string path = it->path().string();
        // The entry may have changed since it was listed, so the open refuses a link, does not
        // wait on a pipe, and the type is checked again on the descriptor.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Held by a check-in at work: it stays.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillLinked(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace reviewui
