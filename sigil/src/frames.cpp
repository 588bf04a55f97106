/*
 * Keeps the records of the drawing frames in the current drawing and carries their data between
 * block references, invisible attributes, text entities and memory. A scan walks the layout
 * spaces, recognises frames by block name, and for each one prepares a record, reads its
 * attributes, grabs its texts and works out its paper size before appending it. A newly built
 * frame goes the other way: its attributes are written first, then the text ids are grabbed and
 * the template's values written into those texts. Both paths share the frame list, the serial
 * counter and the module's template list. PrepareFrameRecord has to run first, because the later
 * steps index the per-attribute vectors it sizes.
 */
#include "frames.h"

#include "dbops/drawings/paper_sizes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "cad/database.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/entities/polylines.h"
#include "cad/entities/text.h"
#include "dbops/drawings/paper_sizes.h"
#include "drawing_ops.h"
#include "drawing_store.h"
#include "framekit/frame_reading.h"
#include "messages.h"
#include "module.h"
#include "template_files.h"
#include "template_list.h"
#include "template_queries.h"
#include "ui/message_box.h"
#include "utilities.h"
#include "win/gbk.h"
#include "workstation.h"

namespace sigil {

namespace {

// FrameList() hands out this vector itself, so a reference or pointer to a record may dangle after
// AppendFrameRecord or ClearFrameList. Keep an index or the block reference id across such calls
// instead.
std::vector<FrameRecord> g_frames;
// A scan raises this past the largest serial it recorded, and clearing the list does not reset it.
// NextFrameSerial() returns it by reference, so a caller can advance it in place.
long g_nextSerial = 1;

// Null when there is no current editor, so the callers test the result before using it.
cad::Database* framesDb() {
    auto* ed = cad::Editor::current();
    return ed ? ed->database() : nullptr;
}

bool iequal(std::string_view a, std::string_view b) { return cad::sameName(a, b); }

// One row of the paper table.
struct PaperRow {
    // Tens digit is the A-series and units digit the position in that series: 23 is the fourth row
    // of A2, with a long side of 1041.
    int code;
    int longSide;
};
// The rows of each A-series, in table order.
const std::vector<PaperRow>& seriesRows(int series) {
    // The index is not checked here, so callers must pass a series from 0 to 4. PaperSizeName and
    // PaperSizeRows both test the range before calling.
    static const std::vector<PaperRow> rows[5] = {
        {{0, 1189}, {1, 1486}, {2, 1635}, {3, 1783}},
        {{10, 841}, {11, 1051}, {12, 1261}, {13, 1471}, {14, 1682}},
        {{20, 594}, {21, 743}, {22, 891}, {23, 1041}, {24, 1189}},
        {{30, 420}, {31, 630}, {32, 841}},
        {{40, 297}},
    };
    return rows[series];
}

// The attribute of that tag on the reference (tags compare without case).
cad::Attribute* attributeByTag(const cad::BlockReference& ref, std::string_view tag) {
    // Gives null for a reference outside a database as well as for a missing tag. With duplicate
    // tags the first attribute in the database's order wins.
    auto* db = ref.database();
    if (!db) return nullptr;
    for (auto* a : db->attributes(ref))
        if (iequal(a->tag, tag)) return a;
    return nullptr;
}

// The comma-separated items of a list, each cut to limit bytes.
std::vector<std::string> commaItems(const std::string& list, size_t limit) {
    // Empty items are kept: an empty list yields one empty string and "1,,2" yields three items.
    // Callers therefore have to cope with an item that holds no number.
    std::vector<std::string> items;
    size_t pos = 0;
    for (;;) {
        const size_t comma = list.find(',', pos);
        std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        items.push_back(win::gbkTruncate(item, limit));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return items;
}

// A text entity of a block counted by the grab lists: single-line texts and
// multi-line texts only (attribute definitions and attributes are not).
struct GrabbedText {
    cad::ObjectId id;
    bool multiLine = false;
};

// Takes the incoming scale as the starting value and replaces it with what the template's
// placement record gives. Without a temp folder it returns true and leaves the scale untouched, so
// the caller must pass in usable numbers; the scan passes 1 and 100 and ignores the result. The
// box read along the way is dropped.
bool readScanPlacement(const FrameRecord& record, long& numerator, long& denominator) {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return true;
    ExtentsBox box;
    TemplateScale scale{numerator, denominator};
    ReadPlacementRecord(temp + "S" + std::to_string(record.templateId) + "_0.pt", box, &scale);
    numerator = scale.numerator;
    denominator = scale.denominator;
    // A record that would divide by nothing is taken as the usual 1 : 100.
    if (numerator < 1 || denominator < 1) {
        numerator = 1;
        denominator = 100;
    }
    return false;
}

// An empty name means the space's layout handle did not lead to a layout.
std::string layoutNameOf(const cad::Database& db, const cad::BlockTableRecord& space) {
    if (space.isModelSpace()) return "Model";
    if (auto* layout = db.get<cad::Layout>(space.layoutHandle)) return layout->name;
    return {};
}

// The database takes ownership of the new attribute, and the returned pointer is just a view of
// it. Nothing here looks for an existing attribute with the tag, so this suits a freshly built
// reference; existing values are changed through SetEntityText or WriteFrameBox.
cad::Attribute* addFrameAttribute(cad::BlockReference& ref, const std::string& tag, const std::string& value) {
    auto* db = ref.database();
    if (!db) return nullptr;
    auto a = std::make_unique<cad::Attribute>();
    a->tag = tag;
    a->text = value;
    a->attFlags = 1;  // invisible
    a->layer = ref.layer;
    return db->appendAttribute(&ref, std::move(a));
}

// Besides writing to the reference, this stores the new attribute ids in the record, which is how
// WriteFrameAttributeValues later finds them. The general attributes are written even when the
// template index is out of range; the template's own "A" attributes then are not.
void writeAttributes(cad::BlockReference& ref, FrameRecord& record, int vertical, bool withPaperStyle) {
    auto& list = ModuleTemplateList();
    const StampTemplateEntry* entry =
        record.templateIndex >= 0 && record.templateIndex < static_cast<int>(list.size()) ? &list[record.templateIndex]
                                                                                           : nullptr;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u", record.flags);
    if (auto* a = addFrameAttribute(ref, "Flag", buf)) record.flagAttrId = a->id();
    std::snprintf(buf, sizeof buf, "%u", record.fid);
    if (auto* a = addFrameAttribute(ref, "File", buf)) record.fileAttrId = a->id();
    // Left, right, bottom, top, as the template's placement rows give them.
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", record.stampDists[0], record.stampDists[1], record.stampDists[3],
                  record.stampDists[2]);
    addFrameAttribute(ref, "stamp_dists", buf);
    // ReadFrameAttributes parses these four numbers in the same order, both X values before both Y
    // values, so a change here needs the same change there and in WriteFrameBox. Coordinates come
    // back rounded to two decimals.
    std::snprintf(buf, sizeof buf, "%.2lf,%.2lf,%.2lf,%.2lf", record.box.minX, record.box.maxX, record.box.minY,
                  record.box.maxY);
    addFrameAttribute(ref, "Box", buf);
    if (auto* a = addFrameAttribute(ref, "Desc", record.desc)) record.descAttrId = a->id();
    // The record keeps just 0 or 1 while the attribute keeps the number as passed. A vertical of 2
    // is stored as "2" in the drawing and is 0 in the record, both now and when read back.
    record.vertical = vertical == 1 ? 1 : 0;
    addFrameAttribute(ref, "vertical", std::to_string(vertical));
    if (withPaperStyle) {
        // The middle field, -1, marks a frame without a file state; ReadFrameAttributes tests that
        // number and not the names around it.
        std::string style = "-1,-1,-1";
        if (entry && entry->fileStateCount() > 0)
            style = entry->paperStyleName + "," + std::to_string(entry->paperStyleId) + "," + entry->paperStyleEnglish;
        addFrameAttribute(ref, "PaperStyAndEnglish", style);
    }
    if (!entry) return;
    for (int i = 0; i < entry->attributeCount() && i < record.attrCount; ++i) {
        // An attribute with grab labels has its value in text entities of the block, so it gets no
        // "A" attribute. That splits textIds in two: attribute ids are filled here, text entity
        // ids by grab.
        if (!entry->handleTexts[i].empty()) continue;
        auto* a = addFrameAttribute(ref, "A" + std::to_string(entry->attributeIds[i]), record.values[i]);
        if (a) record.textIds[i] = ObjectIdText(a->id());
    }
}

// Finds the text entities behind each labelled attribute and stores their ids, and with withValues
// their contents too. A label is a zero-based position among the block's live single-line and
// multi-line texts, so "2" means the third one. False means the template, the block or enough
// texts are lacking, and the record is then untouched.
bool grab(const cad::BlockReference& ref, FrameRecord& record, bool withValues, bool withMetrics) {
    auto& list = ModuleTemplateList();
    if (record.templateIndex < 0 || record.templateIndex >= static_cast<int>(list.size())) return false;
    const StampTemplateEntry& entry = list[record.templateIndex];
    auto* db = ref.database();
    // The texts stand where the frame's maker put them: in the frame block,
    // or in the title block a frame of the IntelliCAD module nests.
    auto* block = db ? db->block(framekit::TitleBlockName(*db, ref.name)) : nullptr;
    if (!block) return false;
    const int n = MaxGrabLabel(entry);
    std::vector<GrabbedText> texts;
    for (cad::Handle h : block->entities) {
        // The highest label n needs n + 1 texts, so the walk can stop there. Block order gives the
        // numbering: a text inserted ahead of the others would shift the labels after it.
        if (static_cast<int>(texts.size()) >= n + 1) break;
        auto* e = db->object(h);
        if (!e || e->erased) continue;
        if (e->className() == "AcDbText") texts.push_back({e->id(), false});
        else if (e->className() == "AcDbMText") texts.push_back({e->id(), true});
    }
    if (static_cast<int>(texts.size()) < n + 1) return false;
    const int count = static_cast<int>(texts.size());
    for (int i = 0; i < entry.attributeCount() && i < record.attrCount; ++i) {
        if (entry.handleTexts[i].empty()) continue;
        std::vector<const GrabbedText*> chosen;
        for (const std::string& item : commaItems(entry.handleTexts[i], 40)) {
            char* end = nullptr;
            const long k = std::strtol(item.c_str(), &end, 10);
            // Labels that are empty, not numeric, negative or past the collected texts are
            // dropped, so chosen may hold fewer texts than the list has items.
            if (end == item.c_str() || k < 0 || k >= count) continue;
            chosen.push_back(&texts[static_cast<size_t>(k)]);
        }
        std::string ids;
        for (const auto* t : chosen) ids += (ids.empty() ? "" : ",") + ObjectIdText(t->id);
        record.textIds[i] = ids;
        // The ids are already stored at this point, so a call without values still links the
        // record to its texts while leaving the record's values and text metrics alone.
        if (!withValues) continue;
        constexpr size_t kValueBytes = 1023;  // a 1024-byte buffer with its terminator
        std::string value;
        for (size_t k = 0; k < chosen.size(); ++k) {
            std::string part;
            if (auto* mt = db->get<cad::MText>(chosen[k]->id)) {
                part = mt->contents;
                // There is one set of metrics per attribute, so when several multi-line texts make
                // up a value the last one read decides.
                if (withMetrics) {
                    record.textHeights[i] = mt->height;
                    record.lineSpacings[i] = mt->lineSpacingFactor;
                    record.widths[i] = mt->width;
                }
            } else if (auto* t = db->get<cad::Text>(chosen[k]->id)) {
                part = t->text;
            }
            // A single text is kept as it stands, without brackets. Several are joined as a
            // composite: "AB" and "7" become "[AB],[7]", the form NextBracketPart takes apart
            // again.
            if (chosen.size() == 1) {
                value = part;
                break;
            }
            // Length is counted in GBK bytes, not in the bytes of the string itself. Since each
            // addition is cut to the room left, used cannot exceed kValueBytes and the subtraction
            // below does not wrap.
            const size_t used = win::gbkLength(value);
            if (kValueBytes - used < 2) continue;
            value += win::gbkTruncate((k > 0 ? ",[" : "[") + part + "]", kValueBytes - used);
        }
        // Cut on a character boundary: half a character never ends a value.
        record.values[i] = win::gbkTruncate(value, kValueBytes);
    }
    return true;
}

// The two corners of the frame's border from the four-vertex polylines of
// the block, relative to the block's base point.
struct BorderCorners {
    cad::Point3d a, b;
    // While this is false, a and b hold no corner; callers must test it before using them.
    bool found = false;
};

// The lower-left and upper-right corners widened by the points.
void takeCorners(BorderCorners& c, const std::vector<cad::Point3d>& pts) {
    for (const auto& p : pts) {
        if (!c.found) {
            c.a = c.b = p;
            c.found = true;
            continue;
        }
        // A corner moves only when a point is at least as far out in both directions. For (0,0),
        // (420,0), (420,297), (0,297), a stays at (0,0), b goes to (420,0) and then (420,297), and
        // the last point changes nothing. A rectangle inside the corners found so far leaves them
        // as they are.
        if (p.x <= c.a.x && p.y <= c.a.y) c.a = p;
        if (p.x >= c.b.x && p.y >= c.b.y) c.b = p;
    }
}

// Corners carry over from one polyline to the next, so the result spans several rectangles where
// outerBorderCorners relies on a single one. Entities that do not yield four vertices are passed
// over.
BorderCorners borderCorners(const cad::Database& db, const cad::BlockTableRecord& block) {
    BorderCorners c;
    for (cad::Handle h : block.entities) {
        auto* e = db.object(h);
        if (!e || e->erased) continue;
        auto pts = framekit::FourVertices(db, *e);
        if (pts.empty()) continue;
        for (auto& p : pts) p = p - block.basePoint;
        takeCorners(c, pts);
    }
    return c;
}

// The cut's box is the frame's outer border: the four-vertex polyline of the
// largest area, wherever the block holds it. A title block drawn as a
// rectangle lies inside the border and never decides, whether the block
// lists it before the borders (as the builder leaves it) or after them.
BorderCorners outerBorderCorners(const cad::Database& db, const cad::BlockTableRecord& block) {
    BorderCorners c;
    std::vector<cad::Point3d> pts = framekit::OuterBorderVertices(db, block);
    for (auto& p : pts) p = p - block.basePoint;
    takeCorners(c, pts);
    return c;
}

// Turns block-relative corners into a drawing box ordered minX, maxX, minY, maxY. It returns
// false, which its callers pass on as success.
bool boxFromCorners(ExtentsBox& box, const cad::BlockReference& ref, const cad::Point3d& a, const cad::Point3d& b) {
    const cad::Point3d& p = ref.position;
    const double sx = ref.scale.x, sy = ref.scale.y;
    if (ref.rotation == 0) {
        box = {p.x + sx * a.x, p.x + sx * b.x, p.y + sy * a.y, p.y + sy * b.y};
        return false;
    }
    // Any turn is the builder's quarter turn clockwise: the block's height
    // runs along X and its width along Y.
    const double W = std::fabs(b.x - a.x), H = std::fabs(b.y - a.y);
    // The axes swap under a quarter turn, so the block's height takes the Y scale and ends up
    // along X. A 420 by 297 border at scale 100 covers 29700 in X and 42000 in Y.
    const double xs = std::fabs(sy) * H, ys = std::fabs(sx) * W;
    constexpr double kEps = 1e-9;
    // Where corner a lies relative to the base point tells which corner of the border the frame
    // hangs from, and so which way it extends after the turn. With a at (0,0) the frame runs right
    // and down from the insertion point: x to x + 29700, y - 42000 to y in the example above. The
    // tolerance absorbs rounding left by subtracting the base point.
    const bool ax0 = std::fabs(a.x) < kEps, axNeg = a.x < -kEps;
    const bool ay0 = std::fabs(a.y) < kEps, ayNeg = a.y < -kEps;
    if (ax0 && ayNeg) box = {p.x - xs, p.x, p.y - ys, p.y};
    else if (ax0 && ay0) box = {p.x, p.x + xs, p.y - ys, p.y};
    else if (axNeg && ay0) box = {p.x, p.x + xs, p.y, p.y + ys};
    else if (axNeg && ayNeg) box = {p.x - xs, p.x, p.y, p.y + ys};
    return false;
}

// A frame of the IntelliCAD module (its title block nested) is placed on a
// base point of its own and turned either way: its box is its outer border
// under the reference's whole transform. true on failure.
bool borderOfNestingFrame(ExtentsBox& box, const cad::Database& db, const cad::BlockReference& ref,
                          const cad::BlockTableRecord& block) {
    cad::Extents3d border;
    if (!framekit::OuterBorder(db, ref, block, border)) return true;
    box = {border.min.x, border.max.x, border.min.y, border.max.y};
    return false;
}

void raiseSerial(long largest) {
    // Raises the counter and never lowers it: after a largest serial of 7 the next is 8, unless
    // the counter was already higher.
    if (largest + 1 > g_nextSerial) g_nextSerial = largest + 1;
}

}  // namespace

// ParseFrameBlockName reads this layout back, and a scan recognises frames by it. Template 12,
// serial 3, height 297 and width 420 give the prefix followed by "_12_3_297_420".
std::string FrameBlockName(long templateId, long serial, long height, long width) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s_%ld_%ld_%ld_%ld", kFramePrefix, templateId, serial, height, width);
    return buf;
}

