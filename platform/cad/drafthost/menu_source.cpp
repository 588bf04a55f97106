/*
 * Reads menu source text into toolbars and pulldowns, and splits an item's macro into command
 * lines. ParseMenuSource goes line by line, with the last "***" heading deciding how the following
 * items are read; items under other headings are skipped. Lines that don't fit are passed over
 * without an error.
 */
#include "menu_source.h"

#include <sstream>

#include "../editor/text_util.h"

namespace cad {

namespace {

using detail::trim;
using detail::upper;

// The quoted texts of "[_Button("a", "b", "c")]".
std::vector<std::string> quoted(const std::string& s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = s.find('"', pos)) != std::string::npos) {
        size_t end = s.find('"', pos + 1);
        // A quote left open ends the scan, and the texts found so far are kept.
        if (end == std::string::npos) break;
        out.push_back(s.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return out;
}

// "ID   [label]macro" into its id, label and macro.
bool splitItem(const std::string& line, std::string& id, std::string& label, std::string& macro) {
    // "ID_L [Line]^C_line" gives "ID_L", "Line" and "^C_line". The label ends at the first closing
    // bracket, and a line without both brackets is no item.
    size_t open = line.find('[');
    if (open == std::string::npos) return false;
    size_t close = line.find(']', open);
    if (close == std::string::npos) return false;
    id = trim(line.substr(0, open));
    label = line.substr(open + 1, close - open - 1);
    macro = trim(line.substr(close + 1));
    return true;
}

}  // namespace

MenuGroupDef ParseMenuSource(const std::string& text) {
    MenuGroupDef def;
    enum class In { Nothing, Toolbars, Pulldown } in = In::Nothing;
    std::istringstream lines(text);
    for (std::string raw; std::getline(lines, raw);) {
        const std::string line = trim(raw);
        if (line.empty() || line.starts_with("//")) continue;
        if (line.starts_with("***")) {
            const std::string head = upper(line.substr(3));
            if (head.starts_with("MENUGROUP=")) {
                // 13 is the three stars plus the ten characters of "MENUGROUP="; cutting from line
                // instead of head keeps the group's own case.
                def.group = trim(line.substr(13));
                in = In::Nothing;
            } else if (head == "TOOLBARS") {
                in = In::Toolbars;
            } else if (head.starts_with("POP")) {
                def.pulldowns.push_back({head, {}, {}});
                in = In::Pulldown;
            } else {
                in = In::Nothing;
            }
            continue;
        }
        if (line.starts_with("**")) {
            if (in == In::Toolbars) def.toolbars.push_back({trim(line.substr(2)), {}});
            continue;
        }
        std::string id, label, macro;
        if (in == In::Nothing || !splitItem(line, id, label, macro)) continue;
        MenuItemDef item;
        item.id = id;
        item.macro = macro;
        item.separator = label == "--";
        if (in == In::Toolbars) {
            if (def.toolbars.empty()) continue;
            auto q = quoted(label);
            if (label.starts_with("_Toolbar")) {
                // The quoted name replaces the one from the "**" line, and the entry adds no
                // button.
                if (!q.empty()) def.toolbars.back().name = q[0];
                continue;
            }
            if (!item.separator) {
                if (q.empty()) continue;
                item.caption = q[0];
                if (q.size() > 1) item.smallBitmap = q[1];
                if (q.size() > 2) item.largeBitmap = q[2];
            }
            def.toolbars.back().buttons.push_back(item);
        } else {
            // back() is valid here, since the Pulldown state is entered just after a section is
            // pushed.
            MenuSectionDef& pop = def.pulldowns.back();
            // The first label that isn't a separator becomes the title, and its id and macro are
            // dropped.
            if (pop.title.empty() && !item.separator) {
                pop.title = label;
                continue;
            }
            item.caption = label;
            pop.items.push_back(item);
        }
    }
    return def;
}

std::vector<std::string> MacroLines(const std::string& macro) {
    std::vector<std::string> out;
    std::string rest = macro;
    // "^C^C_line;;" gives "^C", "^C", "_line" and an empty line, which stands for Enter. A ^C
    // further on stays part of its line.
    while (rest.size() >= 2 && rest[0] == '^' && (rest[1] == 'C' || rest[1] == 'c')) {
        out.push_back("^C");
        rest.erase(0, 2);
    }
    std::string line;
    for (char c : rest) {
        if (c == ';') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last semicolon counts as a line too, so "_line" and "_line;" give the same
    // result.
    if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace cad
