#pragma once
#include <cstddef>
#include <cstdint>

namespace helm {
// Reads the bytes as a template file. What the store then writes must read
// back into a store that writes it the same way again (after the first
// writing has settled line ends); 0 when it does, -1 when not.
int fuzzIniStore(const std::uint8_t* data, std::size_t size);
}  // namespace helm
