/*
 * Builds and reads the contents of annotation texts, and finds, hides and shows annotations in the
 * drawing. An annotation is recognised by extended data of the application kReviewApp, and
 * entities belonging together share the stamp kept there. ListAnnotations gives the stamps of the
 * texts, and ShowAnnotation takes one back to switch all entities that carry it.
 */
#include "review/annotations.h"

#include <chrono>
#include <ctime>

#include "cad/entity.h"
#include "cad/entities/text.h"
#include "cad/tables.h"
#include "review/review_marks.h"
#include "win/gbk.h"

namespace folio {

namespace {

// All entities carrying the annotations' application, of a type when given.
cad::SelectionSet annotated(cad::Editor& ed, const char* type = nullptr) {
    cad::SelectionFilter filter;
    if (type) filter.push_back(cad::Group::str(0, type));
    filter.push_back(cad::Group::str(1001, kReviewApp));
    cad::SelectionSet s;
    // A failed selection becomes an empty one, so the callers simply loop over nothing.
    if (ed.ssget("A", nullptr, nullptr, &filter, s) != cad::RTNORM) s.clear();
    return s;
}

void redrawAll(cad::Editor& ed) { ed.command({"_.redrawall"}); }

}  // namespace

// The brace added at the end closes the one kAnnotationPrefix opens; AnnotationPlainText relies on
// it.
std::string AnnotationContents(std::string_view text) {
    std::string out(kAnnotationPrefix);
    out += text;
    out += '}';
    return out;
}

std::string AnnotationPlainText(std::string_view contents) {
    const size_t close = contents.rfind('}');
    if (close == std::string_view::npos) return {};
    std::string_view body = contents.substr(0, close);
    // The prefix is taken off by matching it: the text is UTF-8 here, so a
    // count of 22 bytes would cut into the font name.
    if (body.substr(0, kAnnotationPrefix.size()) == kAnnotationPrefix) {
        body.remove_prefix(kAnnotationPrefix.size());
    } else {
        // Another font prefix is cut by its length in GBK, and head.size() turns that into UTF-8
        // bytes. With "宋体" 22 GBK bytes are 24 in UTF-8, as each of the two characters takes 3
        // bytes instead of 2.
        const std::string head = win::gbkTruncate(body, 22);
        body.remove_prefix(head.size());
    }
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        // Only "\P" is translated; other backslash codes pass through as they are.
        if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == 'P') {
            out += "\r\n";
            ++i;
        } else {
            out += body[i];
        }
    }
    return out;
}

std::string JoinAnnotationLines(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only before an LF, so "a", CR, LF, "b" gives "a\Pb" while a lone CR stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') out += "\\P";
        else out += text[i];
    }
    return out;
}

std::string AnnotationStamp(const cad::DbObject& e) {
    for (const cad::Group& g : e.xdataFor(kReviewApp))
        if (g.code == 1000) return g.value;
    return {};
}

std::string AnnotationTimeNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void EnsureAnnotationStyle(cad::Database& db) {
    // An existing style is left alone, whatever font it has.
    if (db.textStyle(kAnnotationStyle)) return;
    if (cad::TextStyleTableRecord* st = db.addTextStyle(kAnnotationStyle)) st->font = "宋体";
}

std::vector<AnnotationRow> ListAnnotations(cad::Editor& ed) {
    std::vector<AnnotationRow> rows;
    cad::Database* db = ed.database();
    if (!db) return rows;
    // Only MTEXT gets a row; other entities of an annotation are reached through its stamp.
    for (cad::ObjectId id : annotated(ed, "MTEXT")) {
        auto* m = db->get<cad::MText>(id);
        if (!m) continue;
        rows.push_back({id, AnnotationPlainText(m->contents), AnnotationStamp(*m), m->invisible == 0});
    }
    return rows;
}

int ShowAnnotation(cad::Editor& ed, std::string_view stamp, bool hide) {
    cad::Database* db = ed.database();
    if (!db) return 0;
    int n = 0;
    // No type is given, so a text and the marks sharing its stamp switch together.
    for (cad::ObjectId id : annotated(ed)) {
        auto* e = dynamic_cast<cad::Entity*>(db->object(id));
        if (!e || !win::textEqualsNoCase(AnnotationStamp(*e), stamp)) continue;
        e->invisible = hide ? 1 : 0;
        ++n;
    }
    // The drawing counts as modified only when something was set; the redraw happens either way.
    if (n) ed.markModified();
    redrawAll(ed);
    return n;
}

int ShowAllAnnotations(cad::Editor& ed, bool hide) {
    cad::Database* db = ed.database();
    if (!db) return 0;
    int n = 0;
    for (cad::ObjectId id : annotated(ed))
        if (auto* e = dynamic_cast<cad::Entity*>(db->object(id))) {
            e->invisible = hide ? 1 : 0;
            ++n;
        }
    if (n) ed.markModified();
    redrawAll(ed);
    return n;
}

void BlinkAnnotation(cad::Editor& ed, std::string_view stamp, bool hidden) {
    // For a visible annotation the loop hides, shows and hides, and the last call shows it again;
    // a hidden one runs the other way round.
    bool hide = !hidden;
    for (int i = 0; i < 3; ++i) {
        ShowAnnotation(ed, stamp, hide);
        ed.clock().pause(std::chrono::milliseconds(100));
        hide = !hide;
    }
    ShowAnnotation(ed, stamp, hidden);
}

}  // namespace folio
