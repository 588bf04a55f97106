// ZLIST in drafthost as IntelliCAD on an embedded catalog: a project of 400
// drawings listed in the catalogue dialog and drawn as 20 pages of a
// 20-row template, the whole command timed (goal: under 1 s, the median of
// five runs; a miss exits 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "host.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"
#include "win/registry.h"
#include "goals.h"
#include "median_reporter.h"

namespace {

constexpr int kRows = 400;

// Two lowercase digits per byte, high half first: 0x4A gives "4a". The bytes are read as unsigned
// char, because a negative char from 0x80 up would index outside the digits.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-tessel-catalogue"};
    std::string module;

    Setup() {
        catalog.isolate();
        ui::EnsureApplication();
        // The same user 1 that the assign row below puts on project 5.
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "1");
        const std::string folder = dir.file("m");
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(zt::BinDir() + "Tessel.so", folder + "/Tessel.so");
        std::filesystem::copy_file(zt::BinDir() + "Vaultdb.so", folder + "/Vaultdb.so");
        // Each run loads this copy, which has Vaultdb.so beside it in the temporary folder.
        module = folder + "/Tessel.so";
        // The template: a frame block at scale 100 and a page number, three row texts.
        cad::Database db;
        auto* frame = db.addBlock("FRAME");
        auto border = std::make_unique<cad::Line>();
        border->end = {210, 297, 0};
        db.appendEntity(frame, std::move(border));
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "FRAME";
        ref->scale = {100, 100, 100};
        db.appendEntity(std::move(ref));
        // Emptied first, so the ids 7, 10, 11 and 33 cannot collide with rows already there.
        catalog.execRaw("DELETE FROM dwgliststampatt");
        catalog.execRaw("INSERT INTO dwgliststampatt (id, name, dwgrcd) VALUES (7, 'n', 1), (10, 'm', 1), "
                        "(11, 'g', 1), (33, 'p', 0)");
        // With recordnum 20, the 400 drawings fill 400 / 20 = 20 pages. The DXF text goes in as a
        // hex blob literal, so quotes and line breaks in it cannot break the statement.
        catalog.execRaw("INSERT INTO dwgliststamp (id, name, remark, recordnum, recordhight, pagenum, fblob) VALUES "
                        "(1, 't', '', 20, 8, 1, X'" + hex(cad::writeDxf(db)) + "')");
        // The last column of the text items matches the dwgliststampatt ids above. The three
        // AcDbText items are the ones repeated for each drawing, and the benchmark's check counts
        // on there being three; the AcDbMText item belongs to the page.
        const char* items[][3] = {{"AcDbBlockReference", "FRAME", "1"},
                                  {"AcDbText", "n^^3.00^^0^^0^^0,0^^10,270", "7"},
                                  {"AcDbText", "m^^3.00^^0^^0^^0,0^^40,270", "10"},
                                  {"AcDbText", "g^^3.00^^0^^0^^0,0^^120,270", "11"},
                                  {"AcDbMText", "p^^3.00^^5^^150,20^^40", "33"}};
        int id = 1;
        for (const auto& it : items)
            catalog.execRaw("INSERT INTO dwglistdrawdata (id, stampid, objtype, objdata, objvalueid) VALUES (" +
                            std::to_string(id++) + ", 1, '" + it[0] + "', '" + it[1] + "', " + it[2] + ")");
        catalog.execRaw("INSERT INTO projects (id, name, prjnumber, pstatus) VALUES (5, 'p', 'T-5', 0);"
                        "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (5, 0, 'p', 0);"
                        "INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 1, 1, 1)");
        std::string rows = "BEGIN;";
        // One fid ties a drawing's three rows together: drawing 1 is fid 1001, numbered G-001 and
        // named d1; drawing 400 is fid 1400 and G-400. All belong to project 5.
        for (int k = 1; k <= kRows; ++k) {
            const std::string f = std::to_string(1000 + k);
            char number[16];
            std::snprintf(number, sizeof number, "G-%03d", k);
            rows += "INSERT INTO drattributes (fid, pid, a1, a2, a5, a6, a7, a8) VALUES (" + f +
                    ", 5, 'p', 'T-5', '系统管理员', 'J', '" + number + "', 'd" + std::to_string(k) + "');"
                    "INSERT INTO drfiles (fid, pid, filetype, filestateid) VALUES (" + f + ", 5, 0, 1);"
                    "INSERT INTO drfilehistory (fid, version, dwgsize) VALUES (" + f + ", 0, 'A1-0');";
        }
        // One transaction for the 1200 inserts, so that SQLite does not commit each by itself.
        catalog.execRaw(rows + "COMMIT;");
    }
};

void BM_Zlist400Rows(benchmark::State& state) {
    // Setup has to come before the driver, since its constructor calls ui::EnsureApplication().
    // Being static, it is filled once and shared by the repetitions.
    static Setup setup;
    ui::TestDriver driver;
    for (auto _ : state) {
        state.PauseTiming();
        cad::HostOptions opt;
        opt.release = cad::Release::IntelliCAD;
        opt.registered = false;
        opt.headless = true;
        // Every iteration gets a new host, created while the timer is paused, so no module or
        // drawing is left over from the run before.
        auto host = std::make_unique<cad::Host>(opt);
        // The answer is queued ahead of the command, so the dialog closes with OK without a user.
        driver.QueueDialog("CDrawCatalogueDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        // Queued before the module is loaded, so that the load below carries the command out and
        // is the one step timed.
        host->editor().input().pushScript("ZLIST\n\n");
        state.ResumeTiming();
        host->modules().load(setup.module);
        state.PauseTiming();
        size_t texts = 0;
        // Exactly 3 * 400 = 1200 texts must stand in model space, three per drawing; a row missing
        // or drawn twice fails the run instead of giving a time for an incomplete catalogue.
        for (cad::Handle h : host->editor().database()->modelSpace()->entities)
            texts += host->editor().database()->get<cad::Text>(h) ? 1 : 0;
        if (texts != 3 * kRows) state.SkipWithError("the catalogue was not drawn");
        // The host is torn down while the timer is still paused; the timer is then resumed because
        // the loop expects it running when an iteration ends.
        host.reset();
        state.ResumeTiming();
    }
}
// One command per repetition, so the median is taken over single runs and not over averages.
BENCHMARK(BM_Zlist400Rows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    return zb::RunAndJudge(argc, argv, "bench_tessel_catalogue", [](const zb::MedianReporter& r, zb::Goals& goals) {
        // The median is in seconds whatever unit the benchmark prints, so it is compared with 1 s
        // as it stands.
        goals.AtMost("ZLIST of 400 drawings", r.median("BM_Zlist400Rows"), 1, " s");
    });
}