std::string SealBlockName(long templateId, long serial) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s_%ld_%ld", kSealPrefix, templateId, serial);
    return buf;
}

bool ParseFrameBlockName(const std::string& name, long* templateId, long* serial, long* third, long* fourth) {
    const std::string prefix = kFramePrefix;
    // The prefix is matched with case, must be followed by an underscore, and needs four numbers
    // after it; "_12_3_297" is refused. Text after the fourth number is ignored. The outputs are
    // written once all four are read, and null pointers are skipped.
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.size() <= prefix.size() || name[prefix.size()] != '_') return false;
    long v[4];
    if (std::sscanf(name.c_str() + prefix.size() + 1, "%ld_%ld_%ld_%ld", &v[0], &v[1], &v[2], &v[3]) != 4)
        return false;
    if (templateId) *templateId = v[0];
    if (serial) *serial = v[1];
    if (third) *third = v[2];
    if (fourth) *fourth = v[3];
    return true;
}

std::vector<FrameRecord>& FrameList() { return g_frames; }
void ClearFrameList() { g_frames.clear(); }
// A separate list that ClearFrameList does not touch; whoever fills it has to clear it.
std::vector<FrameRecord>& FrameCopies() {
    static std::vector<FrameRecord> copies;
    return copies;
}
void AppendFrameRecord(FrameRecord record) { g_frames.push_back(std::move(record)); }
long& NextFrameSerial() { return g_nextSerial; }

