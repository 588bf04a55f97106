#pragma once
// The menu bar and toolbars of the host's window as the user's profile lists
// them: each menu group of the profile loads its menu source file (".mns"),
// the pull-downs and toolbars the profile names are built from it, and an
// item runs its macro as if typed. Groups the profile names but this host
// does not carry (its own "ACAD" group) are skipped.
#include <functional>
#include <string>
#include <vector>

#include "cad/editor.h"

class QMainWindow;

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

// What the profile of the release shows, in the profile's order.
struct ProfileMenus {
    std::vector<std::pair<MenuSectionDef, std::string>> pulldowns;  // with the group's folder
    std::vector<std::pair<ToolbarDef, std::string>> toolbars;
};
ProfileMenus ReadProfileMenus(Release release);

// Builds them into the window; an item's lines go to submit.
void InstallProfileMenus(QMainWindow& window, const ProfileMenus& menus,
                         const std::function<void(const std::string&)>& submit);

}  // namespace cad
