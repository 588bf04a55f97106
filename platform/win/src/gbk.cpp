#include "win/gbk.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <map>

#include "fileio.h"

namespace win {
namespace {

// GB18030 rather than GBK: it is a superset with the same bytes for every GBK
// character and converts every other character too, so nothing is lost.
constexpr const char* kCodePage = "GB18030";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input; a sequence the source encoding does not allow
    // is skipped one byte at a time and replacement is appended in its place.
    void convert(std::string_view in, std::string& out, std::string_view replacement) {
        if (!ok()) {
            out.append(in);
            return;
        }
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL (a sequence cut off at the end).
                ++src;
                --srcLeft;
                out.append(replacement);
                ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        ::iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
    }

private:
    iconv_t cd_;
};

// One pair per thread: iconv handles carry state and must not be shared, and
// opening one per call would be slow.
Converter& toGbk() {
    thread_local Converter c(kCodePage, "UTF-8");
    return c;
}
Converter& fromGbk() {
    thread_local Converter c("UTF-8", kCodePage);
    return c;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}


// The GBK bytes of one character, packed: the bytes from the top down, the
// count in the low byte.
using Packed = uint64_t;

Packed pack(std::string_view bytes) {
    Packed p = 0;
    for (size_t k = 0; k < bytes.size() && k < 4; ++k) {
        p |= static_cast<Packed>(static_cast<unsigned char>(bytes[k])) << (56 - 8 * k);
    }
    return p | (bytes.size() > 4 ? 4 : bytes.size());
}

size_t packedLength(Packed p) { return static_cast<size_t>(p & 0xFF); }

void appendPacked(std::string& out, Packed p) {
    for (size_t k = 0; k < packedLength(p); ++k) {
        out += static_cast<char>((p >> (56 - 8 * k)) & 0xFF);
    }
}

Packed convertOne(uint32_t cp) {
    char utf8[4];
    size_t n;
    if (cp < 0x800) {
        utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
        utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
        utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        utf8[0] = static_cast<char>(0xF0 | (cp >> 18));
        utf8[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    std::string out;
    toGbk().convert(std::string_view(utf8, n), out, "?");
    return pack(out);
}

// The bytes of every character of the basic plane, filled in as they are met:
// texts are sorted and measured often (the collation), one iconv call per
// character would dominate. Entries are written once with the same value, so
// a race only converts a character twice.
std::atomic<Packed> gBmp[0x10000];

Packed gbkOf(uint32_t cp) {
    if (cp < 0x80) return (static_cast<Packed>(cp) << 56) | 1;
    if (cp >= 0x10000) return convertOne(cp);
    Packed p = gBmp[cp].load(std::memory_order_relaxed);
    if (p == 0) {
        p = convertOne(cp);
        gBmp[cp].store(p, std::memory_order_relaxed);
    }
    return p;
}

// The character at s[i] in GBK and its UTF-8 length; a byte that is not
// well-formed UTF-8 becomes '?', as utf8ToGbk writes it.
Packed gbkAt(std::string_view s, size_t i, size_t& len) {
    uint32_t cp = 0;
    len = decodeUtf8(s, i, cp);
    if (len == 0) {
        len = 1;
        return (static_cast<Packed>('?') << 56) | 1;
    }
    return gbkOf(cp);
}

}  // namespace

size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return n;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf8ToGbk(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0, len = 0; i < utf8.size(); i += len) appendPacked(out, gbkAt(utf8, i, len));
    return out;
}

std::string gbkToUtf8(std::string_view gbk) {
    if (isAscii(gbk)) return std::string(gbk);
    std::string out;
    out.reserve(gbk.size() * 3 / 2);
    fromGbk().convert(gbk, out, "\xEF\xBF\xBD");
    return out;
}

std::optional<std::string> codePageToUtf8(std::string_view bytes, const std::string& codePage) {
    // Kept open per thread and code page, as the GBK pair is.
    thread_local std::map<std::string, Converter> byName;
    auto it = byName.find(codePage);
    if (it == byName.end()) it = byName.try_emplace(codePage, "UTF-8", codePage.c_str()).first;
    if (!it->second.ok()) return std::nullopt;
    std::string out;
    it->second.convert(bytes, out, "\xEF\xBF\xBD");
    return out;
}

size_t gbkLength(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0, len = 0; i < utf8.size(); i += len) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            len = 1;
            ++n;
        } else {
            n += packedLength(gbkAt(utf8, i, len));
        }
    }
    return n;
}

bool textEqualsNoCase(std::string_view a, std::string_view b) { return detail::equalsNoCase(a, b); }

int gbkCompare(std::string_view a, std::string_view b) {
    // Equal bytes give equal GBK bytes, and GBK is prefix-free (no character's
    // bytes begin another's), so after the common prefix the first two
    // characters that differ decide.
    size_t n = a.size() < b.size() ? a.size() : b.size();
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return 0;
    // Back to the start of the character that holds the first difference; a
    // byte that is no continuation byte always starts one.
    auto continues = [](std::string_view s, size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    while (i > 0 && (continues(a, i) || continues(b, i))) --i;
    size_t ia = i, ib = i;
    while (ia < a.size() && ib < b.size()) {
        size_t la = 0, lb = 0;
        Packed pa = gbkAt(a, ia, la);
        Packed pb = gbkAt(b, ib, lb);
        // Compare the bytes, then the count: for a prefix-free code the count
        // only matters for '?' stand-ins of malformed bytes.
        Packed ba = pa & ~Packed{0xFF}, bb = pb & ~Packed{0xFF};
        if (ba != bb) return ba < bb ? -1 : 1;
        if (pa != pb) return pa < pb ? -1 : 1;
        ia += la;
        ib += lb;
    }
    bool aDone = ia >= a.size(), bDone = ib >= b.size();
    return aDone && bDone ? 0 : (aDone ? -1 : 1);
}

size_t utf8PrefixLength(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8.size();
    size_t len = maxBytes;
    while (len > 0 && (static_cast<unsigned char>(utf8[len]) & 0xC0) == 0x80) --len;
    return len;
}

std::string gbkTruncate(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes && isAscii(utf8)) return std::string(utf8);
    size_t used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t len = 0;
        size_t w = packedLength(gbkAt(utf8, i, len));
        if (used + w > maxBytes) break;
        used += w;
        i += len;
    }
    return std::string(utf8.substr(0, i));
}

bool isValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        uint32_t cp = 0;
        size_t len = decodeUtf8(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string toUtf8Lenient(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    return gbkToUtf8(bytes);
}

}  // namespace win
