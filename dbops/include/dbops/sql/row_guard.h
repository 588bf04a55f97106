#pragma once
// A record (a row, and the lists of rows that belong to it) as a dialog
// loaded it, checked again when the dialog writes the whole record back: a
// change another workstation made in between refuses the write, where
// rewriting every column from the dialog's copy would silently undo it.
#include <functional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"

namespace dbops {

struct LoadedRows {
    // The read: a plain SELECT of one table (no join, aggregate or DISTINCT)
    // of the columns the dialog shows and writes, ordered when it gives
    // several rows.
    std::string sql;
    adodb::Params params;
    int columns = 0;
    // Each value as stmt::Text gives it.
    std::vector<std::vector<std::string>> rows;
    bool loaded = false;
};
// The reads of one record.
using LoadedRecord = std::vector<LoadedRows>;

// The read of the snapshot, not yet run.
LoadedRows RowsRead(std::string sql, adodb::Params params, int columns);
// Runs the read into the snapshot: 1 read, -1 failure (loaded stays false).
int LoadRows(Conn& c, LoadedRows& rows);
// Each read of the record: 1 all read, -1 on a failure.
int LoadRecord(Conn& c, LoadedRecord& record);
// The reads run into a record a dialog keeps; empty (nothing to compare)
// when one of them fails.
LoadedRecord RecordAsLoaded(Conn& c, LoadedRecord reads);
// A snapshot of one row made of the values the caller read itself (a list
// loaded at once), each as stmt::Text gives it.
LoadedRows RowAsShown(std::string sql, adodb::Params params, std::vector<std::string> values);

enum class RowCheck { Unchanged, Changed, Failed };
// Inside the transaction that is to write them: the rows read again, and held
// until the transaction ends (FOR UPDATE on PostgreSQL; the embedded engine's
// transaction holds the write lock from its start), against the snapshot. A
// row gone or come counts as a change. On PostgreSQL the list itself (the read
// and its values) is locked first, so another writer's check of the same list,
// empty or about to gain rows, waits for this transaction and then sees what
// it stored. A snapshot never loaded has nothing to
// compare: Unchanged.
RowCheck CheckRowsUnchanged(Conn& c, const LoadedRows& rows);
// Every read of the record as above: the first that is not Unchanged.
RowCheck CheckRowsUnchanged(Conn& c, const LoadedRecord& record);

// The check and the write in one transaction (joining the caller's when one
// is open on c): Unchanged when the rows were as loaded and write (which runs
// its statements on c) succeeded and was committed; Changed, nothing written,
// when another workstation changed them; Failed, nothing written, otherwise.
RowCheck WriteIfUnchanged(Conn& c, const LoadedRecord& record, const std::function<bool(Conn&)>& write);
// As WriteIfUnchanged, and a write that is stored leaves in record what it
// stored (read again in its transaction), so the dialog's next write starts
// from there. An empty record checks nothing and stays empty.
RowCheck WriteAndAdvance(Conn& c, LoadedRecord& record, const std::function<bool(Conn&)>& write);

}  // namespace dbops
