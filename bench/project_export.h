#pragma once
// One project's drawings exported as the export dialog runs it, every
// specialty chosen, with no progress shown.
#include <string>

#include "projects/drawing_export.h"

namespace benchdata {

class QuietProgress : public helm::ExportProgress {
public:
    void SetText(const std::string&) override {}
    void StepIt() override {}
    void PumpMessages() override {}
    void Hide() override {}
};

// The project exported into root: the files written, -1 with the failure
// when it failed.
inline int ExportProjectInto(const std::string& root, int project, std::string& failure) {
    QuietProgress progress;
    helm::ExportFilter filter;
    filter.specialties = {1, 2, 3, 4, 5};
    filter.allSpecialties = true;
    helm::DrawingExport e(filter, progress);
    e.CountProjectFiles({project});
    e.StartRun();
    if (!e.ExportProjects(root + "/", {project})) {
        failure = e.m_failure;
        return -1;
    }
    return e.m_counters.written();
}

}  // namespace benchdata
