/*
 * Hands libFuzzer's bytes to fuzzDxf, whose uncaught exceptions end the run.
 */
#include "dxf_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return cad::fuzzDxf(data, size);
}
