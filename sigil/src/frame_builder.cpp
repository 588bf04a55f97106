/*
 * Builds a drawing frame in a side database and brings it into the working drawing as one block.
 * BuildFrameBlock reads the title block and countersign templates, derives the outer and inner
 * border from the title block's lower right corner, and fits and turns the title block. It then
 * adds the countersign, borders and ruler, inserts the result as a block and places a reference to
 * it. Everything up to that insertion is in template units, and the reference's scale converts
 * them to the drawing's. The template drawings are private to one call, so a failure before the
 * insertion leaves the working drawing's entities alone.
 */
#include "frame_builder.h"

#include <cmath>
#include <cstdio>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/insert.h"
#include "cad/entities/curves.h"
#include "cad/entities/polylines.h"
#include "cad/entities/text.h"
#include "cad/operations.h"
#include "frames.h"
#include "messages.h"
#include "queries.h"
#include "template_files.h"
#include "ui/message_box.h"

namespace sigil {

namespace {

// Owns the template drawing it was read from, so each early return frees it. The box comes from
// the placement record, not from the entities, and the scale is filled for a title block only.
struct SideDrawing {
    std::unique_ptr<cad::Database> db;
    ExtentsBox box;
    TemplateScale scale;
};

// A template drawing with its placement record; false after message 17.
// A record that gives no box, or a scale number below 1, counts as no
// template: the sizes below divide by the scale.
bool readSideDrawing(TemplateFileKind kind, int templateId, int series, SideDrawing& out) {
    const std::string drawing = TemplateFilePath(TemplateDrawingFileName(kind, templateId, series));
    const std::string record = TemplateFilePath(TemplatePlacementFileName(kind, templateId, series));
    bool ok = !drawing.empty() && !record.empty();
    if (ok) {
        // A file that cannot be parsed is turned into a null database, so it ends in the same
        // message as a missing path or record.
        try {
            out.db = cad::readDxfFile(drawing);
        } catch (const std::exception&) {
            out.db.reset();
        }
        ok = out.db != nullptr;
    }
    if (ok) {
        // ReadPlacementRecord answers true on failure, hence the negation. The countersign has no
        // scale of its own and is used in the title block's units.
        ok = kind == TemplateFileKind::TitleBlock ? !ReadPlacementRecord(record, out.box, &out.scale)
                                                  : !ReadPlacementRecord(record, out.box, nullptr);
        // Both numbers matter: a numerator of 0 would break the ratio in BuildFrameBlock, and a
        // denominator of 0 would make that ratio 0, by which the reference's scale is divided.
        if (ok && kind == TemplateFileKind::TitleBlock) ok = out.scale.numerator >= 1 && out.scale.denominator >= 1;
    }
    if (!ok) ShowResMessage(nullptr, kMsgFrameUndefined, kCaptionInternal);
    return ok;
}

// Goes on after an entity that fails, so the user gets one message however many fail. After a
// false some entities have moved and others have not, and the database should not be used further.
bool transformAll(cad::Database& db, const std::vector<cad::Handle>& entities, const cad::Matrix3d& m) {
    bool ok = true;
    for (cad::Handle h : entities)
        if (!cad::transformEntity(db, db.idOf(h), m)) ok = false;
    if (!ok) ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
    return ok;
}

// Model space, the first paper space and the further ones, as the frame scan
// visits them.
std::vector<cad::BlockTableRecord*> allSpaces(cad::Database& db) {
    std::vector<cad::BlockTableRecord*> spaces;
    if (auto* model = db.modelSpace()) spaces.push_back(model);
    if (auto* paper = db.block("*PAPER_SPACE")) spaces.push_back(paper);
    // Tries the suffixes 0 to 97 one by one; a gap in the numbering is passed over and does not
    // end the search.
    for (int i = 0; i < 98; ++i)
        if (auto* more = db.block("*Paper_Space" + std::to_string(i))) spaces.push_back(more);
    return spaces;
}

std::unique_ptr<cad::Entity> line(double x1, double y1, double x2, double y2) {
    auto l = std::make_unique<cad::Line>();
    l->start = {x1, y1, 0};
    l->end = {x2, y2, 0};
    return l;
}

std::unique_ptr<cad::Entity> border(const StampRect& r, double width) {
    auto pl = std::make_unique<cad::LwPolyline>();
    // Runs clockwise from the lower left corner; the closed flag supplies the bottom side.
    pl->points = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}};
    pl->setClosed(true);
    pl->constantWidth = width;
    return pl;
}

