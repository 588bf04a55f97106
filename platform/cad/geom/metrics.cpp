/*
 * Estimates text size without a font: a width is the win::gbkLength count times half the height
 * and the width factor. For multiline text, mtextParagraphs strips the format codes and splits the
 * contents into paragraphs, and mtextLines then wraps each of them to the box by the same measure.
 */
#include "cad/metrics.h"

#include "win/gbk.h"

namespace cad {
namespace {

// Length of a UTF-8 character by its lead byte. A stray continuation byte counts as 1, so callers
// still advance, and a character cut off by the end is shortened to what is left.
size_t charLen(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return i + n > s.size() ? s.size() - i : n;
}

double charWidth(std::string_view ch, double unit) {
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80) return unit;
    return static_cast<double>(win::gbkLength(ch)) * unit;
}

}  // namespace

double textWidth(std::string_view utf8, double height, double widthFactor) {
    return static_cast<double>(win::gbkLength(utf8)) * height * widthFactor / 2.0;
}

double mtextLineStep(double height, double lineSpacingFactor) {
    return height * 5.0 / 3.0 * lineSpacingFactor;
}

std::vector<std::string> mtextParagraphs(std::string_view s) {
    // Starts with one empty paragraph, so out.back() is valid and empty contents still give one
    // entry.
    std::vector<std::string> out(1);
    size_t i = 0;
    auto skipTo = [&](char end) {
        size_t e = s.find(end, i);
        i = e == std::string_view::npos ? s.size() : e + 1;
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= s.size()) {
            size_t n = charLen(s, i);
            out.back().append(s.substr(i, n));
            i += n;
            continue;
        }
        char k = s[i + 1];
        i += 2;
        switch (k) {
        case 'P':
        case 'N':
            out.emplace_back();
            break;
        case '\\':
        case '{':
        case '}':
            out.back().push_back(k);
            break;
        case '~':
            out.back().push_back(' ');
            break;
        // These codes carry a value up to a semicolon: \H2.5;A leaves A. Without the semicolon the
        // rest of the text is dropped.
        case 'f': case 'F': case 'H': case 'W': case 'Q': case 'T': case 'A':
        case 'C': case 'c': case 'p':
            skipTo(';');
            break;
        // Stacked text is flattened to one line: \S1^2; becomes 1/2.
        case 'S': {
            size_t e = s.find(';', i);
            std::string_view body = s.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i);
            for (char ch : body) out.back().push_back(ch == '^' || ch == '#' ? '/' : ch);
            i = e == std::string_view::npos ? s.size() : e + 1;
            break;
        }
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            break;
        default:
            // An unknown code shows as its character.
            i -= 1;
            break;
        }
    }
    return out;
}

// Breaks between characters, not words. With height 2 and factor 1 an ASCII character is 1 wide,
// so abcde in a box of 3 gives abc and de.
std::vector<std::string> mtextLines(std::string_view contents, double height, double boxWidth, double widthFactor) {
    std::vector<std::string> lines;
    double unit = height * widthFactor / 2.0;
    for (std::string& para : mtextParagraphs(contents)) {
        if (boxWidth <= 0) {
            lines.push_back(std::move(para));
            continue;
        }
        std::string line;
        double w = 0;
        size_t i = 0;
        while (i < para.size()) {
            size_t n = charLen(para, i);
            std::string_view ch(para.data() + i, n);
            double cw = charWidth(ch, unit);
            // A line takes at least one character, however narrow the box; the small slack keeps
            // rounding from breaking a line that fits exactly.
            if (!line.empty() && w + cw > boxWidth * (1 + 1e-12)) {
                lines.push_back(std::move(line));
                line.clear();
                w = 0;
            }
            line.append(ch);
            w += cw;
            i += n;
        }
        // Pushed even when empty, so a blank paragraph keeps its line.
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace cad