int FindFrameByBlockRef(cad::ObjectId blockRefId) {
    for (size_t i = 0; i < g_frames.size(); ++i)
        if (g_frames[i].blockRefId == blockRefId) return static_cast<int>(i);
    return -1;
}

std::string ObjectIdText(cad::ObjectId id) { return std::to_string(id.value); }

// Text without a leading number gives a default id. Parsing stops at the first character that is
// not a digit, so "12,15" would give 12; id lists have to be split with commaItems first.
cad::ObjectId ObjectIdFromText(const std::string& text) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) return {};
    return cad::ObjectId{v};
}

int PaperSizeCode(int s, int l) { return dbops::NearestPaperSizeNumber(s, l); }

std::string PaperSizeName(int code) {
    // The negative test is needed because -5 / 10 is 0 and would pass as series A0. Codes inside
    // the range but absent from the table, such as 15, fall through to the empty name; 23 gives
    // "A2-3".
    if (code < 0 || code / 10 > 4) return {};
    for (const auto& row : seriesRows(code / 10))
        if (row.code == code) return "A" + std::to_string(code / 10) + "-" + std::to_string(code % 10);
    return {};
}

std::vector<PaperSizeRow> PaperSizeRows(int series) {
    // Lengthened sheets keep the short side of their series: each A2 row is 420 wide, with long
    // sides from 594 to 1189.
    static const int shortSides[5] = {841, 594, 420, 297, 210};
    std::vector<PaperSizeRow> out;
    if (series < 0 || series > 4) return out;
    for (const auto& row : seriesRows(series)) out.push_back({row.code, row.longSide, shortSides[series]});
    return out;
}

