#include "catalogue/row_file.h"

#include "query/query_pattern.h"
#include "win/files.h"
#include "win/gbk.h"

namespace folio {

namespace {

std::string trimBlanks(std::string s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string RowFilePath() {
    std::string folder;
    if (GetZTempPath(4096, folder) == 0) return {};
    return folder + "zlistTemp.txt";
}

int ReadRowFile(std::vector<std::string>& lines) {
    const std::string path = RowFilePath();
    if (path.empty()) return 0;
    const auto content = win::ReadRegularFile(path);
    if (!content) return 0;
    const std::string text = win::toUtf8Lenient(*content);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(trimBlanks(std::move(line)));
        pos = end + 1;
    }
    return 1;
}

bool WriteRowFile(const std::vector<std::string>& lines) {
    const std::string path = RowFilePath();
    if (path.empty()) return false;
    std::string content;
    for (const auto& l : lines) {
        // A line end inside a value would shift every later line.
        for (char c : l) content.push_back(c == '\n' || c == '\r' ? ' ' : c);
        content.push_back('\n');
    }
    return win::ReplaceFile(path, content);
}

RowFields ParseRowFields(const std::string& line) {
    RowFields f;
    std::string* fields[9] = {&f.seqNo, &f.drawingType, &f.drawingNumber, &f.drawingName, &f.sheets[0],
                              &f.sheets[1], &f.sheets[2], &f.sheets[3], &f.sheets[4]};
    std::string rest = line;
    for (std::string* field : fields) {
        const size_t p = rest.find('$');
        if (p == std::string::npos) break;
        *field = rest.substr(0, p);
        rest.erase(0, p + 1);
    }
    f.remark = rest;
    return f;
}

std::string SizeName(const RowFields& f) {
    std::string name;
    for (int i = 0; i < 5; ++i)
        if (!f.sheets[i].empty() && f.sheets[i] != " ") name = "A" + std::to_string(i);
    return name;
}

}  // namespace folio
