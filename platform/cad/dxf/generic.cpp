/*
 * Reads and writes drawing objects from a description of their type: an ObjectSpec lists the
 * fields with their group codes, and values move between groups and members through it. readObject
 * sends a group to the first taker among handle and owner, application groups, the object's hook,
 * extended data, subclass markers and fields, and keeps what is left as extras. writeObject walks
 * the same field list in order and puts the extras back under their markers. FieldIndex turns the
 * list into lookup tables, built once per type and shared by all threads. Malformed numbers and
 * handles in fields throw DxfError.
 */
#include "generic.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "cad/entities.h"
#include "cad/tables.h"

namespace cad::dxf {
namespace {

// The result is a view into the caller's text and lives no longer than that. A carriage return is
// cut at the end only, where lines ended by CR LF leave one.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Names the source line and the group code, and quotes at most 40 characters of the value.
[[noreturn]] void bad(const Group& g, const char* what) {
    throw DxfError("line " + std::to_string(g.line) + ": " + what + " '" + g.value.substr(0, 40) +
                   "' in group " + std::to_string(g.code));
}

constexpr double kDeg = kPi / 180.0;

// Whether the field's groups include code; the component (0..2) goes to comp.
bool matches(const FieldDef& f, int code, int& comp) {
    // A Point at code 10 takes 10, 20 and 30 as components 0, 1 and 2. A Point2 leaves 30 free for
    // another field. When nothing matches, comp is not touched.
    switch (f.kind) {
    case FieldKind::Point:
        if (code == f.code || code == f.code + 10 || code == f.code + 20) {
            comp = (code - f.code) / 10;
            return true;
        }
        return false;
    case FieldKind::Point2:
        if (code == f.code || code == f.code + 10) {
            comp = (code - f.code) / 10;
            return true;
        }
        return false;
    // Markers and hooks take no group through the tables; readObject deals with them itself.
    case FieldKind::Subclass:
    case FieldKind::Hook:
        return false;
    default:
        comp = 0;
        return code == f.code;
    }
}

// Where the groups of a type go, looked up per group instead of walking the
// field list: for each subclass marker the type lists, the first field of
// each code under it; for a marker it does not list (or none, as in R12), the
// first field of that code anywhere.
class FieldIndex {
public:
    // The field pointer leads into the spec's own list, so the spec must outlive the index.
    struct Slot {
        int code;
        const FieldDef* field;
        int comp;
    };
    using Table = std::vector<Slot>;

    explicit FieldIndex(const ObjectSpec& spec) {
        // Fields before the first marker hold under a marker without a name.
        for (const FieldDef& f : spec.fields) {
            // Without such an entry, groups that come before any marker are looked up in any_.
            if (f.kind == FieldKind::Subclass && std::string_view(f.text).empty() && !find("")) subs_.push_back({"", {}});
        }
        std::string_view cur;
        for (const FieldDef& f : spec.fields) {
            if (f.kind == FieldKind::Subclass) {
                cur = f.text;
                // A marker listed twice shares one table.
                if (!find(cur)) subs_.push_back({cur, {}});
                continue;
            }
            // The three codes are those a point can have; matches turns down the ones this field
            // does not use.
            for (int c : {f.code, f.code + 10, f.code + 20}) {
                int comp = 0;
                if (!matches(f, c, comp)) continue;
                add(any_, c, &f, comp);
                if (Table* t = find(cur)) add(*t, c, &f, comp);
            }
        }
        // Sorting has to wait until all fields are in: add lets the first field in list order win,
        // while lookup needs the codes ascending.
        for (auto& [name, t] : subs_) sort(t);
        sort(any_);
    }

    // The table for groups under the marker sub.
    const Table& under(std::string_view sub) const {
        const Table* t = find(sub);
        return t ? *t : any_;
    }

    static const FieldDef* lookup(const Table& t, int code, int& comp) {
        auto it = std::lower_bound(t.begin(), t.end(), code, [](const Slot& s, int c) { return s.code < c; });
        if (it == t.end() || it->code != code) return nullptr;
        comp = it->comp;
        return it->field;
    }

