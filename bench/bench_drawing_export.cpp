// What the drawing export costs: one project of 1,000 drawings (each with its
// latest version of two) exported into a fresh folder, on each engine, beside
// `cp -r` of the same tree followed by one sync. Prints the medians' ratios at
// the end; aim on the embedded engine: within 1.5x of the copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "people/rights.h"
#include "projects/drawing_export.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"

namespace {

constexpr int kDrawings = 1000;
constexpr int kRepetitions = 5;
// The export at most this many times cp -r and one sync of the same tree.
constexpr double kAimRatio = 1.5;

class QuietProgress : public helm::ExportProgress {
public:
    void SetText(const std::string&) override {}
    void StepIt() override {}
    void PumpMessages() override {}
    void Hide() override {}
};

struct Setup {
    zt::EngineKind kind;
    std::unique_ptr<zt::SystemCatalog> catalog;
};
std::vector<Setup> g_setups;
// A tree as an export writes it, for the copy to copy.
std::unique_ptr<zt::TempDir> g_tree;

void Use(const Setup& s) {
    helm::g_dbConnection.Destroy();
    adodb::DrainPool();
    s.catalog->isolate();
    helm::g_dbConnection.Create();
    helm::g_sysSettings.m_nUserId = 1;
    helm::g_sysSettings.m_strUserName = "bench";
}

bool Fill(const Setup& s) {
    Use(s);
    dbops::Conn c = dbops::Conn::PerCall();
    if (!c.ok()) return false;
    dbops::stmt::Transaction t(c);
    bool ok = dbops::stmt::Run(c, "INSERT INTO projects (id, name, organizer, pstatus) VALUES (1, 'bench', 1, 0)") &&
              dbops::stmt::Run(c, "INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'bench')");
    for (int fid = 1; ok && fid <= kDrawings; ++fid) {
        // About 8 kB a drawing.
        std::string dxf = "  0\nSECTION\n  2\nENTITIES\n";
        for (int i = 0; i < 80; ++i)
            dxf += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + ".0\n 20\n0.0\n 11\n" + std::to_string(fid) +
                   ".0\n 21\n1.0\n";
        dxf += "  0\nENDSEC\n  0\nEOF\n";
        const adodb::Variant blob = adodb::Variant::Blob(adodb::Bytes(dxf.begin(), dxf.end()));
        ok = dbops::stmt::Run(c, "INSERT INTO drfiles (fid, name, fileext, pid, spec, lastversion, srcfid) "
                                 "VALUES (?, ?, 'dxf', 1, ?, 2, ?)",
                              {fid, "D" + std::to_string(fid), 1 + fid % 4, fid / 3}) &&
             dbops::stmt::Run(c, "INSERT INTO drattributes (fid, pid) VALUES (?, 1)", {fid}) &&
             dbops::stmt::Run(c, "INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)", {fid, blob}) &&
             dbops::stmt::Run(c, "INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 2, ?)", {fid, blob});
    }
    return ok && t.commit();
}

// The project exported into root: the files written, -1 when it failed.
int ExportInto(const std::string& root, std::string& failure) {
    QuietProgress progress;
    helm::ExportFilter filter;
    filter.specialties = {1, 2, 3, 4, 5};
    filter.allSpecialties = true;
    helm::DrawingExport e(filter, progress);
    e.CountProjectFiles({1});
    e.StartRun();
    if (!e.ExportProjects(root + "/", {1})) {
        failure = e.m_failure;
        return -1;
    }
    return e.m_counters.written();
}

void BM_ExportProject(benchmark::State& state, const Setup* s) {
    Use(*s);
    int written = 0;
    std::string failure;
    for (auto _ : state) {
        auto out = std::make_unique<zt::TempDir>("zunro-bench-export");
        written = ExportInto(out->path(), failure);
        if (written < 0) {
            state.SkipWithError(failure.c_str());
            break;  // a skipped run takes no more timing calls
        }
        // Removing the tree is no part of the export.
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
    if (written >= 0 && written != kDrawings) state.SkipWithError("drawings missing");
    state.counters["files"] = written;
}

// The same bytes copied by cp -r into a fresh folder, then one sync of its file system.
void BM_CopyTree(benchmark::State& state) {
    for (auto _ : state) {
        auto out = std::make_unique<zt::TempDir>("zunro-bench-copy");
        const std::string command = "cp -r '" + g_tree->path() + "' '" + out->path() + "/tree' && sync -f '" +
                                    out->path() + "/tree'";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cp -r failed");
            break;
        }
        state.PauseTiming();
        out.reset();
        state.ResumeTiming();
    }
}

// Keeps the median over the repetitions of each run for the ratios: the
// floor is the copy's median, a warm one, not its first.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Aggregate &&
                r.aggregate_name == "median")
                times[baseName(r.run_name.str())] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;

private:
    static std::string baseName(std::string name) {
        for (const char* tail : {"/iterations:", "/repeats:"})
            if (const auto at = name.find(tail); at != std::string::npos) name.erase(at);
        return name;
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    for (zt::EngineKind kind : zt::AllEngines()) {
        Setup s{kind, std::make_unique<zt::SystemCatalog>(kind)};
        if (!s.catalog->available() || !Fill(s)) continue;
        g_setups.push_back(std::move(s));
    }
    if (!g_setups.empty()) {
        // The tree to copy: one export of the first engine's catalog.
        Use(g_setups.front());
        g_tree = std::make_unique<zt::TempDir>("zunro-bench-tree");
        std::string failure;
        if (ExportInto(g_tree->path(), failure) != kDrawings) g_setups.clear();
        benchmark::RegisterBenchmark("CopyTree", BM_CopyTree)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    }
    for (const Setup& s : g_setups)
        benchmark::RegisterBenchmark(("ExportProject/" + std::string(zt::EngineName(s.kind))).c_str(),
                                     BM_ExportProject, &s)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string missed;
    const auto copy = reporter.times.find("CopyTree");
    if (copy == reporter.times.end() || copy->second <= 0) missed = "the copy was not measured";
    bool embedded = false;
    for (const Setup& s : g_setups) {
        if (missed.size()) break;
        const std::string name = "ExportProject/" + std::string(zt::EngineName(s.kind));
        const auto it = reporter.times.find(name);
        if (it == reporter.times.end()) {
            missed = name + " was not measured";
            break;
        }
        const double ratio = it->second / copy->second;
        std::printf("export %.3f s / (cp -r + sync) %.3f s on %s: %.2fx%s\n", it->second, copy->second,
                    zt::EngineName(s.kind), ratio,
                    s.kind == zt::EngineKind::Sqlite ? " (aim: at most 1.5x)" : "");
        if (s.kind != zt::EngineKind::Sqlite) continue;
        embedded = true;
        if (ratio > kAimRatio) missed = "export on the embedded engine " + std::to_string(ratio).substr(0, 4) + "x";
    }
    if (missed.empty() && !embedded) missed = "no embedded engine";
    if (missed.empty())
        std::printf("drawing export: goal met (within %.1fx cp -r + sync on the embedded engine)\n", kAimRatio);
    else
        std::printf("drawing export: GOAL MISSED: %s\n", missed.c_str());
    helm::g_dbConnection.Destroy();
    if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
    std::fflush(stdout);
    benchmark::Shutdown();
    g_tree.reset();
    g_setups.clear();
    std::_Exit(missed.empty() ? 0 : 1);
}
