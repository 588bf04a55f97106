// The Sigil2000 build of the stamp module.
#include "build.h"

namespace sigil {

const BuildTable& ThisBuild() {
    static const BuildTable table{"Sigil2000", cad::Release::R2000, false, "Sheetguard.so"};
    return table;
}

}  // namespace sigil
