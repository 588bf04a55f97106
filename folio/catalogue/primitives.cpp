// The maker's drawing primitives and text styles: everything a layout draws
// goes through these, into model space on the current layer, recorded in
// createdIds.
#include <cmath>
#include <cstdio>
#include <exception>

#include "cad/entities.h"
#include "cad/operations.h"
#include "cad/tables.h"
#include "catalogue/maker.h"
#include "shell/module.h"
#include "win/gbk.h"

namespace folio {

namespace {

// Entities carry their layer by name, so this yields a name even when the header holds none: "0"
// then. The layer record itself is not looked up here; IsCurrentLayerUnlocked does that.
std::string currentLayer(const cad::Database& db) {
    if (const auto* h = db.headerVariable("$CLAYER"); h && !h->groups.empty() && !h->groups[0].value.empty())
        return h->groups[0].value;
    return "0";
}

// Cuts space characters only; tabs and line ends stay. A text of nothing but blanks becomes empty.
std::string trimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character all lie above 'z', so
// Chinese style names pass through unchanged.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Gives the first live record in table order that the predicate accepts, or null. The record stays
// the database's; callers must not delete it.
cad::TextStyleTableRecord* findStyle(const cad::Database& db, const std::function<bool(const std::string&)>& match) {
    const auto* table = db.table(cad::TableKind::Style);
    if (!table) return nullptr;
    for (cad::Handle h : table->records)
        if (auto* s = db.get<cad::TextStyleTableRecord>(h); s && !s->erased && match(s->name)) return s;
    return nullptr;
}

// The control codes of the module's shape font.
const std::vector<int>& specialCodes() {
    // Built on the first call and shared afterwards. The list has gaps, so a code between two
    // entries, such as 135 or 139, does not select the shape font.
    static const std::vector<int> codes = [] {
        std::vector<int> c = {127, 128, 129, 130, 131, 132, 133, 134, 136, 137, 138, 140, 141, 142, 143};
        for (int v = 145; v <= 161; ++v) c.push_back(v);
        for (int v : {169, 174, 182, 184, 190, 191}) c.push_back(v);
        for (int v = 194; v <= 199; ++v) c.push_back(v);
        for (int v : {206, 207, 212, 213}) c.push_back(v);
        for (int v = 228; v <= 231; ++v) c.push_back(v);
        for (int v : {238, 239, 244, 245, 251}) c.push_back(v);
        return c;
    }();
    return codes;
}

}  // namespace

// The entity is taken over whatever the outcome, so a caller cannot retry with it after false.
// outId is written only on success.
bool AppendToModelSpace(cad::Database& db, cad::ObjectId& outId, std::unique_ptr<cad::Entity> entity) {
    if (!entity || !db.modelSpace()) return false;
    cad::Entity* e = db.appendEntity(db.modelSpace(), std::move(entity));
    if (!e) return false;
    outId = e->id();
    return true;
}

bool HasSpecialCharCode(const std::string& text) {
    if (text.find("%%") != std::string::npos)
        for (int code : specialCodes())
            if (text.find("%%" + std::to_string(code)) != std::string::npos) return true;
    if (text.find("\\U+00") != std::string::npos)
        for (int code : specialCodes()) {
            // Seven characters and the terminator fill the buffer exactly, as the largest code,
            // 251, still needs just two hex digits. Code 182 is searched as "\U+00B6", in
            // capitals.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\U+00%02X", code);
            if (text.find(escape) != std::string::npos) return true;
        }
    return false;
}

bool IsCurrentLayerUnlocked(const cad::Database& db) {
    // A current layer without a record in the table counts as not unlocked.
    const auto* layer = db.layer(currentLayer(db));
    return layer && !layer->isLocked();
}

int ListTextStyles(const cad::Database& db, std::vector<std::string>& names) {
    const auto* table = db.table(cad::TableKind::Style);
    if (!table) return 0;
    for (cad::Handle h : table->records) {
        const auto* s = db.get<cad::TextStyleTableRecord>(h);
        // A handle that does not lead to a text style ends the listing with 0; names appended
        // before it stay in the vector. Erased styles are merely skipped.
        if (!s) return 0;
        if (!s->erased) names.push_back(trimBlanks(s->name));
    }
    return 1;
}

// e must not be null, as its layer is set before anything is checked. Pass record = false for an
// entity that will be erased again, so that createdIds does not keep the id of something gone.
bool CDwgListMaker::append(std::unique_ptr<cad::Entity> e, cad::ObjectId* id, bool record) {
    if (!m_db) return false;
    e->layer = currentLayer(*m_db);
    cad::ObjectId got;
    if (!AppendToModelSpace(*m_db, got, std::move(e))) return false;
    // Only what was really appended is recorded.
    if (record) createdIds.push_back(got);
    if (id) *id = got;
    return true;
}

std::string CDwgListMaker::styleName(cad::ObjectId id) const {
    const auto* s = m_db ? m_db->get<cad::TextStyleTableRecord>(id) : nullptr;
    // An id that leads to no style record gives "Standard", so an entity still gets a style name.
    return s ? s->name : std::string("Standard");
}

int CDwgListMaker::AddLine(const cad::Point3d& base, double sx, double sy, double ex, double ey) {
    auto l = std::make_unique<cad::Line>();
    l->start = {base.x + sx, base.y + sy, base.z};
    l->end = {base.x + ex, base.y + ey, base.z};
    return append(std::move(l)) ? 1 : 0;
}

int CDwgListMaker::AddPolyline(const std::vector<cad::Point3d>& points, double width, bool open) {
    auto pl = std::make_unique<cad::Polyline2d>();
    // Bit 1 is the closed flag of a polyline.
    pl->flags = open ? 0 : 1;
    pl->defaultStartWidth = pl->defaultEndWidth = width;
    for (const auto& p : points) {
        auto v = std::make_unique<cad::Vertex2d>();
        v->position = {p.x, p.y, 0};
        v->startWidth = v->endWidth = width;
        pl->addVertex(std::move(v));
    }
    append(std::move(pl));
    return 1;
}

int CDwgListMaker::AddText(const cad::Point3d& base, int attachment, double dx, double dy, const std::string& text,
                           double height, double width) {
    if (!m_db) return 0;
    const cad::Point3d at{base.x + dx, base.y + dy, base.z};
    // The codes are tested first because such a text must stay in one piece in the shape style;
    // the mtext route below would give it the catalogue style.
    if (HasSpecialCharCode(text)) {
        cad::ObjectId shx;
        GetShapeTextStyle(shx);
        auto t = std::make_unique<cad::Text>();
        t->text = text;
        t->position = t->alignmentPoint = at;
        t->height = height;
        t->widthFactor = widthFactor;
        t->style = styleName(shx);
        // Only the middle row of attachments is translated, for example 5 to centred and
        // vertically middle. Any other value keeps the default alignment of a new text. Both
        // points are set to the same place, so either alignment finds its anchor there.
        if (attachment == 4 || attachment == 5 || attachment == 6) {
            t->hAlign = attachment == 4 ? cad::kTextLeft : attachment == 5 ? cad::kTextCenter : cad::kTextRight;
            t->vAlign = cad::kTextVMid;
        }
        return append(std::move(t)) ? 1 : 0;
    }
    auto mt = std::make_unique<cad::MText>();
    mt->contents = text;
    mt->attachment = attachment;
    mt->location = at;
    mt->height = height;
    mt->width = width;
    mt->style = styleName(textStyleId);
    // A text that names one of these fonts carries its own formatting, which the single-line
    // pieces below would lose by being set to the catalogue style.
    const bool formatted = text.find("华文彩云") != std::string::npos || text.find("黑体") != std::string::npos;
    cad::ObjectId id;
    // The mtext is recorded only if it stays. Otherwise it is a helper that lets the explosion
    // work out line breaks and positions, and it is erased below.
    if (!append(std::move(mt), &id, formatted)) return 0;
    if (formatted) return 1;
    // The explosion reads the mtext through its id, so it has to come before the erase. The pieces
    // are not in the drawing yet; each is appended on its own.
    auto pieces = cad::explode(*m_db, id);
    m_db->erase(m_db->handleOf(id));
    for (auto& piece : pieces) {
        auto* t = dynamic_cast<cad::Text*>(piece.get());
        // An empty line makes no text.
        if (!t || t->text.empty()) continue;
        // Set through t while piece still owns the text; the append below moves it away. A failing
        // append returns 0, and pieces already appended stay drawn and recorded.
        t->style = styleName(textStyleId);
        t->widthFactor = widthFactor;
        if (!append(std::move(piece))) return 0;
    }
    return 1;
}

int CDwgListMaker::AddTickMark(const cad::Point3d& base, double dx, double dy) {
    const cad::Point3d p{base.x + dx, base.y + dy, base.z};
    // An open line of zero width through four points around p: a short hook at the left, the low
    // point at y -1.6641, then the long stroke up to the right. The mark is about 5.03 wide and
    // 3.36 high, and p lies inside its extents, not at a corner.
    AddPolyline({{p.x - 2.3102, p.y - 0.5788, p.z}, {p.x - 2.0569, p.y, p.z}, {p.x - 0.5726, p.y - 1.6641, p.z},
                 {p.x + 2.7217, p.y + 1.7002, p.z}},
                0, true);
    return 1;
}

int CDwgListMaker::InsertLogoBlock(const cad::Point3d& base, double dx, double dy, const std::string& blockName) {
    if (!m_db) return 0;
    // The name becomes part of a file path, so separators and ".." are refused to keep the read
    // inside the logo folder.
    if (blockName.empty() || blockName.find_first_of("/\\") != std::string::npos || blockName.find("..") != std::string::npos)
        return 0;
    if (!m_db->block(blockName)) {
        const std::string folder = ModuleFolder();
        if (folder.empty()) return 0;
        // A logo drawing that is missing or cannot be read inserts nothing.
        try {
            // The parts are joined without a separator, so ModuleFolder() has to end in one.
            if (!cad::insertFileAsBlock(*m_db, folder + "logo/" + blockName + ".dxf", blockName)) return 0;
        } catch (const std::exception&) {
            return 0;
        }
    }
    // The reference names its block, so the definition must be in the drawing before one is
    // appended.
    if (!m_db->block(blockName)) return 0;
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = blockName;
    ref->position = {base.x + dx, base.y + dy, base.z};
    ref->scale = {1, 1, 1};
    return append(std::move(ref)) ? 1 : 0;
}

// The outcome is in textStyleId, not in the return value, which is 0 on every path; InitTextStyle
// likewise returns false throughout. An existing style is matched in any letter case and used as
// it stands, its font and width untouched. Without a database, or when the style cannot be added,
// textStyleId keeps its value.
int CDwgListMaker::CreateListTextStyle() {
    if (!m_db) return 0;
    if (auto* s = findStyle(*m_db, [](const std::string& n) { return upper(n) == "ZLIST"; })) {
        textStyleId = s->id();
        return 0;
    }
    auto* s = m_db->addTextStyle("zList");
    if (!s) return 0;
    // A TrueType face: its file and, in the "ACAD" xdata, its family name.
    s->font = "simsun.ttc";
    s->bigFont.clear();
    s->widthFactor = widthFactor;
    s->setXdata("ACAD", {cad::Group::str(1000, "宋体"), cad::Group::integer(1071, 0)});
    textStyleId = s->id();
    return 0;
}

bool CDwgListMaker::InitTextStyle() {
    CreateListTextStyle();
    return false;
}

int CDwgListMaker::SetTextStyleByName(const std::string& name) {
    if (!m_db || !m_db->table(cad::TableKind::Style)) return 0;
    // Only the table's name is trimmed, so pass a name without outer blanks, as ListTextStyles
    // gives them.
    if (auto* s = findStyle(*m_db, [&](const std::string& n) { return win::textEqualsNoCase(trimBlanks(n), name); }))
        textStyleId = s->id();
    return 1;
}

// Returns true on every path. styleId is left alone when the style can be neither found nor added,
// so a caller can fill it with a fallback first, as the template's AddText does with the catalogue
// style.
bool CDwgListMaker::GetShapeTextStyle(cad::ObjectId& styleId) {
    if (!m_db) return true;
    auto* s = findStyle(*m_db, [](const std::string& n) { return n == "ZUNRO_SHX"; });
    if (!s) {
        s = m_db->addTextStyle("ZUNRO_SHX");
        if (!s) return true;
        s->font = ModuleFolder() + "zunro.shx";
        s->bigFont = "HZTXT";
        s->widthFactor = widthFactor;
    }
    styleId = s->id();
    return true;
}

}  // namespace folio
