#pragma once
// System variables: names without case, typed values, read-only ones, and
// variables computed from the editor's state (DWGNAME, CLAYER, ...).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cad/geom.h"

namespace cad {

using SysVarValue = std::variant<int, double, std::string, Point3d>;

class SysVars {
public:
    // A stored variable.
    void define(std::string_view name, SysVarValue initial, bool readOnly = false);
    // A variable the editor computes; without a setter it is read-only. The
    // setter returns false for a value it refuses.
    void defineComputed(std::string_view name, std::function<SysVarValue()> get,
                        std::function<bool(const SysVarValue&)> set = {});
    bool exists(std::string_view name) const;
    bool isReadOnly(std::string_view name) const;

    std::optional<SysVarValue> get(std::string_view name) const;
    std::optional<int> getInt(std::string_view name) const;
    std::optional<double> getReal(std::string_view name) const;  // an integer variable too
    std::optional<std::string> getString(std::string_view name) const;
    std::optional<Point3d> getPoint(std::string_view name) const;

    // RTNORM; RTERROR for an unknown or read-only variable, a value of the
    // wrong type (an integer is taken for a real) or a value refused. The
    // change listener hears every attempt on a known variable.
    int set(std::string_view name, const SysVarValue& value);
    // Sets the value as typed on the command line ("OFF"/"ON" for 0/1).
    int setFromText(std::string_view name, std::string_view text);
    // Stores a value even in a read-only variable (the editor's own updates).
    void setInternal(std::string_view name, const SysVarValue& value);

    std::vector<std::string> names() const;
    static std::string toText(const SysVarValue& v);

    std::function<void(const std::string& name, bool success)> changed;

private:
    struct Var {
        std::string name;
        SysVarValue value;
        bool readOnly = false;
        std::function<SysVarValue()> get;
        std::function<bool(const SysVarValue&)> set;
    };
    const Var* find(std::string_view name) const;
    Var* find(std::string_view name);
    std::map<std::string, Var> vars_;  // upper-case key
};

}  // namespace cad
