#include "dbops/drawings/references.h"

#include "dbops/sql/statements.h"
#include "dbops/sql/id_allocation.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;

bool StoreReferenceFile(Conn& conn, int id, int fid, const std::string& storedPath, int flag,
                        const std::string& file, BlobSizes& sizes) {
    if (!Run(conn,
             "INSERT INTO drfilexref (id, fid, version, type, filepath, filesize, flag) "
             "VALUES (?, ?, 0, 'dxf', ?, 0, ?)",
             {id, fid, storedPath, flag}))
        return false;
    if (!SaveFileToBlob2(conn.db(), "drfilexref", "id", "version", "fblob", id, 0, file, sizes)) return false;
    return Run(conn, "UPDATE drfilexref SET filesize = ? WHERE id = ?", {static_cast<int>(sizes.pairKey), id});
}

bool WriteDrawingXrefs(Conn& conn, const std::string& folder, int sourceId,
                       const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths, BlobSizes& sizes) {
    if (!conn.ok() || fileNames.size() != refPaths.size()) return false;
    if (fileNames.empty()) return true;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    const int xrefBase = AllocateId(conn, "drfilexref", "id", true);
    const int optBase = AllocateId(conn, "drxrefoptimize", "id", true);
    if (xrefBase < 0 || optBase < 0) return false;
    for (size_t i = 0; i < fileNames.size(); ++i) {
        size_t first = 0;
        while (first < i && refPaths[first] != refPaths[i]) ++first;
        const int xrefId = xrefBase + static_cast<int>(first);
        if (first == i) {
            if (!StoreReferenceFile(conn, xrefId, sourceId, refPaths[i], 1, folder + fileNames[i], sizes))
                return false;
        }
        if (!Run(conn,
                 "INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (?, ?, 0, ?, ?, 1)",
                 {optBase + static_cast<int>(i), sourceId, xrefId, fileNames[i]}))
            return false;
    }
    return tx.commit();
}

bool WriteFrameXrefRows(Conn& conn, int fid, int version, const std::vector<std::string>& names,
                        const std::vector<std::string>& refPaths, int sourceId) {
    if (!conn.ok() || names.size() != refPaths.size()) return false;
    if (names.empty()) return true;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    const int base = AllocateId(conn, "drxrefoptimize", "id", true);
    if (base < 0) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        const auto stored = Rows(conn, "SELECT id FROM drfilexref WHERE fid = ? AND filepath = ? AND flag = 1",
                                 {sourceId, refPaths[i]}, 1);
        if (!stored) return false;
        const int xrefId = stored->empty() ? 0 : IntOf((*stored)[0][0]);
        if (!Run(conn,
                 "INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (?, ?, ?, ?, ?, 0)",
                 {base + static_cast<int>(i), fid, version, xrefId, names[i]}))
            return false;
    }
    return tx.commit();
}

}  // namespace dbops
