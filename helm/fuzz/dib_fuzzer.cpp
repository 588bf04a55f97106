/*
 * Turns a nonzero result into an abort, which libFuzzer reports as a crash.
 */
#include <cstdlib>

#include "dib_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (helm::fuzzDibReader(data, size) != 0) std::abort();
    return 0;
}
