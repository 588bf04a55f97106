/*
 * Test helpers that point the process at given folders, write login values to the registry, fix a
 * view's scale and record a progress bar's run. BarWatch works in two stages: its event filter
 * finds the bar, then the bar's own signal fills the steps.
 */
#include "sigil_support.h"

#include <cstdlib>

#include <QChildEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>

#include "cad/editor.h"
#include "dbops/settings/registry.h"
#include "win/paths.h"
#include "win/registry.h"
#include "workstation.h"
#include "testing/fixtures.h"

namespace sigiltest {

std::string PluginPath(const char* fileName) { return zt::BinDir() + fileName; }

void UseFolders(const std::string& folder) {
    // The final 1 overwrites values already set; they last until set again.
    for (const char* name : {"ZUNRO_REGISTRY_DIR", "ZUNRO_TEMP_DIR", "ZUNRO_CONFIG_DIR"}) ::setenv(name, folder.c_str(), 1);
}

std::string TempFolder() {
    std::string folder;
    sigil::GetZTempPath(1024, folder);
    return folder;
}

void LogIn(int userId) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", std::to_string(userId));
}

void SetSpecialty(const std::string& id) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kSpecialtyKey, "", id);
}

}  // namespace sigiltest

namespace sigiltest {

void UseUnitPixels(cad::Editor& ed) {
    ed.setScreenSize(800, 600);
    ed.view().center = {400, 300, 0};
    // 600 units over 600 pixels gives one unit a pixel; centred on (400, 300), the view spans 0 to
    // 800 by 0 to 600.
    ed.view().height = 600;
}

BarWatch::BarWatch(QWidget* window) : m_window(window) {
    // ChildPolished goes to the bar's parent, so each possible parent needs the filter.
    window->installEventFilter(this);
    // A main window's bar stands in its status bar.
    for (QStatusBar* status : window->findChildren<QStatusBar*>()) status->installEventFilter(this);
}

bool BarWatch::eventFilter(QObject* watched, QEvent* e) {
    // A bar is polished when it is first shown, its range set by then.
    if (e->type() == QEvent::ChildPolished)
        if (auto* bar = qobject_cast<QProgressBar*>(static_cast<QChildEvent*>(e)->child())) {
            // A later bar replaces the range, while steps keeps accumulating.
            range = {bar->minimum(), bar->maximum()};
            connect(bar, &QProgressBar::valueChanged, this,
                    [this](int v) { steps.emplace_back(v, QWidget::mouseGrabber() == m_window); });
        }
    return QObject::eventFilter(watched, e);
}

}  // namespace sigiltest
