// Sigil's FSTAMP as the designer waits for it: Sigil2000.so loaded in a
// headless drafthost on an embedded catalog, the drawing's frames placed
// before by STAMP, the drawing opened afresh, and the check-in dialog
// answered by the test driver with the first n frames ticked. 1, 20 and 200
// frames of a 200-frame drawing and 20 of a 20-frame one, each the median of
// its repetitions. Then 1 frame of a 20-frame drawing on an institute's
// catalog of a hundred years (2,000 projects, 200,000 drawings) on each
// engine. Goals: 1 frame of the 200-frame drawing within 1 s, all 200 within
// 3 s, 1 frame on the institute's catalog within 1 s on either engine; a
// missed goal says so in the last line and exits non-zero.
#include <benchmark/benchmark.h>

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
#include "institute_catalog.h"
#include "median_reporter.h"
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
constexpr int kInstituteProjects = 2000;
constexpr int kInstituteDrawings = 200000;
// Far from the bench's own project 10 and from the check-in's new drawings.
constexpr int kInstituteFirstProject = 1001;
constexpr int kInstituteFirstDrawing = 1000001;

// Template 12's title block and its seal, as DXF text.
std::string drawn(void (*draw)(cad::Database&), const std::string& file) {
    cad::Database db;
    draw(db);
    cad::writeDxfFile(db, file);
    return zt::ReadFile(file);
}

ui::TestDriver& driver() {
    ui::EnsureApplication();
    static ui::TestDriver d;
    return d;
}

struct Setup {
    zt::SystemCatalog catalog;
    zt::TempDir dir{"bench-sigil-fstamp"};
    std::unique_ptr<cad::Host> host;
    std::map<int, std::string> drawings;  // by its number of frames: the placed drawing
    bool institute;

    // The bench's project alone, or beside an institute's catalog.
    Setup(zt::EngineKind kind, const std::vector<int>& frameCounts, bool withInstitute)
        : catalog(kind), institute(withInstitute) {
        if (!catalog.available()) return;
        catalog.isolate();
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "901");
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty", "", "3");
        const auto blob = [kind](const std::string& content) { return zt::BlobLiteral(kind, content); };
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
        if (institute)
            benchdata::FillInstitute(catalog, kInstituteProjects, kInstituteDrawings, kInstituteFirstProject,
                                     kInstituteFirstDrawing);
        for (int frames : frameCounts) drawings[frames] = placed(frames);
    }

    // The catalog this setup's statements go to.
    void use() const { catalog.isolate(); }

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
            driver().QueueDialog("CFrameRequestDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
            ed().input().pushPoint({100000.0 * f + 1000, 2000, 0});
            ed().runCommand("STAMP");
        }
        ed().save();
        return path;
    }

    // The drawing as placed, opened afresh in a new session of the host,
    // with nothing of it in the catalog yet; the institute's drawings stay.
    void reopen(int frames) {
        catalog.execRaw(
            "DELETE FROM drfiles WHERE pid = 10; DELETE FROM drfilehistory; DELETE FROM drattributes WHERE pid = 10;"
            "DELETE FROM drsrcfiles; DELETE FROM drfilexref; DELETE FROM drxrefoptimize; DELETE FROM security;"
            "DELETE FROM ztmsg; DELETE FROM groupmsgtab;");
        const std::string work = dir.file("work.dxf");
        fs::copy_file(drawings.at(frames), work, fs::copy_options::overwrite_existing);
        newHost();
        ed().openDocument(work);
    }

    // FSTAMP with the first ticked frames chosen and every box answered OK:
    // the count the closing message gives.
    std::string checkIn(int ticked) {
        driver().ClearMessages();
        driver().QueueDialog("CCheckinDlg", [ticked](ui::Dialog& d) {
            auto& list = *d.Item<ui::ListCtrl>(kFrameList);
            d.PressButton(kTickAll);
            for (int r = ticked; r < list.GetItemCount(); ++r) list.UserCheck(r, false);
            d.PressButton(ui::IDOK);
        });
        driver().Answers({ui::IDOK, ui::IDOK, ui::IDOK});
        ed().runCommand("FSTAMP");
        const auto said = driver().MessageTexts();
        return said.empty() ? std::string() : said.back();
    }
};

