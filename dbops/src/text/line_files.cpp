/*
 * Splits file bytes into trimmed UTF-8 lines and joins lines back into text.
 */
#include "dbops/text/line_files.h"

#include "win/gbk.h"

namespace dbops {

std::vector<std::string> LinesOfText(std::string_view bytes) {
    const std::string text = win::toUtf8Lenient(bytes);
    std::vector<std::string> lines;
    size_t pos = 0;
    // Empty lines are kept, but a final line feed starts no further line: a, two line feeds, b and
    // a line feed give three lines.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(' ');
        lines.push_back(first == std::string::npos ? std::string()
                                                   : line.substr(first, line.find_last_not_of(' ') - first + 1));
        pos = end + 1;
    }
    return lines;
}

std::string TextOfLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const auto& l : lines) {
        // A break inside an entry becomes a blank, so one entry stays one line.
        for (char c : l) content.push_back(c == '\n' || c == '\r' ? ' ' : c);
        content.push_back('\n');
    }
    return content;
}

}  // namespace dbops
