#include "ui/typed_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ui {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The text without its blanks when it is a sign, digits and at most one
// point (with a digit somewhere); empty when it is anything else.
std::string_view plainDecimal(std::string_view text, bool point) {
    const std::string_view s = trimmed(text);
    size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool digit = false, seenPoint = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digit = true;
        else if (point && s[i] == '.' && !seenPoint) seenPoint = true;
        else return {};
    }
    return digit ? s : std::string_view{};
}

}  // namespace

std::optional<double> ReadTypedNumber(std::string_view text, double min, double max) {
    const std::string_view s = plainDecimal(text, true);
    if (s.empty()) return std::nullopt;
    // Only digits and a point are left, so strtod cannot meet another form;
    // a number of too many digits comes back infinite and is out of range.
    const double v = std::strtod(std::string(s).c_str(), nullptr);
    if (!std::isfinite(v) || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<long long> ReadTypedInteger(std::string_view text, long long min, long long max) {
    std::string_view s = plainDecimal(text, false);
    if (s.empty()) return std::nullopt;
    if (s[0] == '+') s.remove_prefix(1);
    long long v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v < min || v > max) return std::nullopt;
    return v;
}

}  // namespace ui
