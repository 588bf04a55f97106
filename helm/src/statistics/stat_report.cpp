/*
 * Fills a read-only list grid from headings and rows of text, and saves, loads or prints such a
 * grid. Saving and loading share the comma as separator, so a saved file can be read back.
 */
#include "statistics/stat_report.h"

#include <algorithm>

#include "ui/choosers.h"

namespace helmapp {

void FillStatGrid(ui::GridCtrl& grid, const std::vector<std::string>& heading, const helm::StatRows& rows) {
    grid.DeleteAllItems();
    grid.SetColumnCount(int(heading.size()));
    grid.SetRowCount(int(rows.size()) + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(0);
    for (size_t c = 0; c < heading.size(); ++c) grid.SetItemText(0, int(c), heading[c]);
    // Data starts in row 1, below the heading. A short row leaves its last cells empty, and values
    // beyond the last heading are dropped.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size() && c < heading.size(); ++c)
            grid.SetItemText(int(r) + 1, int(c), rows[r][c]);
    grid.SetListMode(true);
    grid.SetEditable(false);
    grid.AutoSizeColumns();
    grid.ExpandColumnsToFit();
}

bool SaveStatReport(ui::Wnd& owner, const ui::GridCtrl& grid) {
    ui::FileSaveDialog dlg(&owner);
    dlg.title = "另存为";
    dlg.defaultExt = "txt";
    dlg.overwritePrompt = true;
    // Cancelling gives the same false as a failed save, so callers can't tell them apart.
    if (dlg.DoModal() != ui::IDOK) return false;
    return grid.Save(dlg.chosen, ',');
}

bool LoadStatReport(ui::Wnd& owner, ui::GridCtrl& grid, int rows) {
    ui::FileOpenDialog dlg(&owner);
    dlg.defaultExt = "txt";
    if (dlg.DoModal() != ui::IDOK) return false;
    return grid.Load(dlg.chosen, ',', rows);
}

int PrintStatReport(ui::Wnd& owner, ui::GridCtrl& grid, const std::string& title) {
    grid.SetTitle(title);
    return grid.Print(&owner);
}

}  // namespace helmapp
