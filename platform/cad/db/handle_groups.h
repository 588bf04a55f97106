#pragma once
// Handles held in groups kept as read: xdata, unmodelled objects, xrecords.
#include <functional>

#include "cad/object.h"

namespace cad {

// A group of a handle code: fn sees its handle (a null one is skipped) and may
// change it; the group then holds the new value.
void remapHandleGroup(Group& g, const std::function<void(Handle&)>& fn);

}  // namespace cad
