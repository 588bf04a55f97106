#pragma once
// The menu source parser's fuzz entry: any bytes give a menu group whose
// macros split into lines, never a crash. 0 when the invariants hold.
#include <cstddef>
#include <cstdint>

namespace cad {

int fuzzMenuSource(const std::uint8_t* data, std::size_t size);

}  // namespace cad
