#pragma once
// The original platform's code page 936 (GBK): texts are UTF-8 in memory, but
// limits, cuts and widths count GBK bytes, and text order is GBK byte order.
// Characters outside GBK count and compare as their GB18030 bytes.
#include <string>
#include <string_view>

namespace win {

size_t gbkLength(std::string_view utf8);
// <0, 0, >0 as the GBK byte strings compare (unsigned bytes).
int gbkCompare(std::string_view a, std::string_view b);
// The longest prefix of at most maxBytes GBK bytes, cut on a character boundary.
std::string gbkTruncate(std::string_view utf8, size_t maxBytes);
std::string utf8ToGbk(std::string_view utf8);
std::string gbkToUtf8(std::string_view gbk);
bool isValidUtf8(std::string_view bytes);
// Text from a file an older installation may have written: UTF-8 as it is,
// otherwise taken as GBK.
std::string toUtf8Lenient(std::string_view bytes);

}  // namespace win