int GetFrameSizeCode(cad::ObjectId blockRefId, long numerator, long denominator) {
    auto* db = framesDb();
    auto* ref = db ? db->get<cad::BlockReference>(blockRefId) : nullptr;
    if (!ref) return -1;
    // The sheet from the frame block itself: the same for a frame of either
    // module at any scale of its reference.
    int shortSide = 0, longSide = 0;
    if (!framekit::FrameSheetSides(*db, ref->name, numerator, denominator, shortSide, longSide)) return -1;
    return PaperSizeCode(shortSide, longSide);
}

// Returns true on failure, as do FrameBoxForCut, ScanFramesInDatabase, RecordBuiltFrame and
// SetEntityText. WriteFrameBox and the GrabFrameTexts functions are the opposite and return true
// on success, so check the sense before testing a result.
bool FrameBoxFromBlock(ExtentsBox& box, const cad::BlockReference& ref) {
    auto* db = ref.database();
    auto* block = db ? db->block(ref.name) : nullptr;
    if (!block || !ParseFrameBlockName(block->name, nullptr, nullptr, nullptr, nullptr)) return true;
    // A title block name different from the frame block's own means the title block is nested, and
    // the quarter-turn rule of boxFromCorners does not apply to such a frame.
    if (framekit::TitleBlockName(*db, block->name) != block->name) return borderOfNestingFrame(box, *db, ref, *block);
    const BorderCorners c = borderCorners(*db, *block);
    if (!c.found) return true;
    return boxFromCorners(box, ref, c.a, c.b);
}

