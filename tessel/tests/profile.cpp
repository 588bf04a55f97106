// The module has no data layer of its own; the tests' own reads of the
// catalog go through the shared library's profile.
#include "dataaccess/profile.h"

namespace dataaccess {
const Profile& DeliverableProfile() { return profiles::Vaultdb; }
}  // namespace dataaccess
