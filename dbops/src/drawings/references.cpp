/*
 * Stores reference files in drfilexref and keeps the index rows of drxrefoptimize in step with
 * them. StoreReferenceFiles is the common path: it takes a block of ids, inserts the rows,
 * transfers the files and then makes the rows visible by their flag, calling back to the owner of
 * the second table at each stage. WriteDrawingXrefs uses it for a source drawing and skips files
 * whose bytes are stored already, and StoreOwnerReferenceFiles uses it to replace an owner's whole
 * set. WriteFrameXrefRows stores no files; it writes index rows that point at copies stored
 * earlier.
 */
#include "dbops/drawings/references.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "dbops/messages/messages.h"
#include "dbops/sql/statements.h"
#include "dbops/sql/id_allocation.h"
#include "win/files.h"

namespace dbops {

using stmt::IntOf;
using stmt::Rows;
using stmt::Run;

namespace {

// A negative size means not known yet: it goes in as 0, and transferReferenceFile replaces it with
// the size counted during the transfer.
bool insertReferenceRow(Conn& conn, int id, int fid, const ReferenceRows::File& f, int flag) {
    return Run(conn,
               "INSERT INTO drfilexref (id, fid, version, type, filepath, filesize, flag) "
               "VALUES (?, ?, ?, ?, ?, ?, ?)",
               {id, fid, f.version, f.type, f.storedPath, f.size < 0 ? 0.0 : f.size, flag});
}

bool transferReferenceFile(Conn& conn, int id, const ReferenceRows::File& f, BlobSizes& sizes) {
    if (!SaveFileToBlob2(conn.db(), "drfilexref", "id", "version", "fblob", id, f.version, f.file, sizes))
        return false;
    if (f.size >= 0) return true;
    return Run(conn, "UPDATE drfilexref SET filesize = ? WHERE id = ?", {static_cast<int>(sizes.pairKey), id});
}

// The source drawing's stored copy of that path holding exactly the file's
// bytes, newest first: 0 when there is none, -1 when the rows cannot be read.
int sameStoredCopy(Conn& conn, int sourceId, const std::string& refPath, const std::string& file) {
    const auto candidates = Rows(conn, "SELECT id FROM drfilexref WHERE fid = ? AND filepath = ? AND flag = 1 "
                                       "ORDER BY id DESC",
                                 {sourceId, refPath}, 1);
    if (!candidates) return -1;
    if (candidates->empty()) return 0;
    const std::optional<std::string> bytes = win::ReadRegularFile(file);
    if (!bytes) return 0;  // the store itself reports the file
    for (const auto& c : *candidates) {
        const int id = IntOf(c[0]);
        const auto blob = Rows(conn, "SELECT fblob FROM drfilexref WHERE id = ?", {id}, 1);
        if (!blob) return -1;
        // A row without its bytes is no match, but older rows may still be, so the search goes on.
        if (blob->empty() || (*blob)[0][0].IsNull()) continue;
        const adodb::Bytes& stored = (*blob)[0][0].AsBytes();
        // The size test has to come first: std::equal walks the length of stored and would run
        // past the end of a shorter file. The cast matters where char is signed, as byte 0xE6
        // would otherwise compare as a negative number.
        if (stored.size() == bytes->size() && std::equal(stored.begin(), stored.end(), bytes->begin(),
                                                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
            return id;
    }
    return 0;
}

}  // namespace

// Gives each file the id base + offset, so offsets must differ and lie between 0 and span - 1. The
// optional callbacks serve a second table: allocateAlso runs before the ids here are taken,
// alsoInsert in the same transaction as the rows, alsoShow with the change of flag, and alsoDrop
// when something fails after the first commit.
bool StoreReferenceFiles(Conn& conn, const ReferenceRows& rows, BlobSizes& sizes,
                         const std::function<bool()>& beforeShown) {
    if (!conn.ok()) return false;
    int base = -1;
    auto insert = [&](int flag) {
        if (rows.allocateAlso && !rows.allocateAlso(conn)) return false;
        base = AllocateId(conn, "drfilexref", "id", true, rows.span);
        if (base < 0) return false;
        for (const auto& f : rows.files)
            if (!insertReferenceRow(conn, base + f.offset, rows.fid, f, flag)) return false;
        return !rows.alsoInsert || rows.alsoInsert(conn, base, flag);
    };
    auto transfer = [&] {
        for (const auto& f : rows.files)
            if (!transferReferenceFile(conn, base + f.offset, f, sizes)) return false;
        return true;
    };
    if (conn.inTransaction()) {
        // The caller's transaction holds the ids until it ends: all of it is one step.
        stmt::Transaction tx(conn);
        return tx.begun() && (!beforeShown || beforeShown()) && insert(rows.flag) && transfer() && tx.commit();
    }
    // The ids are taken and the rows written under a flag no reader asks for,
    // in a short transaction; the files go in outside it, so other writers
    // never wait for a transfer; one more short transaction shows the rows.
    const int pending = -rows.flag;
    {
        // Rows for flag 1 wait as -1. A flag of 0 is its own negative, so rows.flag must not be 0.
        stmt::Transaction tx(conn);
        if (!tx.begun() || !insert(pending) || !tx.commit()) return false;
    }
    const adodb::Params range{pending, rows.fid, base, base + rows.span};
    bool ok = transfer();
    if (ok) {
        // beforeShown runs inside the transaction that shows the rows, so a refusal leaves them
        // pending and the clean-up below removes them.
        stmt::Transaction tx(conn);
        ok = tx.begun() && (!beforeShown || beforeShown()) &&
             Run(conn, "UPDATE drfilexref SET flag = ? WHERE flag = ? AND fid = ? AND id >= ? AND id < ?",
                 {rows.flag, pending, rows.fid, base, base + rows.span}) &&
             (!rows.alsoShow || rows.alsoShow(conn, pending, rows.flag)) && tx.commit();
    }
    if (!ok) {
        // A crash before this leaves rows that no reader sees.
        Run(conn, "DELETE FROM drfilexref WHERE flag = ? AND fid = ? AND id >= ? AND id < ?", range);
        if (rows.alsoDrop) rows.alsoDrop(conn, pending);
    }
    return ok;
}

// For refPaths {a, b, a}, first is {0, 1, 0}. If b is already stored as id 40, one file goes in at
// base + 0 and the three index rows point to base, 40 and base. Ids are taken for all three names,
// used or not, so that an offset can stay the name's index.
bool WriteDrawingXrefs(Conn& conn, const std::string& folder, int sourceId,
                       const std::vector<std::string>& fileNames,
                       const std::vector<std::string>& refPaths, BlobSizes& sizes,
                       ReferenceCopies* copies) {
    if (!conn.ok() || fileNames.size() != refPaths.size()) return false;
    if (fileNames.empty()) return true;
    const int n = static_cast<int>(fileNames.size());
    // Where each name's path first occurs: only that one stores a file, and
    // only when the source drawing holds no copy of those bytes yet (that
    // copy's id, else 0).
    std::vector<int> first(fileNames.size()), stored(fileNames.size(), 0);
    ReferenceRows rows;
    rows.fid = sourceId;
    rows.flag = 1;
    rows.span = n;
    for (int i = 0; i < n; ++i) {
        int f = 0;
        while (f < i && refPaths[f] != refPaths[i]) ++f;
        first[i] = f;
        if (f != i) continue;
        stored[i] = sameStoredCopy(conn, sourceId, refPaths[i], folder + fileNames[i]);
        if (stored[i] < 0) return false;
        if (stored[i] == 0) rows.files.push_back({i, refPaths[i], folder + fileNames[i]});
    }
    const auto copyOf = [&](int base, int i) { return stored[first[i]] > 0 ? stored[first[i]] : base + first[i]; };
    int optBase = -1;
    rows.allocateAlso = [&](Conn& c) {
        optBase = AllocateId(c, "drxrefoptimize", "id", true, n);
        return optBase >= 0;
    };
    rows.alsoInsert = [&](Conn& c, int base, int flag) {
        for (int i = 0; i < n; ++i)
            if (!Run(c,
                     "INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (?, ?, 0, ?, ?, ?)",
                     {optBase + i, sourceId, copyOf(base, i), fileNames[i], flag}))
                return false;
        // The ids are handed out while the rows may still be pending, so the map holds good only
        // once the call has returned true.
        if (copies)
            for (int i = 0; i < n; ++i) (*copies)[refPaths[i]] = copyOf(base, i);
        return true;
    };
    rows.alsoShow = [&](Conn& c, int from, int to) {
        return Run(c, "UPDATE drxrefoptimize SET flag = ? WHERE flag = ? AND fid = ? AND id >= ? AND id < ?",
                   {to, from, sourceId, optBase, optBase + n});
    };
    rows.alsoDrop = [&](Conn& c, int flag) {
        Run(c, "DELETE FROM drxrefoptimize WHERE flag = ? AND fid = ? AND id >= ? AND id < ?",
            {flag, sourceId, optBase, optBase + n});
    };
    // Runs even when rows.files is empty, since the index rows still have to be written.
    return StoreReferenceFiles(conn, rows, sizes, nullptr);
}

// A given copies map is the sole source: a path it lacks gets xrefid 0 without a query. With a
// null map the source drawing's newest shown copy is looked up, and 0 again means there is none.
bool WriteFrameXrefRows(Conn& conn, int fid, int version, const std::vector<std::string>& names,
                        const std::vector<std::string>& refPaths, int sourceId,
                        const ReferenceCopies* copies) {
    if (!conn.ok() || names.size() != refPaths.size()) return false;
    if (names.empty()) return true;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    const int base = AllocateId(conn, "drxrefoptimize", "id", true, static_cast<int>(names.size()));
    if (base < 0) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        int xrefId = 0;
        if (copies) {
            const auto it = copies->find(refPaths[i]);
            if (it != copies->end()) xrefId = it->second;
        } else {
            const auto stored = Rows(conn, "SELECT id FROM drfilexref WHERE fid = ? AND filepath = ? AND flag = 1 "
                                           "ORDER BY id DESC",
                                     {sourceId, refPaths[i]}, 1);
            if (!stored) return false;
            xrefId = stored->empty() ? 0 : IntOf((*stored)[0][0]);
        }
        if (!Run(conn,
                 "INSERT INTO drxrefoptimize (id, fid, version, xrefid, name, flag) VALUES (?, ?, ?, ?, ?, 0)",
                 {base + static_cast<int>(i), fid, version, xrefId, names[i]}))
            return false;
    }
    return tx.commit();
}

// Replaces the owner's files under that flag in one transaction; an empty list just removes them.
// As the transaction is open, StoreReferenceFiles takes its one-step path and the rows carry their
// final flag at once.
bool StoreOwnerReferenceFiles(Conn& conn, int ownerId, int flag, const std::vector<std::string>& paths) {
    if (!conn.ok()) return false;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    if (!Run(conn, "DELETE FROM drfilexref WHERE fid = ? AND flag = ?", {ownerId, flag})) return false;
    ReferenceRows rows;
    rows.fid = ownerId;
    rows.flag = flag;
    rows.span = static_cast<int>(paths.size());
    for (int i = 0; i < rows.span; ++i) {
        const std::string& path = paths[static_cast<size_t>(i)];
        const long kb = FileSizeKB(path);
        // A size that cannot be read ends the call before the commit, so the delete above does not
        // stand.
        if (kb < 0) return false;
        ReferenceRows::File f{i, BareFileName(path), path};
        f.size = static_cast<double>(kb);
        rows.files.push_back(f);
    }
    BlobSizes sizes;
    if (!rows.files.empty() && !StoreReferenceFiles(conn, rows, sizes, nullptr)) return false;
    return tx.commit();
}

}  // namespace dbops
