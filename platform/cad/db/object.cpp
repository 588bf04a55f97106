/*
 * Holds the ground rules of the object model: handles and reals as text, the value type of a group
 * code, the lookup of specs by type name, and the work on handles and extended data that objects
 * share. Groups keep their values as text; numbers are parsed on demand and written through
 * formatReal and handleToString, which therefore fix the form the data takes. remapAllHandles
 * walks the places where an object keeps handles and leaves those inside groups to
 * remapHandleGroup. Objects without a modelled type are RawObjects, which answer from their list
 * of groups.
 */
#include "cad/object.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "cad/entities.h"
#include "cad/objects.h"
#include "cad/tables.h"
#include "handle_groups.h"
#include "spec_registry.h"

namespace cad {

// Upper-case hex without leading zeros: 255 gives "FF" and 0 gives "0".
std::string handleToString(Handle h) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
    std::string s(buf, r.ptr);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The result 0 stands both for a null handle and for text that is not one: "1F" gives 31, while
// "1G" gives 0 because the parse stops before the end.
Handle handleFromString(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // Sixteen hex digits fill 64 bits; leading zeros count towards the limit too.
    if (s.empty() || s.size() > 16) return 0;
    Handle h = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), h, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return h;
}

GroupType groupType(int c) {
    if (c >= 0 && c <= 9) return GroupType::String;
    if (c >= 10 && c <= 59) return GroupType::Real;
    if (c >= 60 && c <= 99) return GroupType::Int;
    if (c == 100 || c == 101 || c == 102) return GroupType::String;
    if (c == 105) return GroupType::Handle;
    if (c >= 110 && c <= 149) return GroupType::Real;
    if (c >= 160 && c <= 179) return GroupType::Int;
    if (c >= 210 && c <= 239) return GroupType::Real;
    if (c >= 270 && c <= 289) return GroupType::Int;
    if (c >= 290 && c <= 299) return GroupType::Bool;
    if (c >= 300 && c <= 309) return GroupType::String;
    if (c >= 310 && c <= 319) return GroupType::Binary;
    if (c >= 320 && c <= 369) return GroupType::Handle;
    if (c >= 370 && c <= 389) return GroupType::Int;
    if (c >= 390 && c <= 399) return GroupType::Handle;
    if (c >= 400 && c <= 409) return GroupType::Int;
    if (c >= 410 && c <= 419) return GroupType::String;
    if (c >= 420 && c <= 429) return GroupType::Int;
    if (c >= 430 && c <= 439) return GroupType::String;
    if (c >= 440 && c <= 459) return GroupType::Int;
    if (c >= 460 && c <= 469) return GroupType::Real;
    if (c >= 470 && c <= 479) return GroupType::String;
    if (c >= 480 && c <= 481) return GroupType::Handle;
    if (c == 999) return GroupType::String;
    if (c == 1004) return GroupType::Binary;
    if (c == 1005) return GroupType::Handle;
    // Has to come after the tests for 1004 and 1005, which lie inside this range but are of other
    // types.
    if (c >= 1000 && c <= 1009) return GroupType::String;
    if (c >= 1010 && c <= 1059) return GroupType::Real;
    if (c >= 1060 && c <= 1071) return GroupType::Int;
    return GroupType::String;
}

