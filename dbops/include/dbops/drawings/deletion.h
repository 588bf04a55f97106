#pragma once
// Stored drawings removed from the work library: a whole drawing or chosen
// versions of it, and a list of drawings with or without the source drawing
// they were cut from. The rows of the main catalog go in one transaction per
// drawing; the BLOB rows on a distributed storage server go only after that
// commit, so a failure there leaves an orphan BLOB at worst, never a row that
// points at a deleted one.
#include <set>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The whole drawing (versions empty and whole true) or the versions listed
// (LastVersion set to newLastVersion). A whole drawing that was the last one
// cut from its source drawing takes the source and its reference files with
// it. false when a catalog cannot be opened or a statement fails.
bool DeleteStoredDrawing(Conn& conn, int fid, bool whole, const std::set<int>& versions, int newLastVersion);

// The drawings one at a time. withSource: the source drawing of the first
// one goes with them, unless a drawing outside the list still uses it; the
// reference rows of a source that a design-data message still needs stay, as
// do the index rows of a drawing that is itself an attachment. Without it, no
// source row and no reference file is touched, and the BLOB rows on storage
// servers stay. Drawings removed before a failure stay removed.
bool DeleteStoredDrawings(Conn& conn, const std::vector<int>& fids, bool withSource);

// A source row no drawing was cut from (a check-in run that stored no
// frame), with the reference files recorded for it, in one transaction.
// false when there is no such row, a drawing uses it or a statement fails.
bool DeleteUnusedSourceRow(Conn& conn, int sourceId);

}  // namespace dbops
