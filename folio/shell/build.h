#pragma once
// What differs between the three builds of the catalogue module. Each plug-in
// links exactly one definition of ThisBuild() (builds/*_build.cpp).
#include "cad/editor.h"

namespace folio {

struct BuildTable {
    const char* moduleName;      // the deliverable's name
    const char* moduleFileName;  // its file beside the host, as the module asks for it
    cad::Release release;        // the release the build runs in
    bool xrefTools;              // MKXREF and GETXREF are registered
    bool reviewCentre;           // the check/review commands do their work
};

const BuildTable& ThisBuild();

}  // namespace folio
