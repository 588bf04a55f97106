#pragma once
// What every statistics dialog does with its grid: fill it from rows, save
// it as a report file, load one back and print it with a title.
#include <string>
#include <vector>

#include "statistics/statistics.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

// The heading row, then one row per data row; list mode, read-only, columns
// sized to their contents.
void FillStatGrid(ui::GridCtrl& grid, const std::vector<std::string>& heading, const helm::StatRows& rows);

// The save dialog (extension "txt", asking before a file is replaced), then
// the grid written with ","; false when cancelled or not written.
bool SaveStatReport(ui::Wnd& owner, const ui::GridCtrl& grid);
// The open dialog, then the grid loaded with "," and room for rows; false
// when cancelled or not read.
bool LoadStatReport(ui::Wnd& owner, ui::GridCtrl& grid, int rows = 1000);
// The grid printed through the print dialog under the title.
int PrintStatReport(ui::Wnd& owner, ui::GridCtrl& grid, const std::string& title);

}  // namespace helmapp