// An open two-dimensional polyline of the centring marks, 50 units wide.
std::unique_ptr<cad::Entity> mark(std::initializer_list<std::pair<double, double>> points) {
    auto pl = std::make_unique<cad::Polyline2d>();
    pl->defaultStartWidth = pl->defaultEndWidth = 50;
    for (const auto& [x, y] : points) {
        auto v = std::make_unique<cad::Vertex2d>();
        v->position = {x, y, 0};
        v->startWidth = v->endWidth = 50;
        pl->addVertex(std::move(v));
    }
    return pl;
}

// Collects lines and labels and puts them into model space together in append. It keeps a
// reference to the database, which therefore has to outlive it.
class RulerPieces {
public:
    RulerPieces(cad::Database& db, double height) : db_(db), height_(height) {}
    void add(std::unique_ptr<cad::Entity> e) { pieces_.push_back(std::move(e)); }
    void label(const std::string& text, double x, double y) {
        auto t = std::make_unique<cad::Text>();
        t->text = text;
        t->height = height_;
        CenterTextStandard(db_, *t, {x, y, 0});
        pieces_.push_back(std::move(t));
    }
    // Nothing reaches the database before this call. The list is emptied on success, so a second
    // call would add nothing twice.
    void append() { AppendToModelSpace(db_, pieces_); }

private:
    cad::Database& db_;
    double height_;
    std::vector<std::unique_ptr<cad::Entity>> pieces_;
};

// Divides the sheet into quarters along the top, bottom and right; the left side stays bare.
// Centre ticks run past the inner border by the width of the gap, quarter ticks stop at it. With
// the outer top at 300 and the inner at 290, the centre tick ends at 280 and the others at 290.
void simpleRuler(RulerPieces& r, const StampRect& o, const StampRect& i) {
    const double wo = o.right - o.left, ho = o.top - o.bottom;
    const double gT = o.top - i.top, gB = i.bottom - o.bottom, gR = o.right - i.right;
    const double cx = o.left + wo * 0.5, qx1 = o.left + wo * 0.25, qx3 = o.left + wo * 0.75;
    const double cy = o.bottom + ho * 0.5, qy1 = o.bottom + ho * 0.25, qy3 = o.bottom + ho * 0.75;
    r.add(line(cx, o.top, cx, i.top - gT));
    r.add(line(qx1, o.top, qx1, i.top));
    r.add(line(qx3, o.top, qx3, i.top));
    r.add(line(cx, o.bottom, cx, i.bottom + gB));
    r.add(line(qx1, o.bottom, qx1, i.bottom));
    r.add(line(qx3, o.bottom, qx3, i.bottom));
    r.add(line(o.right, cy, i.right - gR, cy));
    r.add(line(o.right, qy1, i.right, qy1));
    r.add(line(o.right, qy3, i.right, qy3));
    // Odd eighths are the middles of the quarters: on a width of 400 the ticks stand at 100, 200
    // and 300 and the labels at 50, 150, 250 and 350.
    const double eighths[4] = {0.125, 0.375, 0.625, 0.875};
    for (int k = 0; k < 4; ++k) r.label(std::to_string(k + 1), o.left + wo * eighths[k], i.top + gT * 0.5);
    for (int k = 0; k < 4; ++k) r.label(std::to_string(k + 1), o.left + wo * eighths[k], o.bottom + gB * 0.5);
    // Letters climb from the bottom, A lowest, the reverse of gridRuler.
    for (int k = 0; k < 4; ++k) r.label(std::string(1, static_cast<char>('A' + k)), i.right + gR * 0.5, o.bottom + ho * eighths[k]);
}

