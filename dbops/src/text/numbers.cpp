/*
 * Converts text to int with clamping, and a double to short decimal text.
 */
#include "dbops/text/numbers.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace dbops {

int AtoiLike(const std::string& text) {
    // Text without leading digits gives 0.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) break;  // atoi's overflow is undefined: clamp
    }
    // The loop stops just past the int range, so v still fits long long and the negation cannot
    // overflow.
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

std::string trimZeroToStr(double value) {
    char buf[260];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string s = buf;
    // The point ends the stripping: 10.500 gives 10.5, 100.000 gives 100.
    while (!s.empty()) {
        if (s.back() == '0') {
            s.pop_back();
        } else {
            if (s.back() == '.') s.pop_back();
            break;
        }
    }
    return s;
}

}  // namespace dbops
