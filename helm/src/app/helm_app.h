#pragma once
// Kept for the benchmark of the project tree, which still names the old place.
#include "shell/helm_app.h"
