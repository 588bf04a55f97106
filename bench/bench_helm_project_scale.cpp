// What one project costs the administration program as the catalog around it
// grows: the project's form shown, its drawing list and its export, for the
// same project of 80 drawings in an institute-year's catalog (20 projects,
// 2,000 drawings) and in a hundred years' (2,000 projects, 200,000 drawings),
// on each engine. The two catalogs are timed in turns, medians of nine; the
// goal: each within 1.5x on the large catalog of what it costs on the small.
// A missed goal says so in the last line and fails the run.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "helm_catalog.h"
#include "goals.h"
#include "institute_catalog.h"
#include "project_export.h"
#include "shell/form_view.h"
#include "shell/helm_app.h"
#include "statistics/drawing_stats.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"

namespace {

constexpr int kProjectDrawings = 80;
constexpr int kRounds = 9;
constexpr double kAimRatio = 1.5;

// The catalog's size: its projects and drawings, the bench's project among them.
struct Size {
    int projects, drawings;
};
constexpr Size kYear{20, 2000};
constexpr Size kCentury{2000, 200000};

// Project 1 with its drawings (each with a version and its attribute row),
// and the institute's other projects and drawings around it, each drawing
// with a version of its own.
void Fill(const zt::SystemCatalog& c, Size size) {
    benchdata::FillInstitute(c, size.projects - 1, size.drawings - kProjectDrawings, 2, kProjectDrawings + 1);
    const zt::EngineKind kind = c.kind();
    std::string dxf = "  0\nSECTION\n  2\nENTITIES\n";
    for (int i = 0; i < 40; ++i) dxf += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + ".0\n 20\n0.0\n";
    dxf += "  0\nENDSEC\n  0\nEOF\n";
    const std::string count = std::to_string(kProjectDrawings), blob = zt::BlobLiteral(kind, dxf);
    c.execRaw("INSERT INTO projects (id, name, prjnumber, pstatus, manager, organizer) "
              "VALUES (1, 'bench', 'B1', 0, 1, 1)");
    c.execRaw("INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'bench')");
    c.execRaw(benchdata::Numbers(kind, kProjectDrawings) +
              "INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid, create_by) "
              "SELECT i, 'D' || i, 'dxf', 1, 1 + i % 4, 1, 0, 1 FROM n");
    c.execRaw(benchdata::Numbers(kind, kProjectDrawings) +
              "INSERT INTO drattributes (fid, sid, pid) SELECT i, 1, 1 FROM n");
    c.execRaw("INSERT INTO drfilehistory (fid, version, filesize, currentuid, fblob) SELECT fid, 1, " +
              std::to_string(dxf.size()) + ", 1, " + blob + " FROM drfiles");
}

struct Setup {
    std::unique_ptr<zt::SystemCatalog> catalog;
    Size size;
};

// The program's connections moved to the catalog, untimed.
void Use(const Setup& s) { helmbench::UseHelmCatalog(*s.catalog); }

// What the last export wrote, removed untimed before the next call.
std::unique_ptr<zt::TempDir> g_out;

bool ExportProject() {
    g_out = std::make_unique<zt::TempDir>("zunro-bench-project-export");
    std::string failure;
    return benchdata::ExportProjectInto(g_out->path(), 1, failure) == kProjectDrawings;
}

bool DrawingList() {
    helm::DrawingStats stats;
    return helm::getDrawingStats(1, false, stats) && stats.lines.size() == size_t(kProjectDrawings);
}

}  // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    helmapp::CHelmView form(nullptr);
    form.Create(nullptr);
    helmapp::theApp.m_pHelmView = &form;
    helmapp::theApp.m_nCurProjectId = 1;
    zb::Goals goals("one project in a growing catalog");
    for (zt::EngineKind kind : zt::AvailableEngines()) {
        Setup large{std::make_unique<zt::SystemCatalog>(kind), kCentury};
        Setup small{std::make_unique<zt::SystemCatalog>(kind), kYear};
        if (!goals.Holds(std::string(zt::EngineName(kind)) + " catalogs made",
                         large.catalog->available() && small.catalog->available()))
            continue;
        Fill(*large.catalog, large.size);
        Fill(*small.catalog, small.size);
        const struct {
            const char* what;
            std::function<bool()> call;
        } roads[] = {
            {"project form", [&form] { return form.ShowProject(); }},
            {"drawing list", DrawingList},
            {"export of the project", ExportProject},
        };
        for (const auto& road : roads) {
            // Large and small in turns; before each call the program moves
            // to the catalog of the side that comes next.
            const zb::Paired p = zb::AlternateWith(kRounds, road.call, road.call, [&](bool largeNext) {
                g_out.reset();
                Use(largeNext ? large : small);
            });
            g_out.reset();
            const std::string engine = zt::EngineName(kind);
            if (!goals.Holds(engine + ": every " + road.what + " succeeded", p.ok)) continue;
            std::printf("%s: %s %.1f ms with %d projects and %d drawings, %.1f ms with %d and %d\n", engine.c_str(),
                        road.what, p.a * 1000, large.size.projects, large.size.drawings, p.b * 1000,
                        small.size.projects, small.size.drawings);
            goals.AtMost(engine + ": " + road.what + ", large catalog / small", p.ratio(), kAimRatio);
        }
    }
    helmapp::theApp.m_pHelmView = nullptr;
    helmbench::Exit(goals.ExitCode());
}
