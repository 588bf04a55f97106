#pragma once
// Moving finished projects out to a catalog of their own and importing them
// back. Each run works on connections of its own, checks what it copied
// (row counts and the BLOB cells that are not NULL) before it changes the
// working catalog, and leaves nothing changed when anything fails.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/content_list.h"
#include "adodb/variant.h"
#include "win/datetime.h"

namespace helm {

// Called after each table with the tables done and the number of tables; a
// move-out reports its end again once it committed and once its copy took
// its name.
using MoveProgress = std::function<void(int done, int total)>;

// "<catalog>_Y_M_D_h_m_s" of that moment, the numbers without leading zeros.
std::string MovedOutCatalogName(const std::string& catalog, const win::DateTime& at);

// The rows of a table that belong to the projects ids, as a condition on that
// table with its parameters; the selections and subselections run in the
// catalog that holds the table. nullopt for a table that holds no project's
// rows. forImport: the rows whose contents the import brings back (and a
// move-out empties): the projects' own by any key.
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
// catalog as it was), also while another run is under way. The copy's name
// is the run's own before anything is made: a run of the same second as
// another that has it (its copy, its list, a project naming it) takes
// "_2", "_3"... after the time. The copy takes that name once the working
// catalog names it; a run whose copy cannot take it is taken back (the
// import of its own copy) and says why. What earlier runs left (see
// SettleUnfinishedRuns) is settled first. An embedded catalog whose free
// pages are kept for it (auto_vacuum incremental) gives the emptied pages
// back afterwards, in short steps; those that another workstation's lock
// keeps are given back at the next settling, and the caller's action goes
// on as if the lock had not been met.
// reason, when given, gets why a run that returns 0 did not move out, in words.
int MoveOutProjects(const MoveProgress& progress, std::string& newCatalog,
                    const std::vector<int>& projectIds, bool backupOnly, std::string* reason = nullptr);

// What an import found of the source's contents: intact, altered (the
// names of the drawings that differ from the move-out's list; nothing is
// imported), or unchecked (a catalog without its list: declined when the
// import was not confirmed, and nothing imported).
struct ImportCheck {
    ContentCheck check = ContentCheck::kUnchecked;
    std::vector<std::string> altered;
    bool declined = false;
    // Contents that the working catalog's rows hold, written since the move-out
    // over what was moved out (each named by its table and key): which of the
    // two stays is the user's to say, so nothing was imported.
    std::vector<std::string> conflicts;
    // The rows of the projects written since they were moved out (added or
    // changed, "<table> <n>"), kept as written, and those removed since, left removed.
    std::vector<std::string> kept, removed;
    // Why an import that returned 0 did not run, in words.
    std::string reason;
};

// What the import dialog adds to its success message when rows written since
// the move-out were kept (empty when none were).
std::string ImportKeptText(const ImportCheck& check);

// Brings back the drawing contents of the projects of an exported catalog
// into the rows the working catalog kept of them and gives the projects their
// marks of before the move-out. Every row of the working catalog stays as it
// is: one written to the projects since the move-out (by anyone, by any
// program) is kept, one removed since stays removed (check->kept, removed),
// so no drawing names a version that is gone and no file loses its message.
// 1 done; 0 when the source is refused (not a catalog of the main server, the
// working one, not an export, its contents differ from its list, it has no
// list and confirmUnchecked, asked before anything is changed, does not say
// yes; none: never), when a content the working catalog holds was written
// since over the moved-out one (check->conflicts), or anything failed
// (nothing changed as the user sees it); check->reason then says why.
// The drawing contents come back first, a few megabytes to each short
// write, into the rows the projects kept while they stay marked moved out,
// never over a content another user wrote; one short write then checks the
// contents' rows and takes the marks. A run that fails takes back what it
// filled (the cells that still hold the source's bytes); one that is
// killed is noted in the working catalog, and SettleUnfinishedRuns finishes
// it or takes it back. keepRewritten: the user chose to keep, in the rows
// that check->conflicts named, the contents written since the move-out; the
// rest is imported.
int ImportProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check = nullptr,
                   const std::function<bool()>& confirmUnchecked = {}, bool keepRewritten = false);

// The table of a server's moved-out catalog that holds its contents list.
inline constexpr const char* kContentListTable = "zunro_contents";

// What runs that were killed or failed on their way left, settled: a
// move-out that committed but did not name its copy is finished (the copy
// takes its name, and an embedded catalog gives the emptied pages back as
// after a finished run); the copy and list of one that never committed are
// removed; an import that was killed is finished, or when it can no longer
// be (a content was written since over a moved-out one, its source is
// refused), what it filled is taken back, with the reason. An import noted
// by another workstation that still looks alive (its note was renewed
// lately) is named with its machine and start and settled only when
// confirm, asked that question, says yes; one whose note went stale is
// settled as a killed one. One text for the user per run settled, naming it.
std::vector<std::string> SettleUnfinishedRuns(const std::function<bool(const std::string&)>& confirm = {});

// True while a move-out or import runs.
bool ProjectMoveRunning();

// The clock of this machine that the runs read: a move-out's start (its
// copy's name), the times its notes carry, and how long a note of another
// machine has been seen unchanged. Empty: the system clock.
void SetRunClock(std::function<std::chrono::system_clock::time_point()> clock);

}  // namespace helm
