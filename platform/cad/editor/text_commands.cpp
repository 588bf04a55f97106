// The text commands: TEXT and DTEXT (lines of single-line text), MTEXT and
// ATTDEF. Text is measured by the host's metrics rule, so the next line of
// TEXT lies where an mtext would put it.
#include <cmath>
#include <string_view>

#include "cad/editor.h"
#include "cad/metrics.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad::detail {

namespace {

struct Justification {
    const char* keyword;
    const char* where;  // of the point asked for
    int h, v;           // DXF 72 and 73
};

// Left must stay first, since Placement takes row 0 as its default. The keywords offered by
// askPlacement are built from this table, but its prompt text lists them by hand, so a new row
// needs both.
const Justification kJustifications[] = {
    {"Left", "start point", kTextLeft, kTextBase},     {"Center", "center point", kTextCenter, kTextBase},
    {"Middle", "middle point", kTextMiddle, kTextBase}, {"Right", "right endpoint", kTextRight, kTextBase},
    {"TL", "top-left point", kTextLeft, kTextTop},      {"TC", "top-center point", kTextCenter, kTextTop},
    {"TR", "top-right point", kTextRight, kTextTop},    {"ML", "middle-left point", kTextLeft, kTextVMid},
    {"MC", "middle-center point", kTextCenter, kTextVMid}, {"MR", "middle-right point", kTextRight, kTextVMid},
    {"BL", "bottom-left point", kTextLeft, kTextBottom}, {"BC", "bottom-center point", kTextCenter, kTextBottom},
    {"BR", "bottom-right point", kTextRight, kTextBottom},
};

// Where and how a text goes: what TEXT and ATTDEF ask before the text itself.
struct Placement {
    Point3d at;  // UCS
    // Points into the static table and is never null, so place() can read it unchecked.
    const Justification* just = &kJustifications[0];
    std::string style;
    double height = 2.5;
    double widthFactor = 1;
    double rotation = 0;  // radians, in the UCS
};

// Fills p with the defaults from the system variables and returns 1 when the style fixes the text
// height, 0 when the height is still to be asked for. A TEXTSTYLE naming no existing style falls
// back to Standard for this command only; the variable is left alone.
int currentStyle(Editor& ed, Placement& p) {
    p.style = ed.sysvars().getString("TEXTSTYLE").value_or("Standard");
    p.height = ed.sysvars().getReal("TEXTSIZE").value_or(2.5);
    const TextStyleTableRecord* style = ed.database()->textStyle(p.style);
    if (!style) {
        p.style = "Standard";
        style = ed.database()->textStyle(p.style);
    }
    // The style may be missing even after the fallback, and a width factor of zero or less counts
    // as 1.
    p.widthFactor = style && style->widthFactor > 0 ? style->widthFactor : 1;
    ed.print("Current text style:  \"" + p.style + "\"  Text height:  " + formatReal(p.height) + "\n");
    // The comma expression stores the fixed height in p before yielding 1.
    return style && style->fixedHeight > 0 ? (p.height = style->fixedHeight, 1) : 0;
}

// Enter keeps the present style and counts as success. An unknown name returns RTERROR, which
// askPlacement passes on, so the command ends rather than asking again.
int askStyle(Editor& ed, Placement& p) {
    std::string name;
    int r = ed.getString("Enter style name <" + p.style + ">:", false, name);
    if (r != RTNORM) return r;
    if (name.empty()) return RTNORM;
    const TextStyleTableRecord* style = ed.database()->textStyle(name);
    if (!style) {
        ed.print("Cannot find text style \"" + name + "\".\n");
        return RTERROR;
    }
    // Stores the record's own name, not the spelling typed.
    ed.sysvars().set("TEXTSTYLE", style->name);
    p.style = style->name;
    p.widthFactor = style->widthFactor > 0 ? style->widthFactor : 1;
    return RTNORM;
}

// Loops until a point is given. Style changes p and asks for the point again, while Justify asks
// for a keyword and then for that justification's own point, which ends the loop. Height and
// rotation follow, with the point as the base of both.
int askPlacement(Editor& ed, Placement& p) {
    const bool fixed = currentStyle(ed, p) == 1;
    for (;;) {
        // Set again on each pass, because a Style answer runs another prompt in between.
        ed.initGet(0, "Justify Style");
        int r = ed.getPoint("Specify start point of text or [Justify/Style]:", nullptr, p.at);
        if (r == RTNORM) break;
        if (r != RTKWORD) return required(r);
        if (iequal(ed.lastInput(), "Style")) {
            if ((r = askStyle(ed, p)) != RTNORM) return r;
            continue;
        }
        std::string keywords;
        for (const auto& j : kJustifications) keywords += std::string(j.keyword) + " ";
        ed.initGet(0, keywords);
        std::string kw;
        r = ed.getKeyword("Enter an option [Left/Center/Middle/Right/TL/TC/TR/ML/MC/MR/BL/BC/BR]:", kw);
        if (r != RTNORM) return required(r);
        for (const auto& j : kJustifications)
            if (kw == j.keyword) p.just = &j;
        r = ed.getPoint("Specify " + std::string(p.just->where) + " of text:", nullptr, p.at);
        if (r != RTNORM) return required(r);
        break;
    }
    // A style with a fixed height gets no height prompt and leaves TEXTSIZE untouched.
    if (!fixed) {
        double h = p.height;
        ed.initGet(RSG_NOZERO | RSG_NONEG);
        int r = ed.getDist("Specify height <" + formatReal(p.height) + ">:", &p.at, h);
        if (r == RTNORM) p.height = h;
        else if (r != RTNONE) return r;
        // Written after Enter as well as after a new value; currentStyle reads it back as the next
        // command's default.
        ed.sysvars().set("TEXTSIZE", p.height);
    }
    double rot = 0;
    int r = ed.getAngle("Specify rotation angle of text <0>:", &p.at, rot);
    // Enter leaves the rotation at the 0 that Placement starts with.
    if (r == RTNORM) p.rotation = rot;
    else if (r != RTNONE) return r;
    return RTNORM;
}

// Fills the text fields of t (a text or an attribute definition) at the UCS point.
void place(Editor& ed, Text& t, const Placement& p, const Point3d& at, std::string text) {
    const Ucs& ucs = ed.ucs();
    t.text = std::move(text);
    t.height = p.height;
    t.widthFactor = p.widthFactor;
    t.style = p.style;
    // The angle was given in the UCS but is stored in world terms, so the turn of the UCS x axis
    // is added: 10 degrees in a UCS turned by 30 is stored as 40.
    t.rotation = p.rotation + std::atan2(ucs.xAxis.y, ucs.xAxis.x);
    t.position = ucs.toWorld(at);
    t.hAlign = p.just->h;
    t.vAlign = p.just->v;
    if (t.hAlign != kTextLeft || t.vAlign != kTextBase) {
        // The point given is the alignment point; the start point follows by the metrics rule.
        t.alignmentPoint = t.position;
        // box() measures t itself, so the text, height, width factor, style, rotation and
        // alignment have to be filled in before this call.
        t.position = t.box()[0];
    }
}

// TEXT and DTEXT: a line of text for each answer, each below the last, until
// an empty answer.
int textCommand(Editor& ed) {
    Placement p;
    int r = askPlacement(ed, p);
    if (r != RTNORM) return r;
    const double step = mtextLineStep(p.height);
    Point3d at = p.at;
    for (;;) {
        std::string text;
        r = ed.getString("Enter text:", true, text);
        // Each line is added as soon as it is typed, so a cancel here keeps the earlier lines.
        if (r != RTNORM) return r;
        if (text.empty()) return RTNORM;
        auto t = std::make_unique<Text>();
        place(ed, *t, p, at, std::move(text));
        ed.addEntity(std::move(t));
        // Steps at right angles to the baseline. Rotation 0 moves by (0, -step), and 90 degrees by
        // (step, 0), to the right of text reading upwards. The UCS rotation is the right one here,
        // as at is a UCS point that place() converts later.
        at = at + Vector3d{std::sin(p.rotation) * step, -std::cos(p.rotation) * step, 0};
    }
}

// MTEXT: a box (or a width), then its lines until an empty answer.
int mtextCommand(Editor& ed) {
    Placement p;
    // The result can be ignored: the height is only a default here, which the Height option may
    // replace.
    currentStyle(ed, p);
    Point3d a, b;
    int r = ed.getPoint("Specify first corner:", nullptr, a);
    if (r != RTNORM) return required(r);
    int attachment = kTopLeft;
    // Negative means no width was given, and the box drawn then supplies it. The Width option
    // refuses negative input, so an answer can't be mistaken for this mark.
    double width = -1;
    static const char* kAttach[] = {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};
    for (;;) {
        ed.initGet(0, "Height Justify Rotation Width");
        r = ed.getCorner("Specify opposite corner or [Height/Justify/Rotation/Width]:", a, b);
        if (r == RTNORM) break;
        if (r != RTKWORD) return required(r);
        const std::string kw = ed.lastInput();
        if (kw == "Height") {
            double h = p.height;
            ed.initGet(RSG_NOZERO | RSG_NONEG);
            if ((r = ed.getDist("Specify height <" + formatReal(p.height) + ">:", &a, h)) == RTNORM) p.height = h;
            else if (r != RTNONE) return r;
        } else if (kw == "Justify") {
            ed.initGet(0, "TL TC TR ML MC MR BL BC BR");
            std::string j;
            r = ed.getKeyword("Enter justification [TL/TC/TR/ML/MC/MR/BL/BC/BR] <TL>:", j);
            // Enter goes back to TL even when another justification was chosen on an earlier pass.
            if (r == RTNONE) j = "TL";
            else if (r != RTNORM) return r;
            // Attachments are numbered from 1 along the rows of kAttach, so MC at index 4 becomes
            // 5. The column and row arithmetic below relies on this order.
            for (int i = 0; i < 9; ++i)
                if (j == kAttach[i]) attachment = i + 1;
        } else if (kw == "Rotation") {
            double rot = 0;
            if ((r = ed.getAngle("Specify rotation angle <0>:", &a, rot)) == RTNORM) p.rotation = rot;
            else if (r != RTNONE) return r;
        } else {
            ed.initGet(RSG_NONEG);
            // A width ends the loop without an opposite corner, so b is never set on this path and
            // the text is attached at the first corner.
            if ((r = ed.getDist("Specify width:", &a, width)) != RTNORM) return required(r);
            break;
        }
    }
    auto m = std::make_unique<MText>();
    Point3d location = a;
    if (width < 0) {
        // The attachment point of the box drawn.
        const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        // For corners (0,0) and (10,4), MC is 5, giving column 1 and row 1 and so the point (5,2);
        // BR is 9, giving column 2 and row 2 and so (10,0). Row 0 is the top, hence the larger y.
        const int col = (attachment - 1) % 3, row = (attachment - 1) / 3;
        location = {col == 0 ? x0 : col == 1 ? (x0 + x1) / 2 : x1, row == 0 ? y1 : row == 1 ? (y0 + y1) / 2 : y0, a.z};
        width = x1 - x0;
    }
    std::string contents;
    for (;;) {
        std::string line;
        r = ed.getString("Enter text:", true, line);
        // Nothing has been added yet, so a cancel here drops the lines typed so far, unlike in
        // TEXT.
        if (r != RTNORM) return r;
        if (line.empty()) break;
        // Lines are joined by the mtext paragraph code, with none before the first.
        contents += (contents.empty() ? "" : "\\P") + line;
    }
    if (contents.empty()) return RTNORM;
    const Ucs& ucs = ed.ucs();
    m->location = ucs.toWorld(location);
    m->height = p.height;
    m->width = width;
    m->attachment = attachment;
    m->contents = contents;
    m->style = p.style;
    m->rotation = p.rotation + std::atan2(ucs.xAxis.y, ucs.xAxis.x);
    // Derived from the stored rotation so that the two agree.
    m->direction = {std::cos(m->rotation), std::sin(m->rotation), 0};
    ed.addEntity(std::move(m));
    return RTNORM;
}

// ATTDEF: modes, tag, prompt and default value, then the text's place.
int attdefCommand(Editor& ed) {
    static const std::pair<const char*, int> kModes[] = {{"Invisible", 1}, {"Constant", 2}, {"Verify", 4}, {"Preset", 8}};
    int flags = 0;
    for (;;) {
        std::string modes = "Current attribute modes:";
        for (auto [name, bit] : kModes) modes += std::string(" ") + name + "=" + ((flags & bit) ? "Y" : "N");
        ed.print(modes + "\n");
        ed.initGet(0, "Invisible Constant Verify Preset");
        std::string kw;
        int r = ed.getKeyword("Enter an option to change [Invisible/Constant/Verify/Preset] <done>:", kw);
        if (r == RTNONE) break;
        if (r != RTNORM) return r;
        // Exclusive or toggles the mode, so naming it a second time switches it off again.
        for (auto [name, bit] : kModes)
            if (kw == name) flags ^= bit;
    }
    std::string tag, prompt, value;
    int r = ed.getString("Enter attribute tag name:", false, tag);
    if (r != RTNORM) return r;
    // A definition needs a tag, so an empty answer ends the command as a cancel.
    if (tag.empty()) return RTCAN;
    // A constant attribute is not asked for a prompt. For the others an empty prompt becomes the
    // tag as typed, before it is upper-cased below.
    if (!(flags & 2)) {
        if ((r = ed.getString("Enter attribute prompt:", true, prompt)) != RTNORM) return r;
        if (prompt.empty()) prompt = tag;
    }
    if ((r = ed.getString((flags & 2) ? "Enter attribute value:" : "Enter default attribute value:", true, value)) != RTNORM)
        return r;
    Placement p;
    if ((r = askPlacement(ed, p)) != RTNORM) return r;
    auto def = std::make_unique<AttributeDefinition>();
    place(ed, *def, p, p.at, value);
    def->tag = upper(tag);
    def->prompt = prompt;
    def->attFlags = flags;
    ed.addEntity(std::move(def));
    return RTNORM;
}

}  // namespace

// The plain and dashed names run the same function. The handlers hold ed by reference, so the
// editor must outlive its registered commands.
void registerTextCommands(Editor& ed) {
    addDraftCommand(ed, "TEXT", [&ed] { return textCommand(ed); });
    addDraftCommand(ed, "DTEXT", [&ed] { return textCommand(ed); });
    addDraftCommand(ed, "MTEXT", [&ed] { return mtextCommand(ed); });
    addDraftCommand(ed, "-MTEXT", [&ed] { return mtextCommand(ed); });
    addDraftCommand(ed, "ATTDEF", [&ed] { return attdefCommand(ed); });
    addDraftCommand(ed, "-ATTDEF", [&ed] { return attdefCommand(ed); });
    addDraftAlias(ed, "DT", "DTEXT");
    addDraftAlias(ed, "T", "MTEXT");
    addDraftAlias(ed, "MT", "MTEXT");
    addDraftAlias(ed, "ATT", "ATTDEF");
}

}  // namespace cad::detail
