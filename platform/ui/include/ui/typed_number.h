#pragma once
// Numbers as a user types them into a box: blanks around them, an optional
// sign, digits with at most one decimal point, nothing else. The C library's
// readers would also take "inf", "nan", exponents and hex ("0x10" as 16),
// which no box of the programs means.
#include <optional>
#include <string_view>

namespace ui {

// The typed value when the text is a plain decimal number within [min, max],
// else nothing. A sign the range excludes is refused with the range.
std::optional<double> ReadTypedNumber(std::string_view text, double min, double max);
// The same for a whole number: no decimal point.
std::optional<long long> ReadTypedInteger(std::string_view text, long long min, long long max);

}  // namespace ui
