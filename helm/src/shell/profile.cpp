// The administration program's data-access profile, linked into the program
// and its tests.
#include "dataaccess/profile.h"

namespace dataaccess {
const Profile& DeliverableProfile() { return profiles::Helmdesk; }
}  // namespace dataaccess
