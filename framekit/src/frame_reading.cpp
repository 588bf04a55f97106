/*
 * Turns a block reference into a FrameReading and answers questions about a frame block's border,
 * scale and sheet size. ReadFrame does the main work: SplitFrameName decides whether the reference
 * is a frame at all, TitleBlockName picks the block whose texts are collected, and the attributes
 * supply the remark and the values by id. The layout comes from LayoutOfDesc or, failing that,
 * from the border that OuterBorder finds. CarriedValue, FrameRemark and RefusalText then work on
 * that result without the database. Nothing here changes the drawing.
 */
#include "framekit/frame_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cad/database.h"
#include "cad/entities.h"
#include "cad/tables.h"

namespace framekit {

namespace {

bool sameNoCase(std::string_view a, std::string_view b) { return cad::sameName(a, b); }

bool startsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameNoCase(text.substr(0, prefix.size()), prefix);
}

// A whole integer and nothing else (blanks around it allowed).
bool wholeNumber(const std::string& text, long& out) {
    const char* s = text.c_str();
    char* end = nullptr;
    // strtol skips leading white space itself and accepts a sign, so "-5" passes, and a number too
    // large for long is clamped to its limit. out is written even when the result is false.
    out = std::strtol(s, &end, 10);
    if (end == s) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

// Shoelace sum over x and y, the modulo closing the last edge back to the first vertex. A 4 by 3
// rectangle sums to 24 and gives 12; fabs makes the drawing direction irrelevant.
double area(const std::vector<cad::Point3d>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) s += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::fabs(s) / 2;
}

// How a frame lies by its border: wider than high is lying; the corner is the
// border's corner nearest the insertion point.
FrameLayout layoutOfBorder(const cad::Extents3d& b, const cad::Point3d& at) {
    FrameLayout l;
    l.orientation = b.max.x - b.min.x > b.max.y - b.min.y ? 1 : 0;
    // With a border from (0,0) to (84100,59400) and the insertion point at (84100,0), right is
    // true and upper false, giving corner 1. The unequal comparisons send a point midway between
    // the corners to the lower right as well.
    const bool right = std::fabs(at.x - b.max.x) <= std::fabs(at.x - b.min.x);
    const bool upper = std::fabs(at.y - b.max.y) < std::fabs(at.y - b.min.y);
    l.corner = right ? (upper ? 2 : 1) : (upper ? 4 : 3);
    return l;
}

}  // namespace

std::vector<cad::Point3d> FourVertices(const cad::Database& db, const cad::DbObject& e) {
    std::vector<cad::Point3d> pts;
    if (auto* lw = dynamic_cast<const cad::LwPolyline*>(&e)) {
        for (const auto& v : lw->points) pts.push_back({v.x, v.y, 0});
    } else if (auto* pl = dynamic_cast<const cad::Polyline2d*>(&e)) {
        for (auto* v : db.vertices(*pl)) pts.push_back(v->position);
    }
    // Vertices are counted as stored, and the closed flag is not looked at: a rectangle that
    // repeats its first point has five and is dropped.
    if (pts.size() != 4) pts.clear();
    return pts;
}

std::vector<cad::Point3d> OuterBorderVertices(const cad::Database& db, const cad::BlockTableRecord& block) {
    std::vector<cad::Point3d> best;
    for (cad::Handle h : block.entities) {
        auto* e = db.object(h);
        if (!e || e->erased) continue;
        std::vector<cad::Point3d> pts = FourVertices(db, *e);
        // The test for a positive area drops polylines whose four vertices lie on one line.
        if (!pts.empty() && area(pts) > 0 && (best.empty() || area(pts) > area(best))) best = std::move(pts);
    }
    return best;
}

