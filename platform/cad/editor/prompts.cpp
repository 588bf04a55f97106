// Prompts: points, corners, texts, keywords, numbers, distances, angles and
// entity picks, answered from the input queue.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cad/editor.h"
#include "cad/operations.h"
#include "editor_detail.h"
#include "text_util.h"

namespace cad {

using detail::isBlank;
using detail::parseNumber;
using detail::parsePoint;
using detail::spaceEntities;
using detail::trim;
using detail::upper;

namespace detail {

bool isBlank(const std::string& s) { return trim(s).empty(); }

bool parseNumber(std::string_view s, double& out) {
    std::string t = trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return end && *end == 0;
}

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

}  // namespace detail

std::optional<InputItem> Editor::nextInput(const PromptRequest& req) {
    // Cursor moves matter only to a module's own tracking; a prompt passes
    // over them as it passes over the mouse.
    while (auto i = input_.take()) {
        if (i->kind == InputItem::Motion && req.kind != PromptKind::Track) {
            cursor_ = i->point;
            continue;
        }
        return i;
    }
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
        const int depth = ++promptDepth_;
        std::optional<InputItem> item;
        // An Escape sent before this prompt of the command, or while it
        // waited, ends it; what the wait brought is dropped.
        if (cancelUpTo_ < depth) item = nextInput(req);
        --promptDepth_;
        if (cancelUpTo_ >= depth) {
            cancelUpTo_ = depth - 1;
            item = InputItem::cancel();
        } else if (!item && !source_ && !input_.inFrame() && onInputEnded) {
            onInputEnded(req);
        }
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
        // The answer follows its prompt on the same line, a blank between.
        const bool spaced = !rec.answer.empty() && !req.prompt.empty() &&
                            !std::isspace(static_cast<unsigned char>(req.prompt.back()));
        echo((spaced ? " " : "") + rec.answer + "\n");
        rec.result = r;
        prompts_.push_back(rec);
        if (r == RTERROR && item && !invalidMessage.empty()) print(std::string(invalidMessage) + "\n");
        if (r == RTERROR && item && reprompt_) continue;
        initBits_ = 0;
        initKeywords_.clear();
        return r;
    }
}

int Editor::getPoint(std::string_view promptText, const Point3d* base, Point3d& out) {
    PromptRequest req{PromptKind::Point, std::string(promptText), {}, {}};
    if (base) req.base = *base;
    return promptPoint(req, out);
}

int Editor::getCorner(std::string_view promptText, const Point3d& base, Point3d& out) {
    return promptPoint(PromptRequest{PromptKind::Corner, std::string(promptText), base, {}}, out);
}

void Editor::sendEscape() {
    ++escapes_;
    // The prompts waiting now belong to the command; with none waiting the
    // command's next prompt is the one to end.
    if (commandDepth() > 0) cancelUpTo_ = std::max(promptDepth_, 1);
    // The view is drawn again, without what was drawn over it for the pick.
    if (!vectors_.empty() || !inverted_.empty()) clearScreenGraphics();
    if (onEscape) onEscape();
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
        setLastPoint(got);
    }
    return r;
}

void Editor::setLastPoint(const Point3d& p) {
    lastPoint_ = p;
    sysvars_.setInternal("LASTPOINT", p);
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

namespace {
// What initGet's bits refuse of a number.
bool refusedByBits(int bits, double v) { return ((bits & RSG_NOZERO) && v == 0) || ((bits & RSG_NONEG) && v < 0); }
}  // namespace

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
        if (refusedByBits(bits, static_cast<double>(v))) return RTERROR;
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
        if (refusedByBits(bits, got)) return RTERROR;
        return RTNORM;
    }, "Requires numeric value.");
    if (r == RTNORM) out = got;
    return r;
}

namespace {
// A distance or an angle may be answered with a second point: picked, or
// typed as coordinates with a comma.
bool secondPoint(const InputItem& i, const Point3d& last, Point3d& p) {
    if (i.kind != InputItem::Text) {
        p = i.point;
        return i.kind == InputItem::Point || i.kind == InputItem::Pick;
    }
    return i.text.find(',') != std::string::npos && parsePoint(i.text, last, p);
}
}  // namespace

int Editor::getDist(std::string_view promptText, const Point3d* base, double& out) {
    PromptRequest req{PromptKind::Distance, std::string(promptText), {}, {}};
    if (base) req.base = *base;
    int bits = initBits_;
    double got = 0;
    int r = prompt(req, [&](const InputItem& i) {
        Point3d p;
        bool isPoint = secondPoint(i, lastPoint_, p);
        if (isPoint && base) got = (p - *base).length();
        else if (i.kind != InputItem::Text || !parseNumber(i.text, got)) return RTERROR;
        if (refusedByBits(bits, got)) return RTERROR;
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
        bool isPoint = secondPoint(i, lastPoint_, p);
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

ObjectId Editor::entityAt(const Point3d& w) const {
    // The entity whose own geometry comes nearest the point within the pick
    // box, the topmost of equals: a text inside a frame is the text, not the
    // frame whose box holds it. Extents pass by most entities first.
    Database* db = database();
    if (!db) return {};
    const double tol = std::max(view_.height / 100.0, 1e-6);
    auto ids = detail::drawnEntities(*db, currentSpace());
    WalkBudget budget;
    ObjectId best;
    double nearest = 0;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        DbObject* o = drawnEntity(*db, *it);
        if (!o) continue;
        auto* e = kindCast<Entity>(o);
        auto ext = e ? geometricExtents(*db, *e, &budget) : rawExtents(*db, *kindCast<RawObject>(o), &budget);
        if (!ext) continue;
        // Extents run along a polyline's middle: its band reaches half its width past them.
        double reach = tol;
        if (auto* lw = kindCast<LwPolyline>(e)) {
            double wide = lw->constantWidth;
            for (const auto& v : lw->points) wide = std::max({wide, v.startWidth, v.endWidth});
            reach += wide / 2;
        } else if (auto* pl = kindCast<Polyline2d>(e)) {
            double wide = std::max(pl->defaultStartWidth, pl->defaultEndWidth);
            for (Vertex2d* v : db->vertices(*pl)) wide = std::max({wide, v->startWidth, v->endWidth});
            reach += wide / 2;
        }
        if (w.x < ext->min.x - reach || w.x > ext->max.x + reach || w.y < ext->min.y - reach ||
            w.y > ext->max.y + reach)
            continue;
        std::optional<double> d = pickDistance(*db, *o, w, tol, budget);
        if (!d || (best && *d >= nearest)) continue;
        best = *it;
        nearest = *d;
        if (nearest <= 0) break;
    }
    return best;
}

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
        got = entityAt(ucs_.toWorld(p));
        return got ? RTNORM : RTERROR;
    }, "");
    if (r == RTNORM) {
        out = got;
        pickPoint = at;
    }
    return r;
}

}  // namespace cad
