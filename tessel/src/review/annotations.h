#pragma once
// Redline annotations through the resbuf face: the annotation style of
// section AUDITPARAM, the style "Strakvel", the review marks of the named
// dictionary, and the entities an annotation's time stamp binds.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cad/sds.h"
#include "dbops/review/annotation_rules.h"

namespace tessel {

using cad::sds::EntityName;
using cad::sds::ResBuf;

inline constexpr const char* kReviewApp = "Zunro";
inline constexpr const char* kStrakvel = "Strakvel";

using AuditParam = dbops::AnnotationStyle;

// The seven keys through the library's GetConfigInfo, a missing one its default.
AuditParam ReadAuditParam();
// Writes them through SetConfigInfo: sizes "%.3f", flags "%d".
void WriteAuditParam(const AuditParam& p);

// Makes the text style "Strakvel" (font file "SimSun.ttf") when missing.
void EnsureStrakvelStyle();

// A review mark of the named dictionary: group 2 of its XRECORD.
std::optional<std::string> ReviewMark(const char* key);
// Replaces the mark by an XRECORD holding value in group 2.
bool WriteReviewMark(const char* key, const std::string& value);
void RemoveReviewMark(const char* key);

// The first 1000 string of the entity's "Zunro" data; "" without one.
std::string StampOf(const ResBuf& withXdata);
std::string StampOf(EntityName e);
// Every entity of the drawing with "Zunro" data, of one DXF type when given.
std::vector<EntityName> AnnotatedEntities(const char* type = nullptr);
// The stamps the drawing's annotations use.
std::set<std::string> UsedStamps();
// The entities whose stamp equals stamp, blanks trimmed and letter case
// ignored.
std::vector<EntityName> EntitiesOfStamp(const std::string& stamp, const char* type = nullptr);
// Sets group 60 of the entity: hidden or visible.
void SetVisible(EntityName e, bool visible);
// The text of an annotation's MTEXT: its 3 chunks and its 1, "\P" as CR LF.
std::string AnnotationText(const ResBuf& mtext);

}  // namespace tessel

namespace tessel {

// One annotation text of the drawing as the review lists show it.
struct AnnotationRow {
    EntityName text;
    std::string content;  // CR LF line breaks
    std::string stamp;
    bool visible = true;  // group 60 clear (or absent)
};
// The annotation texts in selection order; withChunks takes the 3 chunks
// before the 1 text, else the 1 text alone.
std::vector<AnnotationRow> ListAnnotationTexts(bool withChunks);
// Every entity of the annotation shown or hidden.
void ShowAnnotation(const std::string& stamp, bool visible, const char* type = nullptr);
// Shows the annotation in turn hidden and visible, one step every 100 ms
// of the editor's clock, starting hidden when firstHidden; then visible
// as it stands and highlighted.
void FlashAnnotation(const std::vector<EntityName>& entities, int steps, bool firstHidden, bool finallyVisible);

}  // namespace tessel
