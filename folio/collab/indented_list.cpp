/*
 * Turns parent-linked rows into a flat list in two sweeps, first from the top down and then over
 * whatever that left, and fits a combo box to its longest line. The placed flags let each row out
 * once, even on a loop of parents.
 */
#include "collab/indented_list.h"

#include <algorithm>
#include <functional>
#include <map>

#include "ui/controls.h"
#include "win/gbk.h"

namespace folio {

std::vector<IndentedEntry> IndentTree(const std::vector<TreeRow>& rows, int topLevel, bool topInReverse) {
    // Children in the reverse of the order given; key 0 holds the top.
    std::map<int, std::vector<size_t>> children;
    // Walking backwards gives the reversal: top rows 0, 1, 2 are stored as 2, 1, 0.
    for (size_t i = rows.size(); i-- > 0;) children[rows[i].pid <= 0 ? 0 : rows[i].pid].push_back(i);
    std::vector<IndentedEntry> out;
    std::vector<bool> placed(rows.size(), false);
    std::function<void(size_t, int)> place = [&](size_t i, int level) {
        placed[i] = true;
        std::string text;
        for (int l = 0; l < level; ++l) text += "    ";
        out.push_back({text + rows[i].name, rows[i].id});
        const auto kids = children.find(rows[i].id);
        // Key 0 holds the top rows, so a row with id 0 must not take them as its children.
        if (kids == children.end() || rows[i].id <= 0) return;
        for (size_t k : kids->second)
            if (!placed[k]) place(k, level + 1);
    };
    if (auto top = children.find(0); top != children.end()) {
        std::vector<size_t> tops = top->second;
        if (!topInReverse) tops.assign(top->second.rbegin(), top->second.rend());
        for (size_t k : tops)
            if (!placed[k]) place(k, topLevel);
    }
    for (size_t i = 0; i < rows.size(); ++i)
        if (!placed[i]) place(i, 0);
    return out;
}

bool WidenToLongestEntry(ui::ComboBox& list) {
    size_t longest = 0;
    for (int i = 0; i < list.GetCount(); ++i) longest = std::max(longest, win::gbkLength(list.GetLBText(i)));
    // An entry of 20 bytes asks for 130 pixels.
    const double wanted = static_cast<double>(longest) * 6.5;
    if (wanted <= list.GetDroppedWidth()) return false;
    list.SetDroppedWidth(static_cast<int>(wanted));
    return true;
}

}  // namespace folio
