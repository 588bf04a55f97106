/*
 * Enters a drawing's reference files in the index table drxrefoptimize and, for kinds other than
 * 0, stores the files too. A call with kind 0 writes index rows under flag 0 and leaves their ids
 * in the items. A later call with another kind stores the files through StoreReferenceFiles, adds
 * index rows flagged with that kind, and uses those ids to point the earlier rows at the stored
 * files. The items vector carries the ids from one call to the next, so the same items have to be
 * passed in that order.
 */
#include "dbops/drawings/reference_index.h"

#include <climits>

#include "dbops/drawings/references.h"
#include "dbops/drawings/store.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "win/gbk.h"

namespace dbops {

using stmt::Run;

namespace {

std::string fileNameOf(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string extensionOf(const std::string& path) {
    const auto point = path.find_last_of('.');
    return point == std::string::npos ? std::string() : path.substr(point + 1);
}

// The flag index rows carry until their files are in: one no reader asks for.
int pendingIndexFlag(int kind) { return kind == INT_MIN + 1 ? INT_MIN + 2 : INT_MIN + 1; }

bool insertIndexRow(Conn& conn, int id, int fid, int version, int xrefId, const std::string& name, int flag) {
    return Run(conn, "INSERT INTO drxrefoptimize (id, xrefid, fid, version, flag, name) VALUES (?, ?, ?, ?, ?, ?)",
               {id, xrefId, fid, version, flag, name});
}

// Needs the drawing's row in drfiles to exist already; a missing row and a failed query both give
// false. The ids reach the items only after the commit, so a failed call leaves optimizeId as it
// was.
bool indexStoredFiles(Conn& conn, int id, int version, std::vector<ReferenceItem>& items) {
    if (stmt::AnyRow(conn, "SELECT fid FROM drfiles WHERE fid = ?", {id}) != 1) return false;
    if (items.empty()) return true;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    const int base = AllocateId(conn, "drxrefoptimize", "id", false, static_cast<int>(items.size()));
    if (base < 0) return false;
    for (size_t i = 0; i < items.size(); ++i)
        if (!insertIndexRow(conn, base + static_cast<int>(i), id, version, items[i].xrefId,
                            fileNameOf(items[i].localPath), 0))
            return false;
    if (!tx.commit()) return false;
    for (size_t i = 0; i < items.size(); ++i) items[i].optimizeId = base + static_cast<int>(i);
    return true;
}

}  // namespace

// With sourceId 57, "ABCD_1_2_3.dwg" loses AB, gains the prefix, and has the part between its
// third and second underscore from the end replaced: 母CD_57_2_3.dwg. With fewer than three
// underscores just the prefix changes.
std::string SourceReferenceName(const std::string& fileName, int sourceId) {
    // The first two bytes as the original code page counts them, whole characters.
    size_t cut = 0, bytes = 0;
    while (cut < fileName.size() && bytes < 2) {
        // The lead byte gives the character's length in UTF-8, so the cut falls between characters
        // and the rest of the name stays readable.
        size_t len = 1;
        const unsigned char c = static_cast<unsigned char>(fileName[cut]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        bytes += win::gbkLength(fileName.substr(cut, len));
        cut += len;
    }
    if (bytes < 2) return fileName;
    const std::string renamed = "母" + fileName.substr(cut);
    const auto last = renamed.rfind('_');
    if (last == std::string::npos || last == 0) return renamed;
    const auto second = renamed.rfind('_', last - 1);
    if (second == std::string::npos || second == 0) return renamed;
    const auto third = renamed.rfind('_', second - 1);
    if (third == std::string::npos) return renamed;
    return renamed.substr(0, third) + "_" + std::to_string(sourceId) + renamed.substr(second);
}

bool InsertXrefToDatabase(Conn& conn, int id, int version, int kind, std::vector<ReferenceItem>& items) {
    if (!conn.ok()) return false;
    if (kind == 0) return indexStoredFiles(conn, id, version, items);
    if (items.empty()) return true;
    const int n = static_cast<int>(items.size());
    const int pending = pendingIndexFlag(kind);
    ReferenceRows rows;
    rows.fid = id;
    rows.flag = 1;
    rows.span = n;
    for (int i = 0; i < n; ++i) {
        ReferenceRows::File f{i, items[i].refPath, items[i].localPath};
        f.version = version;
        f.type = extensionOf(items[i].localPath);
        f.size = items[i].fileSize;
        rows.files.push_back(std::move(f));
    }
    int optBase = -1, xrefBase = -1;
    auto repoint = [&](Conn& c) {
        for (int i = 0; i < n; ++i)
            if (!Run(c, "UPDATE drxrefoptimize SET xrefid = ? WHERE id = ?", {xrefBase + i, items[i].optimizeId}))
                return false;
        return true;
    };
    rows.allocateAlso = [&](Conn& c) {
        optBase = AllocateId(c, "drxrefoptimize", "id", false, n);
        return optBase >= 0;
    };
    // Inside a caller's transaction the flag arrives as rows.flag, so the rows get their kind and
    // the earlier ones are repointed here; otherwise they wait under pending until alsoShow does
    // both.
    rows.alsoInsert = [&](Conn& c, int base, int flag) {
        xrefBase = base;
        const bool shown = flag == rows.flag;
        for (int i = 0; i < n; ++i) {
            const std::string file = fileNameOf(items[i].localPath);
            const std::string name = kind == 1 ? SourceReferenceName(file, id) : file;
            if (!insertIndexRow(c, optBase + i, id, version, base + i, name, shown ? kind : pending)) return false;
        }
        return !shown || repoint(c);
    };
    rows.alsoShow = [&](Conn& c, int, int) {
        return Run(c, "UPDATE drxrefoptimize SET flag = ? WHERE flag = ? AND fid = ? AND id >= ? AND id < ?",
                   {kind, pending, id, optBase, optBase + n}) &&
               repoint(c);
    };
    rows.alsoDrop = [&](Conn& c, int) {
        Run(c, "DELETE FROM drxrefoptimize WHERE flag = ? AND fid = ? AND id >= ? AND id < ?",
            {pending, id, optBase, optBase + n});
    };
    BlobSizes sizes;
    if (!StoreReferenceFiles(conn, rows, sizes, nullptr)) return false;
    // Each file's offset is its index in items, which is why xrefBase + i is the id its row was
    // stored under.
    for (int i = 0; i < n; ++i) items[i].xrefId = xrefBase + i;
    return true;
}

}  // namespace dbops
