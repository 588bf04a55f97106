#pragma once
// Old include path, kept only for the administration program's views
// (helm/src/app) until their includes name the topic headers; nothing else
// includes it.
#include <string>

#include "dbops/sql/generic.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"

namespace dbops {

// The views' old name of TrimWhiteSpace.
inline std::string Trim(const std::string& s) { return TrimWhiteSpace(s); }

}  // namespace dbops
