#pragma once
// The lines of the small text files the modules hand each other (the
// catalogue's row file): read in UTF-8 or in the GBK an older installation
// wrote, written back in UTF-8, one value a line.
#include <string>
#include <string_view>
#include <vector>

namespace dbops {

// The file's bytes as lines: UTF-8 as it stands, anything else read as GBK;
// split at LF (a CR before it dropped), each line trimmed of blanks.
std::vector<std::string> LinesOfText(std::string_view bytes);

// The text of those lines, each ended by LF; a line end inside a value
// becomes a blank, so that it cannot shift the lines after it.
std::string TextOfLines(const std::vector<std::string>& lines);

}  // namespace dbops
