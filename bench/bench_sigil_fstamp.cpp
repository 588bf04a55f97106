// Sigil's FSTAMP as the designer waits for it: Sigil2000.so loaded in a
// headless drafthost on an embedded catalog, the drawing's frames placed
// before by STAMP, the drawing opened afresh, and the check-in dialog
// answered by the test driver with the first n frames ticked. 1, 20 and 200
// frames of a 200-frame drawing and 20 of a 20-frame one, each the median of
// its repetitions. Goals: 1 frame of the 200-frame drawing within 1 s, all
// 200 within 3 s; a missed goal says so in the last line and exits non-zero.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "host.h"
#include "testing/fixtures.h"
#include "testing/frame_drawings.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// The check-in dialog's frame list and its "all" button, as the module's
// dialog numbers them (IDC_CI_FRAMES, IDC_CI_ALL).
constexpr int kFrameList = 1060;
constexpr int kTickAll = 1123;

constexpr double kOneFrameGoalMs = 1000;
constexpr double kAllFramesGoalMs = 3000;

// Template 12's title block and its seal, as DXF text.
std::string drawn(void (*draw)(cad::Database&), const std::string& file) {
    cad::Database db;
    draw(db);
    cad::writeDxfFile(db, file);
    return zt::ReadFile(file);
}

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-sigil-fstamp"};
    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<cad::Host> host;
    std::map<int, std::string> drawings;  // by its number of frames: the placed drawing

    Setup() {
        catalog.isolate();
        ui::EnsureApplication();
        driver = std::make_unique<ui::TestDriver>();
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "901");
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty", "", "3");
        const auto blob = [](const std::string& content) { return zt::BlobLiteral(zt::EngineKind::Sqlite, content); };
        const std::string title = blob(drawn(zt::DrawTitleBlock, dir.file("title.dxf")));
        const std::string sealed = blob(drawn(zt::DrawSeal, dir.file("seal.dxf")));
        const std::string titleBox = blob("0 18000 0 5000 100 1\n"), sealBox = blob("0 2000 0 3000 100 1\n");
        std::string files = "INSERT INTO stfiles (id";
        std::string values;
        for (int k = 0; k < 5; ++k) {
            const std::string n = std::to_string(k);
            files += ", sstp" + n + ", spt" + n + ", lstp" + n + ", lpt" + n;
            values += ", " + title + ", " + titleBox + ", " + sealed + ", " + sealBox;
        }
        files += ") VALUES (40" + values + ");";
        catalog.execRaw(
            "DELETE FROM projects; DELETE FROM project_levels; DELETE FROM stemplates; DELETE FROM stattribute;"
            "DELETE FROM stfiles; DELETE FROM stconfig;"
            "INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0);"
            "INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, '总院', 'P-10', '', 0);"
            "INSERT INTO project_levels (ccode, pcode) VALUES (10, 0);"
            "INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (12, '标准图框', '院标', 1, 40, 10);"
            "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, 7, 2, '01');"
            "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, 15, 3, '');"
            "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, 5, 4, '');"
            "UPDATE code_rule SET newvalue = '123' WHERE id = 1;"
            "DELETE FROM setupdesk WHERE zusys_name IN ('ShowPaperSype', 'ProjChildNumber');"
            "INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ShowPaperSype', '0');"
            "INSERT INTO setupdesk (zusys_name, zusys_value) VALUES ('ProjChildNumber', '0');"
            "INSERT INTO role_user (roleid, userid) VALUES (77, 901);"
            "INSERT INTO role_right (roleid, rightid) VALUES (77, 112);"
            "INSERT INTO assign (pid, userid, wid, specialty) SELECT 10, 901, id, 3 FROM wstage WHERE attrid IN "
            "(SELECT id FROM attributes WHERE required = 5);" +
            files);
        for (int frames : {20, 200}) drawings[frames] = placed(frames);
    }

    cad::Editor& ed() { return host->editor(); }

    void newHost() {
        host.reset();
        cad::HostOptions opt;
        opt.headless = true;
        host = std::make_unique<cad::Host>(opt);
        host->modules().load(zt::BinDir() + "Sigil2000.so");
    }

    // A drawing of that many frames side by side, each placed by STAMP with
    // its dialog taken as offered, over lines of its own; saved.
    std::string placed(int frames) {
        newHost();
        cad::Database db;
        zt::DrawLinesUnderFrames(db, frames, 50, 1000);
        const std::string path = dir.file("plan" + std::to_string(frames) + ".dxf");
        cad::writeDxfFile(db, path);
        ed().openDocument(path);
        for (int f = 0; f < frames; ++f) {
            driver->QueueDialog("CFrameRequestDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
            ed().input().pushPoint({100000.0 * f + 1000, 2000, 0});
            ed().runCommand("STAMP");
        }
        ed().save();
        return path;
    }

    // The drawing as placed, opened afresh in a new session of the host,
    // with nothing of it in the catalog yet.
    void reopen(int frames) {
        catalog.execRaw(
            "DELETE FROM drfiles; DELETE FROM drfilehistory; DELETE FROM drattributes; DELETE FROM drsrcfiles;"
            "DELETE FROM drfilexref; DELETE FROM drxrefoptimize; DELETE FROM security; DELETE FROM ztmsg;"
            "DELETE FROM groupmsgtab;");
        const std::string work = dir.file("work.dxf");
        fs::copy_file(drawings.at(frames), work, fs::copy_options::overwrite_existing);
        newHost();
        ed().openDocument(work);
    }

    // FSTAMP with the first ticked frames chosen and every box answered OK:
    // the count the closing message gives.
    std::string checkIn(int ticked) {
        driver->ClearMessages();
        driver->QueueDialog("CCheckinDlg", [ticked](ui::Dialog& d) {
            auto& list = *d.Item<ui::ListCtrl>(kFrameList);
            d.PressButton(kTickAll);
            for (int r = ticked; r < list.GetItemCount(); ++r) list.UserCheck(r, false);
            d.PressButton(ui::IDOK);
        });
        driver->Answers({ui::IDOK, ui::IDOK, ui::IDOK});
        ed().runCommand("FSTAMP");
        return driver->MessageTexts().empty() ? std::string() : driver->MessageTexts().back();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Arguments: frames ticked, frames of the drawing.
void BM_Fstamp(benchmark::State& state) {
    const int ticked = static_cast<int>(state.range(0)), frames = static_cast<int>(state.range(1));
    const std::string expected = std::to_string(ticked) + " 图框入库";
    for (auto _ : state) {
        state.PauseTiming();
        setup().reopen(frames);
        state.ResumeTiming();
        const std::string said = setup().checkIn(ticked);
        if (said != expected) {
            state.SkipWithError(("not every ticked frame was stored: " + said).c_str());
            break;
        }
    }
}
BENCHMARK(BM_Fstamp)
    ->Args({1, 200})
    ->Args({20, 200})
    ->Args({200, 200})
    ->Args({20, 20})
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

// Keeps every repetition's time by its arguments.
class Keeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) failed = true;
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
            times[r.run_name.args].push_back(r.real_accumulated_time * 1000.0 / double(r.iterations));
        }
    }
    double median(const std::string& args) const {
        auto it = times.find(args);
        if (it == times.end() || it->second.empty()) return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times;
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    const double one = keeper.median("1/200"), twenty = keeper.median("20/200"), all = keeper.median("200/200"),
                 small = keeper.median("20/20");
    std::printf("medians: 1 of 200 frames %.0f ms, 20 of 200 %.0f ms, 200 of 200 %.0f ms, 20 of 20 %.0f ms\n", one,
                twenty, all, small);
    if (one > 0 && twenty > 0 && all > 0)
        std::printf("a ticked frame's cost in the 200-frame drawing: %.1f ms (1 to 20), %.1f ms (20 to 200); "
                    "20 frames cost %.2fx in the 200-frame drawing what they cost in the 20-frame one\n",
                    (twenty - one) / 19, (all - twenty) / 180, small > 0 ? twenty / small : -1.0);
    std::string missed;
    if (keeper.failed || one < 0 || all < 0) missed = "a check-in did not store its frames";
    else if (one > kOneFrameGoalMs) missed = "1 frame of the 200-frame drawing over 1 s";
    else if (all > kAllFramesGoalMs) missed = "200 frames over 3 s";
    if (!missed.empty()) {
        std::printf("GOAL MISSED: %s\n", missed.c_str());
        return 1;
    }
    std::printf("goals met: 1 of 200 frames %.0f ms (goal 1000), 200 frames %.0f ms (goal 3000)\n", one, all);
    return 0;
}
