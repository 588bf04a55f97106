#pragma once
// The mail-login check against a server that answers with arbitrary bytes.
#include <cstddef>
#include <cstdint>

namespace sheetguard {
// The first byte chooses the login ('A' APOP, anything else USER and PASS);
// the rest is the server's side: up to each '\n' one reply, the first the
// greeting, each later one sent when a command line has arrived. The session
// connects, logs in and disconnects; it
// must neither crash nor hang, and a login it accepts must have been answered
// "+OK" (std::logic_error otherwise, which the fuzzer reports as a crash).
int fuzzPop3(const std::uint8_t* data, std::size_t size);
}  // namespace sheetguard
