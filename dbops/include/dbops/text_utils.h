#pragma once
// Small text and file helpers that need no database. Texts are counted in the
// bytes of the system's code page (GBK), so a Chinese character counts as two.
#include <string>

namespace dbops {

// 1 when text matches the pattern over its whole length ("*" any run of
// bytes, "?" one byte, case counts), else 0.
int wildcmp(const std::string& wild, const std::string& text);

// text with every single quote doubled, for a string literal; at most 1023
// bytes, cut before a character or a doubled quote that would not fit whole.
std::string repSpecChar(const std::string& text);

// value with three decimals, trailing zeros (and then the point) removed.
std::string trimZeroToStr(double value);

// The file-name part of a path split on '\' or '/'; false (name unchanged)
// when the path has no separator after its first byte.
bool GetShortName(const std::string& path, std::string& name);

// Copies source into the temp folder under its file name, replacing a file of
// that name: 1 and target = the copy's path; 0 and target = "" when the copy
// failed; 0 with target untouched when source is no file.
int CopyFile2Local(const std::string& source, std::string& target);

}  // namespace dbops
