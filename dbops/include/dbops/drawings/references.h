#pragma once
// The reference files of checked-in drawings: stored once per source drawing
// (DrFilexref, flag 1) or temporary drawing (flag 2), and indexed by name for
// the source drawing and for every stored frame version (DrXrefOptimize,
// flags 1 and 0).
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbops/drawings/store.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The stored copy (drfilexref id) that each reference path of one check-in
// of a source drawing went in as.
using ReferenceCopies = std::map<std::string, int>;

// The source drawing's references: file names relative to folder and the
// paths the drawing records; a path repeated stores no second file, and
// neither does a file whose bytes the source drawing has stored under that
// path before (its copy is named instead). All or nothing, written as
// StoreReferenceFiles writes. copies, when given, gets the copy of each path.
bool WriteDrawingXrefs(Conn& conn, const std::string& folder, int sourceId,
                       const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths, BlobSizes& sizes,
                       ReferenceCopies* copies = nullptr);
// The stored reference files of one drawing, their ids taken together: the
// drfilexref rows (flag 1 for a source drawing's, 2 for a temporary
// drawing's; offset from the first id, stored path, file), and the rows
// of other tables written with them (index rows), each hook given the first
// id and the flag to write or to move from and to.
struct ReferenceRows {
    struct File {
        int offset;
        std::string storedPath;
        std::string file;
        // The row's version, type and recorded size; a size below 0 records
        // the file's own size in kilobytes once it is stored.
        int version = 0;
        std::string type = "dxf";
        double size = -1;
    };
    int fid = 0;
    int flag = 1;
    int span = 0;  // ids from the first one that the files may use
    std::vector<File> files;
    std::function<bool(Conn&, int base, int flag)> alsoInsert;
    std::function<bool(Conn&, int from, int to)> alsoShow;
    std::function<void(Conn&, int flag)> alsoDrop;
    std::function<bool(Conn&)> allocateAlso;  // takes the other tables' ids first
};
// Writes the rows with their files, all or nothing; beforeShown (when given)
// runs before any row carries its flag. Inside a caller's transaction
// everything runs in it. Otherwise the allocation lock is held
// only by a short transaction that takes the ids and writes the rows under
// the negated flag; the files go in outside it; a last short transaction runs
// beforeShown (when given) and gives the rows their flag. A failure removes
// the pending rows.
bool StoreReferenceFiles(Conn& conn, const ReferenceRows& rows, BlobSizes& sizes,
                         const std::function<bool()>& beforeShown);
// The reference files a book (flag 4) or a design-data attachment (flag 3)
// carries: the owner's rows of that flag replaced by one row per file, in
// order, with consecutive ids, version 0, the drawing extension as type, the
// file's name as filepath, its size in kilobytes and its bytes. Inside the
// caller's transaction when one is open, else in one of its own. false when
// anything failed; the caller's rollback then leaves none of them.
bool StoreOwnerReferenceFiles(Conn& conn, int ownerId, int flag, const std::vector<std::string>& paths);
// The index rows of a stored frame version: each name inside the frame
// drawing points to the copy its check-in stored for that path (copies, from
// WriteDrawingXrefs), 0 when the check-in stored none. Without copies, to the
// newest copy the source drawing holds of that path.
bool WriteFrameXrefRows(Conn& conn, int fid, int version, const std::vector<std::string>& names,
                        const std::vector<std::string>& refPaths, int sourceId,
                        const ReferenceCopies* copies = nullptr);

}  // namespace dbops
