/*
 * Keeps redline annotations in the drawing itself: a stamp in each entity's extended data ties the
 * parts of an annotation together, and the named dictionary holds marks for the drawing as a
 * whole. Lookups start with a selection by application name and then compare stamps. Showing,
 * hiding and flashing all end in SetVisible, which rewrites a single group of the entity. The
 * annotation style is not in the drawing but goes through the library's configuration calls.
 */
#include "review/annotations.h"

#include <algorithm>

#include "cad/editor.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "vaultdb_binding.h"
#include "win/gbk.h"

namespace tessel {

namespace sds = cad::sds;

AuditParam ReadAuditParam() {
    return dbops::ReadAnnotationStyle([](const char* key, const char* fallback) {
        std::string value;
        Vaultdb().GetConfigInfo(dbops::kAnnotationStyleSection, key, fallback, value);
        return value;
    });
}

void WriteAuditParam(const AuditParam& p) {
    dbops::WriteAnnotationStyle(p, [](const char* key, const std::string& value) {
        Vaultdb().SetConfigInfo(dbops::kAnnotationStyleSection, key, value);
    });
}

void EnsureStrakvelStyle() {
    ResBuf found;
    if (sds::tblsearch("STYLE", kStrakvel, false, found) == RTNORM) return;
    // Group 40 at 0 leaves the style without a fixed height, so each text can have its own; 2.5 in
    // group 42 is only the last height used. A style already present is left as it stands.
    sds::entmake(ResBuf{sds::Item(0, "STYLE"), sds::Item(2, kStrakvel), sds::Item(70, 0), sds::Item(40, 0.0),
                        sds::Item(41, 0.0), sds::Item(50, 0.0), sds::Item(71, 0), sds::Item(42, 2.5),
                        sds::Item(3, "SimSun.ttf"), sds::Item(4, "")});
}

// nullopt means there is no such entry, which callers tell apart from an entry that holds some
// text.
std::optional<std::string> ReviewMark(const char* key) {
    EntityName nod;
    ResBuf entry;
    if (sds::namedobjdict(nod) != RTNORM || sds::dictsearch(nod, key, false, entry) != RTNORM) return std::nullopt;
    return TextOf(entry, 2);
}

bool WriteReviewMark(const char* key, const std::string& value) {
    EntityName nod, xr;
    if (sds::namedobjdict(nod) != RTNORM) return false;
    // Clears the key for dictadd. The result is ignored, since on a first write there is nothing
    // to remove.
    sds::dictremove(nod, key);
    // entmakex makes the record without an owner; the dictadd below gives it one.
    if (sds::entmakex(ResBuf{sds::Item(0, "XRECORD"), sds::Item(2, value)}, xr) != RTNORM) return false;
    return sds::dictadd(nod, key, xr) == RTNORM;
}

void RemoveReviewMark(const char* key) {
    EntityName nod;
    ResBuf entry;
    if (sds::namedobjdict(nod) == RTNORM && sds::dictsearch(nod, key, false, entry) == RTNORM)
        sds::dictremove(nod, key);
}

std::string StampOf(const ResBuf& l) {
    const ResBuf x = l.xdata(kReviewApp);
    const sds::Item* s = x.find(1000);
    return s ? s->text() : std::string();
}

std::string StampOf(EntityName e) {
    ResBuf l;
    // The application name must be passed here, because a plain entget returns no extended data to
    // read the stamp from.
    if (sds::entgetx(e, {kReviewApp}, l) != RTNORM) return {};
    return StampOf(l);
}

std::vector<EntityName> AnnotatedEntities(const char* type) {
    ResBuf filter;
    if (type) filter.push(sds::Item(0, type));
    filter.push(sds::Item(1001, kReviewApp));
    sds::PickSet set;
    // "X" searches the whole drawing instead of the screen, so annotations that are hidden now are
    // found and can be shown again.
    if (sds::ssget("X", nullptr, nullptr, &filter, set) != RTNORM) return {};
    return TakeSetMembers(set);
}

std::set<std::string> UsedStamps() {
    std::set<std::string> used;
    for (EntityName e : AnnotatedEntities()) used.insert(Trimmed(StampOf(e)));
    return used;
}

std::vector<EntityName> EntitiesOfStamp(const std::string& stamp, const char* type) {
    std::vector<EntityName> out;
    const std::string key = Trimmed(stamp);
    // An empty stamp matches annotated entities that have no stamp text, since both sides then
    // compare as "".
    for (EntityName e : AnnotatedEntities(type))
        if (win::textEqualsNoCase(Trimmed(StampOf(e)), key)) out.push_back(e);
    return out;
}

void SetVisible(EntityName e, bool visible) {
    ResBuf l;
    if (sds::entget(e, l) != RTNORM) return;
    // Group 60 belongs with the entity's common groups, after its layer.
    std::vector<sds::Item>& items = l.items();
    // Old entries go first so that the list ends with exactly one group 60.
    std::erase_if(items, [](const sds::Item& i) { return i.code == 60; });
    auto layer = std::find_if(items.begin(), items.end(), [](const sds::Item& i) { return i.code == 8; });
    items.insert(layer == items.end() ? items.end() : layer + 1, sds::Item(60, visible ? 0 : 1));
    sds::entmod(l);
    sds::entupd(e);
}

std::string AnnotationText(const ResBuf& mtext) {
    std::string text;
    for (const sds::Item& it : mtext) {
        // Extended data starts at -3, and its strings are no part of the text.
        if (it.code == -3) break;
        if (it.code == 3) text += it.text();
    }
    text += TextOf(mtext, 1);
    // The search resumes 2 further on because the replacement is also two characters long: "A\PB"
    // becomes "A", CR LF, "B" and goes on at "B".
    for (size_t at = text.find("\\P"); at != std::string::npos; at = text.find("\\P", at + 2))
        text.replace(at, 2, "\r\n");
    return text;
}

}  // namespace tessel

namespace tessel {

std::vector<AnnotationRow> ListAnnotationTexts(bool withChunks) {
    std::vector<AnnotationRow> rows;
    for (EntityName e : AnnotatedEntities("MTEXT")) {
        ResBuf l;
        if (sds::entgetx(e, {kReviewApp}, l) != RTNORM) continue;
        AnnotationRow r;
        r.text = e;
        if (withChunks) {
            r.content = AnnotationText(l);
        } else {
            r.content = TextOf(l, 1);
            for (size_t at = r.content.find("\\P"); at != std::string::npos; at = r.content.find("\\P", at + 2))
                r.content.replace(at, 2, "\r\n");
        }
        r.stamp = StampOf(l);
        const sds::Item* v = l.find(60);
        r.visible = !v || v->integer() == 0;
        rows.push_back(std::move(r));
    }
    return rows;
}

void ShowAnnotation(const std::string& stamp, bool visible, const char* type) {
    for (EntityName e : EntitiesOfStamp(stamp, type)) SetVisible(e, visible);
}

void FlashAnnotation(const std::vector<EntityName>& entities, int steps, bool firstHidden, bool finallyVisible) {
    cad::Editor* ed = cad::Editor::current();
    bool hidden = firstHidden;
    for (int i = 0; i < steps; ++i) {
        // Four steps with firstHidden false give shown, hidden, shown, hidden. The loop can thus
        // end in either state, and the pass after it sets the final one.
        for (EntityName e : entities) SetVisible(e, !hidden);
        if (ed) ed->clock().pause(std::chrono::milliseconds(100));
        hidden = !hidden;
    }
    for (EntityName e : entities) {
        SetVisible(e, finallyVisible);
        sds::redraw(e, 3);
    }
}

}  // namespace tessel