    // The index of a type, made once.
    static const FieldIndex& of(const ObjectSpec& spec) {
        // Each thread remembers the last type it asked for, so a run of objects of one type takes
        // no lock. The remembered pointer stays good because entries are not removed and
        // unique_ptr keeps the index in place when the map grows.
        thread_local const ObjectSpec* lastSpec = nullptr;
        thread_local const FieldIndex* last = nullptr;
        if (lastSpec == &spec) return *last;
        static std::mutex mutex;
        static std::unordered_map<const ObjectSpec*, std::unique_ptr<FieldIndex>> all;
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = all[&spec];
        if (!slot) slot = std::make_unique<FieldIndex>(spec);
        lastSpec = &spec;
        last = slot.get();
        return *last;
    }

private:
    // The pointer holds until subs_ next grows, which is why the constructor asks again for each
    // field.
    Table* find(std::string_view sub) {
        for (auto& [name, t] : subs_) {
            if (name == sub) return &t;
        }
        return nullptr;
    }
    const Table* find(std::string_view sub) const { return const_cast<FieldIndex*>(this)->find(sub); }
    // The first field of a code wins.
    static void add(Table& t, int code, const FieldDef* f, int comp) {
        for (const Slot& s : t) {
            if (s.code == code) return;
        }
        t.push_back({code, f, comp});
    }
    static void sort(Table& t) {
        std::sort(t.begin(), t.end(), [](const Slot& a, const Slot& b) { return a.code < b.code; });
    }

    std::vector<std::pair<std::string_view, Table>> subs_;
    Table any_;
};

// The field's kind decides how the untyped pointer is cast, so it must match the member's real
// type; nothing checks this at run time.
void assign(DbObject& o, const FieldDef& f, int comp, const Group& g) {
    void* p = f.at(o);
    switch (f.kind) {
    case FieldKind::Real:
        *static_cast<double*>(p) = parseReal(g);
        break;
    // Files hold degrees and members radians: 90 is stored as about 1.5708.
    case FieldKind::Angle:
        *static_cast<double*>(p) = parseReal(g) * kDeg;
        break;
    case FieldKind::Int: {
        // Values beyond an int are held at its limits: 3000000000 becomes 2147483647.
        long long v = parseInt(g);
        *static_cast<int*>(p) = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
        break;
    }
    case FieldKind::Bool:
        *static_cast<bool*>(p) = parseInt(g) != 0;
        break;
    case FieldKind::String:
        *static_cast<std::string*>(p) = g.value;
        break;
    case FieldKind::Name:
        *static_cast<Name*>(p) = g.value;
        break;
    case FieldKind::Point:
    // Both kinds are stored in a Vector3d. A group sets one component, so one the file leaves out
    // keeps the value it had.
    case FieldKind::Point2: {
        auto& v = *static_cast<Vector3d*>(p);
        double d = parseReal(g);
        (comp == 0 ? v.x : comp == 1 ? v.y : v.z) = d;
        break;
    }
    case FieldKind::Handle: {
        std::string_view s = trim(g.value);
        Handle h = handleFromString(s);
        // Zero is accepted from an empty value or "0"; any other text that yields it is an error.
        if (h == 0 && !s.empty() && s != "0") bad(g, "invalid handle");
        *static_cast<Handle*>(p) = h;
        break;
    }
    default:
        break;
    }
}

// "{NAME" ... "}" groups at position i; returns the position after them.
size_t readAppGroup(DbObject& o, std::span<const Group> g, size_t i) {
    // The caller has checked that the value starts with a brace, which is cut off here.
    std::string name = g[i].value.substr(1);
    size_t k = i + 1;
    std::vector<Group> body;
    while (k < g.size() && !(g[k].code == 102 && trim(g[k].value) == "}")) body.push_back(g[k++]);
    // Steps over the closing brace. If there is none, the body has taken all the remaining groups
    // and k is already at the end.
    if (k < g.size()) ++k;
    if (name == "ACAD_REACTORS") {
        for (const Group& b : body) {
            // Other codes in a reactor list and null handles are dropped; groups of unknown
            // applications are kept whole below.
            if (b.code == 330) {
                if (Handle h = b.asHandle()) o.reactors.push_back(h);
            }
        }
    } else if (name == "ACAD_XDICTIONARY") {
        for (const Group& b : body) {
            if (b.code == 360) o.extensionDictionary = b.asHandle();
        }
    } else {
        o.appGroups.push_back({std::move(name), std::move(body)});
    }
    return k;
}

// Compares exactly, without a tolerance, so that a field is left out only when reading would
// restore the very same value. Kinds it does not know count as different.
bool sameValue(const FieldDef& f, DbObject& a, DbObject& b) {
    void* x = f.at(a);
    void* y = f.at(b);
    switch (f.kind) {
    case FieldKind::Real:
    case FieldKind::Angle:
        return *static_cast<double*>(x) == *static_cast<double*>(y);
    case FieldKind::Int:
        return *static_cast<int*>(x) == *static_cast<int*>(y);
    case FieldKind::Bool:
        return *static_cast<bool*>(x) == *static_cast<bool*>(y);
    case FieldKind::String:
        return *static_cast<std::string*>(x) == *static_cast<std::string*>(y);
    case FieldKind::Name:
        return *static_cast<Name*>(x) == *static_cast<Name*>(y);
    case FieldKind::Point:
    case FieldKind::Point2:
        return *static_cast<Vector3d*>(x) == *static_cast<Vector3d*>(y);
    case FieldKind::Handle:
        return *static_cast<Handle*>(x) == *static_cast<Handle*>(y);
    default:
        return false;
    }
}

void writeField(const FieldDef& f, DbObject& o, DxfSink& out) {
    void* p = f.at(o);
    switch (f.kind) {
    case FieldKind::Real:
        out.real(f.code, *static_cast<double*>(p));
        break;
    case FieldKind::Angle: {
        // Degrees with 15 digits, so that a value read in degrees writes back as it was.
        double d = *static_cast<double*>(p) / kDeg;
        char buf[40];
        double back = d;
        if (std::isfinite(d)) {
            // A 30 that the conversion to radians and back turned into 29.999999999999996 comes
            // out as 30 again with 15 digits.
            char* end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15).ptr;
            std::from_chars(buf, end, back);
        }
        // The rounded value is used only if it lies within a relative 1e-14. For an infinity or
        // NaN the comparison fails and d goes out unchanged.
        out.real(f.code, std::abs(back - d) <= std::abs(d) * 1e-14 ? back : d);
        break;
    }
    case FieldKind::Int:
        out.integer(f.code, *static_cast<int*>(p));
        break;
    case FieldKind::Bool:
        out.integer(f.code, *static_cast<bool*>(p) ? 1 : 0);
        break;
    case FieldKind::String:
        out.str(f.code, *static_cast<std::string*>(p));
        break;
    case FieldKind::Name:
        out.str(f.code, static_cast<Name*>(p)->str());
        break;
    case FieldKind::Point:
        out.point(f.code, *static_cast<Vector3d*>(p), true);
        break;
    case FieldKind::Point2:
        out.point(f.code, *static_cast<Vector3d*>(p), false);
        break;
    case FieldKind::Handle:
        out.handle(f.code, *static_cast<Handle*>(p));
        break;
    default:
        break;
    }
}

}  // namespace

