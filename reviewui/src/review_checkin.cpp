#include "reviewui/review_checkin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "reviewui/review_copy.h"

namespace reviewui {

namespace {

// Preparations of one check-in at most: each further one follows an id
// another reviewer's record took.
constexpr int kMaxAttempts = 8;

}  // namespace

bool UsableTempFolder(const std::string& folder) {
    struct stat st {};
    return !folder.empty() && folder.back() == '/' && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

ReviewCheckinResult CheckInReview(const ReviewCheckinPlan& plan, const ReviewCheckinSteps& steps) {
    ReviewCheckinResult result;
    if (!UsableTempFolder(plan.folder)) {
        result.refusal = plan.noFolderText.empty() ? std::string(kNoTempFolderText) : plan.noFolderText;
        return result;
    }
    const std::string tail = std::to_string(plan.designFid) + "_" + plan.stamp + ".dxf";
    const std::string saved = plan.folder + "auditfile_" + tail;
    const std::string copy = plan.folder + kReviewCopyPrefix + tail;
    RemoveLeftReviewCopies(plan.folder);
    long id = plan.isNew ? steps.nextId() : plan.recordId;
    if (id <= 0 || !steps.saveDrawing(saved)) return result;
    result.saved = saved;
    for (int attempt = 0; attempt < kMaxAttempts && id > 0; ++attempt) {
        // A first check-in's marks go into the stored copy alone.
        std::optional<ReviewOwnerMarks> marks;
        if (!plan.marked) marks = ReviewOwnerMarks{id, plan.reviewer};
        HeldReviewCopy held;
        if (!held.Make(copy, [&] { return WriteReviewCopy(saved, copy, marks); })) {
            result.refusal = kCopyNotWrittenText;
            return result;
        }
        if (steps.store(id, copy)) {
            result.stored = true;
            result.recordId = id;
            return result;
        }
        if (!plan.isNew || (steps.refused && steps.refused())) return result;
        // Stored nothing: prepared again only when the id has moved on.
        const long now = steps.nextId();
        if (now == id) return result;
        id = now;
    }
    return result;
}

}  // namespace reviewui
