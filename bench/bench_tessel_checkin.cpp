// FSTAMP in drafthost as IntelliCAD on an embedded catalog, the module loaded
// and its dialog answered by the test driver: 1, 20 and 200 frames of a
// 200-frame drawing and 20 of a 20-frame drawing, the frames placed by STAMP,
// each ticked frame checked in as a new drawing with its rows, its frame file
// and the source drawing. Goals: all 200 frames within 3 s, and a frame of the
// 200-frame run within 1.5x a frame of the 20-frame drawing's run (medians of
// the repetitions). And 50 frames of a drawing of some 30 MB (the bulk
// outside the frames, so the source and the working drawing carry it) while
// another process writes the catalog every 50 ms: its longest write waits at
// most 0.3 s for the check-in's write lock (median of the repetitions). A missed goal is said in the
// last line and the exit status is 1.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "frame_checkin_dlg.h"
#include "goals.h"
#include "frame_drawing.h"
#include "host.h"
#include "stamp_frame_dlg.h"
#include "testing/fixtures.h"
#include "testing/frame_drawings.h"
#include "testing/system_catalog.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLarge = 200, kSmall = 20, kRepetitions = 3;
constexpr double kAllFramesGoalMs = 3000, kFrameRatioGoal = 1.5;
constexpr int kBulkFrames = 50, kBulkChunks = 125000;  // 240 bytes each: some 30 MB
constexpr int kWriterPeriodMs = 50;
constexpr double kWriterWaitGoalMs = 300;

struct Setup {
    zt::SystemCatalog catalog{zt::EngineKind::Sqlite};
    zt::TempDir dir{"bench-tessel-checkin"};
    std::unique_ptr<ui::TestDriver> driver;
    std::unique_ptr<cad::Host> host;
    std::string module;
    std::map<int, std::string> placed;  // frames of the drawing -> the drawing as STAMP left it

