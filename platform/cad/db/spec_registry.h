/*
 * Builds the ObjectSpec that describes a class, tying its names and field list to a way of making
 * it, with a helper that puts a class's own fields after shared ones.
 */
#pragma once
#include <vector>

#include "cad/object.h"

namespace cad {
// Every type the host models.
std::vector<const ObjectSpec*> builtinSpecs();

// T must be default constructible, since the prototype is made without arguments.
template <class T>
ObjectSpec makeSpec(const char* dxfName, const char* className, bool entity, std::vector<FieldDef> fields) {
    ObjectSpec s;
    s.dxfName = dxfName;
    s.className = className;
    s.isEntity = entity;
    s.fields = std::move(fields);
    s.make = &makeObject<T>;
    s.prototype = std::make_unique<T>();
    return s;
}

inline std::vector<FieldDef> concat(std::vector<FieldDef> a, std::initializer_list<FieldDef> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace cad
