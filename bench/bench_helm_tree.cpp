// What filling the administration program's project tree costs: 10,000
// projects in a tree of depth 4, and an institute's 200, against one select
// of all their rows, with the statements one fill hands each engine. The
// goal: every fill at most 10x its select, the two timed in turns (medians
// of fifteen), on both engines; a missed goal fails the run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QWidget>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "adodb/trace.h"
#include "dataaccess/ado_wrapper.h"
#include "people/rights.h"
#include "shell/form_view.h"
#include "goals.h"
#include "shell/helm_app.h"
#include "shell/left_view.h"
#include "helm_catalog.h"
#include "median_reporter.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"

// Every statement the drivers hand their engines passes through these, so
// the fill's statements are counted where they leave the program: on the
// server each text sent (the driver sends with PQsendQueryParams, a batch
// with PQsendQuery; the blocking calls are hooked too), on the embedded
// engine each statement prepared and each text run whole by sqlite3_exec
// (whose own preparations are not counted twice).
namespace {
std::atomic<long> g_statements{0};
thread_local int t_inExec = 0;
template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int sqlite3_prepare_v2(sqlite3* db, const char* sql, int n, sqlite3_stmt** stmt,
                                  const char** tail) {
    static auto real = next<int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**)>(
        "sqlite3_prepare_v2");
    if (t_inExec == 0) ++g_statements;
    return real(db, sql, n, stmt, tail);
}

extern "C" int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg,
                            char** error) {
    static auto real = next<int (*)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**)>(
        "sqlite3_exec");
    ++g_statements;
    ++t_inExec;
    const int rc = real(db, sql, callback, arg, error);
    --t_inExec;
    return rc;
}

extern "C" int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                                 const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                                 int resultFormat) {
    static auto real = next<int (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                                    const int*, int)>("PQsendQueryParams");
    ++g_statements;
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

extern "C" int PQsendQuery(PGconn* conn, const char* command) {
    static auto real = next<int (*)(PGconn*, const char*)>("PQsendQuery");
    ++g_statements;
    return real(conn, command);
}

extern "C" PGresult* PQexecParams(PGconn* conn, const char* command, int nParams,
                                  const Oid* paramTypes, const char* const* paramValues,
                                  const int* paramLengths, const int* paramFormats,
                                  int resultFormat) {
    static auto real = next<PGresult* (*)(PGconn*, const char*, int, const Oid*,
                                          const char* const*, const int*, const int*, int)>(
        "PQexecParams");
    ++g_statements;
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                resultFormat);
}

extern "C" PGresult* PQexec(PGconn* conn, const char* command) {
    static auto real = next<PGresult* (*)(PGconn*, const char*)>("PQexec");
    ++g_statements;
    return real(conn, command);
}

