#include "profile_menus.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "cad/modules.h"
#include "win/files.h"
#include "win/gbk.h"
#include "win/paths.h"
#include "win/registry.h"

namespace cad {

namespace reg = win::reg;

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The quoted texts of "[_Button("a", "b", "c")]".
std::vector<std::string> quoted(const std::string& s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = s.find('"', pos)) != std::string::npos) {
        size_t end = s.find('"', pos + 1);
        if (end == std::string::npos) break;
        out.push_back(s.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return out;
}

// "ID   [label]macro" into its id, label and macro.
bool splitItem(const std::string& line, std::string& id, std::string& label, std::string& macro) {
    size_t open = line.find('[');
    if (open == std::string::npos) return false;
    size_t close = line.find(']', open);
    if (close == std::string::npos) return false;
    id = trim(line.substr(0, open));
    label = line.substr(open + 1, close - open - 1);
    macro = trim(line.substr(close + 1));
    return true;
}

// The numbered values prefixN of the key, by their number.
std::vector<std::string> numberedValues(reg::Hive hive, const std::string& key, const std::string& prefix) {
    std::map<int, std::string> found;
    for (const auto& name : reg::EnumValueNames(hive, key)) {
        if (name.size() <= prefix.size() || !win::textEqualsNoCase(name.substr(0, prefix.size()), prefix)) continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        auto v = reg::QueryString(hive, key, name);
        if (v && !trim(*v).empty()) found[std::stoi(digits)] = trim(*v);
    }
    std::vector<std::string> out;
    for (auto& [n, v] : found) out.push_back(v);
    return out;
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
            MenuSectionDef& pop = def.pulldowns.back();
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
    if (!line.empty()) out.push_back(line);
    return out;
}

ProfileMenus ReadProfileMenus(Release release) {
    ProfileMenus out;
    const std::string vk = versionKey(release);
    auto profile = reg::QueryString(reg::Hive::CurrentUser, vk + "\\Profiles", "");
    if (!profile) return out;
    const std::string profileKey = vk + "\\Profiles\\" + *profile;
    std::vector<MenuGroupDef> groups;
    for (const std::string& entry : numberedValues(reg::Hive::CurrentUser, profileKey + "\\Menus", "GROUP")) {
        auto blank = entry.find(' ');
        if (blank == std::string::npos) continue;
        const std::string path = trim(entry.substr(blank + 1));
        auto text = win::ReadRegularFile(path + ".mns");
        if (!text) continue;  // a group of the host's own, which it does not carry
        MenuGroupDef g = ParseMenuSource(win::toUtf8Lenient(*text));
        if (g.group.empty()) g.group = upper(entry.substr(0, blank));
        g.folder = win::FolderOf(path);
        groups.push_back(std::move(g));
    }
    auto groupOf = [&](const std::string& name) -> const MenuGroupDef* {
        for (const auto& g : groups)
            if (win::textEqualsNoCase(g.group, name)) return &g;
        return nullptr;
    };
    for (const std::string& entry : numberedValues(reg::Hive::CurrentUser, profileKey + "\\Menus", "Pop")) {
        auto blank = entry.find(' ');
        if (blank == std::string::npos) continue;
        const MenuGroupDef* g = groupOf(entry.substr(0, blank));
        if (!g) continue;
        const std::string pop = upper(trim(entry.substr(blank + 1)));
        for (const auto& p : g->pulldowns)
            if (p.name == pop) out.pulldowns.emplace_back(p, g->folder);
    }
    const std::string toolbars = profileKey + "\\Toolbars";
    for (const std::string& name : reg::EnumValueNames(reg::Hive::CurrentUser, toolbars)) {
        auto dot = name.find('.');
        auto state = reg::QueryString(reg::Hive::CurrentUser, toolbars, name);
        if (dot == std::string::npos || !state || !upper(*state).starts_with("SHOW")) continue;
        const MenuGroupDef* g = groupOf(name.substr(0, dot));
        if (!g) continue;
        for (const auto& t : g->toolbars)
            if (win::textEqualsNoCase(t.name, name.substr(dot + 1))) out.toolbars.emplace_back(t, g->folder);
    }
    return out;
}

void InstallProfileMenus(QMainWindow& window, const ProfileMenus& menus,
                         const std::function<void(const std::string&)>& submit) {
    auto connectItem = [&](QAction* action, const MenuItemDef& item) {
        action->setObjectName(QString::fromStdString(item.id));
        const std::vector<std::string> lines = MacroLines(item.macro);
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
            for (const auto& bmp : {item.smallBitmap, item.largeBitmap})
                if (!bmp.empty()) icon.addFile(QString::fromStdString(folder + bmp));
            QAction* action = bar->addAction(icon, QString::fromStdString(item.caption));
            action->setToolTip(QString::fromStdString(item.caption));
            connectItem(action, item);
        }
    }
}

}  // namespace cad
