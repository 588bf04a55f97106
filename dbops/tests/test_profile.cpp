// dbops is compiled into deliverables; its tests run with the shared library's
// profile unless a test switches it (dataaccess::test_hooks::UseProfile).
#include "dataaccess/profile.h"

namespace dataaccess {
const Profile& DeliverableProfile() { return profiles::Vaultdb; }
}  // namespace dataaccess
