#pragma once
// What may go into a line of a text protocol (POP3, FTP) when part of it came
// from a user or the database.
#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// True when the text holds no CR, LF or NUL and is at most maxBytes long, so
// that it cannot end the command early or smuggle in a second one.
bool IsSafeProtocolText(std::string_view text, std::size_t maxBytes);

// What a peer said, fit to be shown: without control characters (C0, DEL and
// C1), which could move the cursor, clear a line or fake one in a message.
std::string PrintableProtocolText(std::string_view text);

}  // namespace net
