/*
 * Answers the data access layer's profile query with the Vaultdb profile.
 */
#include "dataaccess/profile.h"

namespace dataaccess {
const Profile& DeliverableProfile() { return profiles::Vaultdb; }
}  // namespace dataaccess
