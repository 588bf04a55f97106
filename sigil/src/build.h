#pragma once
// What differs between the three builds of the stamp module. Each plug-in
// links exactly one definition of ThisBuild() (builds/*_build.cpp).
#include "cad/editor.h"

namespace sigil {

struct BuildTable {
    const char* moduleName;  // the deliverable's name
    cad::Release release;    // the release the build runs in
    // What only the 2004 build does: the host's release name stored at
    // check-in, the project-name attribute marked at template saving and the
    // rights of new drawings read back from the rights library's result file.
    bool release2004Extras;
    const char* sheetguardFile;  // the rights library beside the module
};

const BuildTable& ThisBuild();
// The table in effect: the build's, unless a test switched it.
const BuildTable& CurrentBuild();

namespace test_hooks {
// Switches the table (nullptr: back to the build's).
void UseBuild(const BuildTable* table);
}  // namespace test_hooks

}  // namespace sigil
