// FSTAMP in drafthost as IntelliCAD on an embedded catalog: a drawing of 1,
// 5, 10 and 20 frames placed by STAMP, every frame checked in as a new
// drawing with its rows, its frame file and the source drawing (aim: 20
// frames under 2 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "frame_checkin_dlg.h"
#include "frame_drawing.h"
#include "host.h"
#include "stamp_frame_dlg.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

std::string hexLiteral(const std::string& content) {
    static const char* digits = "0123456789abcdef";
    std::string hex = "X'";
    for (unsigned char c : content) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex + "'";
}

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-tessel-checkin"};
    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<cad::Host> host;
    std::string module;

    Setup() {
        catalog.isolate();
        ui::EnsureApplication();
        driver = std::make_unique<ui::TestDriver>();
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "1");
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty", "", "1");
        const std::string title = hexLiteral(tt::TitleDrawing("S")), box = hexLiteral("-18000 0 0 5000 100 1");
        std::string sql =
            "INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (11, 'A', 'N', 'C', 0);"
            "INSERT INTO project_levels (ccode, pcode, name, flag) VALUES (11, 0, 'A', 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (11, 1, 1, 1);"
            "INSERT INTO stemplates (sid, sname, pid, tag, sfid) VALUES (4, 'T', 11, 1, 8);"
            "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 5, 0, '');"
            "INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 7, 1, '');" +
            tt::TemplateFilesSql(title, box, title, box, "0");
        catalog.execRaw(sql);
        const std::string folder = dir.file("module");
        fs::create_directories(folder);
        fs::copy_file(zt::BinDir() + "Tessel.so", folder + "/Tessel.so");
        fs::copy_file(zt::BinDir() + "Vaultdb.so", folder + "/Vaultdb.so");
        module = folder + "/Tessel.so";
    }

    cad::Editor& ed() { return host->editor(); }

    void newHost() {
        host.reset();
        cad::HostOptions opt;
        opt.release = cad::Release::IntelliCAD;
        opt.registered = false;
        opt.headless = true;
        host = std::make_unique<cad::Host>(opt);
    }

    // count A1 frames side by side, each over 100 lines of its own, placed by STAMP.
    std::string drawing(int count) {
        newHost();
        cad::Database db;
        for (int f = 0; f < count; ++f)
            for (int i = 0; i < 100; ++i) {
                auto l = std::make_unique<cad::Line>();
                l->start = {100000.0 * f + 5000 + 500 * i, 5000, 0};
                l->end = {100000.0 * f + 5000 + 500 * i, 50000, 0};
                db.appendEntity(std::move(l));
            }
        const std::string base = dir.file("base" + std::to_string(count) + ".dxf");
        cad::writeDxfFile(db, base);
        ed().openDocument(base);
        for (int f = 0; f < count; ++f) {
            tt::QueueA1Frame(ed(), *driver, 100000.0 * f, "系统管理员", "D-" + std::to_string(f));
        }
        host->modules().load(module);
        const std::string placed = dir.file("placed" + std::to_string(count) + ".dxf");
        ed().saveAs(placed);
        return placed;
    }

    // FSTAMP with every row ticked; the number of frames it reports.
    std::string checkIn(const std::string& placed) {
        newHost();
        ed().openDocument(placed);
        driver->ClearMessages();
        driver->QueueDialog("CFrameCheckinDlg", [](ui::Dialog& d) {
            d.PressButton(tessel::IDC_CHECKIN_ALL);
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("FSTAMP\n");
        host->modules().load(module);
        return driver->MessageTexts().empty() ? std::string() : driver->MessageTexts().back();
    }
};

void BM_FrameCheckin(benchmark::State& state) {
    static Setup setup;
    const int count = static_cast<int>(state.range(0));
    const std::string placed = setup.drawing(count);
    const std::string expected = "入库图框数：" + std::to_string(count);
    for (auto _ : state) {
        state.PauseTiming();
        setup.catalog.execRaw(
            "DELETE FROM drfiles; DELETE FROM drfilehistory; DELETE FROM drattributes; DELETE FROM drsrcfiles;");
        state.ResumeTiming();
        const std::string said = setup.checkIn(placed);
        state.PauseTiming();
        if (said != expected) {
            state.SkipWithError(("not every frame was stored: " + said).c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameCheckin)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
