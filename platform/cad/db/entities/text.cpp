// Texts and mtexts, measured by the host's metrics rule.
#include <algorithm>
#include <cmath>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/tables.h"
#include "cad/entities/text.h"
#include "cad/metrics.h"
#include "common.h"
#include "spec_registry.h"

namespace cad {

namespace {
// Gates the alignment point in textFields. box() makes the same test: with both alignments 0 the
// text hangs from position.
bool isAligned(const DbObject& o) {
    auto& t = static_cast<const Text&>(o);
    return t.hAlign != 0 || t.vAlign != 0;
}
}  // namespace

std::vector<FieldDef> textFields() {
    // Shared by TEXT, ATTDEF and ATTRIB. vAlign is left out because its code differs: 73 for TEXT,
    // but 74 for the attribute kinds, where 73 is the field length.
    return concat(entityFields(),
                  {subclass("AcDbText"), field<&Text::thickness>(39, kSkipDefault), field<&Text::position>(10),
                   field<&Text::height>(40), field<&Text::text>(1), angleField<&Text::rotation>(50, kSkipDefault),
                   field<&Text::widthFactor>(41, kSkipDefault), angleField<&Text::oblique>(51, kSkipDefault),
                   field<&Text::style>(7), field<&Text::generation>(71, kSkipDefault),
                   field<&Text::hAlign>(72, kSkipDefault), field<&Text::alignmentPoint>(11).onlyIf(&isAligned),
                   field<&Text::normal>(210, kSkipDefault)});
}

// ---- TEXT
const ObjectSpec& Text::classSpec() {
    // The AcDbText marker appears a second time, ahead of the vertical alignment.
    static const ObjectSpec s = makeSpec<Text>(
        "TEXT", "AcDbText", true,
        concat(textFields(), {subclass("AcDbText"), field<&Text::vAlign>(73, kSkipDefault)}));
    return s;
}

// Returns the corners in order from the lower left: lower right, upper right, upper left. x0 and
// y0 are the lower left corner relative to the anchor, before rotation.
std::array<Point3d, 4> Text::box() const {
    double w = textWidth(text, height, widthFactor);
    double h = height;
    Point3d anchor = (hAlign == 0 && vAlign == 0) ? position : alignmentPoint;
    double rot = rotation;
    double x0 = 0;
    double y0 = 0;
    switch (hAlign) {
    case kTextCenter: x0 = -w / 2; break;
    case kTextRight: x0 = -w; break;
    // Middle centres the text both ways on the alignment point, whatever vAlign says.
    case kTextMiddle:
        x0 = -w / 2;
        y0 = -h / 2;
        break;
    case kTextAligned:
    case kTextFit: {
        // For aligned and fit text the two points are the ends of the baseline, and they replace
        // the stored rotation.
        Vector3d d = alignmentPoint - position;
        double len = std::hypot(d.x, d.y);
        anchor = position;
        // When the points coincide there is no direction, so the text keeps its own width and
        // rotation.
        if (len > 0) {
            rot = std::atan2(d.y, d.x);
            // Aligned text keeps its proportions, fit text its height. With width 10, height 2 and
            // points 20 apart, aligned gives height 4 and fit stays at 2. The height must be
            // computed before w is overwritten.
            if (hAlign == kTextAligned && w > 0) h = height * len / w;
            w = len;
        }
        break;
    }
    default: break;
    }
    // Vertical alignment applies to the remaining horizontal modes. Other vAlign values leave the
    // box standing on the anchor: for height 2 it spans 0 to 2, while top spans -2 to 0.
    if (hAlign != kTextMiddle && hAlign != kTextAligned && hAlign != kTextFit) {
        if (vAlign == kTextVMid) y0 = -h / 2;
        else if (vAlign == kTextTop) y0 = -h;
    }
    Matrix3d m = Matrix3d::translation(anchor) * Matrix3d::rotation(rot);
    return {m.apply({x0, y0, 0}), m.apply({x0 + w, y0, 0}), m.apply({x0 + w, y0 + h, 0}), m.apply({x0, y0 + h, 0})};
}
bool Text::transformBy(const Matrix3d& m) {
    // The baseline direction is mapped and turned back into an angle, which needs the old
    // rotation, so it comes before the assignment below.
    Vector3d x = m.applyVector({std::cos(rotation), std::sin(rotation), 0});
    double s = m.scaleFactor();
    position = m.apply(position);
    alignmentPoint = m.apply(alignmentPoint);
    rotation = angleOf(x);
    // widthFactor stays as it is: the width already follows the height.
    height *= s;
    normal = m.applyVector(normal).normal();
    return true;
}
std::optional<Extents3d> Text::extents() const {
    Extents3d e;
    for (const Point3d& p : box()) e.add(p);
    return e;
}

// ---- MTEXT
const ObjectSpec& MText::classSpec() {
    // Codes 42 and 43 are read-only fields here, since hook(2) writes freshly measured values in
    // their place. hook(1) carries the contents.
    static const ObjectSpec s = makeSpec<MText>(
        "MTEXT", "AcDbMText", true,
        concat(entityFields(),
               {subclass("AcDbMText"), field<&MText::location>(10), field<&MText::height>(40),
                field<&MText::width>(41), field<&MText::attachment>(71), field<&MText::drawingDirection>(72),
                hook(1), field<&MText::style>(7), field<&MText::normal>(210, kSkipDefault),
                field<&MText::direction>(11, kSkipDefault), field<&MText::actualWidth>(42, kReadOnly),
                field<&MText::actualHeight>(43, kReadOnly), hook(2), angleField<&MText::rotation>(50, kSkipDefault),
                field<&MText::lineSpacingStyle>(73), field<&MText::lineSpacingFactor>(44)}));
    return s;
}
size_t MText::readHook(std::span<const Group> g, size_t i, int) {
    // Long contents arrive as several 3 groups and a closing 1, so each piece is appended in file
    // order.
    if (g[i].code == 3 || g[i].code == 1) {
        contents += g[i].value;
        return 1;
    }
    return 0;
}
void MText::writeHook(int id, DxfSink& out) const {
    if (id == 2) {
        out.real(42, actualWidthByRule());
        out.real(43, actualHeightByRule());
        return;
    }
    // Chunks of at most 250 bytes in the file, cut between characters.
    std::string enc = encodeDxfString(contents);
    size_t pos = 0;
    // The last piece, of up to 250 bytes, is left for the code 1 below. 600 plain bytes give 250,
    // 250 and 100; empty contents still write one empty group.
    while (enc.size() - pos > 250) {
        size_t end = pos;
        while (end < enc.size()) {
            size_t unit = 1;
            unsigned char c = static_cast<unsigned char>(enc[end]);
            // unit is the length of what must not be split: a two-byte character, a seven-byte \U+
            // escape or a caret with the character after it.
            if (c >= 0x81) unit = 2;
            else if (c == '\\' && enc.compare(end, 3, "\\U+") == 0 && end + 7 <= enc.size()) unit = 7;
            else if (c == '^' && end + 1 < enc.size()) unit = 2;
            // A unit that would cross the limit starts the next chunk: at 249 bytes a two-byte
            // character ends the chunk there. Units are far shorter than 250, so each chunk makes
            // progress.
            if (end + unit - pos > 250) break;
            end += unit;
        }
        out.encoded(3, std::string_view(enc).substr(pos, end - pos));
        pos = end;
    }
    out.encoded(1, std::string_view(enc).substr(pos));
}
double MText::directionAngle() const {
    // A direction of (1, 0) counts as unset, and rotation then decides. Any other direction wins
    // over rotation.
    if (direction.x != 1 || direction.y != 0) return std::atan2(direction.y, direction.x);
    return rotation;
}
double MText::styleWidthFactor() const {
    const Database* db = database();
    const TextStyleTableRecord* s = db ? db->textStyle(style) : nullptr;
    // No database, an unknown style or a factor that is not positive all give 1.
    return s && s->widthFactor > 0 ? s->widthFactor : 1.0;
}
std::vector<MText::Line> MText::layoutLines() const {
    const double factor = styleWidthFactor();
    std::vector<std::string> lines = mtextLines(contents, height, width, factor);
    double step = mtextLineStep(height, lineSpacingFactor);
    // The first line takes one height and each further line a step: three lines of height 2 with
    // step 3 make 8.
    double total = height + step * static_cast<double>(lines.size() > 0 ? lines.size() - 1 : 0);
    // Attachments 1 to 9 run row by row from the top left: 6 gives column 2, row 1, the middle
    // right. Values outside the range are clamped.
    int col = (std::clamp(attachment, 1, 9) - 1) % 3;
    int row = (std::clamp(attachment, 1, 9) - 1) / 3;
    double top = row == 0 ? 0 : row == 1 ? total / 2 : total;
    Matrix3d m = Matrix3d::translation(location) * Matrix3d::rotation(directionAngle());
    std::vector<Line> out;
    for (size_t k = 0; k < lines.size(); ++k) {
        Line l;
        l.text = lines[k];
        l.width = textWidth(l.text, height, factor);
        l.widthFactor = factor;
        double x = col == 0 ? 0 : col == 1 ? -l.width / 2 : -l.width;
        // The baseline lies one height below the top of its line. With top 0, height 2 and step 3
        // the baselines are -2, -5 and -8, the last at the bottom of the total height.
        double y = top - height - static_cast<double>(k) * step;
        l.position = m.apply({x, y, 0});
        out.push_back(std::move(l));
    }
    return out;
}
double MText::actualWidthByRule() const {
    const double factor = styleWidthFactor();
    double w = 0;
    // Breaks the lines with the same arguments as layoutLines, so the measured width matches the
    // laid-out text. No lines give 0.
    for (const std::string& l : mtextLines(contents, height, width, factor)) w = std::max(w, textWidth(l, height, factor));
    return w;
}
double MText::actualHeightByRule() const {
    size_t n = mtextLines(contents, height, width, styleWidthFactor()).size();
    return height + mtextLineStep(height, lineSpacingFactor) * static_cast<double>(n > 0 ? n - 1 : 0);
}
bool MText::transformBy(const Matrix3d& m) {
    // Read through directionAngle before anything changes, so it works whichever of direction and
    // rotation held the angle.
    Vector3d d = m.applyVector({std::cos(directionAngle()), std::sin(directionAngle()), 0});
    double s = m.scaleFactor();
    location = m.apply(location);
    direction = d.normal();
    // The angle now lives in direction. If that comes out as (1, 0), directionAngle falls back to
    // rotation, and an old value there would turn the text again.
    rotation = 0;
    height *= s;
    // Scaled along with the height, so the wrapping width keeps its ratio to the letters.
    width *= s;
    normal = m.applyVector(normal).normal();
    return true;
}
std::optional<Extents3d> MText::extents() const {
    double w = actualWidthByRule(), h = actualHeightByRule();
    int col = (std::clamp(attachment, 1, 9) - 1) % 3;
    int row = (std::clamp(attachment, 1, 9) - 1) / 3;
    // left and top place the box around the location as in layoutLines. Attachment 5 with w = 10
    // and h = 4 spans -5 to 5 across and 2 down to -2.
    double left = col == 0 ? 0 : col == 1 ? -w / 2 : -w;
    double top = row == 0 ? 0 : row == 1 ? h / 2 : h;
    Matrix3d m = Matrix3d::translation(location) * Matrix3d::rotation(directionAngle());
    Extents3d e;
    // All four corners are added because after a rotation any of them can be the outermost.
    e.add(m.apply({left, top, 0}));
    e.add(m.apply({left + w, top, 0}));
    e.add(m.apply({left, top - h, 0}));
    e.add(m.apply({left + w, top - h, 0}));
    return e;
}
}  // namespace cad
