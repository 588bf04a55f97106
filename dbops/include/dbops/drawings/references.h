#pragma once
// The reference files of checked-in drawings: stored once per source drawing
// (DrFilexref, flag 1) or temporary drawing (flag 2), and indexed by name for
// the source drawing and for every stored frame version (DrXrefOptimize,
// flags 1 and 0).
#include <string>
#include <vector>

#include "dbops/drawings/store.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The source drawing's references: file names relative to folder and the
// paths the drawing records; a path repeated stores no second file. All or
// nothing, in one transaction on conn.
bool WriteDrawingXrefs(Conn& conn, const std::string& folder, int sourceId,
                       const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths, BlobSizes& sizes);
// One stored reference file, in the caller's transaction: its drfilexref row
// (id, the drawing's fid, the path it is stored under, flag 1 for a source
// drawing's, 2 for a temporary drawing's), the content of file and its size.
bool StoreReferenceFile(Conn& conn, int id, int fid, const std::string& storedPath, int flag,
                        const std::string& file, BlobSizes& sizes);
// The index rows of a stored frame version: each name inside the frame
// drawing points to the source drawing's stored file of that path (0 when
// there is none).
bool WriteFrameXrefRows(Conn& conn, int fid, int version, const std::vector<std::string>& names,
                        const std::vector<std::string>& refPaths, int sourceId);

}  // namespace dbops