// The whole trimmed value must be one finite number: "1.5x" and an empty value throw. from_chars
// takes no leading plus sign, so that is removed first, and it does accept "inf" and "nan", which
// the last test refuses.
double parseReal(const Group& g) {
    std::string_view s = trim(g.value);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(d)) bad(g, "invalid number");
    return d;
}

long long parseInt(const Group& g) {
    std::string_view s = trim(g.value);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size()) return v;
    // Some writers put reals in integer groups.
    double d = parseReal(g);
    // The limits lie just inside the range of long long, so the cast below is defined. It cuts
    // toward zero: "3.7" gives 3. An integer too long for from_chars ends here too and throws, as
    // does an empty value, in parseReal.
    if (d < -9e18 || d > 9e18) bad(g, "integer out of range");
    return static_cast<long long>(d);
}

// The order of the tests decides who gets a group, so moving one changes what is read. Each turn
// moves i past at least one group or leaves the loop.
void readObject(DbObject& o, std::span<const Group> g, int version) {
    const ObjectSpec& spec = o.spec();
    // DIMSTYLE has its handle in group 105 and uses 5 for an ordinary field, so 5 must reach the
    // field lookup there.
    bool dimstyle = spec.dxfName == std::string_view("DIMSTYLE");
    bool seenSub = false, ownerSet = false;
    const FieldIndex& index = FieldIndex::of(spec);
    std::string_view sub;
    const FieldIndex::Table* fields = &index.under(sub);
    size_t i = 0;
    while (i < g.size()) {
        const Group& gr = g[i];
        // Once a marker has come, 5 and 330 belong to the fields of that subclass.
        if (!seenSub) {
            if ((gr.code == 5 && !dimstyle) || gr.code == 105) {
                o.handle = handleFromString(gr.value);
                ++i;
                continue;
            }
            // The first 330 is the owner and later ones go on to the fields. Those of a reactor
            // list do not get here, as readAppGroup takes the whole braced block.
            if (gr.code == 330 && !ownerSet) {
                o.owner = handleFromString(gr.value);
                ownerSet = true;
                ++i;
                continue;
            }
        }
        if (gr.code == 102 && !gr.value.empty() && gr.value[0] == '{') {
            i = readAppGroup(o, g, i);
            continue;
        }
        // The hook sees the groups from i on and says how many it took, with 0 for none. Coming
        // before the tests for 1001 and 100, it can take those as well.
        if (size_t k = o.readHook(g, i, version)) {
            i += k;
            continue;
        }
        if (gr.code == 1001) {
            // Extended data runs to the end of the object, so everything from the first 1001 on is
            // kept unread.
            o.xdata.assign(g.begin() + static_cast<std::ptrdiff_t>(i), g.end());
            break;
        }
        if (gr.code == 100) {
            // A view into the group's value, which stays valid as long as the caller's groups do.
            sub = gr.value;
            fields = &index.under(sub);
            seenSub = true;
            ++i;
            continue;
        }
        int comp = 0;
        // A group without a field is kept with its marker, so that writeObject can put it back in
        // the same subclass.
        if (const FieldDef* f = FieldIndex::lookup(*fields, gr.code, comp)) assign(o, *f, comp, gr);
        else o.extras.push_back({std::string(sub), gr});
        ++i;
    }
}

