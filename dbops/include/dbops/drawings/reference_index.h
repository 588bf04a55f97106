#pragma once
// The reference files of one drawing version or one source drawing as a
// caller lists them: stored into DrFilexref when they are new, and indexed by
// name in DrXrefOptimize.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// One reference file: the path the drawing records, the local file, the size
// the caller measured; xrefId is read for kind 0 and written for the others,
// optimizeId the other way round.
struct ReferenceItem {
    std::string refPath;
    std::string localPath;
    double fileSize = 0;
    int xrefId = 0;
    int optimizeId = 0;
};

// The index name of a source drawing's reference (kind 1): the file name with
// its first two bytes replaced by "母" and the field before the last two
// underscores replaced by the source id ("AB12_3_4_5.dxf", 77 gives
// "母12_77_4_5.dxf"). A name with fewer than three underscores keeps its
// fields; one shorter than two bytes stays as it is.
std::string SourceReferenceName(const std::string& fileName, int sourceId);

// Kind 0: index rows (flag 0) for references already stored, the drawing must
// exist. Other kinds: each file as a new DrFilexref row (flag 1) of id and
// version, the index row the item names pointed at it, and a new index row of
// flag kind (names by SourceReferenceName for kind 1, the file name
// otherwise). All or nothing; the ids are taken in short transactions and the
// files go in outside them. Items get their new ids only on success.
bool InsertXrefToDatabase(Conn& conn, int id, int version, int kind, std::vector<ReferenceItem>& items);

}  // namespace dbops
