/*
 * Keeps named variables in a table keyed by the upper-cased name, so lookups ignore case. A
 * variable either stores its value or computes it through a getter, and the typed getters read
 * through get() so that both kinds look alike. Writes go through set(), which checks the read-only
 * flag and the value's type before storing it or handing it to the setter, then reports the
 * outcome to the changed hook. setFromText() parses typed text by the variable's present type and
 * ends in set() too, while setInternal() goes round those checks.
 */
#include "cad/sysvars.h"

#include <cstdlib>

#include "cad/commands.h"
#include "cad/object.h"
#include "text_util.h"

namespace cad {

// Defining a name again replaces the whole entry, its getter, setter and read-only flag included.
void SysVars::define(std::string_view name, SysVarValue initial, bool readOnly) {
    Var v;
    v.name = detail::upper(name);
    v.value = std::move(initial);
    v.readOnly = readOnly;
    vars_[v.name] = std::move(v);
}

// Calls get at once, so it must already work when the variable is defined. An empty set makes the
// variable read-only.
void SysVars::defineComputed(std::string_view name, std::function<SysVarValue()> get,
                             std::function<bool(const SysVarValue&)> set) {
    Var v;
    v.name = detail::upper(name);
    v.value = get();
    v.readOnly = !set;
    v.get = std::move(get);
    v.set = std::move(set);
    vars_[v.name] = std::move(v);
}

const SysVars::Var* SysVars::find(std::string_view name) const {
    auto it = vars_.find(detail::upper(name));
    return it == vars_.end() ? nullptr : &it->second;
}
SysVars::Var* SysVars::find(std::string_view name) {
    auto it = vars_.find(detail::upper(name));
    return it == vars_.end() ? nullptr : &it->second;
}

bool SysVars::exists(std::string_view name) const { return find(name) != nullptr; }
bool SysVars::isReadOnly(std::string_view name) const {
    auto* v = find(name);
    return v && v->readOnly;
}

std::optional<SysVarValue> SysVars::get(std::string_view name) const {
    auto* v = find(name);
    if (!v) return std::nullopt;
    return v->get ? v->get() : v->value;
}

std::optional<int> SysVars::getInt(std::string_view name) const {
    auto v = get(name);
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return std::nullopt;
}
std::optional<double> SysVars::getReal(std::string_view name) const {
    auto v = get(name);
    if (v && std::holds_alternative<double>(*v)) return std::get<double>(*v);
    if (v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return std::nullopt;
}
std::optional<std::string> SysVars::getString(std::string_view name) const {
    auto v = get(name);
    if (v && std::holds_alternative<std::string>(*v)) return std::get<std::string>(*v);
    return std::nullopt;
}
std::optional<Point3d> SysVars::getPoint(std::string_view name) const {
    auto v = get(name);
    if (v && std::holds_alternative<Point3d>(*v)) return std::get<Point3d>(*v);
    return std::nullopt;
}

int SysVars::set(std::string_view name, const SysVarValue& value) {
    Var* v = find(name);
    // An unknown name returns before report, so the changed hook hears only of variables that
    // exist, but of refused writes as well as accepted ones.
    if (!v) return RTERROR;
    auto report = [&](bool ok) {
        if (changed) changed(v->name, ok);
        return ok ? RTNORM : RTERROR;
    };
    if (v->readOnly) return report(false);
    SysVarValue val = value;
    // One branch yields a temporary, so cur is bound to a copy in either case and stays valid
    // while val is adjusted.
    const SysVarValue& cur = v->get ? v->get() : v->value;
    // An int widens to a real variable, 3 becoming 3.0; a double given to an int variable fails
    // the type check below.
    if (std::holds_alternative<double>(cur) && std::holds_alternative<int>(val))
        val = static_cast<double>(std::get<int>(val));
    if (val.index() != cur.index()) return report(false);
    if (v->set) return report(v->set(val));
    v->value = val;
    return report(true);
}

int SysVars::setFromText(std::string_view name, std::string_view text) {
    auto cur = get(name);
    if (!cur) return RTERROR;
    std::string t = detail::trim(text);
    std::string u = detail::upper(t);
    char* end = nullptr;
    if (std::holds_alternative<int>(*cur)) {
        if (u == "ON") return set(name, 1);
        if (u == "OFF") return set(name, 0);
        long n = std::strtol(t.c_str(), &end, 10);
        // Text left over after the number is refused: "12.5" stops at the point. Empty text needs
        // its own test, because there end already stands on the terminator.
        if (t.empty() || *end) return RTERROR;
        return set(name, static_cast<int>(n));
    }
    if (std::holds_alternative<double>(*cur)) {
        double d = std::strtod(t.c_str(), &end);
        if (t.empty() || *end) return RTERROR;
        return set(name, d);
    }
    // Strings take the text as given, with its outer blanks, not the trimmed copy.
    if (std::holds_alternative<std::string>(*cur)) return set(name, std::string(text));
    Point3d p;
    // Two converted numbers are enough, so "3,4" passes and z keeps its initial value.
    if (std::sscanf(t.c_str(), "%lf,%lf,%lf", &p.x, &p.y, &p.z) < 2) return RTERROR;
    return set(name, p);
}

// Skips the read-only test, the type check, the setter and the changed hook; a name not yet known
// is created read-only.
void SysVars::setInternal(std::string_view name, const SysVarValue& value) {
    if (Var* v = find(name)) v->value = value;
    else define(name, value, true);
}

std::vector<std::string> SysVars::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : vars_) out.push_back(k);
    return out;
}

std::string SysVars::toText(const SysVarValue& v) {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return formatReal(*d);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    auto& p = std::get<Point3d>(v);
    return formatReal(p.x) + "," + formatReal(p.y) + "," + formatReal(p.z);
}

}  // namespace cad
