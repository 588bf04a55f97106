#pragma once
// What differs between the three builds of the stamp module. Each plug-in
// links exactly one definition of ThisBuild() (builds/*_build.cpp).
#include "cad/editor.h"

namespace sigil {

struct BuildTable {
    const char* moduleName;  // the deliverable's name
    cad::Release release;    // the release the build runs in
    // Behaviour only the 2004 build has (not yet used).
    bool release2004Extras;
};

const BuildTable& ThisBuild();

}  // namespace sigil
