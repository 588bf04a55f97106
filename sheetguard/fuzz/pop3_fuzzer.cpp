/*
 * Passes each libFuzzer input to fuzzPop3 and returns its result.
 */
#include "pop3_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return sheetguard::fuzzPop3(data, size);
}
