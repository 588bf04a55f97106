/*
 * Makes the Sheetguard profile the one that DeliverableProfile returns to callers.
 */
#include "dataaccess/profile.h"

namespace dataaccess {
const Profile& DeliverableProfile() { return profiles::Sheetguard; }
}  // namespace dataaccess
