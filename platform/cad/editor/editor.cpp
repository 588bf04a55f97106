#include "cad/editor.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cad/dxf.h"
#include "cad/operations.h"
#include "text_util.h"
#include "win/paths.h"

namespace cad {

using detail::iequal;
using detail::trim;
using detail::upper;

namespace {
Editor* g_current = nullptr;

// An answer that the editor takes as Enter: an empty line or blanks, as the
// space bar ends input on the command line.
bool isBlank(const std::string& s) { return trim(s).empty(); }

bool parseNumber(std::string_view s, double& out) {
    std::string t = trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == 0;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : (c & (0x7F >> n));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp < 128 ? static_cast<char32_t>(std::toupper(static_cast<int>(cp))) : cp);
        i += n;
    }
    return out;
}

bool matchOne(const std::u32string& p, size_t pi, const std::u32string& t, size_t ti) {
    while (pi < p.size()) {
        char32_t c = p[pi];
        if (c == U'*') {
            for (size_t k = ti; k <= t.size(); ++k)
                if (matchOne(p, pi + 1, t, k)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        char32_t x = t[ti];
        bool ok;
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
    return ti == t.size();
}
}  // namespace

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

const char* acadVer(Release r) {
    switch (r) {
        case Release::R14: return "14.0";
        case Release::R2000: return "15.0";
        case Release::R2004: return "16.0";
    }
    return "15.0";
}

Point3d Ucs::toWorld(const Point3d& p) const {
    Vector3d z = zAxis();
    return origin + xAxis * p.x + yAxis * p.y + z * p.z;
}
Point3d Ucs::fromWorld(const Point3d& p) const {
    Vector3d d = p - origin;
    return {d.dot(xAxis), d.dot(yAxis), d.dot(zAxis())};
}

Document::Document(std::unique_ptr<Database> db, std::string path, bool titled, bool readOnly)
    : db_(std::move(db)), path_(std::move(path)), titled_(titled), readOnly_(readOnly) {}

void Document::markModified(Clock::time_point now) {
    modified_ = true;
    if (!unsavedSince_) unsavedSince_ = now;
}

// ---------------------------------------------------------------------------

Editor::Editor(Release release) : release_(release) {
    g_current = this;
    defineSysVars();
    registerHostCommands();
    newDocument();
}

Editor::~Editor() {
    if (g_current == this) g_current = nullptr;
}

Editor* Editor::current() { return g_current; }

void Editor::print(std::string_view text) {
    history_.append(text);
    if (onOutput) onOutput(text);
}

void Editor::printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char buf[2048];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        print(std::string_view(buf, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    print(big);
}

// Prompts of a command a module runs are echoed only while CMDECHO is on.
void Editor::echo(std::string_view text) {
    if (input_.inFrame() && sysvars_.getInt("CMDECHO").value_or(1) == 0) return;
    print(text);
}

void Editor::notify(const std::function<void(EditorReactor&)>& fn) {
    // A reactor may remove itself (or another) while it is told.
    auto copy = reactors_;
    for (auto* r : copy)
        if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) fn(*r);
}

void Editor::addReactor(EditorReactor* r) {
    if (r && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}
void Editor::removeReactor(EditorReactor* r) { std::erase(reactors_, r); }

// ---------------------------------------------------------------------------
// Input

std::optional<InputItem> Editor::nextInput(const PromptRequest& req) {
    if (auto i = input_.take()) return i;
    // The answers of a module's command call end with the call.
    if (input_.inFrame()) return std::nullopt;
    if (source_) return source_->next(req);
    return std::nullopt;
}

void Editor::initGet(int bits, std::string_view keywords) {
    initBits_ = bits;
    initKeywords_.clear();
    // "Yes No _ Y N": the part after "_" are the global names, not typed.
    for (auto& w : detail::splitWords(keywords)) {
        if (w == "_") break;
        initKeywords_.push_back(w);
    }
}

// A keyword matches when the text is a prefix of it at least as long as its
// capital letters (the abbreviation), or equal to it; without case.
int Editor::keywordOf(std::string_view text, std::string& out) const {
    std::string t = upper(trim(text));
    if (t.empty()) return RTERROR;
    for (auto& kw : initKeywords_) {
        size_t caps = 0;
        for (char c : kw)
            if (std::isupper(static_cast<unsigned char>(c))) ++caps;
        std::string u = upper(kw);
        if (t == u || (t.size() >= std::max<size_t>(caps, 1) && u.compare(0, t.size(), t) == 0)) {
            out = kw;
            return RTKWORD;
        }
    }
    return RTERROR;
}

int Editor::prompt(PromptRequest req, const std::function<int(const InputItem&)>& accept,
                   std::string_view invalidMessage) {
    int bits = initBits_;
    req.keywords = initKeywords_;
    for (;;) {
        echo(req.prompt);
        auto item = nextInput(req);
        PromptRecord rec;
        rec.request = req;
        rec.answer = item ? item->describe() : "*Cancel*";
        int r;
        if (!item || item->kind == InputItem::Cancel) {
            r = RTCAN;
        } else if (item->kind == InputItem::Enter ||
                   (item->kind == InputItem::Text && req.kind != PromptKind::String && isBlank(item->text))) {
            r = (bits & RSG_NONULL) ? RTERROR : RTNONE;
        } else {
            r = accept(*item);
            if (r == RTERROR && item->kind == InputItem::Text) {
                std::string kw;
                if (keywordOf(item->text, kw) == RTKWORD) {
                    lastInput_ = kw;
                    r = RTKWORD;
                } else if (bits & RSG_OTHER) {
                    lastInput_ = item->text;
                    r = RTKWORD;
                }
            }
        }
        echo(rec.answer == "*Cancel*" ? std::string_view("*Cancel*\n") : std::string_view(rec.answer + "\n"));
        rec.result = r;
        prompts_.push_back(rec);
        if (r == RTERROR && item && !invalidMessage.empty()) print(std::string(invalidMessage) + "\n");
        if (r == RTERROR && item && reprompt_) continue;
        initBits_ = 0;
        initKeywords_.clear();
        return r;
    }
}

namespace {
// "x,y[,z]", "@dx,dy[,dz]" (from the last point) or "@d<a" (polar, degrees).
bool parsePoint(std::string_view text, const Point3d& last, Point3d& out) {
    std::string t = trim(text);
    bool rel = !t.empty() && t[0] == '@';
    if (rel) t.erase(0, 1);
    if (rel && t.empty()) {
        out = last;
        return true;
    }
    if (auto lt = t.find('<'); lt != std::string::npos) {
        double d, a;
        if (!parseNumber(t.substr(0, lt), d) || !parseNumber(t.substr(lt + 1), a)) return false;
        Point3d base = rel ? last : Point3d{};
        a *= kPi / 180.0;
        out = base + Point3d{d * std::cos(a), d * std::sin(a), 0};
        return true;
    }
    std::vector<double> v;
    size_t pos = 0;
    while (true) {
        size_t c = t.find(',', pos);
        double d;
        if (!parseNumber(t.substr(pos, c == std::string::npos ? std::string::npos : c - pos), d)) return false;
        v.push_back(d);
        if (c == std::string::npos) break;
        pos = c + 1;
    }
    if (v.size() < 2 || v.size() > 3) return false;
    Point3d p{v[0], v[1], v.size() == 3 ? v[2] : 0.0};
    out = rel ? last + p : p;
    return true;
}
}  // namespace

int Editor::getPoint(std::string_view promptText, const Point3d* base, Point3d& out) {
    PromptRequest req{PromptKind::Point, std::string(promptText), {}, {}};
    if (base) req.base = *base;
    return promptPoint(req, out);
}

int Editor::getCorner(std::string_view promptText, const Point3d& base, Point3d& out) {
    return promptPoint(PromptRequest{PromptKind::Corner, std::string(promptText), base, {}}, out);
}

// A point or a corner: picked, or typed as coordinates; the answer becomes LASTPOINT.
int Editor::promptPoint(const PromptRequest& req, Point3d& out) {
    Point3d got;
    int r = prompt(req, [&](const InputItem& i) {
        if (i.kind == InputItem::Point || i.kind == InputItem::Pick) { got = i.point; return RTNORM; }
        if (i.kind == InputItem::Text && parsePoint(i.text, lastPoint_, got)) return RTNORM;
        return RTERROR;
    }, "Invalid point.");
    if (r == RTNORM) {
        out = got;
        lastPoint_ = got;
        sysvars_.setInternal("LASTPOINT", got);
    }
    return r;
}

int Editor::getString(std::string_view promptText, bool spacesAllowed, std::string& out) {
    PromptRequest req{PromptKind::String, std::string(promptText), {}, {}};
    std::string got;
    int r = prompt(req, [&](const InputItem& i) {
        if (i.kind != InputItem::Text) return RTERROR;
        got = i.text;
        // Without spaces allowed the space bar ends the input.
        if (!spacesAllowed) {
            std::string t = got;
            size_t b = t.find_first_not_of(' ');
            t = b == std::string::npos ? std::string() : t.substr(b);
            got = t.substr(0, t.find(' '));
        }
        return RTNORM;
    }, "");
    if (r == RTNONE) {  // Enter gives the empty text
        out.clear();
        return RTNORM;
    }
    if (r == RTNORM) out = got;
    return r;
}

int Editor::getKeyword(std::string_view promptText, std::string& out) {
    PromptRequest req{PromptKind::Keyword, std::string(promptText), {}, {}};
    int bits = initBits_;
    std::string got;
    int r = prompt(req, [&](const InputItem& i) {
        if (i.kind != InputItem::Text) return RTERROR;
        if (keywordOf(i.text, got) == RTKWORD) return RTNORM;
        if (bits & RSG_OTHER) { got = i.text; return RTNORM; }
        // No keyword: RTERROR without the keyword fallback of prompt().
        got.clear();
        return RTREJ;
    }, "Invalid option keyword.");
    if (r == RTREJ) {
        print("Invalid option keyword.\n");
        initBits_ = 0;
        initKeywords_.clear();
        r = RTERROR;
    }
    if (r == RTNORM) out = got;
    return r;
}

int Editor::getInt(std::string_view promptText, int& out) {
    PromptRequest req{PromptKind::Integer, std::string(promptText), {}, {}};
    int bits = initBits_;
    int got = 0;
    int r = prompt(req, [&](const InputItem& i) {
        if (i.kind != InputItem::Text) return RTERROR;
        std::string t = trim(i.text);
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end || v < -32768 || v > 32767) return RTERROR;
        if ((bits & RSG_NOZERO) && v == 0) return RTERROR;
        if ((bits & RSG_NONEG) && v < 0) return RTERROR;
        got = static_cast<int>(v);
        return RTNORM;
    }, "Requires an integer value.");
    if (r == RTNORM) out = got;
    return r;
}

int Editor::getReal(std::string_view promptText, double& out) {
    PromptRequest req{PromptKind::Real, std::string(promptText), {}, {}};
    int bits = initBits_;
    double got = 0;
    int r = prompt(req, [&](const InputItem& i) {
        if (i.kind != InputItem::Text || !parseNumber(i.text, got)) return RTERROR;
        if ((bits & RSG_NOZERO) && got == 0) return RTERROR;
        if ((bits & RSG_NONEG) && got < 0) return RTERROR;
        return RTNORM;
    }, "Requires numeric value.");
    if (r == RTNORM) out = got;
    return r;
}

int Editor::getDist(std::string_view promptText, const Point3d* base, double& out) {
    PromptRequest req{PromptKind::Distance, std::string(promptText), {}, {}};
    if (base) req.base = *base;
    int bits = initBits_;
    double got = 0;
    int r = prompt(req, [&](const InputItem& i) {
        Point3d p;
        bool isPoint = i.kind == InputItem::Point || i.kind == InputItem::Pick ||
                       (i.kind == InputItem::Text && parsePoint(i.text, lastPoint_, p) && i.text.find(',') != std::string::npos);
        if (i.kind != InputItem::Text) p = i.point;
        if (isPoint && base) got = (p - *base).length();
        else if (i.kind != InputItem::Text || !parseNumber(i.text, got)) return RTERROR;
        if ((bits & RSG_NOZERO) && got == 0) return RTERROR;
        if ((bits & RSG_NONEG) && got < 0) return RTERROR;
        return RTNORM;
    }, "Requires numeric distance or two points.");
    if (r == RTNORM) out = got;
    return r;
}

int Editor::getAngle(std::string_view promptText, const Point3d* base, double& out) {
    PromptRequest req{PromptKind::Angle, std::string(promptText), {}, {}};
    if (base) req.base = *base;
    double got = 0;
    int r = prompt(req, [&](const InputItem& i) {
        Point3d p;
        bool isPoint = i.kind == InputItem::Point || i.kind == InputItem::Pick ||
                       (i.kind == InputItem::Text && i.text.find(',') != std::string::npos && parsePoint(i.text, lastPoint_, p));
        if (i.kind != InputItem::Text) p = i.point;
        if (isPoint && base) {
            got = std::atan2(p.y - base->y, p.x - base->x);
            return RTNORM;
        }
        if (i.kind != InputItem::Text || !parseNumber(i.text, got)) return RTERROR;
        got *= kPi / 180.0;
        return RTNORM;
    }, "Requires valid numeric angle or second point.");
    if (r == RTNORM) out = got;
    return r;
}

namespace {
std::vector<ObjectId> spaceEntities(const Database& db, const BlockTableRecord* block) {
    std::vector<ObjectId> out;
    if (!block) return out;
    for (Handle h : block->entities) {
        auto* e = db.get<Entity>(h);
        if (e && !e->erased) out.push_back(e->id());
    }
    return out;
}
}  // namespace

int Editor::entSel(std::string_view promptText, ObjectId& out, Point3d& pickPoint) {
    PromptRequest req{PromptKind::Entity, std::string(promptText), {}, {}};
    ObjectId got;
    Point3d at;
    int r = prompt(req, [&](const InputItem& i) {
        if (i.kind == InputItem::Pick) {
            got = i.entity;
            at = i.point;
            return got ? RTNORM : RTERROR;
        }
        Point3d p;
        if (i.kind == InputItem::Point) p = i.point;
        else if (!(i.kind == InputItem::Text && parsePoint(i.text, lastPoint_, p))) return RTERROR;
        at = p;
        // The topmost entity whose extents, grown by the pick box, hold the point.
        Database* db = database();
        double tol = std::max(view_.height / 100.0, 1e-6);
        Point3d w = ucs_.toWorld(p);
        auto ids = spaceEntities(*db, currentSpace());
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            auto ext = geometricExtents(*db, *it);
            if (!ext) continue;
            if (w.x >= ext->min.x - tol && w.x <= ext->max.x + tol && w.y >= ext->min.y - tol && w.y <= ext->max.y + tol) {
                got = *it;
                return RTNORM;
            }
        }
        return RTERROR;
    }, "");
    if (r == RTNORM) {
        out = got;
        pickPoint = at;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Selection

bool Editor::matches(const Entity& e, const SelectionFilter& filter) const {
    for (auto& g : filter) {
        switch (g.code) {
            case 0:
                if (!wildcardMatch(g.value, e.dxfName())) return false;
                break;
            case 2: {
                auto* ref = dynamic_cast<const BlockReference*>(&e);
                if (!ref || !wildcardMatch(g.value, ref->name)) return false;
                break;
            }
            case 8:
                if (!wildcardMatch(g.value, e.layer)) return false;
                break;
            case 62:
                if (e.color != g.asInt()) return false;
                break;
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
    }
    return true;
}

int Editor::ssget(std::string_view modeIn, const Point3d* p1, const Point3d* p2,
                  const SelectionFilter* filter, SelectionSet& out) {
    Database* db = database();
    if (!db) return RTERROR;
    std::string mode = upper(trim(modeIn));
    SelectionSet got;
    auto keep = [&](ObjectId id) {
        auto* e = db->get<Entity>(id);
        if (!e || e->erased) return;
        if (filter && !matches(*e, *filter)) return;
        if (std::find(got.begin(), got.end(), id) == got.end()) got.push_back(id);
    };
    auto window = [&](const Point3d& a, const Point3d& b, bool crossing) {
        Point3d wa = ucs_.toWorld(a), wb = ucs_.toWorld(b);
        Extents3d box;
        box.add({std::min(wa.x, wb.x), std::min(wa.y, wb.y), -1e300});
        box.add({std::max(wa.x, wb.x), std::max(wa.y, wb.y), 1e300});
        for (ObjectId id : spaceEntities(*db, currentSpace())) {
            auto ext = geometricExtents(*db, id);
            if (!ext) continue;
            if (crossing ? box.intersects(*ext) : box.contains(*ext)) keep(id);
        }
    };
    if (mode.empty()) {
        int r = selectInteractive(filter, got);
        if (r != RTNORM) return r;
    } else if (mode == "W" || mode == "C") {
        if (!p1 || !p2) return RTERROR;
        window(*p1, *p2, mode == "C");
    } else if (mode == "X" || mode == "A" || mode == "ALL") {
        auto* bt = db->table(TableKind::BlockRecord);
        for (Handle h : bt ? bt->records : std::vector<Handle>{}) {
            auto* b = db->get<BlockTableRecord>(h);
            if (!b || !b->isLayout()) continue;
            for (ObjectId id : spaceEntities(*db, b)) {
                if (mode != "X") {
                    auto* e = db->get<Entity>(id);
                    auto* layer = db->layer(e->layer);
                    if (layer && layer->isFrozen()) continue;
                }
                keep(id);
            }
        }
    } else if (mode == "P") {
        for (ObjectId id : previous_) keep(id);
    } else if (mode == "I") {
        for (ObjectId id : implied_) keep(id);
    } else if (mode == "L") {
        if (auto* e = lastEntity()) keep(e->id());
    } else {
        return RTERROR;
    }
    if (got.empty()) return RTERROR;
    previous_ = got;
    out = std::move(got);
    return RTNORM;
}

int Editor::selectInteractive(const SelectionFilter* filter, SelectionSet& got) {
    Database* db = database();
    bool removing = false;
    auto apply = [&](const std::vector<ObjectId>& ids) {
        int n = 0;
        for (ObjectId id : ids) {
            auto* e = db->get<Entity>(id);
            if (!e || e->erased) continue;
            if (filter && !matches(*e, *filter)) continue;
            auto it = std::find(got.begin(), got.end(), id);
            if (removing && it != got.end()) got.erase(it), ++n;
            else if (!removing && it == got.end()) got.push_back(id), ++n;
        }
        print(std::to_string(n) + (removing ? " removed, " : " found, ") + std::to_string(got.size()) + " total\n");
    };
    auto boxSelect = [&](const Point3d& a, const Point3d& b, bool crossing) {
        SelectionSet s;
        if (ssget(crossing ? "C" : "W", &a, &b, nullptr, s) == RTNORM) apply(s);
        else apply({});
    };
    for (;;) {
        PromptRequest req{PromptKind::Selection, removing ? "Remove objects:" : "Select objects:", {}, {}};
        echo(req.prompt);
        auto item = nextInput(req);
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
        Point3d p;
        bool isPoint = item->kind == InputItem::Point || parsePoint(item->text, lastPoint_, p);
        if (item->kind == InputItem::Point) p = item->point;
        if (isPoint) {
            ObjectId id;
            Point3d at;
            input_.unget(InputItem::point_(p));
            if (entSel("", id, at) == RTNORM) {
                apply({id});
                continue;
            }
            // Nothing there: the point is the first corner of a box, a window
            // to the right and a crossing to the left.
            Point3d q;
            int r = getCorner("Specify opposite corner:", p, q);
            if (r == RTCAN) return RTCAN;
            if (r == RTNORM) boxSelect(p, q, q.x < p.x);
            continue;
        }
        std::string kw = upper(trim(item->text));
        if (kw == "W" || kw == "C" || kw == "WINDOW" || kw == "CROSSING") {
            Point3d a, b;
            int r = getPoint("Specify first corner:", nullptr, a);
            if (r == RTNORM) r = getCorner("Specify opposite corner:", a, b);
            if (r == RTCAN) return RTCAN;
            if (r == RTNORM) boxSelect(a, b, kw[0] == 'C');
        } else if (kw == "ALL") {
            SelectionSet s;
            ssget("A", nullptr, nullptr, nullptr, s);
            apply(s);
        } else if (kw == "P" || kw == "PREVIOUS") {
            apply(previous_);
        } else if (kw == "L" || kw == "LAST") {
            if (auto* e = lastEntity()) apply({e->id()});
        } else if (kw == "R" || kw == "REMOVE") {
            removing = true;
        } else if (kw == "A" || kw == "ADD") {
            removing = false;
        } else {
            print("*Invalid selection*\n");
        }
    }
    return RTNORM;
}

// ---------------------------------------------------------------------------
// Drawing

BlockTableRecord* Editor::currentSpace() const {
    Database* db = database();
    if (!db) return nullptr;
    if (sysvars_.getInt("TILEMODE").value_or(1) == 0 && sysvars_.getInt("CVPORT").value_or(2) == 1)
        return db->paperSpace();
    return db->modelSpace();
}

Entity* Editor::addEntity(std::unique_ptr<Entity> e) {
    Database* db = database();
    if (!db || !e) return nullptr;
    if (e->layer == "0" || e->layer.empty()) e->layer = sysvars_.getString("CLAYER").value_or("0");
    Entity* stored = db->appendEntity(currentSpace(), std::move(e));
    markModified();
    return stored;
}

Entity* Editor::lastEntity() const {
    Database* db = database();
    if (!db) return nullptr;
    auto ids = spaceEntities(*db, currentSpace());
    return ids.empty() ? nullptr : db->get<Entity>(ids.back());
}

void Editor::markModified() {
    if (doc_) doc_->markModified(clock_->now());
}

void Editor::setUcs(const Ucs& u) {
    ucs_ = u;
    ucs_.xAxis = ucs_.xAxis.normal();
    ucs_.yAxis = ucs_.yAxis.normal();
    if (sysvars_.getInt("UCSFOLLOW").value_or(0) == 1 && onViewChanged) onViewChanged();
}

void Editor::zoomExtents() {
    Database* db = database();
    if (!db) return;
    Extents3d all;
    for (ObjectId id : spaceEntities(*db, currentSpace()))
        if (auto e = geometricExtents(*db, id)) all.add(*e);
    if (all.valid()) {
        view_.center = (all.min + all.max) * 0.5;
        view_.center.z = 0;
        view_.height = std::max(all.max.y - all.min.y, (all.max.x - all.min.x) * 0.75);
        if (view_.height <= 0) view_.height = 1;
    }
    if (onViewChanged) onViewChanged();
}

// ---------------------------------------------------------------------------
// Command line

bool Editor::commandPrompt() {
    PromptRequest req{PromptKind::Command, "Command:", {}, {}};
    auto item = nextInput(req);
    if (!item) return false;
    if (item->kind == InputItem::Cancel) {
        print("Command: *Cancel*\n");
        return true;
    }
    if (item->kind != InputItem::Text || isBlank(item->text)) return true;
    // The space bar ends a word on the command line: the words after the
    // command name answer its prompts.
    auto words = detail::splitWords(item->text);
    for (size_t i = words.size(); i-- > 1;) input_.unget(InputItem::text_(words[i]));
    echo("Command: " + words[0] + "\n");
    runCommand(words[0]);
    return true;
}

int Editor::runQueued() {
    int before = failed_;
    int worst = RTNORM;
    while (commandPrompt()) {
        if (failed_ != before && worst == RTNORM) worst = lastStatus_;
    }
    return failed_ != before ? (worst == RTNORM ? RTERROR : worst) : RTNORM;
}

int Editor::command(std::vector<InputItem> tokens) {
    if (tokens.empty()) return RTNORM;
    input_.openFrame(std::move(tokens));
    int status = RTNORM;
    while (auto item = input_.take()) {
        if (item->kind == InputItem::Enter || (item->kind == InputItem::Text && isBlank(item->text))) continue;
        if (item->kind == InputItem::Cancel) {
            status = RTCAN;
            break;
        }
        if (item->kind != InputItem::Text) {
            status = RTERROR;
            break;
        }
        auto words = detail::splitWords(item->text);
        for (size_t i = words.size(); i-- > 1;) input_.unget(InputItem::text_(words[i]));
        int s = runCommand(words[0]);
        if (s != RTNORM) {
            status = s;
            break;
        }
    }
    input_.closeFrame();
    return status;
}

int Editor::command(std::initializer_list<std::string_view> tokens) {
    std::vector<InputItem> items;
    for (auto t : tokens) items.push_back(t.empty() ? InputItem::enter() : InputItem::text_(std::string(t)));
    return command(std::move(items));
}

int Editor::runCommand(std::string_view typedIn) {
    std::string typed = trim(typedIn);
    if (!typed.empty() && typed[0] == '\'') typed.erase(0, 1);  // transparent
    const Command* c = commands_.lookup(typed);
    std::string bare = typed;
    while (!bare.empty() && (bare[0] == '_' || bare[0] == '.')) bare.erase(0, 1);
    if (!c && demandLoad && !bare.empty() && demandLoad(bare)) c = commands_.lookup(typed);
    if (!c && sysvars_.exists(bare)) {
        // A variable's name works as a command that asks for its value.
        auto cur = sysvars_.get(bare);
        std::string answer;
        int r = getString("Enter new value for " + upper(bare) + " <" + SysVars::toText(*cur) + ">:", false, answer);
        if (r == RTNORM && !answer.empty()) {
            r = sysvars_.setFromText(bare, answer);
            if (r != RTNORM) print("Invalid value for " + upper(bare) + ".\n");
        }
        lastStatus_ = r == RTNORM ? RTNORM : r;
        if (lastStatus_ != RTNORM) ++failed_;
        return lastStatus_;
    }
    if (!c) {
        print("Unknown command \"" + upper(bare) + "\".  Press F1 for help.\n");
        notify([&](EditorReactor& r) { r.unknownCommand(bare); });
        lastStatus_ = RTERROR;
        ++failed_;
        return RTERROR;
    }
    return dispatch(*c, typed);
}

void Editor::commandBegun(const std::string& globalName) {
    active_.push_back(globalName);
    notify([&](EditorReactor& r) { r.commandWillStart(globalName); });
}

void Editor::commandFinished(const std::string& globalName, int status) {
    if (!active_.empty()) active_.pop_back();
    lastStatus_ = status;
    if (status == RTNORM) notify([&](EditorReactor& r) { r.commandEnded(globalName); });
    else {
        ++failed_;
        if (status == RTCAN) notify([&](EditorReactor& r) { r.commandCancelled(globalName); });
        else notify([&](EditorReactor& r) { r.commandFailed(globalName); });
    }
    pollTimers();
}

int Editor::dispatch(const Command& cmd, const std::string& typedName) {
    (void)typedName;
    // Only plain fields are kept: a module's command may be gone (and its
    // code unloaded) once the command returns.
    const std::string name = cmd.globalName;
    const int flags = cmd.flags;
    const bool fromModule = cmd.owner != nullptr;
    bool tile = sysvars_.getInt("TILEMODE").value_or(1) == 1;
    if (((flags & ACRX_CMD_NOTILEMODE) && tile) || ((flags & ACRX_CMD_NOPAPERSPACE) && !tile)) {
        print("** Command not allowed in " + std::string(tile ? "Model Tab" : "Layout") + " **\n");
        lastStatus_ = RTERROR;
        ++failed_;
        return RTERROR;
    }
    Handle seedBefore = database() ? database()->handseed() : 0;
    commandBegun(name);
    int status;
    try {
        if (fromModule && runModuleCommand) status = runModuleCommand(cmd);
        else status = cmd.run ? cmd.run() : RTERROR;
    } catch (const std::exception& ex) {
        print("Error in " + name + ": " + ex.what() + "\n");
        status = RTERROR;
    }
    if (status == kCommandContinues) {
        // The command ends later (commandFinished).
        return RTNORM;
    }
    if (!(flags & ACRX_CMD_USEPICKSET)) implied_.clear();
    if (status == RTNORM && database() && (fromModule || database()->handseed() != seedBefore)) markModified();
    commandFinished(name, status);
    return status;
}

// ---------------------------------------------------------------------------
// Documents

void Editor::attach(std::unique_ptr<Document> doc, const std::string& openedName) {
    doc_ = std::move(doc);
    previous_.clear();
    implied_.clear();
    oops_.clear();
    ucs_ = {};
    if (auto* h = doc_->database().headerVariable("$CLAYER"); !h || h->groups.empty())
        doc_->database().setHeader("$CLAYER", {Group::str(8, "0")});
    zoomExtents();
    if (!openedName.empty()) {
        Database* db = &doc_->database();
        notify([&](EditorReactor& r) { r.dwgFileOpened(db, openedName); });
    }
}

int Editor::closeDocument() {
    if (!doc_) return RTNORM;
    Database* db = &doc_->database();
    notify([&](EditorReactor& r) { r.beginClose(db); });
    doc_.reset();
    return RTNORM;
}

int Editor::newDocument(const std::string& templatePath) {
    std::unique_ptr<Database> db;
    if (!templatePath.empty()) {
        try {
            db = readDxfFile(templatePath);
        } catch (const std::exception& ex) {
            print("Cannot open the template " + templatePath + ": " + ex.what() + "\n");
            return RTERROR;
        }
        db->path.clear();
    } else {
        db = std::make_unique<Database>();
    }
    closeDocument();
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    std::string name = "Drawing" + std::to_string(++untitledCount_) + ".dxf";
    std::string path = (ec ? std::filesystem::path("/tmp") : cwd) / name;
    // A drawing without a template comes from the host's default template,
    // by the name modules look for.
    attach(std::make_unique<Document>(std::move(db), path, false, false),
           templatePath.empty() ? std::string("acad.dwt") : templatePath);
    return RTNORM;
}

int Editor::openDocument(const std::string& pathIn, bool readOnly) {
    std::error_code ec;
    std::string path = std::filesystem::absolute(pathIn, ec).lexically_normal().string();
    if (ec) path = pathIn;
    std::unique_ptr<Database> db;
    try {
        db = readDxfFile(path);
    } catch (const std::exception& ex) {
        print("Cannot open " + path + ": " + ex.what() + "\n");
        return RTERROR;
    }
    // A file without write access opens read-only.
    if (!readOnly && ::access(path.c_str(), W_OK) != 0) readOnly = true;
    db->path = path;
    closeDocument();
    attach(std::make_unique<Document>(std::move(db), path, true, readOnly), path);
    return RTNORM;
}

int Editor::writeDocument(const std::string& pathIn, bool rename, bool autosave) {
    if (!doc_) return RTERROR;
    std::error_code ec;
    std::string path = std::filesystem::absolute(pathIn, ec).lexically_normal().string();
    if (ec) path = pathIn;
    Database* db = &doc_->database();
    notify([&](EditorReactor& r) { r.beginSave(db, path); });
    try {
        writeDxfFile(*db, path);
    } catch (const std::exception& ex) {
        print("Cannot save " + path + ": " + ex.what() + "\n");
        return RTERROR;
    }
    if (rename) {
        doc_->path_ = path;
        doc_->titled_ = true;
        doc_->readOnly_ = false;
        db->path = path;
    }
    if (autosave) {
        sysvars_.setInternal("SAVEFILE", path);
        doc_->unsavedSince_.reset();
    } else if (rename) {
        doc_->modified_ = false;
        doc_->unsavedSince_.reset();
    }
    notify([&](EditorReactor& r) { r.saveComplete(db, path); });
    return RTNORM;
}

int Editor::save() {
    if (!doc_) return RTERROR;
    if (doc_->readOnly()) {
        print("The drawing is open read-only: save it under another name.\n");
        return RTERROR;
    }
    return writeDocument(doc_->path(), true, false);
}

int Editor::saveAs(const std::string& path) {
    if (path.empty()) return RTERROR;
    return writeDocument(path, true, false);
}

int Editor::saveCopy(const std::string& path) {
    if (path.empty()) return RTERROR;
    return writeDocument(path, false, false);
}

std::string Editor::autosaveName(const std::string& folder, const std::string& dwgName) {
    std::string stem = std::filesystem::path(dwgName).stem().string();
    if (stem.empty()) stem = "Drawing";
    std::string f = folder;
    if (!f.empty() && f.back() != '/') f += '/';
    return f + stem + "_autosave.sv$";
}

bool Editor::pollTimers() {
    if (!doc_ || !doc_->unsavedSince_) return false;
    int minutes = sysvars_.getInt("SAVETIME").value_or(0);
    if (minutes <= 0) return false;
    if (clock_->now() - *doc_->unsavedSince_ < std::chrono::minutes(minutes)) return false;
    std::string folder = sysvars_.getString("SAVEFILEPATH").value_or("");
    if (folder.empty()) folder = win::GetTempPath();
    std::string dwgName = std::filesystem::path(doc_->path()).filename().string();
    return writeDocument(autosaveName(folder, dwgName), false, true) == RTNORM;
}

}  // namespace cad
