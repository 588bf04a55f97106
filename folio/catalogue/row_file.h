#pragma once
// The catalogue row file zlistTemp.txt of the module's temporary folder: the
// composition dialog writes the header lines 0 to 19 and one line per row,
// the maker reads them back. UTF-8 with LF line ends, replaced whole.
#include <string>
#include <vector>

namespace folio {

inline constexpr int kRowFileHeaderLines = 20;

// The file's path; "" when the temporary folder cannot be made.
std::string RowFilePath();
// Appends every line of the file, with its trailing CR or LF cut and blanks
// trimmed at both ends; a line is never split, however long. 1, or 0 when
// the file cannot be read. A file of an older installation may be GBK.
int ReadRowFile(std::vector<std::string>& lines);
// Replaces the file with the lines, each ended by LF; false when it cannot
// be written (a file there stays as it was).
bool WriteRowFile(const std::vector<std::string>& lines);

// The ten "$"-separated fields of a row line as the layouts take them: from
// the front, each up to the next "$"; once a "$" is missing that field and
// the later ones are empty, and the last field (the remark) is whatever is
// left, "$" included.
struct RowFields {
    std::string seqNo, drawingType, drawingNumber, drawingName;
    std::string sheets[5];  // A0 .. A4
    std::string remark;
};
RowFields ParseRowFields(const std::string& line);
// The size name of the last filled sheet field ("A0" .. "A4"), "" for none;
// a field of one blank counts as empty.
std::string SizeName(const RowFields& f);

}  // namespace folio
