#pragma once
// The marks by which the review finds its own things in a drawing: the
// application of the annotations' extended data, the three xrecords of the
// named-object dictionary, the names and files of review references, and the
// system frames with their FILE attribute. Written once for every module that
// reads or writes them; nothing here keeps state of a module.
#include <optional>
#include <string>
#include <string_view>

#include "cad/database.h"
#include "reviewui/review_copy.h"

namespace folio {

inline constexpr const char* kReviewApp = "Zunro";
// The three marks of the named-object dictionary are the review's of both
// modules.
using reviewui::kReviewLevelKey;
using reviewui::kReviewerKey;
using reviewui::kReviewRecordKey;
using reviewui::ReadReviewMark;
using reviewui::RemoveReviewMark;
using reviewui::WriteReviewMark;
// The second number of a design reference.
inline constexpr int kDesignLevel = 999;

// Registers the annotations' application when the drawing lacks it.
void RegisterReviewApp(cad::Database& db);

// Removes all three (a review starts over).
void RemoveReviewMarks(cad::Database& db);

// "_Strakvel_<id>_<level>" and the file of that name (.dxf) in folder, which
// ends in '/'.
std::string ReviewBlockName(long id, int level);
std::string ReviewFileName(const std::string& folder, long id, int level);

// A design reference: the prefix without regard to case, the name ending in
// "_999"; the file id is the number between the prefix and the next '_'.
bool IsDesignReference(std::string_view blockName, long* fid = nullptr);
// The wider rule of the reference update: the prefix and a name ending in
// "999"; the id is the number before the last '_'.
bool IsUpdatableDesignReference(std::string_view blockName, long* id = nullptr);
// Any name with the review prefix.
bool HasReviewPrefix(std::string_view blockName);
// A system frame: "_TOLVA_" without regard to case.
bool IsSystemFrame(std::string_view blockName);
// The frame's file id: the first attribute whose tag, trimmed and in upper
// case, is "FILE", its text as a number; nullopt without one.
std::optional<long> FrameFileId(const cad::Database& db, const cad::BlockReference& frame);

// A review key "..._<id>_<number>" split at its last two '_': false when it
// has fewer than two or a field is no number.
bool SplitReviewKey(std::string_view key, long& id, int& number);

}  // namespace folio
