/*
 * Turns a non-zero fuzzMenuSource result into an abort libFuzzer reports.
 */
#include <cstdlib>

#include "mns_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (cad::fuzzMenuSource(data, size) != 0) std::abort();
    return 0;
}
