#pragma once
// A moved-out project is frozen: its contents are in another catalog, so
// every writer of its rows refuses it, with one text, until it is imported
// back. The catalog itself refuses such writes (dataaccess/freeze.h); the
// check here comes first in a writer's transaction, so the writer holds the
// project before the tables it writes, in the order the move-out takes them.
// Readers go on.
#include <cstdint>
#include <functional>
#include <string>

#include "dataaccess/freeze.h"
#include "dbops/sql/conn.h"

namespace dbops {

// What every module tells the user of such a refusal: the catalog's own text.
inline const char* const kMovedOutRefusal = dataaccess::kMovedOutText;

// Inside the write's transaction on c, before its first statement: true when
// the project may be written; false when it is moved out (md_status 1) or its
// state cannot be read. The project's row stays held until the transaction
// ends (FOR SHARE on PostgreSQL, so the move-out's write of md_status waits
// for this write, and this one, waiting on the move-out, reads md_status as
// the move-out committed it; on the embedded engine the transaction holds the
// write lock from its start). An id that names no project passes.
bool ProjectOpenToWrites(Conn& c, int projectId);
// The same for the project of drawing fid; a drawing without a row passes.
bool DrawingOpenToWrites(Conn& c, int fid);

// write run in one transaction on c (joining the caller's) after the check
// of the project (of the drawing): what it gives and the commit, or false,
// with nothing run, when the project is moved out.
bool WriteIntoProject(Conn& c, int projectId, const std::function<bool()>& write);
bool WriteIntoDrawing(Conn& c, int fid, const std::function<bool()>& write);

// Whether the last write on this thread was refused because its project is
// moved out, or the last fetch of a content for that reason, and no catalog
// failure (busy, read-only, lost) came after that refusal. A transaction
// begun on this thread (stmt::Transaction) clears it.
bool RefusedAsMovedOut();
// Whether such a refusal was met after mark (adodb::FailureMark()).
bool RefusedAsMovedOutSince(uint64_t mark);
void ClearMovedOutRefusal();
// Notes a statement's error: the catalog's own refusal of a write into a
// moved-out project counts as one, for whichever writer made it.
void NoteMovedOutRefusal(const std::string& errorText);

}  // namespace dbops
