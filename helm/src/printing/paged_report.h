#pragma once
// The paginated project report drawn straight on the DC: B5 pages of 29
// lines with the sections the user chose (basic data, task arrangement,
// drawing statistics), on the preview canvas one page at a time or printed
// as one document.
#include <string>
#include <vector>

#include "printing/print_preview.h"

namespace helmapp {

inline constexpr int kReportPageLines = 29;

// The page callback handed to the preview: the sections chosen as the three
// numbers (basic data, drawing statistics, task arrangement), the lines as
// the three arrays (information, tasks, statistics).
void DrawProjectReport(ui::DC* dc, PreviewJob job, int basic, int stats, int tasks, std::vector<std::string> info,
                       std::vector<std::string> taskLines, std::vector<std::string> statLines);
// The page job.page, when the job does not print.
void DrawProjectReportPage(ui::DC* dc, const PreviewJob& job, int basic, int stats, int tasks,
                           const std::vector<std::string>& info, const std::vector<std::string>& taskLines,
                           const std::vector<std::string>& statLines);
// Pages 1 to job.pages as one document, when the job prints.
void PrintProjectReport(ui::DC* dc, const PreviewJob& job, int basic, int stats, int tasks,
                        const std::vector<std::string>& info, const std::vector<std::string>& taskLines,
                        const std::vector<std::string>& statLines);

// The lines the chosen sections take: 7 for the basic data, the task lines
// + 2, the statistics lines + 2.
int ProjectReportLineCount(bool basic, bool stats, bool tasks, size_t taskLines, size_t statLines);
// The rows handed to the preview: the last line index, or the number of lines
// the pages hold where the page count made from that index (which takes it
// for a count) would leave the report's last line off.
int ProjectReportRows(int lastLine, bool basic, bool stats, bool tasks, const std::vector<std::string>& info,
                      const std::vector<std::string>& taskLines, const std::vector<std::string>& statLines);

// The report's title: "<selected tree item>--项目基本信息".
std::string ProjectReportTitle();

}  // namespace helmapp
