#pragma once
// Moving finished projects out to a catalog of their own and importing them
// back. Each run works on connections of its own, checks what it copied
// (row counts and the BLOB cells that are not NULL) before it changes the
// working catalog, and leaves nothing changed when anything fails.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/content_list.h"
#include "adodb/variant.h"
#include "win/datetime.h"

namespace helm {

// Called after each table with the tables done and the number of tables.
using MoveProgress = std::function<void(int done, int total)>;

// "<catalog>_Y_M_D_h_m_s" of that moment, the numbers without leading zeros.
std::string MovedOutCatalogName(const std::string& catalog, const win::DateTime& at);

// The rows of a table that belong to the projects ids, as a condition on that
// table with its parameters; the selections and subselections run in the
// catalog that holds the table. nullopt for a table that holds no project's
// rows. forImport: the rows the import replaces (document files of the
// projects' own catalogues only).
struct RowPick {
    std::string where;
    adodb::Params params;
};
std::optional<RowPick> ProjectRows(const std::string& table, const std::vector<int>& ids,
                                   bool forImport);

// Copies the projects into a new catalog and marks them (md_status 2 backed
// up, 1 moved out, md_sn the new catalog), a move-out also emptying their
// drawing contents in the working catalog. The copy reads the working
// catalog without its write lock; the lock is taken for the marks and the
// emptying alone, and a run whose projects' rows changed meanwhile (a
// content rewritten byte for byte too) fails, as does one given a project
// that is moved out already (or being imported), whatever its caller saw.
// The list of the copied contents goes with the new catalog (a file of mode
// 0600 beside an embedded one, a table in a server's). 1 with the new name;
// 0 when anything failed (the new catalog is then gone and the working
// catalog as it was), also while another run is under way. The copy takes
// its name once the working catalog names it; what earlier runs left (see
// SettleUnfinishedRuns) is settled first. An embedded catalog whose free
// pages are kept for it (auto_vacuum incremental) gives the emptied pages
// back afterwards, in short steps.
int MoveOutProjects(const MoveProgress& progress, std::string& newCatalog,
                    const std::vector<int>& projectIds, bool backupOnly);

// What an import found of the source's contents: intact, altered (the
// names of the drawings that differ from the move-out's list; nothing is
// imported), or unchecked (a catalog without its list: declined when the
// import was not confirmed, and nothing imported).
struct ImportCheck {
    ContentCheck check = ContentCheck::kUnchecked;
    std::vector<std::string> altered;
    bool declined = false;
    // The projects were written to (a message, a version, a content) since
    // they were moved out, or while the import ran: nothing was imported and
    // what was written stays.
    bool changed = false;
};

// What the import dialog says when check->changed.
inline constexpr const char* kImportChangedText =
    "所选项目移出后又有人写入了消息、图档版本或内容,为不丢失这些内容,没有导入任何项目!";

// Replaces the rows of the projects of an exported catalog in the working
// catalog with the exported rows. 1 done; 0 when the source is refused (not a
// catalog of the main server, the working one, not an export, its contents
// differ from its list, it has no list and confirmUnchecked, asked before
// anything is changed, does not say yes; none: never), when the projects'
// rows in the working catalog are no longer those the move-out left
// (check->changed: the import would delete what others wrote since, or
// while it ran), or anything failed (nothing changed as the user sees it).
// The drawing contents come back first, a few megabytes to each short
// write, into the rows the projects kept while they stay marked moved out,
// never over a content another user wrote; one short write then checks the
// rows and takes the other rows and the marks. A run that fails takes back
// what it filled (the cells that still hold the source's bytes); one that is
// killed is noted in the working catalog, and SettleUnfinishedRuns finishes
// it or takes it back.
int ImportProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check = nullptr,
                   const std::function<bool()>& confirmUnchecked = {});

// The table of a server's moved-out catalog that holds its contents list.
inline constexpr const char* kContentListTable = "zunro_contents";

// What runs that were killed or failed on their way left, settled: a
// move-out that committed but did not name its copy is finished (the copy
// takes its name); the copy and list of one that never committed are
// removed; an import that was killed is finished, or when it can no longer
// be (its projects were written to since, its source is refused), what it
// filled is taken back. Runs another workstation may still be working on
// are left alone. One text for the user per run settled, naming it.
std::vector<std::string> SettleUnfinishedRuns();

// True while a move-out or import runs.
bool ProjectMoveRunning();

}  // namespace helm
