#pragma once
// The review marks of a drawing's named-object dictionary, and the review
// copy a check-in stores: both CAD modules read and write them alike. A first
// check-in's marks go into the stored copy alone; the open drawing takes them
// only once the copy is stored, so a failed check-in leaves it as it was.
#include <functional>
#include <optional>
#include <string>

#include "cad/database.h"

namespace reviewui {

// Xrecords directly in the named-object dictionary, each one group-2 number.
inline constexpr const char* kReviewLevelKey = "REQUIRED";          // review level 9, 10, 11
inline constexpr const char* kReviewerKey = "UIDREQUIRE";           // the reviewer's user id
inline constexpr const char* kReviewRecordKey = "VOVUZ_ERAVEDEDI";  // the review record id

// The mark's group-2 value as a decimal number; nullopt when the key is
// absent or its entry holds no group-2 item.
std::optional<long> ReadReviewMark(const cad::Database& db, const char* key);
// Writes the mark (replacing one of that key) as "%ld".
void WriteReviewMark(cad::Database& db, const char* key, long value);
// Removes the mark when present; true when there was one.
bool RemoveReviewMark(cad::Database& db, const char* key);

// What a first check-in marks its copy with: the record it is stored under
// and the reviewer who owns it.
struct ReviewOwnerMarks {
    long recordId = 0;
    long reviewer = 0;
};

// Writes the stored copy of the review drawing saved at `saved` to `copy`:
// the saved file as it is, or with marks, that file with the two marks
// written into it. false when either file fails.
bool WriteReviewCopy(const std::string& saved, const std::string& copy, const std::optional<ReviewOwnerMarks>& marks);

// The copy file "auditfilecpy_..." of a check-in, held from its writing until
// the check-in is over, when it is removed. A check-in killed while it holds
// one leaves the file unheld, and RemoveLeftReviewCopies takes it away.
class HeldReviewCopy {
public:
    HeldReviewCopy() = default;
    HeldReviewCopy(const HeldReviewCopy&) = delete;
    HeldReviewCopy& operator=(const HeldReviewCopy&) = delete;
    ~HeldReviewCopy();
    // Writes path by write() and holds it; false when write() fails or the
    // file cannot be held.
    bool Make(const std::string& path, const std::function<bool()>& write);

private:
    std::string m_path;
    int m_fd = -1;
};

// The name prefix of a check-in's copy in the temporary folder.
inline constexpr const char* kReviewCopyPrefix = "auditfilecpy_";
// Removes the check-in copies in folder that no check-in holds, the
// leftovers of a killed one; regular files only, no link followed.
void RemoveLeftReviewCopies(const std::string& folder);

}  // namespace reviewui
