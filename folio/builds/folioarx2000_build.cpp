// The FolioArx2000 build of the catalogue module.
#include "dataaccess/profile.h"
#include "shell/build.h"

namespace folio {

const BuildTable& ThisBuild() {
    static const BuildTable table{"FolioArx2000", "FolioArx2000.so", cad::Release::R2000, true, true, true};
    return table;
}

}  // namespace folio

const dataaccess::Profile& dataaccess::DeliverableProfile() { return dataaccess::profiles::FolioArx2000; }
