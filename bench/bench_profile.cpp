/*
 * Makes DeliverableProfile() hand out a reference to the Helmdesk profile.
 */
#include "dataaccess/profile.h"

const dataaccess::Profile& dataaccess::DeliverableProfile() { return profiles::Helmdesk; }
