#pragma once
// The placement record of a title block (a .pt file): one line of four
// numbers and two integers, read the way the C library scans it.
#include <string>
#include <string_view>

namespace dbops {

// Scans one placement record "%lf %lf %lf %lf %ld %ld" (blanks, tabs and
// line ends between fields) as the C library scans it: box receives the
// fields 1-4 read, field5 and field6 the two integers when read. The number
// of fields read; -1 when the text holds nothing but white space.
int ScanPlacementRecord(std::string_view text, double (&box)[4], long& field5, long& field6);
// The same on the file's content; -2 when it cannot be opened.
int ScanPlacementFile(const std::string& path, double (&box)[4], long& field5, long& field6);
// The record's line as the stamp module writes it: "%lf %lf %lf %lf %ld %ld"
// and a line end, with '.' as decimal point.
std::string FormatPlacementRecord(const double (&box)[4], long field5, long field6);

}  // namespace dbops
