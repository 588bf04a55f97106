#include "dataaccess/profile.h"

// The three builds share the data-access behaviour of the stamp module.
const dataaccess::Profile& dataaccess::DeliverableProfile() { return dataaccess::profiles::Sigil; }
