#pragma once
// What the module's routines read from the registry and the folders; the
// engine tests run on zt::DataLayerTest.
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "testing/data_layer_test.h"

class QWidget;

namespace cad {
class Editor;
}

namespace sigiltest {

// The plug-in of that file name beside the test program.
std::string PluginPath(const char* fileName);
// Points this process's registry, temporary and configuration folders at
// folder, as a test of the module's routines without a catalog needs.
void UseFolders(const std::string& folder);
// The module's temporary folder, with its trailing separator.
std::string TempFolder();
// The logged-in user and the workstation's speciality, as the login leaves
// them in the registry.
void LogIn(int userId);
void SetSpecialty(const std::string& id);
// An 800 x 600 screen of one drawing unit a pixel: world (x, y) is pixel
// (x, 600 - y).
void UseUnitPixels(cad::Editor& ed);

// Watches a window for the progress bar a run puts on it: its range, each
// step it takes and whether the window holds the mouse then.
class BarWatch : public QObject {
public:
    explicit BarWatch(QWidget* window);
    bool eventFilter(QObject* watched, QEvent* e) override;
    std::pair<int, int> range{-1, -1};
    std::vector<std::pair<int, bool>> steps;  // position, mouse held by the window

private:
    QWidget* m_window;
};

}  // namespace sigiltest