// Differs from FrameBoxFromBlock in taking the single largest border, and in looking the reference
// up in the current editor's database instead of the reference's own.
bool FrameBoxForCut(ExtentsBox& box, cad::ObjectId blockRefId) {
    auto* db = framesDb();
    auto* ref = db ? db->get<cad::BlockReference>(blockRefId) : nullptr;
    if (!ref) return true;
    auto* block = db->block(ref->name);
    if (!block || !ParseFrameBlockName(block->name, nullptr, nullptr, nullptr, nullptr)) return true;
    if (framekit::TitleBlockName(*db, block->name) != block->name) return borderOfNestingFrame(box, *db, *ref, *block);
    const BorderCorners c = outerBorderCorners(*db, *block);
    if (!c.found) return true;
    return boxFromCorners(box, *ref, c.a, c.b);
}

// Updates an existing "Box" attribute and returns false if the reference has none. The copy of the
// box in the frame's record is not changed.
bool WriteFrameBox(const ExtentsBox& box, cad::ObjectId blockRefId) {
    auto* db = framesDb();
    auto* ref = db ? db->get<cad::BlockReference>(blockRefId) : nullptr;
    if (!ref) return false;
    auto* a = attributeByTag(*ref, "Box");
    if (!a) return false;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.2f,%.2f,%.2f,%.2f", box.minX, box.maxX, box.minY, box.maxY);
    a->text = buf;
    return true;
}

// An index outside the template list gives a record with just that index filled in. withDefaults
// starts from the values in the template entry, which a new frame needs; a scan starts empty and
// fills them from the drawing.
FrameRecord PrepareFrameRecord(int templateIndex, bool withDefaults) {
    FrameRecord r;
    auto& list = ModuleTemplateList();
    r.templateIndex = templateIndex;
    if (templateIndex < 0 || templateIndex >= static_cast<int>(list.size())) return r;
    const auto& entry = list[templateIndex];
    r.templateId = entry.templateId;
    r.attrCount = entry.attributeCount();
    const size_t n = static_cast<size_t>(r.attrCount);
    r.textIds.assign(n, {});
    r.values = withDefaults ? entry.attributeValues : std::vector<std::string>(n);
    // The entry's value list may differ in length from its attribute count, and the loops over
    // attributes index values up to attrCount.
    r.values.resize(n);
    r.textHeights.assign(n, 0);
    r.lineSpacings.assign(n, 0);
    r.widths.assign(n, 0);
    return r;
}