void gridRuler(RulerPieces& r, const StampRect& o, const StampRect& i, int sizeGroup) {
    // Cells across and down by size group. Groups 4 and 5 hold zeros and, like a group out of
    // range, get no ruler at all. The other counts are even, which the centre ticks below depend
    // on.
    static const int columns[6] = {16, 12, 8, 6, 0, 0};
    static const int rows[6] = {12, 8, 6, 4, 0, 0};
    const int nX = sizeGroup >= 0 && sizeGroup < 6 ? columns[sizeGroup] : 0;
    const int nY = sizeGroup >= 0 && sizeGroup < 6 ? rows[sizeGroup] : 0;
    if (nX == 0 || nY == 0) return;
    const double wo = o.right - o.left, ho = o.top - o.bottom;
    const double gT = o.top - i.top, gB = i.bottom - o.bottom, gR = o.right - i.right;
    const double cx = o.left + wo * 0.5, cy = o.bottom + ho * 0.5;
    r.add(line(cx, o.top, cx, i.top - gT));
    r.add(line(cx, o.bottom, cx, i.bottom + gB));
    r.add(line(o.right, cy, i.right - gR, cy));
    // Reaches inside the border by the right-hand gap, so both side ticks are equally long there
    // even when the left margin is wider.
    r.add(line(o.left, cy, i.left + gR, cy));
    for (int k = 1; k < nX; ++k) {
        // The middle division already has its longer centre tick. As the count is even, half of it
        // is exactly the middle.
        if (k == nX / 2) continue;
        const double x = o.left + wo * k / nX;
        r.add(line(x, o.top, x, i.top));
        r.add(line(x, o.bottom, x, i.bottom));
    }
    for (int k = 1; k < nY; ++k) {
        if (k == nY / 2) continue;
        const double y = o.bottom + ho * k / nY;
        r.add(line(o.right, y, i.right, y));
        r.add(line(o.left, y, i.left, y));
    }
    for (int j = 1; j <= nX; ++j) {
        // The middle of cell j: with 8 cells on a width of 800, cell 1 is labelled at 50 and cell
        // 2 at 150.
        const double x = o.left + wo * (2 * j - 1) / (2.0 * nX);
        r.label(std::to_string(j), x, o.top - gT * 0.5);
        r.label(std::to_string(j), x, i.bottom - gB * 0.5);
    }
    static const char letters[] = "ABCDEFGHIJKL";
    for (int j = 1; j <= nY; ++j) {
        // Measured from the top, so A is the uppermost row.
        const double y = o.top - ho * (2 * j - 1) / (2.0 * nY);
        // Twelve letters cover the tallest grid of twelve rows; the remainder keeps the index in
        // range should the table grow.
        const std::string letter(1, letters[(j - 1) % 12]);
        r.label(letter, i.right + gR * 0.5, y);
        r.label(letter, o.left + (i.left - o.left) * 0.5, y);
    }
}

// Fixed template units, whatever the drawing scale.
void centringMarks(RulerPieces& r, const StampRect& o, const StampRect& i, const FrameRequest& req) {
    const double cx = (o.left + o.right) / 2, cy = (o.bottom + o.top) / 2;
    constexpr double kTick = 500, kHalf = 5000;
    // Only the upright sheet of code 40 takes the other layout; other upright sheets are marked
    // like lying ones.
    if (!(req.sizeCode == 40 && req.upright)) {
        r.add(mark({{cx, o.top}, {cx, i.top - kTick}}));
        r.add(mark({{o.left, cy}, {i.left + kTick, cy}}));
        r.add(mark({{o.right, cy}, {i.right - kTick, cy}}));
        // Eight ticks 1000 apart, none at the centre or the ends, because the two outlines that
        // follow draw those strokes.
        for (double dx : {-4000.0, -3000.0, -2000.0, -1000.0, 1000.0, 2000.0, 3000.0, 4000.0})
            r.add(mark({{cx + dx, i.bottom}, {cx + dx, i.bottom - kTick}}));
        r.add(mark({{cx, i.bottom - kTick}, {cx + kHalf, i.bottom - kTick}, {cx + kHalf, i.bottom}}));
        // Starts above the border so that its first stroke is the bottom centre mark. Together
        // with the right half it closes a bar 10000 long and 500 deep below the inner border.
        r.add(mark({{cx, i.bottom + kTick}, {cx, i.bottom - kTick}, {cx - kHalf, i.bottom - kTick}, {cx - kHalf, i.bottom}}));
        return;
    }
    // An upright A4-0 sheet carries its graduation on the right side.
    r.add(mark({{cx, o.top}, {cx, i.top - kTick}}));
    r.add(mark({{cx, o.bottom}, {cx, i.bottom + kTick}}));
    r.add(mark({{o.left, cy}, {i.left + kTick, cy}}));
    for (double dy : {-4000.0, -3000.0, -2000.0, -1000.0, 1000.0, 2000.0, 3000.0, 4000.0})
        r.add(mark({{i.right, cy + dy}, {i.right + kTick, cy + dy}}));
    // The same bar turned to stand on the outer side of the right border: upper half first, then
    // the lower half, whose first stroke crosses the border as the centre mark.
    r.add(mark({{i.right + kTick, cy}, {i.right + kTick, cy + kHalf}, {i.right, cy + kHalf}}));
    r.add(mark({{i.right - kTick, cy}, {i.right + kTick, cy}, {i.right + kTick, cy - kHalf}, {i.right, cy - kHalf}}));
}

}  // namespace

