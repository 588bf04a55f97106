#pragma once
// The one reader and the one writer of every modelled type, driven by its field table.
#include <span>

#include "cad/dxf.h"
#include "cad/object.h"

namespace cad::dxf {

// Fills o from the groups after its "0 TYPE" group.
void readObject(DbObject& o, std::span<const Group> groups, int version);
// Writes o from its "0 TYPE" group on.
void writeObject(const DbObject& o, DxfSink& out);

double parseReal(const Group& g);
long long parseInt(const Group& g);

}  // namespace cad::dxf