namespace {

constexpr int kProjects = 10000;
constexpr int kRepetitions = 5;
// The goal's pairs, more than the repetitions above: a fill of the large tree
// takes a few tens of milliseconds, and a few slow ones of a loaded machine
// should not decide its median.
constexpr int kPairedRounds = 15;
// A fill at most this many times one select of the same rows.
constexpr double kAimRatio = 10.0;

// 10 top projects, 9 below each, 10 below each of those and 10 again.
int parentOf(int id) {
    if (id <= 10) return 0;
    if (id <= 100) return (id - 11) / 9 + 1;
    if (id <= 1000) return (id - 101) / 10 + 11;
    return (id - 1001) / 10 + 101;
}

// The embedded engine twice: with the pages new catalogs get and with the
// 4 KB pages of catalogs made before; each engine with 200 projects as well.
struct Setup {
    zt::EngineKind kind;
    int pageSize;  // 0: as zunro-initdb made it
    std::unique_ptr<zt::SystemCatalog> catalog;
    int projects = kProjects;
    std::string label() const {
        return std::string(zt::EngineName(kind)) + (pageSize ? "_" + std::to_string(pageSize / 1024) + "k" : "") +
               (projects != kProjects ? "-" + std::to_string(projects) + "projects" : "");
    }
};
std::vector<Setup> g_setups;
std::map<std::string, double> g_statementsOf;  // one fill's statements, by engine
std::map<std::string, int> g_projectsOf;          // the projects of that fill
std::map<std::string, std::pair<double, double>> g_times;  // select, fill (seconds)
std::map<std::string, double> g_shown;  // fill of the tree on screen (seconds)
std::map<std::string, std::map<std::string, int>> g_asked;  // one fill's statements, by engine

bool Fill(const zt::SystemCatalog& c, int count) {
    std::string projects, levels;
    for (int id = 1; id <= count; ++id) {
        projects += (projects.empty() ? "" : ",") + std::string("(") + std::to_string(id) +
                    ", 'project " + std::to_string(id) + "', 'N" + std::to_string(id) + "', 0, 1)";
        levels += (levels.empty() ? "" : ",") + std::string("(") + std::to_string(id) + ", " +
                  std::to_string(parentOf(id)) + ", 'project " + std::to_string(id) + "')";
        if (id % 500 == 0 || id == count) {
            c.execRaw("INSERT INTO projects (id, name, prjnumber, pstatus, organizer) VALUES " +
                      projects);
            c.execRaw("INSERT INTO project_levels (ccode, pcode, name) VALUES " + levels);
            projects.clear();
            levels.clear();
        }
    }
    return true;
}

void Use(const Setup& s) { helmbench::UseHelmCatalog(*s.catalog); }

void BM_SelectAll(benchmark::State& state, const Setup* s) {
    Use(*s);
    std::vector<std::string> rows;
    for (auto _ : state) {
        helm::g_dbConnection.GetFieldsValues(3, "SELECT id, name, pstatus FROM projects", rows);
        benchmark::DoNotOptimize(rows);
    }
    if (rows.size() != 3u * s->projects) state.SkipWithError("rows missing");
}

// The program's form and project tree, made and known to the program as
// while it runs.
struct ProgramViews {
    helmapp::CHelmView form{nullptr};
    helmapp::CLeftView tree{nullptr};
    ProgramViews() {
        form.Create(nullptr);
        tree.Create(nullptr);
        helmapp::theApp.m_pHelmView = &form;
        helmapp::theApp.m_pLeftView = &tree;
    }
    ~ProgramViews() {
        helmapp::theApp.m_pHelmView = nullptr;
        helmapp::theApp.m_pLeftView = nullptr;
    }
};

// shown: the tree is on screen, and the fill lasts until it is laid out
// and painted, as the user waits for it.
void BM_FillTree(benchmark::State& state, const Setup* s, bool shown) {
    Use(*s);
    ProgramViews views;
    helmapp::CLeftView& tree = views.tree;
    QWidget* w = tree.GetTreeCtrl().widget();
    if (shown) {
        w->resize(320, 720);
        w->show();
        QCoreApplication::processEvents();
    }
    // The program opened its sessions when it started: the fill the user
    // waits for finds them open (a server login costs more than a fill).
    tree.FillProjectTree();
    long statements = 0;
    std::map<std::string, int> asked;
    for (auto _ : state) {
        long before = g_statements;
        asked.clear();
        adodb::SetStatementObserver([&](std::string_view sql) { ++asked[std::string(sql)]; });
        tree.FillProjectTree();
        adodb::SetStatementObserver(nullptr);
        if (shown) {
            w->repaint();
            QCoreApplication::processEvents();
        }
        statements = g_statements - before;
    }
    if (shown) w->hide();
    const unsigned items = tree.GetTreeCtrl().GetCount();
    if (items != s->projects + 1u) state.SkipWithError("tree incomplete");
    state.counters["items"] = items;
    state.counters["statements"] = double(statements);
    state.counters["statements_per_project"] = double(statements) / s->projects;
    g_statementsOf[s->label()] = double(statements);
    g_projectsOf[s->label()] = s->projects;
    g_asked[s->label()] = asked;
}

// The fill against one select of the same rows, in turns in this process:
// medians of kPairedRounds timings each. A small tree's timing holds many
// calls, so that a timing is not of a few hundred microseconds.
zb::Paired PairedFill(const Setup& s) {
    Use(s);
    ProgramViews views;
    helmapp::CLeftView& tree = views.tree;
    tree.FillProjectTree();  // the sessions open, as the user finds them
    const int calls = s.projects == kProjects ? 1 : 50;
    std::vector<std::string> rows;
    const zb::Paired p = zb::Alternate(
        kPairedRounds,
        [&] {
            for (int i = 0; i < calls; ++i) tree.FillProjectTree();
            return tree.GetTreeCtrl().GetCount() == s.projects + 1u;
        },
        [&] {
            for (int i = 0; i < calls; ++i)
                helm::g_dbConnection.GetFieldsValues(3, "SELECT id, name, pstatus FROM projects", rows);
            return rows.size() == 3u * s.projects;
        });
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    for (zt::EngineKind kind : zt::AllEngines()) {
        for (int pageSize : kind == zt::EngineKind::Sqlite ? std::vector<int>{0, 4096} : std::vector<int>{0}) {
            Setup s{kind, pageSize, std::make_unique<zt::SystemCatalog>(kind)};
            if (!s.catalog->available() || !Fill(*s.catalog, kProjects)) continue;
            if (pageSize)
                zt::SetSqlitePageSize(s.catalog->server().substr(7) + "/" + s.catalog->catalog() + ".sqlite",
                                      pageSize);
            g_setups.push_back(std::move(s));
        }
        Setup few{kind, 0, std::make_unique<zt::SystemCatalog>(kind), 200};
        if (few.catalog->available() && Fill(*few.catalog, few.projects)) g_setups.push_back(std::move(few));
    }
    for (const Setup& s : g_setups) {
        const std::string engine = s.label();
        // Medians of repetitions: one slow fill of a loaded machine does not
        // stand for the run.
        benchmark::RegisterBenchmark(("SelectAll/" + engine).c_str(), BM_SelectAll, &s)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(kRepetitions);
        // A few fills of many projects; the small tree often enough that the
        // first fill's new server sessions do not stand for the rest.
        const int fills = s.projects == kProjects ? 3 : 50;
        benchmark::RegisterBenchmark(("FillTree/" + engine).c_str(), BM_FillTree, &s, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(fills)
            ->Repetitions(kRepetitions);
        benchmark::RegisterBenchmark(("FillTreeShown/" + engine).c_str(), BM_FillTree, &s, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(fills)
            ->Repetitions(kRepetitions);
    }
    benchmark::Initialize(&argc, argv);
    zb::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Setup& s : g_setups) {
        const std::string engine = s.label();
        const double select = reporter.median("SelectAll/" + engine), fill = reporter.median("FillTree/" + engine),
                     shown = reporter.median("FillTreeShown/" + engine);
        if (select > 0 || fill > 0) g_times[engine] = {std::max(select, 0.0), std::max(fill, 0.0)};
        if (shown > 0) g_shown[engine] = shown;
    }
    zb::Goals goals("tree fill");
    for (const Setup& s : g_setups) {
        const std::string engine = s.label();
        if (!g_times.count(engine)) continue;
        const zb::Paired p = PairedFill(s);
        if (!goals.Holds(engine + ": every fill and select was whole", p.ok)) continue;
        const int projects = g_projectsOf[engine];
        std::printf("%s: fill %.4f s, one select %.4f s (medians of %d in turns); %.0f statements, "
                    "%.3f per project\n",
                    engine.c_str(), p.a, p.b, kPairedRounds, g_statementsOf[engine],
                    projects > 0 ? g_statementsOf[engine] / projects : -1.0);
        goals.AtMost(engine + " fill / one select", p.ratio(), kAimRatio);
        // A fill that reaches the engine without a statement counted means the
        // count looks where the driver does not send.
        goals.Holds(engine + " statements counted", g_statementsOf[engine] > 0);
    }
    for (const auto& [engine, t] : g_shown)
        if (g_times[engine].first > 0)
            std::printf("%s: fill on screen, laid out and painted %.3f s, ratio %.1fx\n", engine.c_str(), t,
                        t / g_times[engine].first);
    // The old pages against the new, path by path: above 1, the new pages are faster.
    for (const auto& [engine, t] : g_times) {
        const std::string base = engine.substr(0, engine.find('_'));
        if (base == engine || !g_times.count(base)) continue;
        const auto& now = g_times[base];
        if (now.first > 0 && now.second > 0)
            std::printf("%s / %s: one select %.2f, fill %.2f\n", engine.c_str(), base.c_str(), t.first / now.first,
                        t.second / now.second);
    }
    // What one fill asks, statement by statement: none twice.
    for (const auto& [engine, asked] : g_asked)
        for (const auto& [sql, times] : asked)
            std::printf("%s: %dx %s\n", engine.c_str(), times, sql.c_str());
    // The verdict last: a missed goal says so and fails the run.
    goals.Holds("something measured", !g_times.empty());
    helmbench::Exit(goals.ExitCode(), [] {
        benchmark::Shutdown();
        g_setups.clear();
    });
}
