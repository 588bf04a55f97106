// The test programs stand in for the administration program; single tests
// switch profiles through the test hook.
#include "dataaccess/profile.h"

const dataaccess::Profile& dataaccess::DeliverableProfile() { return profiles::Helmdesk; }
