/*
 * Lets a write through only while the project's md_status is not 1, with the check and the write
 * in one transaction. A refusal leaves a mark for the current thread, which callers query
 * afterwards to learn why a write returned false.
 */
#include "dbops/projects/moved_out.h"

#include <algorithm>

#include "adodb/adodb.h"

#include "dbops/sql/statements.h"

namespace dbops {


namespace {

thread_local uint64_t t_refused = 0;  // the refusal's failure mark, 0 for none

// md_status of the row the query picks, held as the header says.
bool openToWrites(Conn& c, const std::string& sql, int key) {
    t_refused = 0;
    if (!c.ok()) return false;
    const bool pg = c.engine() == adodb::Engine::Postgres;
    // On Postgres the share lock keeps the project row from being updated until the transaction
    // ends, so the status cannot change between check and write. Naming p leaves the joined
    // drfiles row unlocked.
    const auto rows = stmt::Rows(c, pg ? sql + " FOR SHARE OF p" : sql, {key}, 1);
    if (!rows) return false;
    // A key without a row counts as open.
    const bool frozen = !rows->empty() && stmt::IntOf((*rows)[0][0]) == 1;
    if (frozen) t_refused = adodb::NoteRefusal();
    return !frozen;
}

// The write after the check, in one transaction.
bool checkedWrite(Conn& c, bool (*check)(Conn&, int), int key, const std::function<bool()>& write) {
    stmt::Transaction t(c);
    return t.begun() && check(c, key) && write() && t.commit();
}

}  // namespace

bool ProjectOpenToWrites(Conn& c, int projectId) {
    return openToWrites(c, "SELECT p.md_status FROM projects p WHERE p.id = ?", projectId);
}

bool DrawingOpenToWrites(Conn& c, int fid) {
    return openToWrites(c, "SELECT p.md_status FROM drfiles d JOIN projects p ON p.id = d.pid WHERE d.fid = ?", fid);
}

bool WriteIntoProject(Conn& c, int projectId, const std::function<bool()>& write) {
    return checkedWrite(c, ProjectOpenToWrites, projectId, write);
}

bool WriteIntoDrawing(Conn& c, int fid, const std::function<bool()>& write) {
    return checkedWrite(c, DrawingOpenToWrites, fid, write);
}

namespace {
uint64_t refusalMark() { return std::max(t_refused, dataaccess::ContentRefusalMark()); }
}  // namespace

// A failure noted after the refusal takes precedence, so an old refusal does not explain a newer
// error.
bool RefusedAsMovedOut() {
    const uint64_t at = refusalMark();
    return at != 0 && !adodb::FailedSince(at);
}

bool RefusedAsMovedOutSince(uint64_t mark) { return refusalMark() > mark; }

void ClearMovedOutRefusal() {
    t_refused = 0;
    dataaccess::NoteContentRefusal(false);
}

void NoteMovedOutRefusal(const std::string& errorText) {
    if (dataaccess::IsMovedOutRefusal(errorText)) t_refused = adodb::NoteRefusal();
}

}  // namespace dbops