Setup& setup() {
    static Setup s(zt::EngineKind::Sqlite, {20, 200}, false);
    s.use();
    return s;
}

// The institute's catalogs by engine, made at their first use; gone before
// the module's own globals are.
std::map<zt::EngineKind, std::unique_ptr<Setup>> g_institutes;

Setup& instituteSetup(zt::EngineKind kind) {
    auto& s = g_institutes[kind];
    if (!s) s = std::make_unique<Setup>(kind, std::vector<int>{20}, true);
    s->use();
    return *s;
}

// That many of the drawing's frames checked in, each repetition afresh.
void TimeCheckIns(benchmark::State& state, Setup& s, int ticked, int frames) {
    const std::string expected = std::to_string(ticked) + " 图框入库";
    for (auto _ : state) {
        state.PauseTiming();
        s.reopen(frames);
        state.ResumeTiming();
        const std::string said = s.checkIn(ticked);
        if (said != expected) {
            state.SkipWithError(("not every ticked frame was stored: " + said).c_str());
            break;
        }
    }
}

// Arguments: frames ticked, frames of the drawing.
void BM_Fstamp(benchmark::State& state) {
    TimeCheckIns(state, setup(), static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

// Argument: the engine (0 embedded, 1 PostgreSQL).
void BM_FstampInstitute(benchmark::State& state) {
    const zt::EngineKind kind = state.range(0) == 1 ? zt::EngineKind::Postgres : zt::EngineKind::Sqlite;
    Setup& s = instituteSetup(kind);
    if (!s.catalog.available()) {
        state.SkipWithError("no catalog on this engine");
        return;
    }
    TimeCheckIns(state, s, 1, 20);
}
BENCHMARK(BM_Fstamp)
    ->Args({1, 200})
    ->Args({20, 200})
    ->Args({200, 200})
    ->Args({20, 20})
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstampInstitute)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int status = zb::RunAndJudge(argc, argv, "FSTAMP", [](const zb::MedianReporter& r, zb::Goals& goals) {
        const auto ms = [&r](const std::string& name) {
            const double s = r.median(name);
            return s < 0 ? -1 : s * 1000;
        };
        const double one = ms("BM_Fstamp/1/200"), twenty = ms("BM_Fstamp/20/200"), all = ms("BM_Fstamp/200/200"),
                     small = ms("BM_Fstamp/20/20");
        std::printf("medians: 1 of 200 frames %.0f ms, 20 of 200 %.0f ms, 200 of 200 %.0f ms, 20 of 20 %.0f ms\n",
                    one, twenty, all, small);
        if (one > 0 && twenty > 0 && all > 0)
            std::printf("a ticked frame's cost in the 200-frame drawing: %.1f ms (1 to 20), %.1f ms (20 to 200); "
                        "20 frames cost %.2fx in the 200-frame drawing what they cost in the 20-frame one\n",
                        (twenty - one) / 19, (all - twenty) / 180, small > 0 ? twenty / small : -1.0);
        goals.AtMost("1 frame of the 200-frame drawing", one, kOneFrameGoalMs, " ms");
        goals.AtMost("200 frames of the 200-frame drawing", all, kAllFramesGoalMs, " ms");
        for (zt::EngineKind kind : zt::AvailableEngines())
            goals.AtMost(std::string("1 frame on the catalog of 2,000 projects, ") + zt::EngineName(kind),
                         ms(kind == zt::EngineKind::Postgres ? "BM_FstampInstitute/1" : "BM_FstampInstitute/0"),
                         kOneFrameGoalMs, " ms");
    });
    g_institutes.clear();
    return status;
}
