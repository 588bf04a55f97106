#pragma once
// The MD5 message digest (RFC 1321), for the APOP login of POP3 and nothing
// that needs a secure hash.
#include <cstddef>
#include <string>

namespace net {

// 32 lower-case hexadecimal digits.
std::string Md5HexDigest(const void* data, std::size_t length);

}  // namespace net