// Attributes missing from the reference leave their fields as they were. Apart from the record,
// this also changes the shared template entry: the paper style of the frame read last stays there
// for its template.
void ReadFrameAttributes(const cad::BlockReference& ref, FrameRecord& record) {
    record.blockRefId = ref.id();
    auto* db = ref.database();
    if (!db) return;
    auto& list = ModuleTemplateList();
    StampTemplateEntry* entry = record.templateIndex >= 0 && record.templateIndex < static_cast<int>(list.size())
                                    ? &list[record.templateIndex]
                                    : nullptr;
    for (auto* a : db->attributes(ref)) {
        const std::string& tag = a->tag;
        if (iequal(tag, "Flag")) {
            // The kFrameNotByReference bit is masked off, so a value stored in the drawing cannot
            // set it in the record.
            record.flags = static_cast<uint32_t>(std::strtoul(a->text.c_str(), nullptr, 10)) & ~kFrameNotByReference;
            record.flagAttrId = a->id();
        } else if (iequal(tag, "File")) {
            record.fid = static_cast<uint32_t>(std::strtoul(a->text.c_str(), nullptr, 10));
            record.fileAttrId = a->id();
        } else if (iequal(tag, "Box")) {
            // The box is replaced only when all four numbers parse; a damaged text leaves the
            // previous box in place.
            double v[4];
            if (std::sscanf(a->text.c_str(), "%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]) == 4)
                record.box = {v[0], v[1], v[2], v[3]};
        } else if (iequal(tag, "Desc")) {
            record.descAttrId = a->id();
            // The IntelliCAD module writes how its frame lies there: no
            // remark of the designer's, and kept for that module.
            if (framekit::LayoutOfDesc(a->text)) record.layoutDesc = a->text;
            else if (!a->text.empty()) record.desc = a->text;
        } else if (iequal(tag, "vertical")) {
            char* end = nullptr;
            const double v = std::strtod(a->text.c_str(), &end);
            record.vertical = end != a->text.c_str() && v == 1 ? 1 : 0;
        } else if (iequal(tag, "PaperStyAndEnglish")) {
            if (!entry) continue;
            // From the right: a file-state name may hold commas itself.
            const std::string& t = a->text;
            // For "A,B,5,Plan" the last two commas give the English name "Plan", the id 5 and the
            // name "A,B". The test for a last comma at position 0 matters because last - 1 would
            // wrap around and make rfind search the whole text.
            const size_t last = t.rfind(',');
            const size_t middle = last == std::string::npos || last == 0 ? std::string::npos : t.rfind(',', last - 1);
            if (middle == std::string::npos) continue;
            entry->paperStyleEnglish = t.substr(last + 1);
            entry->paperStyleId = std::atoi(t.substr(middle + 1, last - middle - 1).c_str());
            entry->paperStyleName = t.substr(0, middle);
            if (entry->paperStyleId != -1) {
                record.hasFileState = 1;
                FileStateEntry stored;
                // What is stored for the drawing itself takes precedence over the attribute, which
                // serves when the frame has no file id or the lookup does not return 1.
                if (record.fid > 0 && GetDrawingFileState(static_cast<int>(record.fid), stored) == 1) {
                    record.fileStateName = stored.name;
                    record.fileStateId = stored.id;
                    record.englishName = stored.englishName;
                } else {
                    record.fileStateName = entry->paperStyleName;
                    record.fileStateId = entry->paperStyleId;
                    record.englishName = entry->paperStyleEnglish;
                }
            } else {
                record.hasFileState = 0;
            }
        } else if (entry && tag.size() > 1 && (tag[0] == 'A' || tag[0] == 'a')) {
            char* end = nullptr;
            // Everything after the letter must be a number: "A12" is matched to attribute id 12,
            // while a tag such as "Area" is skipped. Matching by id instead of position keeps
            // values in place if the template's attributes are reordered.
            const long id = std::strtol(tag.c_str() + 1, &end, 10);
            if (end == tag.c_str() + 1 || *end) continue;
            for (int i = 0; i < entry->attributeCount() && i < record.attrCount; ++i) {
                if (entry->attributeIds[i] != id) continue;
                record.values[i] = a->text;
                record.textIds[i] = ObjectIdText(a->id());
                break;
            }
        }
    }
}

bool GrabFrameTexts(const cad::BlockReference& ref, FrameRecord& record, bool withValues) {
    return grab(ref, record, withValues, true);
}

bool GrabFrameTextsNoMetrics(const cad::BlockReference& ref, FrameRecord& record, bool withValues) {
    return grab(ref, record, withValues, false);
}

bool ScanFramesInDatabase(cad::Database& db) {
    // Cleared before anything can fail, so after a failed scan the list holds no frames or just
    // those recorded up to that point.
    ClearFrameList();
    auto* model = db.modelSpace();
    auto* paper = db.block("*PAPER_SPACE");
    if (!db.table(cad::TableKind::BlockRecord) || !model || !paper) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return true;
    }
    // With -1 frames count on any layer; otherwise those whose layer is off are left out.
    const bool allLayers = ReadFstampOnLayer() == -1;
    long largest = -1;
    bool found = false;
    // Per template: its files fetched and its scale read, once a scan
    // whatever the number of its frames.
    std::map<long, std::pair<long, long>> scales;
    // Index 0 is model space, 1 is "*PAPER_SPACE", and 2 to 99 are "*Paper_Space0" to
    // "*Paper_Space97". Missing numbers are skipped without ending the loop, since the numbering
    // may have gaps.
    for (int index = 0; index < 100; ++index) {
        cad::BlockTableRecord* space = index == 0   ? model
                                       : index == 1 ? paper
                                                    : db.block("*Paper_Space" + std::to_string(index - 2));
        if (!space) continue;
        // Iterates over a copy of the handles, so a change to the space's entity list during the
        // loop cannot invalidate the iteration.
        const std::vector<cad::Handle> entities = space->entities;
        for (cad::Handle h : entities) {
            auto* e = db.get<cad::Entity>(h);
            if (!e || e->erased) continue;
            if (!allLayers && !IsEntityLayerOn(*e)) continue;
            if (!iequal(e->className(), "AcDbBlockReference")) continue;
            auto* ref = static_cast<cad::BlockReference*>(e);
            long templateId = 0, serial = 0;
            if (!ParseFrameBlockName(ref->name, &templateId, &serial, nullptr, nullptr)) continue;
            auto& list = ModuleTemplateList();
            // The template list is loaded when the first frame name turns up, so a drawing without
            // frames costs no load. If it stays empty, the break leaves this space only, and the
            // next space holding a frame tries again.
            if (list.empty()) {
                int count = 0;
                list = LoadTemplateList(count, 2, ReadUID());
                State().templateListMode = 2;
                if (list.empty()) break;
            }
            const int templateIndex = FindTemplateIndex(list, static_cast<int>(list.size()), templateId);
            if (templateIndex < 0) continue;
            FrameRecord record = PrepareFrameRecord(templateIndex, false);
            ReadFrameAttributes(*ref, record);
            if (!GrabFrameTexts(*ref, record, true)) {
                // Its values cannot be read whole: no command works on it unknowing.
                ui::MessageBox(nullptr, framekit::RefusalText(ref->name, framekit::FrameProblem::Values), "提示",
                               ui::MB_OK);
                return true;
            }
            auto scale = scales.find(templateId);
            if (scale == scales.end()) {
                // Template files are fetched unless an earlier collection succeeded. The fetch
                // comes before readScanPlacement, which reads the template's placement record.
                if (!State().framesCollected && !ReadStampTemplateFiles(static_cast<int>(templateId))) {
                    ui::MessageBox(nullptr, kTemplateFilesUnreadable, "提示", ui::MB_OK);
                    return true;
                }
                long numerator = 1, denominator = 100;
                readScanPlacement(record, numerator, denominator);
                scale = scales.emplace(templateId, std::make_pair(numerator, denominator)).first;
            }
            const auto [numerator, denominator] = scale->second;
            const int code = GetFrameSizeCode(ref->id(), numerator, denominator);
            // sizeCode is unsigned and 8 bits wide, so -1 would turn into 255; 0 is stored
            // instead.
            record.sizeCode = static_cast<uint8_t>(code < 0 ? 0 : code);
            record.layoutName = layoutNameOf(db, *space);
            AppendFrameRecord(std::move(record));
            largest = std::max(largest, serial);
            found = true;
        }
    }
    if (found) raiseSerial(largest);
    return false;
}

void CollectSystemFrames() {
    std::string path;
    GetDwgPathVars(path);
    auto* db = framesDb();
    // A scan that failed has told why; its frames are not the drawing's and
    // are collected again by the next command.
    State().frameScanFailed = db && ScanFramesInDatabase(*db);
    // Set after the scan because the scan itself reads the previous value to decide whether
    // template files must be fetched.
    State().framesCollected = !State().frameScanFailed;
    State().drawingPathVars = path;
}

// The order of steps matters. The box is computed before the attributes are written because "Box"
// is taken from the record, and the texts are grabbed before their values are written because that
// step fills in the ids. If grabbing fails, the reference already carries its attributes but no
// record is appended.
bool RecordBuiltFrame(cad::BlockReference& ref, int templateIndex, int sizeCode, int vertical,
                      const TemplateMargins& margins) {
    PruneFrameArray();
    FrameRecord record = PrepareFrameRecord(templateIndex, true);
    record.sizeCode = static_cast<uint8_t>(sizeCode < 0 ? 0 : sizeCode);
    record.blockRefId = ref.id();
    // Stored as left, right, top, bottom, whereas the "stamp_dists" attribute lists bottom before
    // top; writeAttributes swaps the last two.
    record.stampDists[0] = margins.left;
    record.stampDists[1] = margins.right;
    record.stampDists[2] = margins.top;
    record.stampDists[3] = margins.bottom;
    FrameBoxFromBlock(record.box, ref);
    WriteFrameAttributes(ref, record, vertical);
    // Values are not read here: the record holds the template's defaults, and reading would
    // replace them with the texts now in the block.
    if (!GrabFrameTexts(ref, record, false)) return true;
    WriteFrameTextValues(record);
    // The cut chooses by the layout: a frame built in this command has one too.
    if (auto* db = ref.database())
        if (auto* space = db->get<cad::BlockTableRecord>(ref.owner)) record.layoutName = layoutNameOf(*db, *space);
    AppendFrameRecord(std::move(record));
    return false;
}

void WriteFrameAttributes(cad::BlockReference& ref, FrameRecord& record, int vertical) {
    writeAttributes(ref, record, vertical, true);
}

void WriteFrameAttributesNoPaperStyle(cad::BlockReference& ref, FrameRecord& record, int vertical) {
    writeAttributes(ref, record, vertical, false);
}

bool SetEntityText(cad::ObjectId id, const std::string* text, double* height, double* lineSpacing, double* width) {
    // A null text writes an empty string, the same as passing an empty one.
    const std::string value = text ? *text : std::string();
    auto* db = framesDb();
    cad::DbObject* obj = db ? db->object(id) : nullptr;
    if (!obj) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return true;
    }
    std::string style;
    // The special style is created on first need, so drawings without such characters do not gain
    // it. If it cannot be created, the text is still written and keeps its present style.
    if (TextNeedsSpecialFont(value) && EnsureSpecialTextStyle() != 0) style = kSpecialTextStyle;
    if (auto* t = dynamic_cast<cad::Text*>(obj)) {
        t->text = value;
        if (!style.empty()) t->style = style;
    } else if (auto* mt = dynamic_cast<cad::MText*>(obj)) {
        if (height && lineSpacing && width) {
            // Metrics that are all below 1 count as not yet known and are taken from this entity;
            // otherwise they are applied to it. For a new frame they start at 0, so the first
            // multi-line text of an attribute supplies them and its other multi-line texts are set
            // to match.
            if (static_cast<int>(*height) < 1 && static_cast<int>(*lineSpacing) < 1 && static_cast<int>(*width) < 1) {
                *height = mt->height;
                *lineSpacing = mt->lineSpacingFactor;
                *width = mt->width;
            } else {
                mt->height = *height;
                mt->lineSpacingFactor = *lineSpacing;
                mt->width = *width;
            }
        }
        mt->contents = value;
        if (!style.empty()) mt->style = style;
    }
    return false;
}