// Narrower than groupType: 105 is a handle there but not here, so remapHandleGroup leaves such a
// group alone.
bool isHandleCode(int c) {
    return (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481 || c == 1005;
}

void remapHandleGroup(Group& g, const std::function<void(Handle&)>& fn) {
    if (!isHandleCode(g.code)) return;
    Handle h = g.asHandle();
    if (!h) return;
    fn(h);
    g.value = handleToString(h);
}

namespace {

// The text std::to_chars gives v, ".0" added to a whole number, for the
// values that most coordinates are: 0.001 <= |v| < 1e14 with fourteen digits
// or fewer. Null for any other. Any text of v with as many digits or fewer
// is its nearest one with the most decimals that keep it to fourteen digits
// (those are more than four of v's ulps apart, so one at most reads back to
// v), less its trailing zeros; in this range its fixed form is never longer
// than the exponent form, but for whole numbers with many trailing zeros,
// left to to_chars.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5,  1e6, 1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};

// For 12.5 there are 2 whole digits and 9 decimals, so n is 12500000000; dropping 8 zeros leaves
// 125 with 1 decimal, written from the back as "12.5".
char* formatShortDecimal(double v, char* buf) {
    const double a = std::abs(v);
    // Written as a negation so that NaN is refused too. The upper bound also ends the digit count
    // below inside the table of powers.
    if (!(a >= 1e-3 && a < 1e14)) return nullptr;
    int wholeDigits = 0;
    while (kPowersOfTen[wholeDigits] <= a) ++wholeDigits;
    // Nine is the last index of kDecimalUnits.
    int decimals = std::min(9, 14 - wholeDigits);
    const double scale = kPowersOfTen[decimals];
    // Below 1e14 the product is within a hundredth of its exact value: a
    // value a half away from a whole number does not read back either way.
    auto n = static_cast<unsigned long long>(a * scale + 0.5);
    // Only a value that divides back exactly is taken: 1/3 gives n = 333333333, which does not,
    // and goes to to_chars.
    if (static_cast<double>(n) / scale != a) return nullptr;
    static constexpr unsigned long long kDecimalUnits[] = {1,      10,      100,      1000,      10000,
                                                           100000, 1000000, 10000000, 100000000, 1000000000};
    if (n % kDecimalUnits[decimals] == 0) {
        // A whole number, as most coordinates are.
        n /= kDecimalUnits[decimals];
        decimals = 0;
    }
    while (decimals > 0 && n % 10 == 0) {
        n /= 10;
        --decimals;
    }
    if (decimals == 0) {
        int zeros = 0;
        // Ends because n is not 0 here: it divided back to a value of at least 0.001.
        for (unsigned long long m = n; m % 10 == 0; m /= 10) ++zeros;
        const int significant = wholeDigits - zeros;
        // The exponent form costs its digits, a point if there are two or more, and four
        // characters such as "e+05". So 100000 (6 against 5) is left to to_chars, while 10000 is
        // written here as "10000.0".
        if (wholeDigits > significant + (significant > 1 ? 1 : 0) + 4) return nullptr;
    }
    char text[32];
    char* const end = text + sizeof text;
    char* p = end;
    if (decimals == 0) {
        *--p = '0';
        *--p = '.';
    } else {
        // Runs once for each decimal, not until n is 0, which keeps the zeros after the point:
        // 0.05 has n = 5 and two decimals, giving "05".
        for (int i = 0; i < decimals; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
        *--p = '.';
    }
    // At least one digit is written, so a value below 1 gets its 0 before the point.
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (v < 0) *--p = '-';
    const auto length = static_cast<size_t>(end - p);
    std::memcpy(buf, p, length);
    return buf + length;
}

}  // namespace

// Writes no terminating zero and returns the end of the text; buf needs room for kRealTextSize
// characters. Infinities, NaN and negative zero come out as "0.0".
char* formatReal(double v, char* buf) {
    if (!std::isfinite(v) || v == 0) {
        std::memcpy(buf, "0.0", 3);
        return buf + 3;
    }
    if (char* end = formatShortDecimal(v, buf)) return end;
    // The shortest text that reads back to v; one without a point or an
    // exponent gets ".0", so that readers take it for a real.
    char* end = std::to_chars(buf, buf + kRealTextSize - 2, v).ptr;
    // Two characters were kept back from to_chars for this ending. Text such as "1e+05" has an
    // exponent and stays as it is.
    if (std::string_view(buf, static_cast<size_t>(end - buf)).find_first_of(".en") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    return end;
}

std::string formatReal(double v) {
    char buf[kRealTextSize];
    return std::string(buf, formatReal(v, buf));
}

Group Group::real(int code, double v) { return {code, formatReal(v)}; }
Group Group::integer(int code, long long v) { return {code, std::to_string(v)}; }

// from_chars takes neither leading spaces nor a plus sign, so they are skipped first. Text that
// does not parse, or is too large, gives 0; text after the number is ignored.
double Group::asReal() const {
    std::string_view s = value;
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return std::isfinite(d) ? d : 0.0;
}

long long Group::asInt() const {
    std::string_view s = value;
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Text with a point, or that failed as an integer, is read as a real and cut towards zero:
    // "3.7" gives 3 and "-3.7" gives -3.
    if (r.ec != std::errc() || (r.ptr != s.data() + s.size() && *r.ptr == '.')) {
        double d = asReal();
        // Converting a double outside the range of long long is undefined, so such a value leaves
        // v at 0.
        if (d > -9e18 && d < 9e18) v = static_cast<long long>(d);
    }
    return v;
}

FieldDef subclass(const char* name, int minVersion) {
    FieldDef f;
    f.kind = FieldKind::Subclass;
    f.code = 100;
    f.text = name;
    f.minVersion = minVersion;
    return f;
}

FieldDef hook(int id, int minVersion) {
    FieldDef f;
    f.kind = FieldKind::Hook;
    f.hook = id;
    f.minVersion = minVersion;
    return f;
}

// ---------------------------------------------------------------------------

const ObjectSpec* findSpec(std::string_view dxfName) {
    // Built on the first call from builtinSpecs and kept. The transparent comparison allows a
    // lookup by string_view without making a string; case matters.
    static const std::map<std::string, const ObjectSpec*, std::less<>> specs = [] {
        std::map<std::string, const ObjectSpec*, std::less<>> m;
        for (const ObjectSpec* s : builtinSpecs()) m[s->dxfName] = s;
        return m;
    }();
    auto it = specs.find(dxfName);
    return it == specs.end() ? nullptr : it->second;
}

size_t DbObject::readHook(std::span<const Group>, size_t, int) { return 0; }
void DbObject::writeHook(int, DxfSink&) const {}
void DbObject::forEachHandle(const std::function<void(Handle&)>&) {}
void DbObject::ownedObjects(std::vector<Handle>&) const {}
void DbObject::referencedObjects(std::vector<Handle>&) const {}

// Passes fn the handles the object refers to, not its own. The owner and the reactors are passed
// even when null, so fn must accept 0. Handles a type keeps outside its spec fields are reached
// through forEachHandle alone; a type that does not report them there keeps old values after a
// copy.
void DbObject::remapAllHandles(const std::function<void(Handle&)>& fn) {
    fn(owner);
    if (extensionDictionary) fn(extensionDictionary);
    for (Handle& h : reactors) fn(h);
    for (const FieldDef& f : spec().fields) {
        if (f.kind == FieldKind::Handle) {
            Handle& h = *static_cast<Handle*>(f.at(*this));
            if (h) fn(h);
        }
    }
    for (Group& g : xdata) remapHandleGroup(g, fn);
    for (AppGroup& a : appGroups)
        for (Group& g : a.groups) remapHandleGroup(g, fn);
    for (ExtraGroup& e : extras) remapHandleGroup(e.group, fn);
    forEachHandle(fn);
}

// A 1001 group opens the section of an application and runs to the next one. The result leaves out
// the 1001 group itself, and the name must match exactly.
std::vector<Group> DbObject::xdataFor(std::string_view app) const {
    std::vector<Group> out;
    bool in = false;
    for (const Group& g : xdata) {
        if (g.code == 1001) {
            in = g.value == app;
            continue;
        }
        if (in) out.push_back(g);
    }
    return out;
}

void DbObject::removeXdata(std::string_view app) {
    // Most objects carry none: they stay untouched.
    if (std::none_of(xdata.begin(), xdata.end(), [&](const Group& g) { return g.code == 1001 && g.value == app; }))
        return;
    std::vector<Group> kept;
    bool in = false;
    for (Group& g : xdata) {
        if (g.code == 1001) in = g.value == app;
        if (!in) kept.push_back(std::move(g));
    }
    xdata = std::move(kept);
}

// Replaces the application's section and moves it to the end. The groups come without their 1001
// group, which is added here; an empty list leaves the bare name.
void DbObject::setXdata(std::string_view app, std::vector<Group> groups) {
    std::vector<Group> kept;
    bool in = false;
    for (Group& g : xdata) {
        if (g.code == 1001) in = g.value == app;
        if (!in) kept.push_back(std::move(g));
    }
    kept.push_back(Group::str(1001, std::string(app)));
    for (Group& g : groups) kept.push_back(std::move(g));
    xdata = std::move(kept);
}

RawObject::RawObject(std::string_view type, bool entity) {
    // One spec per raw type name for the life of the process; map nodes keep
    // their keys in place, so the names stay valid.
    static std::mutex mu;
    static std::map<std::pair<std::string, bool>, std::unique_ptr<ObjectSpec>> interned;
    std::lock_guard<std::mutex> lock(mu);
    // The entity flag is part of the key: one type name met both as an entity and as an object has
    // two specs.
    auto it = interned.find({std::string(type), entity});
    if (it == interned.end()) {
        it = interned.emplace(std::make_pair(std::string(type), entity), std::make_unique<ObjectSpec>()).first;
        it->second->dxfName = it->first.first.c_str();
        it->second->className = it->first.first.c_str();
        it->second->isEntity = entity;
    }
    spec_ = it->second.get();
}

std::string_view rawLayer(const RawObject& o) {
    for (const Group& g : o.groups) {
        if (g.code == 8) return g.value;
    }
    return "0";
}

std::vector<Point3d> rawPoints(const RawObject& o, int code) {
    std::vector<Point3d> out;
    const std::vector<Group>& gs = o.groups;
    for (size_t i = 0; i < gs.size(); ++i) {
        if (gs[i].code != code) continue;
        Point3d p{gs[i].asReal(), 0, 0};
        // y and z count only when they follow directly: a 10 and a 20 without a 30 give z = 0.
        if (i + 1 < gs.size() && gs[i + 1].code == code + 10) p.y = gs[i + 1].asReal();
        if (i + 2 < gs.size() && gs[i + 2].code == code + 20) p.z = gs[i + 2].asReal();
        out.push_back(p);
    }
    return out;
}

void RawObject::forEachHandle(const std::function<void(Handle&)>& fn) {
    for (Group& g : groups) remapHandleGroup(g, fn);
}

void RawObject::referencedObjects(std::vector<Handle>& out) const {
    // Hard pointers (340-349) and hard owners (360-369) go with the object.
    for (const Group& g : groups) {
        // The soft references, 330-339 and 350-359, are passed over here although forEachHandle
        // offers them for remapping.
        if ((g.code >= 340 && g.code <= 349) || (g.code >= 360 && g.code <= 369)) {
            if (Handle h = g.asHandle()) out.push_back(h);
        }
    }
}

}  // namespace cad
