#include "net/protocol_text.h"

namespace net {

bool IsSafeProtocolText(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes) return false;
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace net
