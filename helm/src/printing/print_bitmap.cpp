/*
 * Parses a Windows bitmap and stretches it into a rectangle on the printed page.
 * CPrintPage::PrintBitmap puts the rectangle and the path into the page's state; PrintDibFile
 * takes them from there, loads the bytes through ReadDibFile and ReadDib, and draws. Each step of
 * the parse proves that the bytes it needs are present before it indexes them, so the order of the
 * checks matters.
 */
#include "printing/print_bitmap.h"

#include <cstdlib>
#include <iterator>

#include "printing/print_page.h"
#include "win/files.h"

namespace helmapp {

namespace {

constexpr size_t kMaxFile = size_t(256) << 20;

// Assembles a little-endian value byte by byte, so the host's byte order and alignment do not
// matter: hex 28 00 00 00 gives 40. There is no bounds check; the caller has to know that at + 3
// lies inside b.
uint32_t u32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t u16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

int colorsFor(int bitCount) {
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

}  // namespace

DibRead ReadDib(std::string_view b, DibFile& out) {
    out = DibFile{};
    size_t start = 0, fileOffset = 0;
    if (b.size() >= 14 && b[0] == 'B' && b[1] == 'M') {
        fileOffset = u32(b, 10);
        start = 14;
    }
    if (b.size() < start + 4) return DibRead::NoHeader;
    const uint32_t headerSize = u32(b, start);
    ui::DibInfo& info = out.info;
    uint32_t clrUsed = 0, sizeImage = 0;
    // The 12-byte header has 16-bit unsigned sizes and no fields for image size or colour count,
    // so those two stay 0 and are derived below.
    if (headerSize == 12) {
        if (b.size() < start + 12) return DibRead::NoHeader;
        info.width = u16(b, start + 4);
        info.height = u16(b, start + 6);
        info.bitCount = u16(b, start + 10);
    } else if (headerSize == 40) {
        if (b.size() < start + 40) return DibRead::NoHeader;
        info.width = int32_t(u32(b, start + 4));
        info.height = int32_t(u32(b, start + 8));
        info.bitCount = u16(b, start + 14);
        info.compression = int(u32(b, start + 16));
        sizeImage = u32(b, start + 20);
        clrUsed = u32(b, start + 32);
    } else {
        return DibRead::NoHeader;
    }
    out.headerSize = int(headerSize);
    const int bc = info.bitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32) return DibRead::NoHeader;
    // A negative height marks a top-down bitmap and is kept as it is; the -65535 bound also keeps
    // std::abs below from overflowing.
    if (info.width <= 0 || info.width > 65535 || info.height == 0 || info.height < -65535 || info.height > 65535)
        return DibRead::NoHeader;
    // The colour table: biClrUsed when given, at most as many colours as the
    // bit count can name (256 for a table before true-colour bits).
    uint32_t colors = clrUsed != 0 ? clrUsed : uint32_t(colorsFor(bc));
    const uint32_t most = bc <= 8 ? (1u << bc) : 256u;
    if (colors > most) return DibRead::NoHeader;
    // Core headers go with three-byte colour entries, the 40-byte header with four-byte ones,
    // whose last byte is dropped.
    const size_t entry = headerSize == 12 ? 3 : 4;
    const size_t tableAt = start + headerSize;
    if (b.size() < tableAt + entry * colors) return DibRead::NoHeader;
    info.colors.resize(colors);
    for (uint32_t i = 0; i < colors; ++i) {
        const size_t at = tableAt + entry * i;
        info.colors[i] = uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at]);
    }
    const size_t rows = size_t(std::abs(info.height));
    const size_t needed = info.Stride() * rows;
    // A stored size of 0 is replaced by the computed one. Where needed exceeds 32 bits the clamped
    // value stays below it, so the test further down ends in HeaderOnly.
    if (sizeImage == 0) sizeImage = uint32_t(std::min<size_t>(needed, UINT32_MAX));
    out.bitsOffset = fileOffset != 0 ? fileOffset : tableAt + entry * colors;
    // Compressed bits cannot be drawn here; bits the file does not hold are not read.
    if (info.compression != 0 || sizeImage < needed || out.bitsOffset > b.size() ||
        b.size() - out.bitsOffset < needed)
        return DibRead::HeaderOnly;
    out.bits.assign(b.begin() + std::ptrdiff_t(out.bitsOffset), b.begin() + std::ptrdiff_t(out.bitsOffset + needed));
    return DibRead::Complete;
}

DibRead ReadDibFile(const std::string& path, DibFile& out) {
    out = DibFile{};
    const auto bytes = win::ReadRegularFile(path, kMaxFile);
    if (!bytes) return DibRead::NoHeader;
    return ReadDib(*bytes, out);
}

int PrintDibFile(PrintState& st) {
    DibFile dib;
    const DibRead read = ReadDibFile(st.text, dib);
    if (read == DibRead::NoHeader) return 0;
    // HeaderOnly draws nothing yet still returns 1, since the result tells about the header alone.
    if (read == DibRead::Complete) {
        const int rows = std::abs(dib.info.height);
        st.dc->StretchDIBits(st.x, st.y, st.right - st.x, st.bottom - st.y, 0, 0, dib.info.width, rows,
                             dib.bits.data(), dib.bits.size(), dib.info);
    }
    return 1;
}

void CPrintPage::PrintBitmap(int top, int left, int bottom, int right, const std::string& fileName) {
    WithSavedState([&] {
        m_state.y = top;
        m_state.x = left;
        m_state.bottom = bottom;
        m_state.right = right;
        m_state.text = fileName;
        PrintDibFile(m_state);
    });
}

void CPrintPage::PrintBitmap(double top, double left, double bottom, double right, const std::string& fileName) {
    PrintBitmap(ToDeviceUnits(top, kVertical), ToDeviceUnits(left, kHorizontal), ToDeviceUnits(bottom, kVertical),
                ToDeviceUnits(right, kHorizontal), fileName);
}

}  // namespace helmapp
