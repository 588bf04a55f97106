#pragma once
// The two-page project-information report: page 1 the project's record, its
// task table and its roles; page 2 the drawing statistics.
#include <string>
#include <utility>
#include <vector>

namespace helmapp {

class CPrintPage;

// A report line's fields, split at "^^". In a body line the single "^" of
// the last field are dropped; an empty heading field before the last is a blank.
std::vector<std::string> SplitReportLine(const std::string& line, bool body);
// A two-part line cut at its first "^^": what stands before it, and all after
// it (empty without one).
std::pair<std::string, std::string> SplitReportPair(const std::string& line);

void PrintProjectInfoPage(CPrintPage* page, const std::string& title, const std::vector<std::string>& info,
                          const std::vector<std::string>& tasks, const std::vector<std::string>& roles);
void PrintDrawingStatPage(CPrintPage* page, const std::string& title, const std::vector<std::string>& lines);

}  // namespace helmapp