bool SetEntityTextById(const std::string& idText, const std::string* text, double* height, double* lineSpacing,
                       double* width) {
    return SetEntityText(ObjectIdFromText(idText), text, height, lineSpacing, width);
}

const std::string& DescText(const FrameRecord& record) {
    // Falls back to the layout text when there is no remark, so writing the record back does not
    // blank what the IntelliCAD module stored. The result refers into the record and lives no
    // longer than it.
    return record.desc.empty() && !record.layoutDesc.empty() ? record.layoutDesc : record.desc;
}

void WriteFrameAttributeValues(const FrameRecord& record) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u", record.flags);
    const std::string flags = buf;
    if (record.flagAttrId) SetEntityText(record.flagAttrId, &flags, nullptr, nullptr, nullptr);
    if (record.descAttrId) SetEntityText(record.descAttrId, &DescText(record), nullptr, nullptr, nullptr);
    auto& list = ModuleTemplateList();
    if (record.templateIndex < 0 || record.templateIndex >= static_cast<int>(list.size())) return;
    const auto& entry = list[record.templateIndex];
    for (int i = 0; i < entry.attributeCount() && i < record.attrCount; ++i) {
        // Covers the values held in "A" attributes; those held in text entities are left to
        // WriteFrameTextValues. An empty id means the reference had no such attribute.
        if (!entry.handleTexts[i].empty() || record.textIds[i].empty()) continue;
        SetEntityTextById(record.textIds[i], &record.values[i], nullptr, nullptr, nullptr);
    }
}