void CurrentSpaceName(const cad::Database& db, std::string& name) {
    name = "*Model_Space";
    auto* ed = cad::Editor::current();
    // The space variables describe the editor's own drawing; for another database they say
    // nothing, and model space is the answer.
    if (!ed || ed->database() != &db) return;
    // TILEMODE 0 alone is not enough: inside a floating viewport CVPORT is 2 or more and new
    // entities belong to model space. The defaults also lead to model space when a variable cannot
    // be read.
    if (ed->sysvars().getInt("TILEMODE").value_or(1) == 0 && ed->sysvars().getInt("CVPORT").value_or(2) == 1)
        name = "*Paper_Space";
}

// The block must already be defined in the database. The reference returned belongs to the
// database, and the caller may go on changing it in place; null means that nothing usable was
// placed.
cad::BlockReference* InsertFrameReference(cad::Database& db, const std::string& blockName, double x, double y,
                                          double scale) {
    std::string spaceName;
    CurrentSpaceName(db, spaceName);
    auto* space = db.block(spaceName);
    if (!space || !db.block(blockName)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return nullptr;
    }
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = blockName;
    ref->position = {x, y, 0};
    ref->scale = {scale, scale, scale};
    return static_cast<cad::BlockReference*>(db.appendEntity(space, std::move(ref)));
}

void ScaleDatabaseEntities(cad::Database& db, double factor, const ExtentsBox& box) {
    auto* model = db.modelSpace();
    if (!model) return;
    // The lower right corner stays fixed because BuildFrameBlock hangs the borders on it. A box
    // from 0 to 90 scaled by 100/90 then runs from -10 to 90.
    transformAll(db, model->entities, cad::Matrix3d::scaling(factor, factor, factor, {box.maxX, box.minY, 0}));
}

void PlaceTitleBlockUpright(const StampRect& inner, const ExtentsBox& s, cad::Database& db,
                            const FrameRequest& request, int templateId) {
    const int position = ReadTemplatePosition(templateId, static_cast<signed char>(request.sizeCode));
    const double sw = s.maxX - s.minX;
    const double iw = inner.right - inner.left, ih = inner.top - inner.bottom;
    // The rotation acts first, then the shift. Position 1 ends in the upper right corner of the
    // inner border: a box of 180 by 60 at the origin, with 400 of inner height, turns to x -60..0,
    // y 0..180 and moves by 180 and 220 to x 120..180, y 220..400. Position 2 turns it half round
    // into the upper left corner. Any other position leaves it where it is.
    cad::Matrix3d m;
    if (position == 1)
        m = cad::Matrix3d::translation({sw, ih - sw, 0}) * cad::Matrix3d::rotation(cad::kPi / 2, {0, 0, 1}, {s.minX, s.minY, 0});
    else if (position == 2)
        m = cad::Matrix3d::translation({-iw, ih, 0}) * cad::Matrix3d::rotation(cad::kPi, {0, 0, 1}, {s.maxX, s.minY, 0});
    else
        return;
    // Stops at the first space that fails; transformAll has already told the user.
    for (auto* space : allSpaces(db))
        if (!transformAll(db, space->entities, m)) return;
}

