// Selections: filters, the selection modes and the interactive "Select objects:" loop.
#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "cad/editor.h"
#include "cad/operations.h"
#include "editor_detail.h"
#include "text_util.h"
#include "window_index.h"

namespace cad {

using detail::isBlank;
using detail::parsePoint;
using detail::drawnEntities;
using detail::trim;
using detail::upper;

namespace {
// Turns UTF-8 into code points, so that one ? stands for one character and not for one byte. Only
// ASCII letters are raised to upper case, which makes matching ignore case for them alone.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits of the first byte give the length of the sequence. For the bytes C3 A9,
        // C3 >> 5 is 6, so n is 2; C3 & 1F leaves 3, and 3 << 6 with the low six bits 29 gives E9.
        // A byte that fits no pattern is taken as a character by itself.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : (c & (0x7F >> n));
        // The bound on i + k keeps a sequence cut off at the end of the text from reading past it;
        // i then jumps beyond the size and the loop ends.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp < 128 ? static_cast<char32_t>(std::toupper(static_cast<int>(cp))) : cp);
        i += n;
    }
    return out;
}

// Matches the pattern from pi against the text from ti, up to the end of both. Pattern and text
// must both come from decode, since characters are compared by their upper-case code points.
bool matchOne(const std::u32string& p, size_t pi, const std::u32string& t, size_t ti) {
    while (pi < p.size()) {
        char32_t c = p[pi];
        if (c == U'*') {
            // The star tries every remaining position, including t.size(), so it can stand for
            // nothing or for the whole rest. For "A*C" on "ABC" the rest "C" fails at B, then
            // matches at position 2.
            for (size_t k = ti; k <= t.size(); ++k)
                if (matchOne(p, pi + 1, t, k)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        char32_t x = t[ti];
        bool ok;
        // Each of these takes exactly one character. @ needs only A to Z because the text is
        // already in upper case, and characters beyond ASCII count as neither letter nor digit, so
        // a dot accepts them. A backquote makes the next character literal, as in `# for a number
        // sign; at the very end of a pattern it stands for itself.
        if (c == U'?') ok = true;
        else if (c == U'#') ok = x >= U'0' && x <= U'9';
        else if (c == U'@') ok = (x >= U'A' && x <= U'Z');
        else if (c == U'.') ok = !(x < 128 && std::isalnum(static_cast<int>(x)));
        else if (c == U'`' && pi + 1 < p.size()) ok = p[++pi] == x;
        else ok = c == x;
        if (!ok) return false;
        ++pi;
        ++ti;
    }
    // A pattern used up before the text is no match: "AB" does not match "ABC", but "AB*" does.
    return ti == t.size();
}
}  // namespace

// The pattern is a comma-separated list of alternatives, and the first that holds decides. A
// leading ~ turns its own alternative round: with "~A*,AB" the text "AB" fails the first but
// passes the second. An empty pattern is a single empty alternative and matches only empty text.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
    std::u32string t = decode(text);
    size_t pos = 0;
    while (pos <= pattern.size()) {
        size_t comma = pattern.find(',', pos);
        std::string_view one = pattern.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        bool negate = !one.empty() && one[0] == '~';
        if (negate) one.remove_prefix(1);
        bool m = matchOne(decode(one), 0, t, 0);
        if (m != negate) return true;
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return false;
}

namespace {

bool matchesOne(const DbObject& e, const Group& g);

// The items from i up to the end of the filter or of the group that opened
// them ("AND>", "OR>", "NOT>"), combined with and / or; i ends after them.
// A group left open or a wrong closer makes the filter select nothing.
bool matchesRun(const DbObject& e, const SelectionFilter& f, size_t& i, bool any, const std::string& closer, bool& bad) {
    // The start value is the neutral one, so an empty AND run is true and an empty OR run is
    // false. That is why a filter without items matches every entity.
    bool result = !any;
    size_t items = 0;
    while (i < f.size()) {
        const Group& g = f[i++];
        bool value;
        if (g.code == -4) {
            const std::string op = upper(trim(g.value));
            // At the top level closer is empty, so any closing operator there is bad. NOT holds
            // exactly one item: its run is combined with and, then reversed, and with none or
            // several items it gives false.
            if (op == "AND>" || op == "OR>" || op == "NOT>") {
                if (op != closer) bad = true;
                return bad ? false : (op == "NOT>" ? items == 1 && !result : result);
            }
            // Nested groups are evaluated even when the result is already settled, because the
            // call must move i past the group's closer and find any bad nesting in it.
            if (op == "<AND") value = matchesRun(e, f, i, false, "AND>", bad);
            else if (op == "<OR") value = matchesRun(e, f, i, true, "OR>", bad);
            else if (op == "<NOT") value = matchesRun(e, f, i, false, "NOT>", bad);
            else {
                bad = true;
                return false;
            }
        } else {
            value = matchesOne(e, g);
        }
        ++items;
        result = any ? (result || value) : (result && value);
    }
    // The items ran out although a group was still waiting for its closer.
    if (!closer.empty()) bad = true;
    return result;
}

// Tests a single filter item. Strings go through wildcardMatch, so lists, ~ and wildcards work for
// types, block names, layers and application names, while the colour must be equal as a number.
bool matchesOne(const DbObject& e, const Group& g) {
    switch (g.code) {
            case 0:
                if (!wildcardMatch(g.value, e.dxfName())) return false;
                break;
            // The name is tested on block references only; an entity of another kind fails
            // whatever the pattern, even "*".
            case 2: {
                auto* ref = kindCast<const BlockReference>(&e);
                if (!ref || !wildcardMatch(g.value, ref->name)) return false;
                break;
            }
            case 8:
                if (!wildcardMatch(g.value, entityLayer(e))) return false;
                break;
            case 62:
                if (entityColor(e) != g.asInt()) return false;
                break;
            // Extended data can hold several applications, each opened by a 1001 group with its
            // name; one matching name is enough.
            case 1001: {
                bool found = false;
                for (size_t i = 0; i < e.xdata.size(); ++i)
                    if (e.xdata[i].code == 1001 && wildcardMatch(g.value, e.xdata[i].value)) found = true;
                if (!found) return false;
                break;
            }
            default:
                // A code the host does not filter on selects nothing rather than everything.
                return false;
    }
    return true;
}

}  // namespace

bool Editor::matches(const DbObject& e, const SelectionFilter& filter) const {
    size_t i = 0;
    bool bad = false;
    // The result alone is not enough: a badly nested group gives false, but an outer OR can still
    // come out true through another item. The bad flag then overrules it.
    const bool result = matchesRun(e, filter, i, false, "", bad);
    return result && !bad;
}

// Collects into got and hands it over only at the end, so a failed or cancelled selection leaves
// out as it was. The corners are in UCS coordinates and are needed only for W and C; finding
// nothing is RTERROR, not an empty success.
int Editor::ssget(std::string_view modeIn, const Point3d* p1, const Point3d* p2,
                  const SelectionFilter* filter, SelectionSet& out) {
    Database* db = database();
    if (!db) return RTERROR;
    std::string mode = upper(trim(modeIn));
    SelectionSet got;
    std::unordered_set<ObjectId, ObjectIdHash> taken;
    // The common gate of the modes other than the interactive one: drawn entities only, then the
    // filter, then the set that drops ids already taken. got keeps the order in which the ids were
    // found.
    auto keep = [&](ObjectId id) {
        DbObject* e = drawnEntity(*db, id);
        if (!e) return;
        if (filter && !matches(*e, *filter)) return;
        if (taken.insert(id).second) got.push_back(id);
    };
    auto window = [&](const Point3d& a, const Point3d& b, bool crossing) {
        // The corners may come in any order, so the smaller and larger x and y are sorted out
        // after the change to world coordinates. The z range is practically unbounded, so the
        // height of an entity does not keep it out.
        Point3d wa = ucs_.toWorld(a), wb = ucs_.toWorld(b);
        Extents3d box;
        box.add({std::min(wa.x, wb.x), std::min(wa.y, wb.y), -1e300});
        box.add({std::max(wa.x, wb.x), std::max(wa.y, wb.y), 1e300});
        BlockTableRecord* space = currentSpace();
        if (!space) return;
        WalkBudget walk;
        // Within a command only the entities near the box are tested, each as every entity is outside one.
        if (detail::WindowIndex* index = windowIndex(*space)) {
            // The index only narrows the candidates; testWindow still decides on each, so its
            // answer must be the same as in the full walk below.
            for (DbObject* e : index->near(*db, box))
                if (testWindow(*db, *e, box, crossing, walk)) keep(e->id());
            return;
        }
        for (ObjectId id : drawnEntities(*db, space)) {
            DbObject* e = drawnEntity(*db, id);
            if (e && testWindow(*db, *e, box, crossing, walk)) keep(id);
        }
    };
    if (mode.empty()) {
        // The loop applies the filter itself at each pick, so its result does not go through keep.
        int r = selectInteractive(filter, got);
        if (r != RTNORM) return r;
    } else if (mode == "W" || mode == "C") {
        if (!p1 || !p2) return RTERROR;
        window(*p1, *p2, mode == "C");
    } else if (mode == "X" || mode == "A" || mode == "ALL") {
        // These modes go through every layout block in the block table, not just the current
        // space.
        auto* bt = db->table(TableKind::BlockRecord);
        for (Handle h : bt ? bt->records : std::vector<Handle>{}) {
            auto* b = db->get<BlockTableRecord>(h);
            if (!b || !b->isLayout()) continue;
            for (ObjectId id : drawnEntities(*db, b)) {
                // X also takes entities on frozen layers, A and ALL leave them out. A layer that
                // is not found in the table counts as not frozen.
                if (mode != "X") {
                    auto* layer = db->layer(entityLayer(*db->object(id)));
                    if (layer && layer->isFrozen()) continue;
                }
                keep(id);
            }
        }
    } else if (mode == "P") {
        // Remembered ids go through keep again, since the drawing may have changed since then and
        // this call may have another filter.
        for (ObjectId id : previous_) keep(id);
    } else if (mode == "I") {
        for (ObjectId id : implied_) keep(id);
    } else if (mode == "L") {
        if (auto* e = lastEntity()) keep(e->id());
    } else {
        return RTERROR;
    }
    if (got.empty()) return RTERROR;
    // The copy has to come before the move, which would leave nothing in got to remember.
    previous_ = got;
    out = std::move(got);
    return RTNORM;
}

// Adds to and removes from got until Enter. Ending with nothing selected still returns RTNORM
// here; ssget turns the empty set into RTERROR.
int Editor::selectInteractive(const SelectionFilter* filter, SelectionSet& got) {
    Database* db = database();
    bool removingMode = false;
    // What is selected shows highlighted until the selection ends, however it
    // ends; what was highlighted before stays so.
    struct Lit {
        // ids holds only what this selection lit itself. An entity that was already highlighted is
        // not recorded, so neither its removal nor the destructor switches it off.
        Editor& ed;
        std::vector<ObjectId> ids;
        void set(ObjectId id, bool on) {
            if (on && ed.isHighlighted(id)) return;
            auto it = std::find(ids.begin(), ids.end(), id);
            if (on) ids.push_back(id);
            else if (it == ids.end()) return;
            else ids.erase(it);
            ed.highlight(id, on);
        }
        // As a destructor this also runs on the early returns after a cancel.
        ~Lit() {
            for (ObjectId id : ids) ed.highlight(id, false);
        }
    } lit{*this, {}};
    // Shift with the mouse removes what it points at, whatever the mode.
    auto apply = [&](const std::vector<ObjectId>& ids, bool shifted = false) {
        // Shift can only remove; in Remove mode it changes nothing.
        const bool removing = shifted || removingMode;
        int n = 0;
        for (ObjectId id : ids) {
            DbObject* e = drawnEntity(*db, id);
            if (!e) continue;
            if (filter && !matches(*e, *filter)) continue;
            // The search in got keeps duplicates out, and n counts real changes only. A window
            // over three entities, one of them already selected, prints "2 found, 3 total".
            auto it = std::find(got.begin(), got.end(), id);
            if (removing && it != got.end()) got.erase(it), ++n, lit.set(id, false);
            else if (!removing && it == got.end()) got.push_back(id), ++n, lit.set(id, true);
        }
        print(std::to_string(n) + (removing ? " removed, " : " found, ") + std::to_string(got.size()) + " total\n");
    };
    auto boxSelect = [&](const Point3d& a, const Point3d& b, bool crossing, bool shifted = false) {
        SelectionSet s;
        // The inner call has an explicit mode, so it does not start this loop again, and it gets
        // no filter because apply tests each id anyway. A miss still calls apply with no ids, so
        // that "0 found" is printed.
        if (ssget(crossing ? "C" : "W", &a, &b, nullptr, s) == RTNORM) apply(s, shifted);
        else apply({}, shifted);
    };
    for (;;) {
        PromptRequest req{PromptKind::Selection, removingMode ? "Remove objects:" : "Select objects:", {}, {}};
        echo(req.prompt);
        auto item = nextInput(req);
        // The prompt is recorded with its answer on both paths: as RTCAN when it was cancelled or
        // input ran out, otherwise as RTNORM, even if the answer proves invalid below.
        PromptRecord rec{req, RTNORM, item ? item->describe() : "*Cancel*"};
        echo(rec.answer + "\n");
        if (!item || item->kind == InputItem::Cancel) {
            rec.result = RTCAN;
            prompts_.push_back(rec);
            return RTCAN;
        }
        prompts_.push_back(rec);
        if (item->kind == InputItem::Enter || (item->kind == InputItem::Text && isBlank(item->text))) break;
        if (item->kind == InputItem::Selection) { apply(item->ids); continue; }
        if (item->kind == InputItem::Pick) { apply({item->entity}); continue; }
        // A box dragged with the mouse: a window to the right, a crossing to the left.
        if (item->kind == InputItem::Box) {
            boxSelect(item->point, item->corner, item->corner.x < item->point.x, item->shift);
            continue;
        }
        Point3d p;
        // Coordinates are tried before keywords, and lastPoint_ lets typed points be relative. A
        // clicked point skips the parsing and brings its own position.
        bool isPoint = item->kind == InputItem::Point || parsePoint(item->text, lastPoint_, p);
        if (item->kind == InputItem::Point) p = item->point;
        if (isPoint) {
            // The point picks what lies under it, itself: a prompt of its own
            // would wait again on a miss and take the next click as a pick.
            if (ObjectId id = entityAt(ucs_.toWorld(p))) {
                // Only a clicked point can carry Shift; typed coordinates follow the current mode.
                apply({id}, item->kind == InputItem::Point && item->shift);
                continue;
            }
            // Nothing there: the point is the first corner of a box, a window
            // to the right and a crossing to the left.
            setLastPoint(p);
            Point3d q;
            // Only a cancel ends the whole selection. Any other failure, such as Enter, drops the
            // first corner and asks for objects again.
            int r = promptPoint({PromptKind::Corner, "Specify opposite corner:", p, {}, true}, q);
            if (r == RTCAN) return RTCAN;
            if (r == RTNORM) boxSelect(p, q, q.x < p.x, item->kind == InputItem::Point && item->shift);
            continue;
        }
        std::string kw = upper(trim(item->text));
        if (kw == "W" || kw == "C" || kw == "WINDOW" || kw == "CROSSING") {
            // Here the keyword fixes the kind of box, not the direction of the drag: the first
            // letter C covers both C and CROSSING.
            Point3d a, b;
            int r = getPoint("Specify first corner:", nullptr, a);
            if (r == RTNORM) r = promptPoint({PromptKind::Corner, "Specify opposite corner:", a, {}, true}, b);
            if (r == RTCAN) return RTCAN;
            if (r == RTNORM) boxSelect(a, b, kw[0] == 'C');
        } else if (kw == "ALL") {
            SelectionSet s;
            // The return code is not needed: when nothing is found s stays empty, and apply
            // reports zero. Mode A leaves out frozen layers.
            ssget("A", nullptr, nullptr, nullptr, s);
            apply(s);
        } else if (kw == "P" || kw == "PREVIOUS") {
            apply(previous_);
        } else if (kw == "L" || kw == "LAST") {
            if (auto* e = lastEntity()) apply({e->id()});
        } else if (kw == "R" || kw == "REMOVE") {
            // The mode lasts until A or ADD and also changes the prompt.
            removingMode = true;
        } else if (kw == "A" || kw == "ADD") {
            removingMode = false;
        } else {
            print("*Invalid selection*\n");
        }
    }
    return RTNORM;
}
}  // namespace cad
