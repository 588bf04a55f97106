/*
 * Converts text between UTF-8 in memory and the bytes of a DXF file, and writes the group code and
 * value lines. Writing puts out ASCII and GBK bytes, with caret codes for control characters and
 * \U+ escapes for what GBK lacks. Reading picks an encoding with codePageFor, and decodeString
 * then converts the bytes and resolves the escapes. The two directions must agree on what counts
 * as an escape, so a change to one needs the matching change in the other.
 */
#include "cad/dxf_codec.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "cad/dxf.h"
#include "win/gbk.h"

namespace cad {
namespace {

// These 32 characters lie 64 above the control codes 0 to 31, so ^J stands for 10, a line feed.
bool isCaretCode(char c) { return c >= '@' && c <= '_'; }

// hex4 reads back exactly four digits, so cp must not exceed 0xFFFF; larger code points are split
// into two surrogates by the caller.
void appendEscape(std::string& out, unsigned cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\U+%04X", cp);
    out += buf;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly four digits from i: "00E9" gives 233. On failure v may hold part of the number, so it
// counts only when the result is true.
bool hex4(std::string_view s, size_t i, unsigned& v) {
    if (i + 4 > s.size()) return false;
    v = 0;
    for (size_t k = 0; k < 4; ++k) {
        int h = hexValue(s[i + k]);
        if (h < 0) return false;
        v = v * 16 + static_cast<unsigned>(h);
    }
    return true;
}

// A code page iconv does not know: the bytes are read as UTF-8, or else GBK.
std::string convertOther(std::string_view bytes, const std::string& from) {
    if (auto utf8 = win::codePageToUtf8(bytes, from)) return *utf8;
    return win::toUtf8Lenient(bytes);
}

// A backslash that a reader would take for the start of an escape.
bool looksLikeEscape(std::string_view s, size_t i) {
    // The value is not used; only four valid digits make it an escape, so a formatting code such
    // as \P passes as plain text.
    unsigned v = 0;
    if (i + 2 >= s.size() || s[i + 2] != '+') return false;
    char k = s[i + 1];
    if (k == 'U' || k == 'u') return hex4(s, i + 3, v);
    if (k == 'M' || k == 'm') return i + 3 < s.size() && s[i + 3] == '5' && hex4(s, i + 4, v);
    return false;
}

// A caret whose next written byte would make a caret code with it: the next
// character is one, or will be written as one (a control character) or as an
// escape (a backslash).
bool caretNeedsEscape(std::string_view s, size_t i) {
    // A caret at the very end can stay bare, as decodeString keeps a caret with nothing after it.
    // One before a blank cannot, since "^ " is read as a caret alone.
    if (i + 1 >= s.size()) return false;
    unsigned char n = static_cast<unsigned char>(s[i + 1]);
    return isCaretCode(static_cast<char>(n)) || n == ' ' || n < 0x20 || n >= 0x80;
}

}  // namespace

std::string encodeDxfString(std::string_view s) {
    std::string out;
    appendDxfString(out, s);
    return out;
}

// The first pass looks for anything that needs encoding; text without it is appended whole.
// Otherwise the second pass goes character by character and must test for escapes before it copies
// plain ASCII.
void appendDxfString(std::string& out, std::string_view s) {
    bool plain = true;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c >= 0x80 || (c == '^' && caretNeedsEscape(s, i)) ||
            (c == '\\' && looksLikeEscape(s, i))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += s;
        return;
    }
    out.reserve(out.size() + s.size() + 8);
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20) {
            // Control characters as caret codes: a line end would break the file.
            out.push_back('^');
            // A line feed (10) becomes ^J (74), and decodeString takes the 64 off again.
            out.push_back(static_cast<char>(c + 64));
            ++i;
            continue;
        }
        if (c == '^' && caretNeedsEscape(s, i)) {
            // Just the caret is consumed, and the next character gets its own turn: "^A" is
            // written as "^ A".
            out += "^ ";
            ++i;
            continue;
        }
        if (c == '\\' && looksLikeEscape(s, i)) {
            // Written as an escape itself, so the text after it stays text.
            out += "\\U+005C";
            // Stepping over the backslash alone leaves the rest as plain text: a literal \U+00E9
            // is written as \U+005CU+00E9.
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        uint32_t cp = 0;
        // A length of 0 means no valid UTF-8 starts here; one byte is replaced, so the loop moves
        // on even in broken text.
        size_t n = win::decodeUtf8(s, i, cp);
        if (n == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        std::string g = win::utf8ToGbk(s.substr(i, n));
        if (g.size() == 2) {
            out += g;
        } else if (cp > 0xFFFF) {
            // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D and DE00.
            unsigned v = cp - 0x10000;
            appendEscape(out, 0xD800 + (v >> 10));
            appendEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendEscape(out, cp);
        }
        i += n;
    }
}

namespace dxf {

// From version 1021 on the text is UTF-8 and the page name is not looked at. Before that the name
// decides, compared in capitals without trailing blanks, and an empty one means GBK.
CodePage codePageFor(int version, std::string_view page) {
    CodePage cp;
    if (version >= 1021) {
        cp.encoding = Encoding::Utf8;
        return cp;
    }
    std::string p;
    for (char c : page) p.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    while (!p.empty() && p.back() == ' ') p.pop_back();
    if (p.empty() || p == "ANSI_936" || p == "GB2312" || p == "GBK") {
        cp.encoding = Encoding::Gbk;
    } else if (p.rfind("ANSI_", 0) == 0 && p.size() > 5) {
        // ANSI_1252 becomes CP1252, the form iconv knows.
        cp.encoding = Encoding::Other;
        cp.iconvName = "CP" + p.substr(5);
    } else if (p == "UTF8" || p == "UTF-8") {
        cp.encoding = Encoding::Utf8;
    } else {
        cp.encoding = Encoding::Other;
        cp.iconvName = p;
    }
    return cp;
}

// The bytes are converted before escapes are resolved, because the second byte of a GBK character
// can equal a backslash or a caret. In UTF-8 those values stand only for the characters
// themselves.
std::string decodeString(std::string_view bytes, const CodePage& cp) {
    bool ascii = true, escapes = false;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) ascii = false;
        // Such a second byte may set this flag needlessly, which costs a pass over the text but
        // changes nothing in it.
        if (c == '\\' || c == '^') escapes = true;
    }
    std::string s;
    if (ascii) s = std::string(bytes);
    else if (cp.encoding == Encoding::Utf8) s = win::toUtf8Lenient(bytes);
    else if (cp.encoding == Encoding::Gbk) s = win::gbkToUtf8(bytes);
    else s = convertOther(bytes, cp.iconvName);
    if (!escapes) return s;

    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '^' && i + 1 < s.size()) {
            if (s[i + 1] == ' ') {
                out.push_back('^');
                i += 2;
                continue;
            }
            // A caret before any other character falls through and is kept as it is.
            if (isCaretCode(s[i + 1])) {
                out.push_back(static_cast<char>(s[i + 1] - 64));
                i += 2;
                continue;
            }
        }
        unsigned v = 0;
        if (c == '\\' && i + 2 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+' &&
            hex4(s, i + 3, v)) {
            size_t next = i + 7;
            unsigned lo = 0;
            // A high surrogate is joined only with a low one written directly after it: D83D and
            // DE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600.
            if (v >= 0xD800 && v <= 0xDBFF && next + 7 <= s.size() && s[next] == '\\' &&
                (s[next + 1] == 'U' || s[next + 1] == 'u') && s[next + 2] == '+' && hex4(s, next + 3, lo) &&
                lo >= 0xDC00 && lo <= 0xDFFF) {
                win::appendUtf8(out, 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
                i = next + 7;
                continue;
            }
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // takes its place.
            if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
            if (v == 0) v = 0xFFFD;
            win::appendUtf8(out, v);
            i = next;
            continue;
        }
        // \M+5XXXX: a double-byte character of code page 936.
        if (c == '\\' && i + 3 < s.size() && (s[i + 1] == 'M' || s[i + 1] == 'm') && s[i + 2] == '+' &&
            s[i + 3] == '5' && hex4(s, i + 4, v)) {
            // \M+5B0A1 gives the bytes B0 and A1; the whole escape is eight characters long.
            char gb[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
            out += win::gbkToUtf8(std::string_view(gb, 2));
            i += 8;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

}  // namespace dxf

// ---- sink

namespace {
// The text of a group code line ("%3d\n"), made once for every code a file
// holds: formatting them one by one was a seventh of a write.
constexpr int kMaxTabledCode = 1071;
// The text has no terminating zero, so size is needed to append it. The longest line, 1071 with
// its line end, takes five characters.
struct CodeLine {
    char text[8];
    std::uint8_t size;
};
// Built on the first call, which C++ guards against several threads arriving together, and kept
// until the program ends.
const CodeLine* codeLines() {
    static const auto* table = [] {
        auto* t = new CodeLine[kMaxTabledCode + 1];
        for (int c = 0; c <= kMaxTabledCode; ++c) {
            char* p = t[c].text;
            // Codes are right-aligned to three places: 5 gets two blanks, 62 one, 330 none.
            if (c < 100) *p++ = ' ';
            if (c < 10) *p++ = ' ';
            p = std::to_chars(p, t[c].text + sizeof t[c].text, c).ptr;
            *p++ = '\n';
            t[c].size = static_cast<std::uint8_t>(p - t[c].text);
        }
        return t;
    }();
    return table;
}
}  // namespace

void DxfSink::code(int c) {
    if (c >= 0 && c <= kMaxTabledCode) {
        const CodeLine& l = codeLines()[c];
        out_.append(l.text, l.size);
        return;
    }
    // Codes outside the table follow the same alignment, where a minus sign takes one place, so -5
    // gets one blank. The last byte of the buffer is held back for the line end.
    char buf[24];
    char* p = buf;
    if (c >= 0 && c < 100) *p++ = ' ';
    if (c >= 0 && c < 10) *p++ = ' ';
    if (c < 0 && c > -10) *p++ = ' ';
    p = std::to_chars(p, buf + sizeof buf - 1, c).ptr;
    *p++ = '\n';
    out_.append(buf, static_cast<size_t>(p - buf));
}
void DxfSink::str(int c, std::string_view v) {
    code(c);
    appendDxfString(out_, v);
    out_.push_back('\n');
}
// The value goes out as it is, so the caller must have encoded it already, for instance with
// encodeDxfString; a line end in it would break the file.
void DxfSink::encoded(int c, std::string_view v) {
    code(c);
    out_ += v;
    out_.push_back('\n');
}
void DxfSink::real(int c, double v) {
    code(c);
    char buf[kRealTextSize];
    out_.append(buf, static_cast<size_t>(formatReal(v, buf) - buf));
    out_.push_back('\n');
}
// The longest long long has 20 characters with its sign, so 24 are enough and to_chars cannot
// fail.
void DxfSink::integer(int c, long long v) {
    code(c);
    char buf[24];
    out_.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
    out_.push_back('\n');
}
void DxfSink::handle(int c, Handle h) {
    code(c);
    out_ += handleToString(h);
    out_.push_back('\n');
}
// Y and Z have codes 10 and 20 above X: a point at 10 writes 10, 20 and 30.
void DxfSink::point(int c, const Point3d& p, bool withZ) {
    real(c, p.x);
    real(c + 10, p.y);
    if (withZ) real(c + 20, p.z);
}
void DxfSink::group(const Group& g) {
    if (groupType(g.code) == GroupType::String) {
        str(g.code, g.value);
        return;
    }
    code(g.code);
    // Kept values of other types are numbers or handles; a line end in one
    // (a malformed source) must not leak into the file.
    for (char ch : g.value) {
        if (ch != '\n' && ch != '\r') out_.push_back(ch);
    }
    out_.push_back('\n');
}

}  // namespace cad
