/*
 * Parses the bytes as a bitmap and stretches a completely read one onto a 64 by 64 recording
 * context, so that reader and drawing code must agree on what is valid.
 */
#include "dib_fuzz_entry.h"

#include <string_view>

#include "printing/print_bitmap.h"

namespace helm {

int fuzzDibReader(const std::uint8_t* data, std::size_t size) {
    helmapp::DibFile dib;
    const auto read = helmapp::ReadDib(std::string_view(reinterpret_cast<const char*>(data), size), dib);
    // A read that is not complete must leave no pixel bytes behind.
    if (read != helmapp::DibRead::Complete) return dib.bits.empty() ? 0 : -1;
    ui::RecordingDC dc(64, 64);
    const int rows = dib.info.height < 0 ? -dib.info.height : dib.info.height;
    return dc.StretchDIBits(0, 0, 64, 64, 0, 0, dib.info.width, rows, dib.bits.data(), dib.bits.size(), dib.info)
               ? 0
               : -1;
}

}  // namespace helm
