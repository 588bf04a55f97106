#pragma once
// The original platform's code page 936 (GBK): texts are UTF-8 in memory, but
// limits, cuts and widths count GBK bytes, and text order is GBK byte order.
// Characters outside GBK count and compare as their GB18030 bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

size_t gbkLength(std::string_view utf8);
// <0, 0, >0 as the GBK byte strings compare (unsigned bytes).
int gbkCompare(std::string_view a, std::string_view b);
// Equal but for the case of the Latin letters, as the platform's case-blind
// text comparisons take them; other characters compare as they are.
bool textEqualsNoCase(std::string_view a, std::string_view b);
// The longest prefix of at most maxBytes GBK bytes, cut on a character boundary.
std::string gbkTruncate(std::string_view utf8, size_t maxBytes);
std::string utf8ToGbk(std::string_view utf8);
std::string gbkToUtf8(std::string_view gbk);
bool isValidUtf8(std::string_view bytes);
// The length of the longest prefix of at most maxBytes UTF-8 bytes that ends on
// a character boundary.
size_t utf8PrefixLength(std::string_view utf8, size_t maxBytes);
// Text from a file an older installation may have written: UTF-8 as it is,
// otherwise taken as GBK.
std::string toUtf8Lenient(std::string_view bytes);
// Text in another code page, named as iconv names it ("CP1252"), to UTF-8; a
// byte the code page does not allow becomes U+FFFD. Nothing when the code
// page is unknown.
std::optional<std::string> codePageToUtf8(std::string_view bytes, const std::string& codePage);

// Length of the well-formed UTF-8 character at s[i] and its code point; 0 when
// the bytes there are not one (overlong forms and surrogates included).
size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, uint32_t cp);

}  // namespace win
