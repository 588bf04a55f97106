#pragma once
// System frames in a drawing: the names of frame and seal blocks, the frame
// attributes, the texts a frame's grabbed attributes read, the paper size code,
// the frame box, and the module's list of the frames of the working drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cad/object.h"
#include "extents_box.h"
#include "template_queries.h"

namespace cad {
class BlockReference;
class Database;
}  // namespace cad

namespace sigil {

inline constexpr const char* kFramePrefix = "_TOLVA";
inline constexpr const char* kSealPrefix = "_TSEAL";
inline constexpr const char* kSpecialTextStyle = "ZUNRO_SHX";

// "_TOLVA_<template>_<serial>_<height>_<width>" and "_TSEAL_<template>_<serial>".
std::string FrameBlockName(long templateId, long serial, long height, long width);
std::string SealBlockName(long templateId, long serial);
// The prefix exactly (case counts), an underscore, then four integers joined
// by underscores. Outputs may be null.
bool ParseFrameBlockName(const std::string& name, long* templateId, long* serial, long* third, long* fourth);

// Bits of FrameRecord::flags.
inline constexpr unsigned kFrameValuesChanged = 1;
inline constexpr unsigned kFrameNotByReference = 2;
inline constexpr unsigned kFrameChosen = 4;

// One system frame of the working drawing.
struct FrameRecord {
    int32_t templateId = 0;
    int32_t templateIndex = -1;
    uint32_t fid = 0;
    cad::ObjectId blockRefId, flagAttrId, fileAttrId;
    uint32_t flags = 0;
    ExtentsBox box;
    uint8_t sizeCode = 0;
    uint8_t vertical = 0;
    int32_t attrCount = 0;
    // One element per template attribute in each.
    std::vector<std::string> textIds;  // grabbed: "<id>,<id>"; an "A<id>" attribute: its id
    std::vector<std::string> values;   // composite values in bracket form
    std::vector<double> textHeights, lineSpacings, widths;
    int32_t stampDists[4] = {0, 0, 0, 0};
    int32_t projectId = 0, nextStageId = 0;
    cad::ObjectId descAttrId;
    std::string desc;        // the frame's remark
    std::string layoutDesc;  // "Desc" as the IntelliCAD module's "orientation,corner"
    int32_t mode = 0;
    std::string layoutName;
    std::string fileStateName;
    int32_t fileStateId = 0;
    std::string englishName;
    uint32_t hasFileState = 0;
};

// The frames of the working drawing, refilled by every scan.
std::vector<FrameRecord>& FrameList();
void ClearFrameList();
// The check-in dialog's copies of the frames, one per frame in list order,
// each value indexed by attribute id minus one.
std::vector<FrameRecord>& FrameCopies();
void AppendFrameRecord(FrameRecord record);
// The next frame serial of this load; a scan only ever raises it.
long& NextFrameSerial();
// The index of the frame whose block reference that is, or -1.
int FindFrameByBlockRef(cad::ObjectId blockRefId);

// An object id as the frame records keep it in text, and back (null when the
// text is no id).
std::string ObjectIdText(cad::ObjectId id);
cad::ObjectId ObjectIdFromText(const std::string& text);

// Paper size: tens digit the A-series number, units digit the extension step.
int PaperSizeCode(int shortSide, int longSide);
// "A1-2"; "" for a code that names no paper.
std::string PaperSizeName(int code);
// The sheets of an A-series (0..4) in table order; none for another number.
struct PaperSizeRow {
    int code;
    int longSide, shortSide;
};
std::vector<PaperSizeRow> PaperSizeRows(int series);
// The code of a frame drawn at numerator : denominator; -1 when the object
// is no block reference (or no frame).
int GetFrameSizeCode(cad::ObjectId blockRefId, long numerator, long denominator);

// The frame box from the four-vertex polylines of the frame block: false on
// success; true (box untouched) when the block is no frame or has none.
bool FrameBoxFromBlock(ExtentsBox& box, const cad::BlockReference& ref);
// The same as the cut takes it: from the frame's outer border, the
// four-vertex polyline of the largest area. true on failure.
bool FrameBoxForCut(ExtentsBox& box, cad::ObjectId blockRefId);
// The box into the reference's "Box" attribute; false when there is none.
bool WriteFrameBox(const ExtentsBox& box, cad::ObjectId blockRefId);

// Fills blockRefId and every field the reference's attributes carry; the
// record's templateIndex must name an entry of the module's template list.
void ReadFrameAttributes(const cad::BlockReference& ref, FrameRecord& record);
// Fills textIds of the grabbed attributes, with values also their values and
// the metrics of grabbed multi-line texts: false when the block holds too few
// texts.
bool GrabFrameTexts(const cad::BlockReference& ref, FrameRecord& record, bool withValues);
bool GrabFrameTextsNoMetrics(const cad::BlockReference& ref, FrameRecord& record, bool withValues);
// A record prepared from the template entry: ids, attribute count and empty
// per-attribute lists; with defaults the entry's values.
FrameRecord PrepareFrameRecord(int templateIndex, bool withDefaults);

// What the frame scan and FSTAMP say (caption "提示") when a template's
// files cannot be fetched or the private temporary folder cannot be used.
inline constexpr const char* kTemplateFilesUnreadable = "读取图签文件失败";

// Refills the frame list from the database: true on an internal failure
// (frames found before it stay in the list). Each template's files are
// fetched once a scan (while the frames are not collected yet).
bool ScanFramesInDatabase(cad::Database& db);
// Scans the working drawing and marks its frames collected; a scan that
// fails marks them not collected and sets State().frameScanFailed.
void CollectSystemFrames();

// Records a frame just built: prunes the frame list, writes the frame's
// attributes and the template's default values into its texts, and appends
// the record. The margins are the frame request's distances between inner
// and outer border. true when the block holds too few texts (nothing
// appended).
bool RecordBuiltFrame(cad::BlockReference& ref, int templateIndex, int sizeCode, int vertical,
                      const TemplateMargins& margins);

// Adds the frame attributes to the reference and keeps their ids in the record.
void WriteFrameAttributes(cad::BlockReference& ref, FrameRecord& record, int vertical);
void WriteFrameAttributesNoPaperStyle(cad::BlockReference& ref, FrameRecord& record, int vertical);

// Writes the text into a text, attribute or multi-line text; heights, spacing
// and width as the multi-line rule says. true when the object cannot be had.
bool SetEntityText(cad::ObjectId id, const std::string* text, double* height, double* lineSpacing,
                   double* width);
bool SetEntityTextById(const std::string& idText, const std::string* text, double* height,
                       double* lineSpacing, double* width);
// What the frame's "Desc" holds: its remark, else the IntelliCAD module's
// layout it came with.
const std::string& DescText(const FrameRecord& record);
// Flags, remark and every "A<id>" value of the record into the drawing.
void WriteFrameAttributeValues(const FrameRecord& record);
// Every grabbed value back into its texts.
void WriteFrameTextValues(FrameRecord& record);
// The frame's entry in the module's template list: the one at its index while
// that still holds its template (a reload may move the entries), else the
// first with its template id; null when the list has none.
StampTemplateEntry* FrameTemplateEntry(const FrameRecord& frame);

// The text holds a special character of the module's shape font.
bool TextNeedsSpecialFont(const std::string& text);
// The text style of the special characters, made when missing: its handle,
// 0 after the internal-error message.
cad::Handle EnsureSpecialTextStyle();

// Composite values: "[a],[b]".
int CountBracketParts(const std::string& text);
// The part starting at pos into out (at most size bytes): the position after
// it, none for an empty or used-up text.
std::optional<size_t> NextBracketPart(const std::string& text, size_t pos, std::string& out, size_t size);

}  // namespace sigil
