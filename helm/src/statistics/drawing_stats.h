#pragma once
// The drawing statistics of one project: a "^"-separated line per drawing of
// the library with its title-block identity, paper size, creator, dates and
// last version, and the count of drawings per paper size. On g_dbConnection.
#include <map>
#include <string>
#include <vector>

namespace helm {

// The header line of the statistics, line end included; paperStyle adds the
// drawing type and English name columns.
std::string DrawingStatHeader(bool paperStyle);

// 1 when the project has a row (its project_levels name is read), 0 when it
// has none, -1 when the query failed.
int hasStatProjectRow(int projectId);

// Size texts in the system's text order (GBK bytes), not in UTF-8 byte order.
struct SizeTextLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct DrawingStats {
    // One line per drawing, without line end.
    std::vector<std::string> lines;
    // Drawings per paper size, in ascending order of the size text.
    std::map<std::string, int, SizeTextLess> sizes;
};

// The lines of the project's drawings: each drawing with its own title-block
// attribute row (by file id). stats is emptied first; false when a query
// failed.
bool getDrawingStats(int projectId, bool paperStyle, DrawingStats& stats);

// "该项目相关统计: 共%d张图纸(size=count, ...)"; "" without drawings.
std::string DrawingStatTitle(const DrawingStats& stats);

}  // namespace helm