bool OuterBorder(const cad::Database& db, const cad::BlockReference& ref, const cad::BlockTableRecord& block,
                 cad::Extents3d& out) {
    const std::vector<cad::Point3d> border = OuterBorderVertices(db, block);
    if (border.empty()) return false;
    const cad::Matrix3d m = ref.transformFor(block.basePoint);
    cad::Extents3d box;
    // Each vertex is transformed before it is boxed, so a block border 84100 wide and 59400 high,
    // turned a quarter, comes out 59400 wide.
    for (const cad::Point3d& p : border) box.add(m.apply(p));
    // Written even when the box then proves flat, so callers must go by the result and not by out.
    out = box;
    return box.valid() && box.max.x > box.min.x && box.max.y > box.min.y;
}

double FrameUnitsPerMillimetre(const cad::Database& db, const std::string& frameBlock, long numerator,
                               long denominator) {
    // A nested title block has a name other than the frame's, which marks the 1 : 100 case. A
    // missing block yields "" and ends here too.
    if (TitleBlockName(db, frameBlock) != frameBlock) return 100;
    if (numerator < 1 || denominator < 1) return 100;
    // A scale of 1 : 50 gives 50 units per millimetre, and 10 : 1 gives 0.1.
    return static_cast<double>(denominator) / static_cast<double>(numerator);
}

bool FrameSheetSides(const cad::Database& db, const std::string& frameBlock, long numerator, long denominator,
                     int& shortSide, int& longSide) {
    const cad::BlockTableRecord* block = db.block(frameBlock);
    if (!block) return false;
    const std::vector<cad::Point3d> border = OuterBorderVertices(db, *block);
    if (border.empty()) return false;
    cad::Extents3d box;
    for (const cad::Point3d& p : border) box.add(p);
    const double unit = FrameUnitsPerMillimetre(db, frameBlock, numerator, denominator);
    // Whole millimetres, a rounding error of the border's arithmetic aside.
    const auto mm = [unit](double side) { return static_cast<int>(side / unit + 1e-6); };
    const int w = mm(box.max.x - box.min.x), h = mm(box.max.y - box.min.y);
    shortSide = std::min(w, h);
    longSide = std::max(w, h);
    // A side under one millimetre counts as no sheet, though both sides have been written by then.
    return shortSide > 0;
}

std::optional<FrameLayout> LayoutOfDesc(const std::string& desc) {
    const size_t comma = desc.find(',');
    if (comma == std::string::npos) return std::nullopt;
    long orientation = 0, corner = 0;
    // Only the first comma splits: "1,2,3" leaves "2,3" for the corner, which is no whole number
    // and is refused.
    if (!wholeNumber(desc.substr(0, comma), orientation) || !wholeNumber(desc.substr(comma + 1), corner))
        return std::nullopt;
    if ((orientation != 0 && orientation != 1) || corner < 1 || corner > 4) return std::nullopt;
    return FrameLayout{static_cast<int>(orientation), static_cast<int>(corner)};
}

bool SplitFrameName(const std::string& name, long& templateId, long& running, long& third, long& fourth) {
    if (!startsNoCase(name, "_TOLVA_")) return false;
    std::string rest = name.substr(7);
    // Every part a whole number: a name with another part is no system frame
    // (read as numbers it would name template 0).
    long parts[4] = {0, 0, 0, 0};
    // "_TOLVA_5_1_84100_59400" loses 59400, then 84100, then 1, and leaves "5" as the template id.
    // One part too many would leave something like "9_5", which the check after the loop refuses.
    for (int k = 3; k >= 1; --k) {
        const size_t at = rest.rfind('_');
        if (at == std::string::npos || !wholeNumber(rest.substr(at + 1), parts[k])) return false;
        rest.resize(at);
    }
    if (!wholeNumber(rest, parts[0])) return false;
    // The caller's variables are touched only once all four parts have passed.
    templateId = parts[0];
    running = parts[1];
    third = parts[2];
    fourth = parts[3];
    return true;
}

