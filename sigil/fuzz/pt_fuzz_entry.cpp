#include "pt_fuzz_entry.h"

#include <string>
#include <string_view>

#include "dbops/templates/placement_record.h"

namespace sigil {

int fuzzPlacementRecord(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double box[4] = {1, 2, 3, 4};
    long denominator = 100, numerator = 1;
    const int n = dbops::ScanPlacementRecord(text, box, denominator, numerator);
    if (n < -1 || n > 6) return -1;
    // What was read (and what was not, which keeps its start value) writes a
    // full record, and that record reads as the same six fields.
    const std::string written = dbops::FormatPlacementRecord(box, denominator, numerator);
    double again[4] = {0, 0, 0, 0};
    long d = 0, m = 0;
    if (dbops::ScanPlacementRecord(written, again, d, m) != 6) return -1;
    if (dbops::FormatPlacementRecord(again, d, m) != written) return -1;
    return 0;
}

}  // namespace sigil
