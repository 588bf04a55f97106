// The Sigil build of the stamp module.
#include "build.h"

namespace sigil {

const BuildTable& ThisBuild() {
    static const BuildTable table{"Sigil", cad::Release::R14, false, "Sheetguard.so"};
    return table;
}

}  // namespace sigil
