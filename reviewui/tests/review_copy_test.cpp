// The copy a review check-in stores: the first check-in's marks go into it
// alone, it is held while the check-in works, and the clean-up takes only
// what nobody holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cad/dxf.h"
#include "reviewui/review_copy.h"
#include "testing/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Follows one drawing through both ways of writing the copy: first with marks, then without, over
// the same copy file.
TEST(ReviewCopy, TheMarksGoIntoTheCopyAlone) {
    zt::TempDir dir("zunro-reviewcopy");
    cad::Database db;
    // The level mark is there before the check-in, to show that rewriting the file with new marks
    // carries an existing one along.
    reviewui::WriteReviewMark(db, reviewui::kReviewLevelKey, 9);
    const std::string saved = dir.file("saved.dxf"), copy = dir.file("copy.dxf");
    cad::writeDxfFile(db, saved);
    std::ifstream before(saved, std::ios::binary);
    // The bytes are kept for comparing twice: with the saved file after the marked copy, and with
    // the plain copy.
    const std::string savedText(std::istreambuf_iterator<char>(before), {});

    ASSERT_TRUE(reviewui::WriteReviewCopy(saved, copy, reviewui::ReviewOwnerMarks{41, 7}));
    const auto marked = cad::readDxfFile(copy);
    EXPECT_EQ(reviewui::ReadReviewMark(*marked, reviewui::kReviewRecordKey), 41);
    EXPECT_EQ(reviewui::ReadReviewMark(*marked, reviewui::kReviewerKey), 7);
    EXPECT_EQ(reviewui::ReadReviewMark(*marked, reviewui::kReviewLevelKey), 9);
    std::ifstream after(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), savedText) << "the saved drawing stays as it was";
    // The database in memory stands for the open drawing; the marks went into another one read
    // from the file.
    EXPECT_FALSE(reviewui::ReadReviewMark(db, reviewui::kReviewRecordKey));

    // Checked in before: the copy is the saved file as it is.
    ASSERT_TRUE(reviewui::WriteReviewCopy(saved, copy, std::nullopt));
    // The marked copy from above has been replaced whole, so nothing of its marks is left.
    std::ifstream plain(copy, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), savedText);
    // A source that does not exist gives false and lets no exception out.
    EXPECT_FALSE(reviewui::WriteReviewCopy(dir.file("none.dxf"), copy, reviewui::ReviewOwnerMarks{1, 1}));
}

// Sets one file of each kind side by side, runs the clean-up once while a copy is held, and then
// lets the holder go out of scope.
TEST(ReviewCopy, TheCleanUpTakesOnlyWhatNoCheckInHolds) {
    zt::TempDir dir("zunro-reviewcopy");
    const auto write = [](const std::string& path) {
        // Gives back a writer rather than writing at once, so the same helper serves direct calls
        // and Make. The stream is a temporary, closed before the writer returns, so the content is
        // on file when Make opens it.
        return [path] { return static_cast<bool>(std::ofstream(path) << "copy"); };
    };
    // Three names carry the copy prefix: one unheld, one held and one a link.
    // "auditfile_5_saved.dxf" differs from the prefix already after "auditfile", so it is no
    // candidate.
    const std::string left = dir.file("auditfilecpy_5_left.dxf"), held = dir.file("auditfilecpy_5_held.dxf"),
                      saved = dir.file("auditfile_5_saved.dxf"), target = dir.file("elsewhere.dxf"),
                      link = dir.file("auditfilecpy_5_link.dxf");
    ASSERT_TRUE(write(left)());
    ASSERT_TRUE(write(saved)());
    ASSERT_TRUE(write(target)());
    fs::create_symlink(target, link);
    {
        reviewui::HeldReviewCopy copy;
        ASSERT_TRUE(copy.Make(held, write(held)));
        // An flock belongs to the open file, not to the process, so the clean-up's own open is
        // refused the lock even though the holder lives in the same test.
        reviewui::RemoveLeftReviewCopies(dir.path());
        EXPECT_FALSE(fs::exists(left)) << "a killed check-in's copy";
        EXPECT_TRUE(fs::exists(held)) << "another check-in's copy, at work";
        EXPECT_TRUE(fs::exists(saved)) << "the saved review drawing stays";
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::exists(target));
    }
    EXPECT_FALSE(fs::exists(held)) << "a check-in removes its own copy";
    reviewui::HeldReviewCopy failed;
    // A writer that fails ends Make at the first attempt, with nothing held for the destructor to
    // remove.
    EXPECT_FALSE(failed.Make(dir.file("auditfilecpy_5_no.dxf"), [] { return false; }));
}

}  // namespace
