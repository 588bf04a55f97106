#pragma once
#include <cstddef>
#include <cstdint>

namespace helm {
// Reads the bytes as a bitmap file. A bitmap read whole must be one the
// device context draws; 0 when it is (or when the file was refused), -1 when not.
int fuzzDibReader(const std::uint8_t* data, std::size_t size);
}  // namespace helm