std::string TitleBlockName(const cad::Database& db, const std::string& frameBlock) {
    const cad::BlockTableRecord* frame = db.block(frameBlock);
    if (!frame) return {};
    // The first nested title block in block order decides; erased references do not count.
    for (cad::Handle h : frame->entities)
        if (auto* nested = db.get<cad::BlockReference>(h); nested && !nested->erased && startsNoCase(nested->name, "_TSEAS_"))
            return nested->name;
    return frameBlock;
}

bool ReadFrame(const cad::Database& db, const cad::BlockReference& ref, FrameReading& out) {
    // Starts from an empty reading, so a caller may reuse one object for several frames.
    out = FrameReading{};
    out.blockName = ref.name;
    if (!SplitFrameName(out.blockName, out.templateId, out.running, out.third, out.fourth)) return false;
    const cad::BlockTableRecord* frame = db.block(out.blockName);
    if (!frame) {
        // Still a frame by its name, hence true; only the name and its four numbers are filled in.
        out.problem = FrameProblem::Window;
        return true;
    }
    out.titleBlock = TitleBlockName(db, out.blockName);
    if (const cad::BlockTableRecord* title = db.block(out.titleBlock))
        for (cad::Handle h : title->entities) {
            auto* e = db.object(h);
            if (!e || e->erased) continue;
            // Classes derived from cad::Text would pass the cast too. The class name keeps them
            // out, because an extra entry would shift the positions CarriedValue counts by.
            if (auto* t = dynamic_cast<const cad::Text*>(e); t && e->className() == "AcDbText") {
                out.texts.push_back(e->id());
                out.textValues.push_back(t->text);
            } else if (auto* mt = dynamic_cast<const cad::MText*>(e)) {
                out.texts.push_back(e->id());
                out.textValues.push_back(mt->contents);
            }
        }
    for (const cad::Attribute* a : db.attributes(ref)) {
        const std::string& tag = a->tag;
        if (sameNoCase(tag, "Desc")) {
            out.desc = a->text;
        } else if (tag.size() > 1 && (tag[0] == 'A' || tag[0] == 'a')) {
            long id = 0;
            // The digit is checked first because wholeNumber alone would let "A-5" or "A 5"
            // through as ids.
            if (tag[1] >= '0' && tag[1] <= '9' && wholeNumber(tag.substr(1), id))
                out.valueAttributes[id] = {a->id(), a->text};
        }
    }
    out.descLayout = LayoutOfDesc(out.desc);
    out.hasBorder = OuterBorder(db, ref, *frame, out.border);
    if (out.descLayout) out.layout = *out.descLayout;
    else if (out.hasBorder) out.layout = layoutOfBorder(out.border, ref.position);
    // Size is tested first, so a frame lacking both size and border reports Size. A missing border
    // is no problem when "Desc" gives the layout, so check hasBorder before using border.
    if (out.third <= 0 || out.fourth <= 0) out.problem = FrameProblem::Size;
    else if (!out.hasBorder && !out.descLayout) out.problem = FrameProblem::Window;
    return true;
}

std::string FrameRemark(const FrameReading& frame) { return frame.descLayout ? std::string() : frame.desc; }

std::optional<std::string> CarriedValue(const FrameReading& frame, long attributeId, int textPosition) {
    // An attribute that is present wins even when its text is empty; the title-block text serves
    // only when the attribute is missing.
    if (auto it = frame.valueAttributes.find(attributeId); it != frame.valueAttributes.end()) return it->second.second;
    if (textPosition >= 0 && static_cast<size_t>(textPosition) < frame.textValues.size())
        return frame.textValues[static_cast<size_t>(textPosition)];
    return std::nullopt;
}

std::string RefusalText(const std::string& blockName, FrameProblem problem) {
    // Every problem other than Values and Size, None included, gets the last wording, so this is
    // meant for a frame that has a problem.
    const char* what = problem == FrameProblem::Values ? "属性值"
                       : problem == FrameProblem::Size ? "图幅"
                                                        : "图框范围";
    return "图框" + blockName + "的" + what + "无法完整读取，该图框未入库！";
}

}  // namespace framekit