    Setup() {
        catalog.isolate();
        ui::EnsureApplication();
        driver = std::make_unique<ui::TestDriver>();
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\UID", "", "1");
        win::reg::SetString(win::reg::Hive::LocalMachine, "SOFTWARE\\Tolvar\\Zunro\\specialty", "", "1");
        const std::string title = zt::BlobLiteral(zt::EngineKind::Sqlite, tt::TitleDrawing("S"));
        const std::string box = zt::BlobLiteral(zt::EngineKind::Sqlite, "-18000 0 0 5000 100 1");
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
    const std::string& drawing(int count) {
        if (auto it = placed.find(count); it != placed.end()) return it->second;
        newHost();
        cad::Database db;
        zt::DrawLinesUnderFrames(db, count, 100, 500);
        const std::string base = dir.file("base" + std::to_string(count) + ".dxf");
        cad::writeDxfFile(db, base);
        ed().openDocument(base);
        for (int f = 0; f < count; ++f) tt::QueueA1Frame(ed(), *driver, 100000.0 * f, "系统管理员", "D-" + std::to_string(f));
        host->modules().load(module);
        const std::string path = dir.file("placed" + std::to_string(count) + ".dxf");
        ed().saveAs(path);
        return placed[count] = path;
    }

    // kBulkFrames frames placed as above, and some 30 MB beside them: one
    // line outside the frames with the bulk in its extended data.
    const std::string& bulkDrawing() {
        static std::string path;
        if (!path.empty()) return path;
        openCopy(kBulkFrames);
        zt::AddBulkLine(*ed().database(), kBulkChunks);
        path = dir.file("bulk.dxf");
        ed().saveAs(path);
        return path;
    }

    // A fresh copy of the placed drawing opened in a new host: the check-in
    // saves the drawing it stores, and each run starts from the placed one.
    void openCopy(int frames, bool bulk = false) {
        const std::string work = dir.file("work" + std::to_string(frames) + (bulk ? "b" : "") + ".dxf");
        fs::copy_file(bulk ? bulkDrawing() : drawing(frames), work, fs::copy_options::overwrite_existing);
        newHost();
        ed().openDocument(work);
        driver->ClearMessages();
    }

    // An empty library and a fresh copy of the drawing: where each run starts.
    void freshRun(int frames, bool bulk = false) {
        catalog.execRaw(
            "DELETE FROM drfiles; DELETE FROM drfilehistory; DELETE FROM drattributes; DELETE FROM drsrcfiles; "
            "DELETE FROM drfilexref;");
        openCopy(frames, bulk);
    }

    // FSTAMP with the first ticked rows ticked; what it said last.
    std::string checkIn(int ticked) {
        driver->QueueDialog("CFrameCheckinDlg", [ticked](ui::Dialog& d) {
            auto* list = d.Item<ui::ListCtrl>(tessel::IDC_CHECKIN_LIST);
            for (int r = 0; r < ticked && r < list->GetItemCount(); ++r) list->SetCheck(r, true);
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("FSTAMP\n");
        host->modules().load(module);
        return driver->MessageTexts().empty() ? std::string() : driver->MessageTexts().back();
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

using Clock = std::chrono::steady_clock;

// Another workstation, its own process and connection: from 's' on it writes
// one row every kWriterPeriodMs until 'q', then answers its longest write.
struct Writer {
    int to[2] = {-1, -1}, from[2] = {-1, -1};
    pid_t pid = -1;

    explicit Writer(const std::string& file) {
        if (pipe(to) != 0 || pipe(from) != 0) return;
        pid = fork();
        if (pid != 0) {
            close(to[0]);
            close(from[1]);
            return;
        }
        close(to[1]);
        close(from[0]);
        sqlite3* db = nullptr;
        double worst = -1;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 60000);
            // Its wait for the lock is measured, not the fold of the log into
            // the file that a commit may do after it (the committer's own work).
            sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS bench_writes (at INTEGER)", nullptr, nullptr, nullptr);
            char c = 0;
            if (read(to[0], &c, 1) == 1 && c == 's') {
                worst = 0;
                fcntl(to[0], F_SETFL, O_NONBLOCK);
                for (;;) {
                    const auto start = Clock::now();
                    if (sqlite3_exec(db, "INSERT INTO bench_writes (at) VALUES (1)", nullptr, nullptr, nullptr) !=
                        SQLITE_OK) {
                        worst = -1;
                        break;
                    }
                    worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (read(to[0], &c, 1) == 1) break;
                    usleep(kWriterPeriodMs * 1000);
                }
            }
            sqlite3_close(db);
        }
        if (write(from[1], &worst, sizeof worst) != sizeof worst) _exit(1);
        _exit(0);
    }
    void start() { (void)!write(to[1], "s", 1); }
    // The longest write; -1 when one failed.
    double stop() {
        double worst = -1;
        if (write(to[1], "q", 1) != 1 || read(from[0], &worst, sizeof worst) != sizeof worst) worst = -1;
        close(to[1]);
        close(from[0]);
        waitpid(pid, nullptr, 0);
        return worst;
    }
};

// Each repetition's longest write of the other writer; a failed one counts -1.
std::vector<double> g_writerWaits;

// All kBulkFrames frames of the bulky drawing checked in while the writer writes.
void BM_CheckinUnderWrites(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.bulkDrawing();
    const std::string file = setup.catalog.server().substr(std::string("sqlite:").size()) + "/" +
                             setup.catalog.catalog() + ".sqlite";
    const std::string expected = "入库图框数：" + std::to_string(kBulkFrames);
    for (auto _ : state) {
        state.PauseTiming();
        setup.freshRun(kBulkFrames, true);
        Writer writer(file);
        writer.start();
        state.ResumeTiming();
        const std::string said = setup.checkIn(kBulkFrames);
        state.PauseTiming();
        const double worst = writer.stop();
        state.counters["writer_worst_wait_ms"] = worst;
        if (said != expected || worst < 0) {
            state.SkipWithError(("the check-in or the other writer failed: " + said).c_str());
            g_writerWaits.push_back(-1);
            break;
        }
        g_writerWaits.push_back(worst);
        state.ResumeTiming();
    }
}

// range(0): frames of the drawing; range(1): frames ticked.
void BM_FrameCheckin(benchmark::State& state) {
    Setup& setup = TheSetup();
    const int frames = static_cast<int>(state.range(0)), ticked = static_cast<int>(state.range(1));
    setup.drawing(frames);
    const std::string expected = "入库图框数：" + std::to_string(ticked);
    for (auto _ : state) {
        state.PauseTiming();
        setup.freshRun(frames);
        state.ResumeTiming();
        const std::string said = setup.checkIn(ticked);
        state.PauseTiming();
        if (said != expected) {
            state.SkipWithError(("not every ticked frame was stored: " + said).c_str());
            break;
        }
        state.ResumeTiming();
    }
}

// The median time of each case's repetitions, in milliseconds.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            if (r.error_occurred || r.iterations == 0) {
                failed = true;
                continue;
            }
            times[r.run_name.args].push_back(r.real_accumulated_time * 1000.0 / double(r.iterations));
            cpu[r.run_name.args].push_back(r.cpu_accumulated_time * 1000.0 / double(r.iterations));
        }
    }
    double median(int frames, int ticked, bool cpuTime = false) {
        const auto& of = cpuTime ? cpu : times;
        auto it = of.find(std::to_string(frames) + "/" + std::to_string(ticked));
        if (it == of.end() || it->second.empty()) return -1;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> times, cpu;  // wall and this process's CPU
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_FrameCheckin", BM_FrameCheckin)
        ->Args({kLarge, 1})
        ->Args({kLarge, kSmall})
        ->Args({kLarge, kLarge})
        ->Args({kSmall, kSmall})
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CheckinUnderWrites", BM_CheckinUnderWrites)
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond);
    MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    const double one = keeper.median(kLarge, 1), twenty = keeper.median(kLarge, kSmall),
                 all = keeper.median(kLarge, kLarge), small = keeper.median(kSmall, kSmall);
    std::printf("medians of %d: 1 of %d frames %.0f ms, %d of %d %.0f ms, %d of %d %.0f ms, %d of %d %.0f ms\n",
                kRepetitions, kLarge, one, kSmall, kLarge, twenty, kLarge, kLarge, all, kSmall, kSmall, small);
    // The CPU time beside it: on a loaded machine the wall time waits for others too.
    std::printf("CPU, medians of %d: 1 of %d frames %.0f ms, %d of %d %.0f ms, %d of %d %.0f ms, %d of %d %.0f ms\n",
                kRepetitions, kLarge, keeper.median(kLarge, 1, true), kSmall, kLarge, keeper.median(kLarge, kSmall, true),
                kLarge, kLarge, keeper.median(kLarge, kLarge, true), kSmall, kSmall, keeper.median(kSmall, kSmall, true));
    zb::Goals goals("bench_tessel_checkin");
    const bool measured =
        goals.Holds("every frame checked in and timed", !keeper.failed && one > 0 && twenty > 0 && all > 0 && small > 0);
    goals.AtMost("a frame of the " + std::to_string(kLarge) + "-frame run / of the " + std::to_string(kSmall) +
                     "-frame drawing's run",
                 measured ? (all / kLarge) / (small / kSmall) : -1, kFrameRatioGoal);
    goals.AtMost("all " + std::to_string(kLarge) + " frames", measured ? all : -1, kAllFramesGoalMs, " ms");
    // As the other goals, the median of the repetitions: each one's longest write.
    std::vector<double> waits = g_writerWaits;
    std::sort(waits.begin(), waits.end());
    const double wait = waits.empty() || waits.front() < 0 ? -1 : waits[waits.size() / 2];
    std::printf("another process writing every %d ms during %d frames of a drawing of some 30 MB: its longest "
                "write, median of %zu (longest of all %.0f ms)\n",
                kWriterPeriodMs, kBulkFrames, waits.size(), waits.empty() ? -1 : waits.back());
    goals.AtMost("another writer's longest write", wait, kWriterWaitGoalMs, " ms");
    std::fflush(stdout);
    benchmark::Shutdown();
    const int status = goals.ExitCode();
    // The host and the module's statics are left to the process's end.
    std::_Exit(status);
}
