#pragma once
// The menu source files (".mns") of the menu groups a profile lists: their
// group name, pull-downs and toolbars, and the lines a macro types.
#include <string>
#include <vector>

namespace cad {

struct MenuItemDef {
    std::string id;
    std::string caption;
    std::string macro;
    bool separator = false;
    std::string smallBitmap, largeBitmap;  // toolbar buttons
};

struct MenuSectionDef {
    std::string name;   // "POP16"
    std::string title;  // the pull-down's title
    std::vector<MenuItemDef> items;
};

struct ToolbarDef {
    std::string name;  // "Zunro"
    std::vector<MenuItemDef> buttons;
};

struct MenuGroupDef {
    std::string group;   // from ***MENUGROUP=
    std::string folder;  // of the file, for the bitmaps; ends with '/'
    std::vector<MenuSectionDef> pulldowns;
    std::vector<ToolbarDef> toolbars;
};

// The menu source text: its group, pull-downs (***POPn) and toolbars
// (***TOOLBARS). Lines it does not know are passed over.
MenuGroupDef ParseMenuSource(const std::string& text);

// A macro as the lines typed for it: "^C" cancels, ";" is Enter.
std::vector<std::string> MacroLines(const std::string& macro);

}  // namespace cad
