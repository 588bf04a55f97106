#pragma once
// Documents: one drawing with its file, and the clock of the autosave timer.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cad/database.h"

namespace cad {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual time_point now() const { return std::chrono::steady_clock::now(); }
    // A pause on the UI thread (a flash on the screen); the manual clock only
    // moves on.
    virtual void pause(std::chrono::milliseconds d) const;
};

// A clock that moves only when told (tests).
class ManualClock : public Clock {
public:
    time_point now() const override { return now_; }
    void advance(std::chrono::seconds s) { now_ += s; }
    void pause(std::chrono::milliseconds d) const override {
        now_ += d;
        paused_ += d;
    }
    std::chrono::milliseconds paused() const { return paused_; }

private:
    mutable time_point now_{};
    mutable std::chrono::milliseconds paused_{0};
};

class Document {
public:
    Document(std::unique_ptr<Database> db, std::string path, bool titled, bool readOnly);
    Database& database() const { return *db_; }
    // Full path; for an untitled drawing the path it would be saved under.
    const std::string& path() const { return path_; }
    bool titled() const { return titled_; }
    bool readOnly() const { return readOnly_; }
    bool modified() const { return modified_; }
    // Changes since the last save: starts the autosave timer when it is not running.
    void markModified(Clock::time_point now);
    // The write lock that code outside any command (a modeless dialog) holds
    // while it changes or copies the drawing; locks nest.
    void lockForWrite() { ++writeLocks_; ++locksTaken_; }
    void unlockWrite() { if (writeLocks_ > 0) --writeLocks_; }
    bool writeLocked() const { return writeLocks_ > 0; }
    int locksTaken() const { return locksTaken_; }

private:
    friend class Editor;
    std::unique_ptr<Database> db_;
    std::string path_;
    bool titled_ = false;
    bool readOnly_ = false;
    bool modified_ = false;
    std::optional<Clock::time_point> unsavedSince_;  // the autosave timer
    // The digest of the drawing as its file holds it (dxfDigest), when known:
    // what a module's command is measured against.
    std::optional<std::uint64_t> fileDigest_;
    // The handle seed as the drawing was opened or made: a command that
    // brought this drawing in measures its own additions from there.
    Handle seedAtStart_ = 0;
    int writeLocks_ = 0;
    int locksTaken_ = 0;
};

// Holds a document's write lock for a scope; no document, no lock.
class DocumentLock {
public:
    explicit DocumentLock(Document* doc) : doc_(doc) { if (doc_) doc_->lockForWrite(); }
    ~DocumentLock() { if (doc_) doc_->unlockWrite(); }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    Document* doc_;
};

}  // namespace cad
