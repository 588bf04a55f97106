#pragma once
// Text of DXF string groups: code pages, \U+XXXX escapes, caret codes.
#include <string>
#include <string_view>

namespace cad::dxf {

enum class Encoding { Utf8, Gbk, Other };

struct CodePage {
    Encoding encoding = Encoding::Gbk;
    std::string iconvName;  // for Other
};

// The code page a file's strings are in: AC1021 and later are UTF-8,
// earlier files follow $DWGCODEPAGE (ANSI_936 when absent).
CodePage codePageFor(int version, std::string_view dwgCodePage);

// File bytes of a string group to UTF-8, escapes resolved.
std::string decodeString(std::string_view bytes, const CodePage& cp);

}  // namespace cad::dxf
