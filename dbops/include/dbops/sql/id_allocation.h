#pragma once
// Record ids taken as "one more than the largest", so that two workstations
// writing at the same moment never take the same id, and none waits for
// another's transfer: on PostgreSQL each id taken is claimed until the taking
// transaction ends; on SQLite the transaction's write lock serialises writers.
#include <optional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/sql/conn.h"

namespace dbops {

// Takes the lock of table inside the transaction open on conn, for writers
// that change a table's rows in place (counters, accounts): an advisory
// transaction lock keyed by the table on PostgreSQL; on SQLite the write lock
// the transaction took when it began already serialises writers. false
// without an open transaction or when the lock cannot be had.
bool LockForAllocation(Conn& conn, const std::string& table);

// The same lock for a list of rows that writers rewrite whole, named by what
// identifies the list (its read and the read's values): a second writer of the
// list waits until the first one's transaction ends, also while the list has
// no row a row lock could hold. Names that hash alike only wait for each other.
bool LockListForWriters(Conn& conn, const std::string& name);

// The rows of query (texts as stmt::TextRows gives them), read inside the
// transaction open on conn under the writer lock of table (LockForAllocation),
// held until the transaction ends: for a writer that stores a name its table
// keeps unique by this check rather than by a key, so that two workstations
// storing one name at one moment are served one after the other and the
// second finds the first's row. Outside a transaction, with nothing to hold
// the lock to, a plain read (a check before the writing starts). nullopt when
// the lock cannot be had or the query fails.
std::optional<std::vector<std::vector<std::string>>> RowsForWriting(Conn& conn, const std::string& table,
                                                                    const std::string& query,
                                                                    const adodb::Params& params, int columns);
// As RowsForWriting for a query that gives a row while the name is taken:
// 1 taken, 0 free, -1 on failure.
int NameTakenForWriting(Conn& conn, const std::string& table, const std::string& query, const adodb::Params& params);

// The first of count new ids of table's column inside the transaction open on
// conn: one more than the largest (1 when empty), moved past ids another
// open transaction has taken and not yet committed. With skipXrefIds the
// range is also moved past every xrefid that DrXrefOptimize holds, as the
// drawing store has always done; with xrefFlag >= 0 only past the xrefids of
// index rows of that flag. A source-drawing id ("drsrcfiles") also comes
// after every srcfid a drawing row names. -1 without an open transaction, for a name that is
// no plain identifier, or when a query fails.
int AllocateId(Conn& conn, const std::string& table, const std::string& column,
               bool skipXrefIds = false, int count = 1, int xrefFlag = -1);

// The id AllocateId would give now, read without a transaction and without
// the write lock: for a caller that prepares its files before it locks, so
// that a catalog another workstation holds refuses it once, at the lock,
// and not while it prepares. Nothing is taken; -1 for a name that is no
// plain identifier or when a query fails.
int PeekNewId(Conn& conn, const std::string& table, const std::string& column, bool skipXrefIds = false,
              int xrefFlag = -1);

// Whether id, prepared by the caller for a new row of table before its
// transaction (what the catalog gave then), is still free inside the
// transaction open on conn: 1 free and now this transaction's (claimed as
// AllocateId claims on PostgreSQL, after the transaction that claimed it
// first has ended; the write lock holds it on SQLite), 0 when a row has it,
// -1 without a transaction, for a name that is no plain identifier, or when
// a query fails (a claim not had within the lock timeout included).
int ClaimPreparedId(Conn& conn, const std::string& table, const std::string& column, int id);

}  // namespace dbops
