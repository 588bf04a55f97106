/*
 * Upper-cases, compares, trims and splits text one char at a time by the <cctype> rules, without
 * shared state.
 */
#pragma once
// Small text helpers of the editor.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace cad::detail {

inline std::string upper(std::string_view s) {
    std::string r(s);
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 may
    // have.
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

inline bool iequal(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal is given no end for b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

inline std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

inline std::vector<std::string> splitWords(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Runs of blanks make no empty words, so " a  b " gives "a" and "b". clear() puts the
            // moved-from string in a known state.
            if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace cad::detail
