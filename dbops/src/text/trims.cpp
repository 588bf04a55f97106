/*
 * Trims text at either or both ends and splits it at a separator. The public functions pass their
 * own test for a trimmed character to the shared trim.
 */
#include "dbops/text/trims.h"

#include <cctype>

namespace dbops {

namespace {

bool isBlankOrTab(char ch) { return ch == ' ' || ch == '\t'; }
// isspace needs an unsigned char value; a negative char would be undefined.
bool isWhiteSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

template <class IsTrimmed>
std::string trim(std::string_view text, TrimEnds ends, IsTrimmed trimmed) {
    size_t b = 0, e = text.size();
    if (ends != TrimEnds::Trailing)
        while (b < e && trimmed(text[b])) ++b;
    if (ends != TrimEnds::Leading)
        while (e > b && trimmed(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace

std::string TrimBlanksAndTabs(std::string_view text, TrimEnds ends) {
    return trim(text, ends, isBlankOrTab);
}

std::string TrimWhiteSpace(std::string_view text, TrimEnds ends) {
    return trim(text, ends, isWhiteSpace);
}

void TrimLeadingBlanks(std::string& text) {
    std::string rest = TrimBlanksAndTabs(text, TrimEnds::Leading);
    // Text of blanks only is left as it was, whereas TrimTrailingBlanks empties it.
    if (!rest.empty()) text = std::move(rest);
}

void TrimTrailingBlanks(std::string& text) { text = TrimBlanksAndTabs(text, TrimEnds::Trailing); }

// Empty pieces are kept, so there is one piece more than separators: "a, b,," split at the comma
// gives a, b and two empty ones.
std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t next = text.find(separator, start);
        const size_t length = next == std::string::npos ? std::string::npos : next - start;
        pieces.push_back(TrimBlanksAndTabs(std::string_view(text).substr(start, length)));
        if (next == std::string::npos) break;
        start = next + 1;
    }
    return pieces;
}

}  // namespace dbops