// True means failure, the opposite of transformAll. Entities appended before a failure stay in the
// database, and their emptied pointers remain in the list, which is cleared only on success.
bool AppendToModelSpace(cad::Database& db, std::vector<std::unique_ptr<cad::Entity>>& entities) {
    auto* model = db.block("*Model_Space");
    if (!model) return true;
    for (auto& e : entities)
        if (e && !db.appendEntity(model, std::move(e))) return true;
    entities.clear();
    return false;
}

void CenterTextStandard(const cad::Database& db, cad::Text& text, const cad::Point3d& point) {
    if (auto* styles = db.table(cad::TableKind::Style))
        for (cad::Handle h : styles->records)
            if (auto* style = db.get<cad::TextStyleTableRecord>(h))
                if (style->name == "Standard" || style->name == "STANDARD" || style->name == "standard") {
                    text.style = style->name;
                    break;
                }
    // In DXF terms 1 is centred horizontally and 2 is middle vertically. With such a justification
    // the alignment point governs the placing, so it must be set as well as the position.
    text.hAlign = 1;
    text.vAlign = 2;
    text.alignmentPoint = point;
    text.position = point;
}

// Kind 1 draws centring marks and 2 the grid; every other value falls to the simple ruler.
void DrawStampRulerOfKind(cad::Database& db, int kind, const StampRect& outer, const StampRect& inner,
                          double textHeight, const FrameRequest& request) {
    RulerPieces pieces(db, textHeight);
    if (kind == 1) centringMarks(pieces, outer, inner, request);
    else if (kind == 2) gridRuler(pieces, outer, inner, request.sizeGroup);
    else simpleRuler(pieces, outer, inner);
    pieces.append();
}

void DrawStampRuler(cad::Database& db, const StampRect& outer, const StampRect& inner, double textHeight,
                    const FrameRequest& request) {
    DrawStampRulerOfKind(db, ReadSetupdeskIntValue("DrawStampRuler"), outer, inner, textHeight, request);
}

