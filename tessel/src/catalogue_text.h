#pragma once
// Small text helpers of the catalogue code: printf into a string, and the
// "^^"-style fields of a stored catalogue or template text.
#include <cstdio>
#include <string>
#include <vector>

namespace tessel::catalogue_text {

template <class... A>
std::string fmt(const char* f, A... a) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}

inline std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t next; (next = text.find(by, at)) != std::string::npos; at = next + by.size())
        out.push_back(text.substr(at, next - at));
    out.push_back(text.substr(at));
    return out;
}

// The i-th field, or an empty text past the end.
inline const std::string& field(const std::vector<std::string>& v, size_t i) {
    static const std::string none;
    return i < v.size() ? v[i] : none;
}

}  // namespace tessel::catalogue_text
