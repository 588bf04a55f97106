/*
 * Passes the catalogue's rows between dialog and maker as lines of a text file, and takes a row
 * line apart into its fields. Reader and writer get the path from the same function, so they meet
 * at one file.
 */
#include "catalogue/row_file.h"

#include "dbops/text/line_files.h"
#include "query/query_pattern.h"
#include "win/files.h"

namespace folio {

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
    for (std::string& line : dbops::LinesOfText(*content)) lines.push_back(std::move(line));
    return 1;
}

bool WriteRowFile(const std::vector<std::string>& lines) {
    const std::string path = RowFilePath();
    if (path.empty()) return false;
    return win::ReplaceFile(path, dbops::TextOfLines(lines));
}

RowFields ParseRowFields(const std::string& line) {
    RowFields f;
    std::string* fields[9] = {&f.seqNo, &f.drawingType, &f.drawingNumber, &f.drawingName, &f.sheets[0],
                              &f.sheets[1], &f.sheets[2], &f.sheets[3], &f.sheets[4]};
    std::string rest = line;
    // Nine cuts leave the remark: "3$A$05$Plan$$2$$$$x$y" gives two sheets of A1 and the remark
    // "x$y". With too few separators the uncut rest becomes the remark: "3$A" gives seqNo "3" and
    // remark "A".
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
