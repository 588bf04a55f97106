// The Sigil2004 build of the stamp module.
#include "build.h"

namespace sigil {

const BuildTable& ThisBuild() {
    static const BuildTable table{"Sigil2004", cad::Release::R2004, true, "Sheetguard2004.so"};
    return table;
}

}  // namespace sigil
