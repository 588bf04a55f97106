#pragma once
// Old include path, kept only for the administration program's views
// (helm/src/app) until their includes name the topic headers; nothing else
// includes it.
#include "dbops/projects/records.h"