cad::ObjectId BuildFrameBlock(const std::vector<StampTemplateEntry>& list, const FrameRequest& req) {
    auto* ed = cad::Editor::current();
    cad::Database* working = ed ? ed->database() : nullptr;
    if (!working || req.templateIndex < 0 || req.templateIndex >= static_cast<int>(list.size())) {
        ShowResMessage(nullptr, kMsgFrameUndefined, kCaptionInternal);
        return {};
    }
    const int templateId = list[req.templateIndex].templateId;
    // The tens digit picks the template files: code 40 gives series 4, and codes 40 to 49 share
    // one pair of templates.
    const int series = req.sizeCode / 10;
    SideDrawing title, seal;
    if (!readSideDrawing(TemplateFileKind::TitleBlock, templateId, series, title)) return {};
    if (!readSideDrawing(TemplateFileKind::Countersign, templateId, series, seal)) return {};

    // Template units per sheet unit, and the same for margins, which are given in hundredths. At
    // 1:100 r is 100 and f is 1, so a margin of 2500 covers 2500 template units, or 25 on the
    // sheet.
    const double r = static_cast<double>(title.scale.denominator) / static_cast<double>(title.scale.numerator);
    const double f = r / 100;
    const ExtentsBox& S = title.box;
    const ExtentsBox& L = seal.box;
    const TemplateMargins& mg = req.margins;
    // Sheet height runs along x and width along y. At 1:100, height 420, width 297, left margin
    // 2500, other margins 500 and the title block's corner at (40000, 0), the outer border spans x
    // -1500..40500, y -500..29200 and the inner one x 1000..40000, y 0..28700.
    StampRect outer, inner;
    outer.right = S.maxX + f * mg.right;
    outer.left = outer.right - req.height * r;
    outer.bottom = S.minY - f * mg.bottom;
    outer.top = outer.bottom + req.width * r;
    inner.left = outer.left + f * mg.left;
    inner.right = S.maxX;
    inner.bottom = S.minY;
    inner.top = outer.top - f * mg.top;

    // A title block nearly as wide (or high) as the border is fitted to it.
    const double sw = S.maxX - S.minX, iw = inner.right - inner.left;
    // Above nine tenths the block is meant to fill the border: 36000 on 39000 is 0.92 and is
    // stretched, 30000 is 0.77 and stays. One wider than the border is shrunk by the same rule.
    if (sw != iw && iw != 0 && sw / iw > 0.9) ScaleDatabaseEntities(*title.db, iw / sw, S);
    const double sh = S.maxY - S.minY, ih = inner.top - inner.bottom;
    if (sh != ih && ih != 0 && sh / ih > 0.9) ScaleDatabaseEntities(*title.db, ih / sh, S);

    // With the base at the lower left corner, the position given to the reference below is where
    // that corner lands. It has to be set before the insertion.
    seal.db->setInsertionBase({L.minX, L.minY, 0});
    // Must come before the countersign and borders are added, since it moves every entity of the
    // title drawing and would turn them too.
    if (req.upright) PlaceTitleBlockUpright(inner, S, *title.db, req, templateId);

    const std::string sealName = SealBlockName(templateId, NextFrameSerial());
    if (!cad::insertAsBlock(*title.db, *seal.db, sealName)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return {};
    }
    std::vector<std::unique_ptr<cad::Entity>> added;
    auto sealRef = std::make_unique<cad::BlockReference>();
    sealRef->name = sealName;
    // Puts the countersign outside the inner border, its upper right corner on the border's upper
    // left one. A box of 2000 by 10000 at an inner corner of (1000, 28700) is placed at (-1000,
    // 18700).
    sealRef->position = {inner.left - (L.maxX - L.minX), inner.top - (L.maxY - L.minY), 0};
    added.push_back(std::move(sealRef));
    added.push_back(border(outer, f * mg.outside));
    added.push_back(border(inner, f * mg.inside));
    if (AppendToModelSpace(*title.db, added)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return {};
    }
    if (req.ruler) DrawStampRuler(*title.db, outer, inner, 0.5 * f * mg.top, req);

    // Corners are 0 upper left, 1 lower left, 2 upper right and otherwise lower right, always of
    // the outer border. The switch for upright frames below relies on the same numbering.
    const double baseX = req.baseCorner == 0 || req.baseCorner == 1 ? outer.left : outer.right;
    const double baseY = req.baseCorner == 0 || req.baseCorner == 2 ? outer.top : outer.bottom;
    title.db->setInsertionBase({baseX, baseY, 0});

    // Takes the serial the countersign's name was made with and only then advances it, so both
    // blocks of a frame share a number.
    const long serial = NextFrameSerial()++;
    const std::string name = FrameBlockName(templateId, serial, static_cast<long>(req.height * req.scale),
                                            static_cast<long>(req.width * req.scale));
    if (!cad::insertAsBlock(*working, *title.db, name)) {
        ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
        return {};
    }
    // The block is already drawn r times sheet size, so only the rest is applied: drawn at 100 and
    // wanted at 50, it is scaled by 0.5.
    cad::BlockReference* ref = InsertFrameReference(*working, name, req.x, req.y, req.scale / r);
    if (!ref) return {};
    // The quarter turn clockwise swings the frame about its base corner, and a different corner
    // then takes that corner's place. The shift brings the chosen corner back to the requested
    // point: for corner 0 the turned frame lies to the left of the point, so it moves right by the
    // sheet width.
    if (req.upright) {
        const double s = req.scale;
        ref->rotation = -cad::kPi / 2;
        switch (req.baseCorner) {
            case 0: ref->position = {req.x + req.width * s, req.y, 0}; break;
            case 1: ref->position = {req.x, req.y + req.height * s, 0}; break;
            case 2: ref->position = {req.x, req.y - req.height * s, 0}; break;
            default: ref->position = {req.x - req.width * s, req.y, 0}; break;
        }
    }
    // True means failure. The frame stays in the drawing and its id is still returned; the message
    // asks the user to repair the cause and place the frame again.
    if (RecordBuiltFrame(*ref, req.templateIndex, req.sizeCode, req.ninetyDegree, req.margins))
        ui::MessageBox(nullptr, "加入图签信息失败,请修复后重盖图框。", LoadResString(kCaptionInternal), ui::MB_OK);
    ed->markModified();
    return ref->id();
}

}  // namespace sigil
