// The FolioArx2004 build of the catalogue module.
#include "dataaccess/profile.h"
#include "shell/build.h"

namespace folio {

const BuildTable& ThisBuild() {
    static const BuildTable table{"FolioArx2004", "FolioArx2004.so", cad::Release::R2004, false, true, false};
    return table;
}

}  // namespace folio

const dataaccess::Profile& dataaccess::DeliverableProfile() { return dataaccess::profiles::FolioArx2004; }
