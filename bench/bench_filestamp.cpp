// FILESTAMP's check-in on an embedded catalog: a drawing of 1, 5, 10 and 20
// title blocks found as text, each stored as a new drawing with its rows and
// the drawing in its version row. The time per block should stay the same as
// the blocks grow (goal: 20 blocks under 2 s, the median of five
// repetitions; a miss exits 1).
#include <benchmark/benchmark.h>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities/curves.h"
#include "cad/entities/text.h"
#include "checkin/file_stamp.h"
#include "goals.h"
#include "median_reporter.h"
#include "dbops/settings/registry.h"
#include "folio_support.h"
#include "host.h"
#include "shell/db_connection.h"
#include "shell/login_values.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/property_sheet.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

// BM_FileStamp keeps one Setup for all its runs. The constructor fills the catalog and the
// module's state once, drawing() opens a file of the wanted size, and run() sends that open
// drawing through the wizard.
struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-filestamp"};
    cad::Host host{cad::HostOptions{}};
    ui::TestDriver driver;

    Setup() {
        catalog.isolate();
        catalog.execRaw(
            "INSERT INTO users (userid, firstname, loginname, specialty, priority) VALUES (501, 'zs', 'zs', 0, 1);"
            "INSERT INTO projects (id, name, pstatus) VALUES (40, 'p', 0);");
        // The same id as the user row inserted above. The two must change together, or the program
        // runs as a user the catalog does not hold.
        win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", "501");
        folio::State().modulePath = zt::BinDir() + "FolioArx2000.so";
        folio::LoadKeywordFinder();
    }

    // A drawing of count title blocks, each with 200 lines of its own.
    void drawing(int count) {
        cad::Database db;
        for (int b = 0; b < count; ++b) {
            // Blocks stand 1000 apart and a block's lines end at x + 209, so neighbours never
            // overlap: block 1 starts at 1000, while block 0 ends at 209.
            const double x = 1000.0 * b;
            foliotest::AddText(db, "项目名称", x, 0);
            // This value repeats the name of project 40 from the constructor, which ties each
            // title block to a project in the catalog.
            foliotest::AddText(db, "p", x + 40, 0);
            foliotest::AddText(db, "图名", x, -10);
            // The number gives each block of one drawing its own name, from "block 0" to "block
            // 19" in the largest.
            foliotest::AddText(db, "block " + std::to_string(b), x + 40, -10);
            for (int i = 0; i < 200; ++i) {
                auto l = std::make_unique<cad::Line>();
                l->start = {x + 10 + i, 10};
                l->end = {x + 10 + i, 200};
                db.appendEntity(std::move(l));
            }
        }
        const std::string path = dir.file("work" + std::to_string(count) + ".dxf");
        cad::writeDxfFile(db, path);
        host.editor().openDocument(path);
        folio::State().currentDrawingName = path;
    }

    void run() {
        // The replies are set up before Run, because this thread cannot give them once the wizard
        // has started.
        driver.QueueDialog("CMyPropSheet", [](ui::Dialog& d) {
            d.PressButton(ui::ID_WIZNEXT);
            d.PressButton(ui::ID_WIZFINISH);
        });
        driver.Answer(ui::IDOK);
        folio::CFileStampWizard wizard;
        wizard.Run();
    }
};

void BM_FileStamp(benchmark::State& state) {
    // Static, so the catalog and host are built once and shared by every size and repetition. Rows
    // therefore outlive a run and must be deleted below.
    static Setup setup;
    const int count = static_cast<int>(state.range(0));
    setup.drawing(count);
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied untimed before each pass, so that every block is stored as new again. The user
        // and the project stay.
        setup.catalog.execRaw("DELETE FROM drfiles; DELETE FROM drfilehistory; DELETE FROM drattributes;");
        setup.driver.ClearMessages();
        state.ResumeTiming();
        setup.run();
        state.PauseTiming();
        const auto& messages = setup.driver.Messages();
        // Success is read from the last message, which must say that everything was checked in.
        // Clearing the messages before the pass keeps an earlier success from counting.
        if (messages.empty() || messages.back().text.find("全部入库成功") == std::string::npos)
            state.SkipWithError("a title block was not stored");
        state.ResumeTiming();
    }
    // The inverted rate gives seconds per block: 20 blocks in a pass of 1.6 s show as 0.08 s.
    state.counters["per_block"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_FileStamp)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Repetitions(zb::kMinRounds);

}  // namespace

int main(int argc, char** argv) {
    return zb::RunAndJudge(argc, argv, "bench_filestamp", [](const zb::MedianReporter& r, zb::Goals& goals) {
        // The name joins the function and its Arg(20), so renaming either means changing it here.
        // The limit is in seconds, though the benchmark prints milliseconds.
        goals.AtMost("FILESTAMP of 20 title blocks", r.median("BM_FileStamp/20"), 2, " s");
    });
}
