#pragma once
// Why a write stored nothing, in the words the CAD modules tell their user
// in place of a bare failure: the project is moved out, the catalog takes no
// writes, or another workstation held what the write needed.
#include <cstdint>

namespace dbops {

extern const char kCatalogReadOnlyRefusal[];
extern const char kCatalogBusyRefusal[];

// The refusal of the writes this thread ran since mark (adodb::FailureMark()
// taken before them): the moved-out project's, else the read-only catalog's,
// else the busy catalog's; nullptr when none of these stopped them.
const char* WriteRefusalText(uint64_t mark);

}  // namespace dbops
