/*
 * Aborts on a failed round trip so libFuzzer reports the input.
 */
#include <cstdlib>

#include "pt_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (sigil::fuzzPlacementRecord(data, size) != 0) std::abort();
    return 0;
}
