#pragma once
#include <cstddef>
#include <cstdint>

namespace sigil {
// Scans the bytes as a placement record. Whatever it reads must write as a
// record that reads back as itself; 0 when it does, -1 when not.
int fuzzPlacementRecord(const std::uint8_t* data, std::size_t size);
}  // namespace sigil
