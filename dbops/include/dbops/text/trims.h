#pragma once
// Trims, one per character set, and the split of typed lists.
#include <string>
#include <string_view>
#include <vector>

namespace dbops {

// Which ends of the text a trim works on.
enum class TrimEnds { Both, Leading, Trailing };

// Blanks and tabs: what separates the pieces of typed lists and time texts.
std::string TrimBlanksAndTabs(std::string_view text, TrimEnds ends = TrimEnds::Both);
// White space as isspace has it (blank, tab, line ends, vertical tab, form
// feed): what fixed-width columns, settings and typed names carry around them.
std::string TrimWhiteSpace(std::string_view text, TrimEnds ends = TrimEnds::Both);

// In-place trims of blanks and tabs. A text of blanks only is left as it is
// by the leading trim.
void TrimLeadingBlanks(std::string& text);
void TrimTrailingBlanks(std::string& text);

// The text cut before each separator, each piece without its separator and
// trimmed of blanks and tabs.
std::vector<std::string> SplitText(const std::string& text, char separator);

}  // namespace dbops
