// A stand-in of Vaultdb.so that exports the names the module binds (none of
// them is called); its build hides one of them.
#include "vaultdb_names.h"

#define TESSEL_STANDIN(name, group) \
    extern "C" __attribute__((visibility("default"))) int name() { return 0; }
TESSEL_VAULTDB_NAMES(TESSEL_STANDIN)
