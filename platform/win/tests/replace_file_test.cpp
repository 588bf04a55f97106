// A replace that does not happen, by a false or by an exception from the
// content or the last check, leaves the old file, no temp file beside it and
// no open descriptor.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "temp_dir.h"
#include "win/files.h"

namespace {

using wintest::readFile;
using wintest::TempDir;
using wintest::writeFile;

// The listing holds its own descriptor open while it runs, so each count is one too high. Only a
// comparison of two counts means something, as the extra one then cancels out.
size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// Order is whatever the directory gives, which is enough for callers that compare with a list of
// one name.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// One way for a replace to fail. With throws set, the exception has to reach the caller; otherwise
// the call has to return false.
struct FailedReplace {
    const char* what;
    std::function<bool(const win::FilePieceWriter&)> produce;
    // Left empty in the cases that fail in produce already.
    std::function<bool()> beforeRename;
    bool throws;
};

TEST(ReplaceFile, OneThatFailsLeavesTheOldFileAndNothingElse) {
    // Passes on what put returns, so that the content counts as complete and only the last check
    // makes the replace fail.
    auto half = [](const win::FilePieceWriter& put) { return put("half of the new"); };
    const FailedReplace cases[] = {
        {"content throws", [](const win::FilePieceWriter& put) -> bool {
             // A piece is handed over before the throw, so the failure comes with content already
             // under way.
             put("half of the new");
             throw std::overflow_error("no free handle");
         }, {}, true},
        {"content runs out of memory", [](const win::FilePieceWriter&) -> bool { throw std::bad_alloc(); }, {}, true},
        {"check throws", half, []() -> bool { throw std::runtime_error("checked"); }, true},
        {"content incomplete", [](const win::FilePieceWriter& put) {
             put("half");
             return false;
         }, {}, false},
        {"check refuses", half, [] { return false; }, false},
    };
    // A scratch write skips only the flush: everything else holds the same.
    for (bool scratch : {false, true})
    for (const FailedReplace& c : cases) {
        // Declared outside the if so that the object, once made, lives to the end of this pass and
        // covers the replace below.
        std::optional<win::ScratchWrites> unflushed;
        if (scratch) unflushed.emplace();
        TempDir dir;
        const std::string path = dir / "drawing.dxf";
        writeFile(path, "old\n");
        // Counted once writeFile has closed its stream, so a difference later can only come from
        // the replace.
        const size_t before = openDescriptors();
        if (c.throws)
            EXPECT_ANY_THROW(win::ReplaceFileInPieces(path, 0644, c.produce, c.beforeRename)) << c.what;
        else
            EXPECT_FALSE(win::ReplaceFileInPieces(path, 0644, c.produce, c.beforeRename)) << c.what;
        // Comparing the whole list catches both a leftover temp file and a lost old one.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"drawing.dxf"}) << c.what;
        EXPECT_EQ(readFile(path), "old\n") << c.what;
        EXPECT_EQ(openDescriptors(), before) << c.what;
    }
}

TEST(ReplaceFile, AScratchWriteReplacesWholeAndTheNextWriteIsFlushedAgain) {
    TempDir dir;
    const std::string path = dir / "F1_0.dxf";
    writeFile(path, "old\n");
    {
        // Two of these overlap here, and the inner one ends first. The replace after the block
        // runs with both gone.
        win::ScratchWrites outer;
        win::ScratchWrites inner;
        EXPECT_TRUE(win::ReplaceFile(path, "cut of the frame\n"));
    }
    EXPECT_TRUE(win::ReplaceFile(path, "again\n"));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"F1_0.dxf"});
    EXPECT_EQ(readFile(path), "again\n");
}

}  // namespace

// A replaced file keeps the mode it had, whatever mode a new file would get,
// and a private one asked for stays private; a read-only file is refused and
// left as it was.
TEST(ReplaceFile, TheOldFileKeepsItsModeAndAReadOnlyOneIsNotReplaced) {
    // The resulting mode is no plain AND of old and asked: 0664 with 0644 asked stays 0664. The
    // refused rows are those whose old mode lacks the owner's write bit.
    struct Case {
        mode_t old;
        mode_t asked;
        bool replaced;
        mode_t after;
    } cases[] = {
        {0640, 0644, true, 0640},
        {0664, 0644, true, 0664},
        {0600, 0644, true, 0600},
        {0644, 0600, true, 0600},
        {0444, 0644, false, 0444},
        {0400, 0600, false, 0400},
        {0555, 0644, false, 0555},
    };
    for (const Case& c : cases) {
        // The modes print in decimal: 0640 and 0644 show up as "416 420".
        SCOPED_TRACE(std::to_string(c.old) + " " + std::to_string(c.asked));
        TempDir dir;
        const std::string path = dir / "drawing.dxf";
        writeFile(path, "old\n");
        // Set by chmod because the mode of a newly created file depends on the umask.
        ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
        // Cleared so that an EACCES found below can't be left over from an earlier call.
        errno = 0;
        EXPECT_EQ(win::ReplaceFile(path, "new\n", c.asked), c.replaced);
        if (!c.replaced) {
            EXPECT_EQ(errno, EACCES);
        }
        EXPECT_EQ(readFile(path), c.replaced ? "new\n" : "old\n");
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions with setuid, setgid and
        // sticky.
        EXPECT_EQ(st.st_mode & 07777, c.after);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"drawing.dxf"});
    }
}
