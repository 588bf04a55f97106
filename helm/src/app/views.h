#pragma once
// Kept for the benchmark of the project tree, which still names the old place.
#include "views/form_view.h"
#include "views/left_view.h"
#include "views/stats_view.h"
