#pragma once
#include <cstddef>
#include <cstdint>

namespace cad {
// Reads the bytes as a DXF file and, when they read, writes and reads the
// result again: a malformed file must end in DxfError, nothing else, and a
// file that reads must keep its objects, entities and handles through a
// save (std::logic_error otherwise, which the fuzzer reports as a crash).
int fuzzDxf(const std::uint8_t* data, std::size_t size);
}
