// What the drawing export costs: one project of 1,000 drawings (each with its
// latest version of two) exported into a fresh folder, on each engine, beside
// `cp -r` of the same tree followed by one sync, the two in turns. Prints the
// medians' ratio; goal on the embedded engine: within 1.5x of the copy.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "goals.h"
#include "helm_catalog.h"
#include "project_export.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/app.h"

namespace {

constexpr int kDrawings = 1000;
// Each export and copy is a fraction of a second, mostly its syncs, which
// vary: enough rounds that the machine's noise does not decide the goal.
constexpr int kRounds = 3 * zb::kMinRounds;
// The export at most this many times cp -r and one sync of the same tree.
constexpr double kAimRatio = 1.5;

struct Setup {
    zt::EngineKind kind;
    std::unique_ptr<zt::SystemCatalog> catalog;
};
std::vector<Setup> g_setups;
// A tree as an export writes it, for the copy to copy.
std::unique_ptr<zt::TempDir> g_tree;

void Use(const Setup& s) { helmbench::UseHelmCatalog(*s.catalog); }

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
int ExportInto(const std::string& root, std::string& failure) { return benchdata::ExportProjectInto(root, 1, failure); }

// What the last timed call wrote, removed untimed before the next.
std::unique_ptr<zt::TempDir> g_out;
void RemoveOutput() { g_out.reset(); }

// The project exported into a fresh folder.
bool ExportOnce(const Setup& s) {
    Use(s);
    g_out = std::make_unique<zt::TempDir>("zunro-bench-export");
    std::string failure;
    const int written = ExportInto(g_out->path(), failure);
    if (written != kDrawings) std::printf("export on %s: %s\n", zt::EngineName(s.kind),
                                          written < 0 ? failure.c_str() : "drawings missing");
    return written == kDrawings;
}

// The same bytes copied by cp -r into a fresh folder, then one sync of its file system.
bool CopyOnce() {
    g_out = std::make_unique<zt::TempDir>("zunro-bench-copy");
    const std::string command =
        "cp -r '" + g_tree->path() + "' '" + g_out->path() + "/tree' && sync -f '" + g_out->path() + "/tree'";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::EnsureApplication();
    for (zt::EngineKind kind : zt::AllEngines()) {
        Setup s{kind, std::make_unique<zt::SystemCatalog>(kind)};
        if (!s.catalog->available() || !Fill(s)) continue;
        g_setups.push_back(std::move(s));
    }
    zb::Goals goals("drawing export");
    if (!g_setups.empty()) {
        // The tree to copy: one export of the first engine's catalog.
        Use(g_setups.front());
        g_tree = std::make_unique<zt::TempDir>("zunro-bench-tree");
        std::string failure;
        if (ExportInto(g_tree->path(), failure) != kDrawings) g_setups.clear();
    }
    bool embedded = false;
    for (const Setup& s : g_setups) {
        // Export and copy in turns, so that whatever else the machine does
        // falls on both.
        const zb::Paired p = zb::Alternate(kRounds, [&] { return ExportOnce(s); }, CopyOnce, RemoveOutput);
        RemoveOutput();
        if (!goals.Holds(std::string("every export and copy on ") + zt::EngineName(s.kind) + " succeeded", p.ok))
            continue;
        std::printf("export %.3f s / (cp -r + sync) %.3f s on %s: %.2fx (medians of %d in turns)\n", p.a, p.b,
                    zt::EngineName(s.kind), p.ratio(), kRounds);
        if (s.kind != zt::EngineKind::Sqlite) continue;
        embedded = true;
        goals.AtMost("export / (cp -r + sync) on the embedded engine", p.ratio(), kAimRatio);
    }
    goals.Holds("the embedded engine measured", embedded);
    helmbench::Exit(goals.ExitCode(), [] {
        g_tree.reset();
        g_setups.clear();
    });
}
