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
// emptying alone, and a run whose projects' rows changed meanwhile fails. The list of the copied contents
// goes with the new catalog (a file beside an embedded one, a table in a
// server's). 1 with the new name; 0 when anything failed (the new catalog is
// then gone and the working catalog as it was), also while another run is
// under way. Catalogs that an earlier run left unfinished (killed on its
// way) and nobody has open are removed first.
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
};

// Replaces the rows of the projects of an exported catalog in the working
// catalog with the exported rows. 1 done; 0 when the source is refused (not a
// catalog of the main server, the working one, not an export, its contents
// differ from its list, it has no list and confirmUnchecked, asked before
// anything is changed, does not say yes; none: never) or anything failed
// (nothing changed as the user sees it). The drawing contents come back
// first, a few megabytes to each short write, into the rows the projects
// kept while they stay marked moved out; one short write then takes the
// other rows and the marks. A run that fails takes back what it filled; one
// that is killed leaves the projects moved out, and the next run fills
// their contents again, once.
int ImportProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check = nullptr,
                   const std::function<bool()>& confirmUnchecked = {});

// The table of a server's moved-out catalog that holds its contents list.
inline constexpr const char* kContentListTable = "zunro_contents";

// True while a move-out or import runs.
bool ProjectMoveRunning();

}  // namespace helm
