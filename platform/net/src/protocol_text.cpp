/*
 * Works byte by byte on text that crosses a line protocol: one function judges what is to be sent,
 * the other filters what was received.
 */
#include "net/protocol_text.h"

namespace net {

bool IsSafeProtocolText(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes) return false;
    // The explicit length 3 keeps the NUL in the set; without it the view would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string PrintableProtocolText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // C1 controls in UTF-8: C2 80 .. C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                // Drops both bytes of the pair: C2 9B goes, while C2 A0 is kept.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace net
