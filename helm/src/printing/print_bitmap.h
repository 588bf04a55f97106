#pragma once
// Windows bitmap files on a printer page: a reader that checks every size,
// offset and count against the file before it uses it, and the drawing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dc.h"

namespace helmapp {

struct PrintState;

struct DibFile {
    ui::DibInfo info;
    int headerSize = 0;    // 40, or 12 for a core header as stored
    size_t bitsOffset = 0;  // where the pixel bits start in the file
    std::vector<uint8_t> bits;
};

enum class DibRead {
    NoHeader,    // not a bitmap, or a header that does not fit the file
    HeaderOnly,  // the header and colours read, the pixel bits not
    Complete,
};

// Reads a whole bitmap file's bytes: with or without the 14-byte file header,
// a 40-byte or 12-byte header, the colour table widened to four bytes.
DibRead ReadDib(std::string_view bytes, DibFile& out);
DibRead ReadDibFile(const std::string& path, DibFile& out);

// Draws the file named by the state's text stretched into the state's
// rectangle; 1 when its header could be read, else 0.
int PrintDibFile(PrintState& st);

}  // namespace helmapp
