// Group-code lists as values: the kind each code carries, and the items.
#include <cstdio>

#include "cad/database.h"
#include "cad/sds.h"

namespace cad::sds {

// Decides which kind of value a group code carries and keeps items that obey it. kindOf maps a
// code to a kind, and the Item constructors use it to narrow or widen what they are given. The
// readers of Item go by the value really held and answer zero or empty on a mismatch instead of
// failing. ResBuf searches such items and treats the -3 item as the border between ordinary groups
// and extended data.
ValueKind kindOf(int code) {
    switch (code) {
    case RTNONE: case RTVOID: case RTLB: case RTLE: case RTDOTE: case RTNIL: case RTT: case RTNORM: case -3:
        return ValueKind::None;
    case RTREAL: case RTANG: case RTORINT:
        return ValueKind::Real;
    case RTPOINT:
        return ValueKind::Point2;
    case RT3DPOINT:
        return ValueKind::Point3;
    case RTSHORT:
        return ValueKind::Short;
    case RTLONG:
        return ValueKind::Long;
    case RTSTR: case RTKWORD: case RTDXF0: case -4:
        return ValueKind::Text;
    case RTENAME: case -1: case -2:
        return ValueKind::Name;
    case RTPICKS:
        return ValueKind::Picks;
    default:
        break;
    }
    if ((code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 || (code >= 1010 && code <= 1013))
        return ValueKind::Point3;
    if ((code >= 330 && code <= 369) || code == 390 || code == 480 || code == 481) return ValueKind::Name;
    if ((code >= 38 && code <= 59) || (code >= 140 && code <= 149) || (code >= 460 && code <= 469) ||
        (code >= 1040 && code <= 1042))
        return ValueKind::Real;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 299) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || code == 1070)
        return ValueKind::Short;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
        return ValueKind::Long;
    // A code that no case or range claims counts as text, for example 8 or 100.
    return ValueKind::Text;
}

// The code, not the argument, picks the stored type: 3.9 under code 70 is kept as the short 3,
// under code 40 as the real 3.9.
Item::Item(int c, double v) : code(c) {
    switch (kindOf(c)) {
    case ValueKind::Short: value = static_cast<std::int16_t>(v); break;
    case ValueKind::Long: value = static_cast<std::int32_t>(v); break;
    default: value = v; break;
    }
}

// A code of neither real nor long kind keeps 16 bits only: 70000 under code 90 stays whole, under
// code 70 it becomes 4464.
Item::Item(int c, int v) : code(c) {
    switch (kindOf(c)) {
    case ValueKind::Real: value = static_cast<double>(v); break;
    case ValueKind::Long: value = static_cast<std::int32_t>(v); break;
    default: value = static_cast<std::int16_t>(v); break;
    }
}

Item::Item(int c, const Point3d& p) : code(c) {
    if (kindOf(c) == ValueKind::Point2) value = Point2{p.x, p.y};
    else value = p;
}

// Goes by the alternative held, so the case numbers must follow the order of types in the variant.
// An item of code 10 that holds a Point2 answers Point2, although kindOf(10) says Point3.
ValueKind Item::kind() const {
    switch (value.index()) {
    case 1: return ValueKind::Text;
    case 2: return ValueKind::Real;
    case 3: return ValueKind::Short;
    case 4: return ValueKind::Long;
    case 5: return ValueKind::Point2;
    case 6: return ValueKind::Point3;
    case 7: return ValueKind::Name;
    case 8: return ValueKind::Picks;
    default: return ValueKind::None;
    }
}

std::string Item::text() const {
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    return {};
}

double Item::real() const {
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* s = std::get_if<std::int16_t>(&value)) return *s;
    if (auto* l = std::get_if<std::int32_t>(&value)) return *l;
    return 0;
}

// A real loses its fraction towards zero, so -2.7 gives -2.
long long Item::integer() const {
    if (auto* s = std::get_if<std::int16_t>(&value)) return *s;
    if (auto* l = std::get_if<std::int32_t>(&value)) return *l;
    if (auto* d = std::get_if<double>(&value)) return static_cast<long long>(*d);
    return 0;
}

Point3d Item::point() const {
    if (auto* p = std::get_if<Point3d>(&value)) return *p;
    if (auto* p = std::get_if<Point2>(&value)) return {p->x, p->y, 0};
    return {};
}

EntityName Item::name() const {
    if (auto* n = std::get_if<EntityName>(&value)) return *n;
    return {};
}

PickSet Item::picks() const {
    if (auto* s = std::get_if<PickSet>(&value)) return *s;
    return {};
}

// The search ends at -3, so a code inside extended data is not taken for one of the object's own.
// Asking for -3 itself gives null, since the border is tested first.
const Item* ResBuf::find(int code) const {
    for (const Item& i : items_) {
        if (i.code == -3) break;
        if (i.code == code) return &i;
    }
    return nullptr;
}

// The cast only returns the write access this non-const list already has.
Item* ResBuf::find(int code) { return const_cast<Item*>(static_cast<const ResBuf*>(this)->find(code)); }

void ResBuf::set(Item i) {
    if (Item* at = find(i.code)) *at = std::move(i);
    else items_.push_back(std::move(i));
}

// Gathers the items that follow a 1001 naming the application, up to the next 1001. The 1001 item
// itself is left out, and a second section of the same application is appended to the first.
ResBuf ResBuf::xdata(std::string_view app) const {
    ResBuf out;
    bool inApp = false;
    bool seen = false;
    for (const Item& i : items_) {
        if (i.code == -3) {
            seen = true;
            continue;
        }
        if (!seen) continue;
        if (i.code == 1001) {
            inApp = sameName(i.text(), app);
            continue;
        }
        if (inApp) out.push(i);
    }
    return out;
}

}  // namespace cad::sds
