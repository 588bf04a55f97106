#include "dbops/text/matching.h"

#include "win/gbk.h"

namespace dbops {

namespace {

int wildBytes(const char* wild, const char* text) {
    const char* mp = nullptr;  // pattern after the last '*'
    const char* cp = nullptr;  // where that '*' is tried next in the text
    while (*text && *wild != '*') {
        if (*wild != *text && *wild != '?') return 0;
        ++wild;
        ++text;
    }
    while (*text) {
        if (*wild == '*') {
            if (!*++wild) return 1;
            mp = wild;
            cp = text + 1;
        } else if (*wild == *text || *wild == '?') {
            ++wild;
            ++text;
        } else {
            wild = mp;
            text = cp++;
        }
    }
    while (*wild == '*') ++wild;
    return *wild ? 0 : 1;
}

}  // namespace

int wildcmp(const std::string& wild, const std::string& text) {
    // Matching runs on the code page's bytes, so "??" is one Chinese character.
    const std::string w = win::utf8ToGbk(wild), t = win::utf8ToGbk(text);
    return wildBytes(w.c_str(), t.c_str());
}

std::string repSpecChar(const std::string& text) {
    constexpr size_t kMaxBytes = 1023;
    std::string out;
    size_t bytes = 0;
    size_t i = 0;
    while (i < text.size()) {
        // One UTF-8 character at a time, so a cut never splits one, nor a doubled quote.
        size_t len = 1;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (i + len > text.size()) len = text.size() - i;
        const std::string ch = text.substr(i, len);
        const std::string piece = ch == "'" ? std::string("''") : ch;
        const size_t pieceBytes = win::gbkLength(piece);
        if (bytes + pieceBytes > kMaxBytes) break;
        out += piece;
        bytes += pieceBytes;
        i += len;
    }
    return out;
}

}  // namespace dbops
