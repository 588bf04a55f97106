/*
 * Matches wildcards, doubles quotes under a length limit, shortens numbers and paths, and copies a
 * file to the temp folder. Strings come in as UTF-8, but matching and the length limit work on GBK
 * bytes, through the win helpers. The functions share no state.
 */
#include "dbops/text_utils.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dbops/environment.h"
#include "win/gbk.h"
#include "win/paths.h"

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
            // A star at the end of the pattern matches whatever text is left.
            if (!*++wild) return 1;
            mp = wild;
            cp = text + 1;
        } else if (*wild == *text || *wild == '?') {
            ++wild;
            ++text;
        } else {
            // Mismatch after a star: let the star take one more byte and retry. With *ab on aab, b
            // fails against the second a, the retry starts there and matches. mp is set by now,
            // since the first loop leaves text over only at a star.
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
        // The limit counts GBK bytes after doubling: at 1022 bytes a quote needs two more, so the
        // copy ends before it.
        if (bytes + pieceBytes > kMaxBytes) break;
        out += piece;
        bytes += pieceBytes;
        i += len;
    }
    return out;
}

std::string trimZeroToStr(double value) {
    char buf[260];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string s = buf;
    while (!s.empty()) {
        if (s.back() == '0') {
            s.pop_back();
        } else {
            // Drops the bare point, so 2.000 gives 2 and not 2 with a point.
            if (s.back() == '.') s.pop_back();
            break;
        }
    }
    return s;
}

bool GetShortName(const std::string& path, std::string& name) {
    const size_t back = path.rfind('\\'), slash = path.rfind('/');
    const bool hasBack = back != std::string::npos && back > 0;
    const bool hasSlash = slash != std::string::npos && slash > 0;
    size_t at;
    if (hasBack && hasSlash) at = std::min(back, slash);
    else if (hasBack) at = back;
    else if (hasSlash) at = slash;
    else return false;
    name = path.substr(at + 1);
    return true;
}

int CopyFile2Local(const std::string& source, std::string& target) {
    std::error_code ec;
    // This exit leaves target untouched; the later failures clear it.
    if (source.empty() || !std::filesystem::is_regular_file(source, ec)) return 0;
    std::string folder;
    const std::string base = win::SafeFileName(win::BaseName(source));
    if (GetZTempPath(256, folder) == 0 || base.empty()) {
        target.clear();
        return 0;
    }
    const std::string dest = folder + base;
    // copy_file reports an error when source and target are the same file, so that case must
    // succeed here first.
    if (std::filesystem::exists(dest, ec) &&
        std::filesystem::equivalent(source, dest, ec)) {
        target = dest;  // already the file in the temp folder
        return 1;
    }
    // A file of the same name already in the temp folder is overwritten.
    if (!std::filesystem::copy_file(source, dest, std::filesystem::copy_options::overwrite_existing,
                                    ec)) {
        target.clear();
        return 0;
    }
    target = dest;
    return 1;
}

}  // namespace dbops
