// The check-in core on an embedded catalog: a drawing of 1, 5, 10 and 20
// frames, each stored as a new drawing with its rows, its cut file in the
// version row and its rights. The time per frame should stay the same as the
// frames grow (aim: 20 frames under 2 s). Run without arguments, it runs
// itself twice: on a catalog as zunro-initdb makes it and on one with the
// 4 KB pages of catalogs made before, and compares the 20-frame check-ins.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/entities/curves.h"
#include "cad/entities/polylines.h"
#include "cad/dxf.h"
#include "checkin.h"
#include "dbops/settings/registry.h"
#include "frames.h"
#include "host.h"
#include "module.h"
#include "sheetguard_binding.h"
#include "template_list.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "win/registry.h"

namespace {

constexpr int kMaxFrames = 20;
// Set in the run on a catalog of other pages: their size in bytes.
constexpr const char* kPageSizeVariable = "ZUNRO_BENCH_PAGE_SIZE";
constexpr const char* kResultTag = "checkin_20_frames_ms=";

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-checkin"};
    cad::Host host{cad::HostOptions{}};
    std::vector<cad::Handle> refs;

    Setup() {
        if (const char* pages = std::getenv(kPageSizeVariable))
            zt::SetSqlitePageSize(catalog.server().substr(7) + "/" + catalog.catalog() + ".sqlite", std::atoi(pages));
        catalog.isolate();
        catalog.execRaw(
            "INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (501, 'zs', 'zs', 3, 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (40, 'p', 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (40, 501, 1, 3);"
            "INSERT INTO stemplates (sid, sname, tag, sfid, pid) VALUES (1, 't', 0, 5, 40)");
        win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", "501");
        win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kSpecialtyKey, "", "3");
        sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
        sigil::State().fileNamePos = zt::BinDir().size();
        sigil::LoadSheetguard();
        sigil::StampTemplateEntry e;
        e.templateId = 1;
        const std::pair<int, const char*> attrs[] = {{1, "n1"}, {5, "n5"}, {6, "n6"}, {8, "n8"}};
        for (auto [id, name] : attrs) sigil::AddTemplateAttr(e, name, id, "", "", "", std::to_string(id));
        sigil::ModuleTemplateList().push_back(std::move(e));

        cad::Editor& ed = host.editor();
        ed.newDocument();
        cad::Database& db = *ed.database();
        const std::string name = "_TOLVA_1_1_40000_30000";
        auto* block = db.addBlock(name);
        auto border = std::make_unique<cad::LwPolyline>();
        border->points = {{0, 0}, {0, 300}, {400, 300}, {400, 0}};
        border->setClosed(true);
        db.appendEntity(block, std::move(border));
        for (int f = 0; f < kMaxFrames; ++f) {
            const double x0 = f * 1000.0;
            auto ref = std::make_unique<cad::BlockReference>();
            ref->name = name;
            ref->position = {x0, 0, 0};
            auto* frame = static_cast<cad::BlockReference*>(db.appendEntity(std::move(ref)));
            const std::pair<const char*, std::string> tags[] = {
                {"Flag", "0"}, {"File", "0"}, {"Desc", ""},  {"Box", ""},
                {"A1", "p"},   {"A5", "zs"},  {"A6", "t"},   {"A8", "frame " + std::to_string(f)}};
            for (const auto& [tag, text] : tags) {
                auto a = std::make_unique<cad::Attribute>();
                a->tag = tag;
                a->text = text;
                db.appendAttribute(frame, std::move(a));
            }
            sigil::ExtentsBox box;
            sigil::FrameBoxForCut(box, frame->id());
            sigil::WriteFrameBox(box, frame->id());
            for (int i = 0; i < 200; ++i) {
                auto l = std::make_unique<cad::Line>();
                l->start = {x0 + 10 + i, 10};
                l->end = {x0 + 10 + i, 200};
                db.appendEntity(std::move(l));
            }
            refs.push_back(db.handleOf(frame->id()));
        }
        ed.saveAs(dir.file("work.dxf"));
        ed.openDocument(dir.file("work.dxf"));
    }

    // The first count frames chosen as new drawings.
    void choose(int count) {
        cad::Database& db = *host.editor().database();
        sigil::ClearFrameList();
        for (int f = 0; f < count; ++f) {
            sigil::FrameRecord r = sigil::PrepareFrameRecord(0, false);
            sigil::ReadFrameAttributes(*db.get<cad::BlockReference>(db.idOf(refs[f])), r);
            r.fid = 0;
            r.flags |= sigil::kFrameChosen;
            r.mode = sigil::kModeNewDrawing;
            r.layoutName = "Model";
            sigil::AppendFrameRecord(r);
        }
    }
};

void BM_CheckInFrames(benchmark::State& state) {
    static Setup setup;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        setup.choose(count);
        state.ResumeTiming();
        int srcId = 0;
        if (sigil::CheckInFrames(nullptr, {}, srcId) != count) state.SkipWithError("a frame was not stored");
    }
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckInFrames)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Keeps the time of the 20-frame check-in for the comparison.
class Keeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0 && r.benchmark_name() == "BM_CheckInFrames/20")
                ms = r.real_accumulated_time * 1000.0 / double(r.iterations);
    }
    double ms = -1;
};

double ResultOf(const std::string& output) {
    const auto at = output.rfind(kResultTag);
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen(kResultTag));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1 && !std::getenv(kPageSizeVariable) && !std::getenv("ZUNRO_BENCH_CHILD")) {
        // Each catalog in a process of its own: the modules keep their
        // connection settings for the life of the process.
        std::string self(4096, '\0');
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
        if (n <= 0) return 1;
        self.resize(size_t(n));
        std::string made, old;
        zt::RunProgram({self}, &made, {"ZUNRO_BENCH_CHILD=1"});
        zt::RunProgram({self}, &old, {"ZUNRO_BENCH_CHILD=1", std::string(kPageSizeVariable) + "=4096"});
        std::printf("Catalog as zunro-initdb makes it:\n%s\nCatalog with 4 KB pages:\n%s\n", made.c_str(), old.c_str());
        const double a = ResultOf(made), b = ResultOf(old);
        if (a > 0 && b > 0)
            std::printf("20 frames: %.0f ms with the new pages, %.0f ms with 4 KB pages; new / 4 KB = %.2f\n", a, b,
                        a / b);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    if (keeper.ms > 0) std::printf("%s%.1f\n", kResultTag, keeper.ms);
    return 0;
}
