#pragma once
// The order of work of a review check-in, one for both CAD modules: the
// temporary folder is checked before anything is written (an unusable one
// stores nothing and leaves no file anywhere); the review drawing and the
// copy to store are written before the catalog is touched, so no file work
// runs under its write lock; the copy is stored with its record id taken in
// one transaction (a first check-in prepares the copy for the id the catalog
// gives, and prepares it again when another reviewer's record took that id
// meanwhile); the open drawing is renamed or marked by the module only once
// the copy is stored.
#include <functional>
#include <string>

namespace reviewui {

inline constexpr const char* kReviewStoredText = "入库成功！";
inline constexpr const char* kReviewFailedText = "入库失败";
inline constexpr const char* kNoTempFolderText = "无法取得临时文件夹,不能入库!";
inline constexpr const char* kCopyNotWrittenText = "临时文件夹空间不足或不能写入,入库文件未能写出,不能入库!";

struct ReviewCheckinPlan {
    std::string folder;  // the module's temporary folder as its library gave it
    long designFid = 0;
    std::string stamp;     // the local time, "%Y-%m-%d %H-%M-%S"
    bool marked = false;   // the drawing names its record already
    bool isNew = false;    // a new record is made (else recordId is rewritten)
    long recordId = -1;
    long reviewer = 0;     // the logged-in user, the copy's owner mark
    // What a check-in without its folder says (naming the folder it needs);
    // kNoTempFolderText when empty.
    std::string noFolderText;
};

struct ReviewCheckinSteps {
    // Writes the open drawing to path as it stands; the document keeps its name.
    std::function<bool(const std::string& path)> saveDrawing;
    // The id the catalog gives a new record now; <= 0 when it cannot be read.
    std::function<long()> nextId;
    // Stores the copy under id in one transaction (a new record only while
    // no record has that id): true when stored.
    std::function<bool(long id, const std::string& copy)> store;
    // Whether the store that just failed was refused by the catalog itself
    // (a moved-out project, a read-only or busy catalog), which the caller
    // names: the check-in ends there, before anything else is asked of the
    // catalog. Unset: never.
    std::function<bool()> refused;
};

struct ReviewCheckinResult {
    bool stored = false;
    long recordId = -1;             // the record stored
    std::string saved;              // the review drawing written in the temporary folder
    std::string refusal;            // the check-in's own reason when it stored nothing ("" none)
};

// A folder that takes the check-in's files: named, an existing directory
// (given with its trailing '/') this process may write into.
bool UsableTempFolder(const std::string& folder);

// Runs the check-in in that order. The copy is gone when it returns.
ReviewCheckinResult CheckInReview(const ReviewCheckinPlan& plan, const ReviewCheckinSteps& steps);

}  // namespace reviewui
