// The order of work of a review check-in, with the module's steps played by
// the test: an unusable folder is refused before any step runs, and a first
// check-in whose id another record took is prepared again for the id the
// catalog gives then, its copy naming that id.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cad/dxf.h"
#include "reviewui/review_checkin.h"
#include "reviewui/review_copy.h"
#include "testing/fixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(ReviewCheckin, AnUnusableFolderIsRefusedBeforeAnyStep) {
    zt::TempDir dir("zunro-reviewcheckin");
    const std::string file = dir.file("file");
    std::ofstream(file) << "x";
    const struct {
        const char* name;
        std::string folder;
        bool usable;
    } cases[] = {
        {"none", "", false},
        {"without its slash", dir.path(), false},
        {"missing", dir.path() + "/gone/", false},
        {"a file", file + "/", false},
        {"a folder", dir.path() + "/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reviewui::UsableTempFolder(c.folder), c.usable);
        if (c.usable) continue;
        int steps = 0;
        reviewui::ReviewCheckinPlan plan;
        plan.folder = c.folder;
        plan.isNew = true;
        const reviewui::ReviewCheckinResult r = reviewui::CheckInReview(
            plan, {[&](const std::string&) { return ++steps > 0; }, [&] { return static_cast<long>(++steps); },
                   [&](long, const std::string&) { return ++steps > 0; }, [&] { return ++steps > 0; }});
        EXPECT_FALSE(r.stored);
        EXPECT_EQ(r.refusal, reviewui::kNoTempFolderText);
        EXPECT_EQ(steps, 0);
    }
}

TEST(ReviewCheckin, AFirstCheckInIsPreparedAgainOnlyForAnIdThatMovedOn) {
    zt::TempDir dir("zunro-reviewcheckin");
    const struct {
        const char* name;
        bool isNew;
        std::vector<long> ids;      // what the catalog gives, call by call
        std::vector<bool> stores;   // what each store answers
        bool stored;
        std::vector<long> tried;    // the ids stored under, with the copy's mark
        bool refused = false;       // the catalog itself refused the store
    } cases[] = {
        {"stored at once", true, {5}, {true}, true, {5}},
        {"the id taken meanwhile", true, {5, 6}, {false, true}, true, {5, 6}},
        {"refused with the id as it was", true, {5, 5}, {false}, false, {5}},
        {"a rewrite refused", false, {}, {false}, false, {3}},
        // Asking for the next id would be asked of a catalog that refuses.
        {"refused by the catalog", true, {5, 6}, {false, true}, false, {5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reviewui::ReviewCheckinPlan plan;
        plan.folder = dir.path() + "/";
        plan.designFid = 50;
        plan.stamp = "2026-01-01 10-00-00";
        plan.isNew = c.isNew;
        plan.recordId = 3;
        plan.reviewer = 7;
        size_t asked = 0, stored = 0;
        std::vector<long> tried;
        reviewui::ReviewCheckinSteps steps;
        steps.saveDrawing = [](const std::string& path) {
            cad::Database db;
            cad::writeDxfFile(db, path);
            return true;
        };
        steps.nextId = [&] { return asked < c.ids.size() ? c.ids[asked++] : -1L; };
        steps.store = [&](long id, const std::string& copy) {
            const auto read = cad::readDxfFile(copy);
            EXPECT_EQ(reviewui::ReadReviewMark(*read, reviewui::kReviewRecordKey), id);
            EXPECT_EQ(reviewui::ReadReviewMark(*read, reviewui::kReviewerKey), 7);
            tried.push_back(id);
            return stored < c.stores.size() && c.stores[stored++];
        };
        steps.refused = [&] { return c.refused; };
        const reviewui::ReviewCheckinResult r = reviewui::CheckInReview(plan, steps);
        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(r.recordId, c.stored ? c.tried.back() : -1);
        EXPECT_EQ(r.refusal, "");
        EXPECT_TRUE(fs::is_regular_file(r.saved));
        // The copy goes with the check-in.
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string().rfind(reviewui::kReviewCopyPrefix, 0), 0u) << e.path();
    }
}

// The temporary folder fills up while the copy is written (a file size
// limit stands in for the full disk): the check-in stores nothing, says why,
// and leaves no part of the copy behind, whether the copy is the saved file
// as it is or rewritten with the first check-in's marks.
TEST(ReviewCheckin, ACopyCutShortIsRefusedAndLeavesNothing) {
    zt::TempDir dir("zunro-reviewcheckin");
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "the saved file" : "rewritten with marks");
        reviewui::ReviewCheckinPlan plan;
        plan.folder = dir.path() + "/";
        plan.designFid = 50;
        plan.stamp = "2026-01-01 10-00-00";
        plan.isNew = true;
        plan.marked = marked;
        plan.reviewer = 7;
        bool stored = false;
        reviewui::ReviewCheckinSteps steps;
        steps.saveDrawing = [&](const std::string& path) {
            cad::Database db;
            for (int i = 0; i < 400; ++i) db.addLayer("Layer" + std::to_string(i));
            cad::writeDxfFile(db, path);
            // Full from here on.
            rlimit full = was;
            full.rlim_cur = 4096;
            return ::setrlimit(RLIMIT_FSIZE, &full) == 0;
        };
        steps.nextId = [] { return 5L; };
        steps.store = [&](long, const std::string&) { return stored = true; };
        const reviewui::ReviewCheckinResult r = reviewui::CheckInReview(plan, steps);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
        EXPECT_FALSE(r.stored);
        EXPECT_FALSE(stored);
        EXPECT_EQ(r.refusal, reviewui::kCopyNotWrittenText);
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string().rfind(reviewui::kReviewCopyPrefix, 0), 0u) << e.path();
    }
    std::signal(SIGXFSZ, ignored);
}

}  // namespace
