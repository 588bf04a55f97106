#pragma once
// The projects the drawing-export tests export: project 10 "总院楼" with the
// child project 11 "门诊部", project 20 "分院" whose drawing contents a
// storage server keeps, organizer 45 "王工" of 10 and 11; drawings of two
// specialties and one without, library documents with and without a source,
// catalogue documents of catalogue PID 0 and of the project, exchanged files
// with flag 0 and 1 and a reference file.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "projects/drawing_export.h"

namespace ht {

using ExecFn = std::function<void(const std::string&, const adodb::Params&)>;

// A small drawing ezdxf reads: one line whose end depends on n.
std::string DxfText(int n);
adodb::Variant BlobOf(const std::string& bytes);

// Writes the projects above into the main catalog (exec) and, with onServer,
// the storage server's content of project 20's drawing.
void SeedExportProjects(const ExecFn& exec, const ExecFn& onServer);

// Every file and folder below root, relative, folders ending in '/'.
std::vector<std::string> TreeBelow(const std::string& root);

// The export's progress as a list of what it was told.
class RecordingProgress : public helm::ExportProgress {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    void StepIt() override { ++steps; }
    void PumpMessages() override { ++pumps; }
    void Hide() override { ++hides; }
    std::vector<std::string> texts;
    int steps = 0, pumps = 0, hides = 0;
};

}  // namespace ht
