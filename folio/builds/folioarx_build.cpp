// The FolioArx build of the catalogue module.
#include "dataaccess/profile.h"
#include "shell/build.h"

namespace folio {

const BuildTable& ThisBuild() {
    static const BuildTable table{"FolioArx", "FolioArx.so", cad::Release::R14, false, false, true};
    return table;
}

}  // namespace folio

const dataaccess::Profile& dataaccess::DeliverableProfile() { return dataaccess::profiles::FolioArx; }
