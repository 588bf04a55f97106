#pragma once
// Wildcard matching and literal quoting of texts, counted in the bytes of the
// system's code page (GBK), so a Chinese character counts as two.
#include <string>

namespace dbops {

// 1 when text matches the pattern over its whole length ("*" any run of
// bytes, "?" one byte, case counts), else 0.
int wildcmp(const std::string& wild, const std::string& text);

// text with every single quote doubled, for a string literal; at most 1023
// bytes, cut before a character or a doubled quote that would not fit whole.
std::string repSpecChar(const std::string& text);

}  // namespace dbops
