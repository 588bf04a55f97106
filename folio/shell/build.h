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
    // Picking a design drawing for review: the 2000 build names a failed
    // attach and zooms right after it; the 2004 build says nothing and zooms
    // once the review mark is written.
    bool reviewAttachNotice;
};

const BuildTable& ThisBuild();

}  // namespace folio
