#include "mns_fuzz_entry.h"

#include <string>
#include <vector>

#include "menu_source.h"

namespace cad {

namespace {

// Each leading cancel of the macro is a cancel line of its own, no line holds
// the Enter of the macro, and there are no more lines than characters.
bool linesHold(const std::string& macro) {
    std::size_t cancels = 0;
    while (macro.size() >= 2 * (cancels + 1) && macro[2 * cancels] == '^' &&
           (macro[2 * cancels + 1] == 'C' || macro[2 * cancels + 1] == 'c'))
        ++cancels;
    const std::vector<std::string> lines = MacroLines(macro);
    if (lines.size() < cancels || lines.size() > macro.size()) return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i < cancels && lines[i] != "^C") return false;
        if (lines[i].find(';') != std::string::npos) return false;
    }
    return true;
}

}  // namespace

int fuzzMenuSource(const std::uint8_t* data, std::size_t size) {
    const MenuGroupDef def = ParseMenuSource(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& pop : def.pulldowns) {
        if (pop.name.rfind("POP", 0) != 0) return -1;
        for (const auto& item : pop.items)
            if (!linesHold(item.macro)) return -1;
    }
    for (const auto& bar : def.toolbars)
        for (const auto& button : bar.buttons)
            if (!linesHold(button.macro)) return -1;
    return 0;
}

}  // namespace cad
