/*
 * Works out from the registry which pull-downs and toolbars a release's profiles show, and builds
 * them into a Qt main window. ReadProfileMenus runs one reader over the user's profile and then
 * over the machine's; both passes add to the same list of loaded groups, so a group the user's
 * profile brought in wins over the machine's. The result holds copies of the sections with their
 * folder, because the group list ends with the call. InstallProfileMenus makes the widgets from it
 * and ties each action to the lines of its macro.
 */
#include "profile_menus.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "../editor/text_util.h"
#include "cad/modules.h"
#include "win/files.h"
#include "win/gbk.h"
#include "win/paths.h"
#include "win/registry.h"

namespace cad {

namespace reg = win::reg;

namespace {

using detail::trim;
using detail::upper;

// The numbered values prefixN of the key, by their number.
std::vector<std::string> numberedValues(reg::Hive hive, const std::string& key, const std::string& prefix) {
    // Keyed by number, so that GROUP2 comes before GROUP10 whatever order the registry lists them
    // in. Names with the same number, such as GROUP1 and GROUP01, share a slot and the one listed
    // last stays.
    std::map<int, std::string> found;
    for (const auto& name : reg::EnumValueNames(hive, key)) {
        // A name that is just the prefix is dropped here, since the digit test below would pass an
        // empty rest.
        if (name.size() <= prefix.size() || !win::textEqualsNoCase(name.substr(0, prefix.size()), prefix)) continue;
        const std::string digits = name.substr(prefix.size());
        // Six digits at most keep atoi within the range of an int.
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        auto v = reg::QueryString(hive, key, name);
        if (v && !trim(*v).empty()) found[std::atoi(digits.c_str())] = trim(*v);
    }
    std::vector<std::string> out;
    for (auto& [n, v] : found) out.push_back(v);
    return out;
}

}  // namespace

namespace {

// Adds what one profile lists: its menu groups that are not there yet, and
// the pull-downs and toolbars it names of those groups.
void readProfile(reg::Hive hive, const std::string& profileKey, std::vector<MenuGroupDef>& groups, ProfileMenus& out) {
    // Groups from this index on are the ones this profile adds.
    const size_t first = groups.size();
    for (const std::string& entry : numberedValues(hive, profileKey + "\\Menus", "GROUP")) {
        // An entry is a group name, a blank and a path without its extension. The split is at the
        // first blank, so the path may hold blanks itself.
        auto blank = entry.find(' ');
        if (blank == std::string::npos) continue;
        const std::string path = trim(entry.substr(blank + 1));
        auto text = win::ReadRegularFile(path + ".mns");
        if (!text) continue;  // a group of the host's own, which it does not carry
        MenuGroupDef g = ParseMenuSource(win::toUtf8Lenient(*text));
        // The name in the menu file goes before the one in the entry, which serves only when the
        // file gives none.
        if (g.group.empty()) g.group = upper(entry.substr(0, blank));
        g.folder = win::FolderOf(path);
        const bool known = std::any_of(groups.begin(), groups.end(),
                                       [&](const MenuGroupDef& o) { return win::textEqualsNoCase(o.group, g.group); });
        if (!known) groups.push_back(std::move(g));
    }
    // Only this profile's new groups: what the user's profile showed of a
    // group is not shown again.
    auto groupOf = [&](const std::string& name) -> const MenuGroupDef* {
        // The pointer returned stays valid because no group is added once the loading loop above
        // is done.
        for (size_t i = first; i < groups.size(); ++i)
            if (win::textEqualsNoCase(groups[i].group, name)) return &groups[i];
        return nullptr;
    };
    for (const std::string& entry : numberedValues(hive, profileKey + "\\Menus", "Pop")) {
        auto blank = entry.find(' ');
        if (blank == std::string::npos) continue;
        const MenuGroupDef* g = groupOf(entry.substr(0, blank));
        if (!g) continue;
        // Section names are compared exactly, so the entry's name is put in capitals first.
        const std::string pop = upper(trim(entry.substr(blank + 1)));
        for (const auto& p : g->pulldowns)
            if (p.name == pop) out.pulldowns.emplace_back(p, g->folder);
    }
    const std::string toolbars = profileKey + "\\Toolbars";
    for (const std::string& name : reg::EnumValueNames(hive, toolbars)) {
        auto dot = name.find('.');
        auto state = reg::QueryString(hive, toolbars, name);
        // The value's name is group.toolbar, split at the first dot, and its text must begin with
        // SHOW in either case for the toolbar to appear.
        if (dot == std::string::npos || !state || !upper(*state).starts_with("SHOW")) continue;
        const MenuGroupDef* g = groupOf(name.substr(0, dot));
        if (!g) continue;
        for (const auto& t : g->toolbars)
            if (win::textEqualsNoCase(t.name, name.substr(dot + 1))) out.toolbars.emplace_back(t, g->folder);
    }
}

}  // namespace

ProfileMenus ReadProfileMenus(Release release) {
    ProfileMenus out;
    const std::string vk = versionKey(release);
    std::vector<MenuGroupDef> groups;
    // Without a profile name here, the machine's profile alone is read, and its groups then all
    // count as new.
    if (auto profile = reg::QueryString(reg::Hive::CurrentUser, vk + "\\Profiles", ""))
        readProfile(reg::Hive::CurrentUser, vk + "\\Profiles\\" + *profile, groups, out);
    // What a machine-wide installation entered for every user.
    readProfile(reg::Hive::LocalMachine, vk + "\\Profiles\\<<Machine Profile>>", groups, out);
    return out;
}

void InstallProfileMenus(QMainWindow& window, const ProfileMenus& menus,
                         const std::function<void(const std::string&)>& submit) {
    auto connectItem = [&](QAction* action, const MenuItemDef& item) {
        action->setObjectName(QString::fromStdString(item.id));
        const std::vector<std::string> lines = MacroLines(item.macro);
        // Lines and submit are captured by value because the action fires long after this function
        // has returned. With the window as context, Qt drops the connection when the window is
        // destroyed.
        QObject::connect(action, &QAction::triggered, &window, [submit, lines] {
            for (const auto& l : lines) submit(l);
        });
    };
    for (const auto& [pop, folder] : menus.pulldowns) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromStdString(pop.title));
        menu->setObjectName(QString::fromStdString(pop.name));
        for (const auto& item : pop.items) {
            if (item.separator) {
                menu->addSeparator();
                continue;
            }
            connectItem(menu->addAction(QString::fromStdString(item.caption)), item);
        }
    }
    for (const auto& [tb, folder] : menus.toolbars) {
        QToolBar* bar = window.addToolBar(QString::fromStdString(tb.name));
        bar->setObjectName(QString::fromStdString(tb.name));
        for (const auto& item : tb.buttons) {
            if (item.separator) {
                bar->addSeparator();
                continue;
            }
            QIcon icon;
            // Both bitmaps go into one icon, from which Qt picks by the size it needs; their names
            // are relative to the group's folder.
            for (const auto& bmp : {item.smallBitmap, item.largeBitmap})
                if (!bmp.empty()) icon.addFile(QString::fromStdString(folder + bmp));
            QAction* action = bar->addAction(icon, QString::fromStdString(item.caption));
            action->setToolTip(QString::fromStdString(item.caption));
            connectItem(action, item);
        }
    }
}

}  // namespace cad