void writeObject(const DbObject& obj, DxfSink& out) {
    // f.at needs a non-const object, though writeField only reads through the pointer it returns.
    auto& o = const_cast<DbObject&>(obj);
    const ObjectSpec& spec = o.spec();
    out.str(0, spec.dxfName);
    if (auto* t = kindCast<const SymbolTable>(&obj)) out.str(2, t->name);
    bool dimstyle = spec.dxfName == std::string_view("DIMSTYLE");
    out.handle(dimstyle ? 105 : 5, o.handle);

    // A raw object has no field list. Its leading brace groups go first, then the owner, then the
    // rest in the order kept, so the owner's 330 follows those blocks as it does for other
    // objects.
    if (auto* raw = kindCast<const RawObject>(&obj)) {
        size_t k = 0;
        const auto& gs = raw->groups;
        while (k < gs.size() && gs[k].code == 102 && !gs[k].value.empty() && gs[k].value[0] == '{') {
            out.group(gs[k++]);
            while (k < gs.size() && !(gs[k].code == 102 && gs[k].value == "}")) out.group(gs[k++]);
            if (k < gs.size()) out.group(gs[k++]);
        }
        out.handle(330, o.owner);
        for (; k < gs.size(); ++k) out.group(gs[k]);
        return;
    }

    if (!o.reactors.empty()) {
        out.str(102, "{ACAD_REACTORS");
        for (Handle h : o.reactors) out.handle(330, h);
        out.str(102, "}");
    }
    if (o.extensionDictionary) {
        out.str(102, "{ACAD_XDICTIONARY");
        out.handle(360, o.extensionDictionary);
        out.str(102, "}");
    }
    for (const AppGroup& a : o.appGroups) {
        out.str(102, "{" + a.name);
        for (const Group& g : a.groups) out.group(g);
        out.str(102, "}");
    }
    out.handle(330, o.owner);

    // Marks the extras already written, so that each goes out once although flush may run several
    // times for one marker.
    std::vector<bool> done(o.extras.size());
    auto flush = [&](std::string_view sub) {
        for (size_t k = 0; k < o.extras.size(); ++k) {
            if (!done[k] && o.extras[k].subclass == sub) {
                out.group(o.extras[k].group);
                done[k] = true;
            }
        }
    };
    // An object with the type's default values, against which kSkipDefault fields are compared.
    DbObject& proto = *spec.prototype;
    std::string_view cur;
    bool inSub = false;
    for (const FieldDef& f : spec.fields) {
        // Markers have a version range too. Extras of a marker skipped here stay unmarked in done
        // and come out in the last loop.
        if (out.version() < f.minVersion || out.version() > f.maxVersion) continue;
        if (f.kind == FieldKind::Subclass) {
            // The extras of a subclass must go out before the next marker, or a reader would count
            // them to the wrong one.
            if (inSub) flush(cur);
            out.str(100, f.text);
            cur = f.text;
            inSub = true;
            continue;
        }
        if (f.kind == FieldKind::Hook) {
            o.writeHook(f.hook, out);
            continue;
        }
        // Such a field is accepted when read but not written.
        if (f.flags & kReadOnly) continue;
        if (f.when && !f.when(o)) continue;
        if ((f.flags & kSkipDefault) && sameValue(f, o, proto)) continue;
        writeField(f, o, out);
    }
    if (inSub) flush(cur);
    // Groups of subclasses the type does not list go after its own, under their marker.
    for (size_t k = 0; k < o.extras.size(); ++k) {
        if (done[k]) continue;
        const std::string& sub = o.extras[k].subclass;
        if (!sub.empty()) out.str(100, sub);
        // Writes all extras with this marker at once, so the later ones are passed over by the
        // test above and the marker is not repeated.
        flush(sub);
    }
    // Must come last, since readObject takes everything after the first 1001 as extended data.
    for (const Group& g : o.xdata) out.group(g);
}

}  // namespace cad::dxf