void WriteFrameTextValues(FrameRecord& record) {
    auto& list = ModuleTemplateList();
    if (record.templateIndex < 0 || record.templateIndex >= static_cast<int>(list.size())) return;
    const auto& entry = list[record.templateIndex];
    for (int i = 0; i < entry.attributeCount() && i < record.attrCount; ++i) {
        if (entry.handleTexts[i].empty() || record.textIds[i].empty()) continue;
        const auto ids = commaItems(record.textIds[i], 60);
        double* h = &record.textHeights[i];
        double* ls = &record.lineSpacings[i];
        double* w = &record.widths[i];
        if (ids.size() == 1) {
            SetEntityTextById(ids[0], &record.values[i], h, ls, w);
            continue;
        }
        // Hands the bracketed parts out in id order. For "[AB],[7]" and three ids the texts become
        // "AB", "7" and empty: once the value is used up, pos is unset and the remaining texts are
        // cleared.
        std::optional<size_t> pos = 0;
        for (const auto& id : ids) {
            std::string part;
            if (pos) pos = NextBracketPart(record.values[i], *pos, part, 512);
            SetEntityTextById(id, &part, h, ls, w);
        }
    }
}

bool TextNeedsSpecialFont(const std::string& text) {
    static const int kCodes[] = {127, 128, 129, 130, 131, 132, 133, 134, 136, 137, 138, 140, 141, 142, 143,
                                 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
                                 160, 161, 169, 174, 182, 184, 190, 191, 194, 195, 196, 197, 198, 199, 206,
                                 207, 212, 213, 228, 229, 230, 231, 238, 239, 244, 245, 251};
    // Two spellings of a character are recognised: "%%" with the decimal code and "\U+00" with two
    // upper-case hex digits. Code 137 matches as "%%137" or "\U+0089". Text with neither marker
    // returns before the table is searched.
    const size_t percent = text.find("%%");
    const bool unicode = text.find("\\U+00") != std::string::npos;
    if (percent == std::string::npos && !unicode) return false;
    for (int code : kCodes) {
        if (percent != std::string::npos && text.find("%%" + std::to_string(code), percent) != std::string::npos)
            return true;
        if (unicode) {
            char u[16];
            std::snprintf(u, sizeof u, "\\U+00%02X", code);
            if (text.find(u) != std::string::npos) return true;
        }
    }
    return false;
}

cad::Handle EnsureSpecialTextStyle() {
    auto* db = framesDb();
    auto* table = db ? db->table(cad::TableKind::Style) : nullptr;
    if (!table) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return 0;
    }
    // An existing style of that name is reused as it is, so repeated calls do not add duplicates.
    // 0 means failure, after a message has been shown.
    for (cad::Handle h : table->records)
        if (auto* s = db->get<cad::TextStyleTableRecord>(h); s && s->name == kSpecialTextStyle) return h;
    std::string folder;
    GetModuleFolder(folder, 260);
    auto style = std::make_unique<cad::TextStyleTableRecord>();
    style->name = kSpecialTextStyle;
    // The file name is appended directly, so the folder must already end with a separator.
    style->font = folder + "zunro.shx";
    style->bigFont = "HZTXT";
    auto* rec = db->addRecord(cad::TableKind::Style, std::move(style));
    if (!rec) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return 0;
    }
    return rec->handle;
}

int CountBracketParts(const std::string& text) {
    if (text.empty()) return 1;
    // Parts are counted by their commas, not their brackets: "[AB],[7]" gives 2, and plain or
    // empty text gives 1.
    const auto commas = std::count(text.begin(), text.end(), ',');
    return commas == 0 ? 1 : static_cast<int>(commas) + 1;
}

// Returns the position from which to ask for the next part, or nothing once the text is used up.
// In "[AB],[7]" the call at 0 yields "AB" and returns 5, and the call at 5 yields "7" and returns
// 8, the end. A missing closing bracket is tolerated: the part then runs to the end of the text.
std::optional<size_t> NextBracketPart(const std::string& text, size_t pos, std::string& out, size_t size) {
    out.clear();
    if (text.empty() || pos >= text.size()) return std::nullopt;
    if (text[pos] == '[') ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ']' && pos - start < size) ++pos;
    if (pos < text.size() && text[pos] != ']') {
        // Stopped by the size: never inside a character.
        pos = start + win::utf8PrefixLength(std::string_view(text).substr(start), pos - start);
        out = text.substr(start, pos - start);
        return pos;
    }
    out = text.substr(start, pos - start);
    if (pos < text.size() && text[pos] == ']') ++pos;
    if (pos < text.size() && text[pos] == ',') ++pos;
    return pos;
}

StampTemplateEntry* FrameTemplateEntry(const FrameRecord& frame) {
    auto& list = ModuleTemplateList();
    // The stored index goes stale when the template list is reloaded in another order, so it is
    // trusted only if the template id still agrees; otherwise the id is searched for. The returned
    // pointer refers into the list and does not survive a reload.
    int i = frame.templateIndex;
    if (i < 0 || i >= static_cast<int>(list.size()) || list[static_cast<size_t>(i)].templateId != frame.templateId)
        i = FindTemplateIndex(list, static_cast<int>(list.size()), frame.templateId);
    return i >= 0 ? &list[static_cast<size_t>(i)] : nullptr;
}

}  // namespace sigil
