#pragma once
// A tree of rows (id, name, parent) shown as one list: each row directly
// below its parent, indented four blanks a level, whatever order the rows
// came in. Used by the lists of departments and of projects.
#include <string>
#include <vector>

namespace ui {
class ComboBox;
}

namespace folio {

struct TreeRow {
    int id = 0;
    std::string name;
    int pid = 0;  // 0 or less: at the top
};

struct IndentedEntry {
    std::string text;
    int id = 0;
};

// Children of one parent stand in the reverse of the order given; the top
// rows stand at topLevel, in reverse too when topInReverse. A row whose
// parent is missing (or that lies on a loop of parents) goes to the end
// without indent, its own children below it.
std::vector<IndentedEntry> IndentTree(const std::vector<TreeRow>& rows, int topLevel, bool topInReverse);

// Widens the drop-down list of such a combo box to 6.5 pixels a GBK byte of
// its longest entry, when that is wider than the list; true when it widened.
bool WidenToLongestEntry(ui::ComboBox& list);

}  // namespace folio
