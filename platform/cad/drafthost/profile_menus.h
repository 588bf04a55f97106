#pragma once
// The menu bar and toolbars of the host's window as the user's profile lists
// them: each menu group of the profile loads its menu source file (".mns"),
// the pull-downs and toolbars the profile names are built from it, and an
// item runs its macro as if typed. Groups the profile names but this host
// does not carry (its own "ACAD" group) are skipped. After the user's own
// profile come the groups of the machine's profile ("<<Machine Profile>>"
// under HKEY_LOCAL_MACHINE) that the user's does not list, which a
// machine-wide installation enters for every user.
#include <functional>
#include <string>
#include <vector>

#include "cad/editor.h"
#include "menu_source.h"

class QMainWindow;

namespace cad {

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
