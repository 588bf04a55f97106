#pragma once
// The field-table reader's number rules, which the drawing reader follows too.
#include "cad/dxf.h"
#include "cad/object.h"

namespace cad::dxf {

double parseReal(const Group& g);
long long parseInt(const Group& g);

}  // namespace cad::dxf
