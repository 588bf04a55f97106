#pragma once
// Numbers read from text the way the C library reads them, and written the
// way the system shows them.
#include <string>

namespace dbops {

// The leading decimal number of text as atoi reads it (white space, then an
// optional sign); 0 without digits, clamped to the range of int.
int AtoiLike(const std::string& text);

// value with three decimals, trailing zeros (and then the point) removed.
std::string trimZeroToStr(double value);

}  // namespace dbops
