/*
 * Deletes drawings, single versions of a drawing and source rows from the main catalog, and the
 * matching BLOB rows from a separate storage server where the drawing has one. The storage server
 * is opened first, the main catalog is changed in one transaction per drawing, and the storage
 * server follows in its own transaction after that commit. The two databases do not share a
 * transaction, so a false result can also come after the main rows are gone. A source row goes
 * only when no drawing that is to stay still refers to it.
 */
#include "dbops/drawings/deletion.h"

#include <algorithm>
#include <string>

#include "dbops/drawings/rows.h"
#include "dbops/projects/moved_out.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/statements.h"

namespace dbops {

using dataaccess::CAdoDatabase;
using stmt::IntOf;
using stmt::Rows;
using stmt::Run;

namespace {

// The rows of the drawing that every deletion removes, in the main catalog.
bool deleteDrawingRows(Conn& conn, int fid) {
    // The chain stops at the first failed statement, so it has to run inside the caller's
    // transaction. The drfiles row is left out because callers still need its srcfid, and the
    // drxrefoptimize rows because they may have to stay for an attachment.
    return Run(conn, "DELETE FROM drfilehistory WHERE fid = ?", {fid}) &&
           Run(conn, "DELETE FROM drattributes WHERE fid = ?", {fid}) &&
           Run(conn, "DELETE FROM batchprnstat WHERE fid = ?", {fid}) &&
           Run(conn, "DELETE FROM security WHERE fid = ?", {fid});
}

// In drxrefoptimize, fid holds a source id where flag is 1 and a drawing's fid where flag is 0.
// Without the flag condition, the links of a drawing that happens to have the same number would go
// too.
bool deleteSourceRows(Conn& conn, int sourceId) {
    return Run(conn, "DELETE FROM drsrcfiles WHERE id = ?", {sourceId}) &&
           Run(conn, "DELETE FROM drfilexref WHERE fid = ? AND flag = 1", {sourceId}) &&
           Run(conn, "DELETE FROM drxrefoptimize WHERE fid = ? AND flag = 1", {sourceId});
}

// 1 when the drawing is attached to a design-data message, 0 not, -1.
int isAttachment(Conn& conn, int fid) {
    return stmt::AnyRow(conn, "SELECT id FROM intermsg_files WHERE fileid = ?", {fid});
}

// The storage server that keeps the drawing's BLOB rows, opened; ok() false
// when it cannot be. Without one, no server.
struct StorageServer {
    // Stays false until open finds a server for the drawing; remove is then a successful no-op.
    bool used = false;
    CAdoDatabase db;
    bool open(Conn& main, int fid) {
        std::string server;
        if (isdbLinkServer(main, fid, server, false) != 1) return true;
        used = true;
        return OpenStorageServer(main, db, server);
    }
    // The BLOB rows, after the main catalog's commit.
    bool remove(const std::vector<int>& versions, bool allVersions, int fid, int sourceId) {
        // Nothing to do when the drawing has no storage server, or when open was never called, as
        // in DeleteStoredDrawings without withSource.
        if (!used) return true;
        Conn dist = Conn::Use(db);
        stmt::Transaction tx(dist);
        if (!tx.begun()) return false;
        // With allVersions the whole history goes in one statement and the version list is
        // expected to be empty. Once ok is false, the later statements and the commit are skipped.
        bool ok = allVersions ? Run(dist, "DELETE FROM drfilehistory WHERE fid = ?", {fid}) : true;
        for (int v : versions) ok = ok && Run(dist, "DELETE FROM drfilehistory WHERE fid = ? AND version = ?", {fid, v});
        // A sourceId of 0 means that the source stays, so its row is left alone here as well.
        if (sourceId > 0) ok = ok && Run(dist, "DELETE FROM drsrcfiles WHERE id = ?", {sourceId});
        ok = ok && tx.commit();
        db.Close();
        return ok;
    }
};

}  // namespace

// With whole set, the drawing goes completely and versions and newLastVersion are ignored.
// Otherwise only the listed versions go and the drfiles row stays.
bool DeleteStoredDrawing(Conn& conn, int fid, bool whole, const std::set<int>& versions, int newLastVersion) {
    if (!conn.ok()) return false;
    StorageServer server;
    // Opened before the main transaction, so a storage server that cannot be reached stops the
    // deletion while the catalog is still untouched.
    if (!server.open(conn, fid)) return false;
    std::vector<int> removed;
    int goneSource = 0;
    {
        // The inner block ends the main transaction before the storage server is touched. An early
        // return in it leaves the transaction uncommitted.
        stmt::Transaction tx(conn);
        if (!tx.begun() || !DrawingOpenToWrites(conn, fid)) return false;
        if (whole) {
            if (!deleteDrawingRows(conn, fid)) return false;
            // The source id must be read before the drfiles row is deleted, since that row is the
            // only place it is taken from.
            const auto src = Rows(conn, "SELECT srcfid FROM drfiles WHERE fid = ?", {fid}, 1);
            if (!src) return false;
            if (!Run(conn, "DELETE FROM drfiles WHERE fid = ?", {fid}) ||
                !Run(conn, "DELETE FROM drxrefoptimize WHERE fid = ? AND flag = 0", {fid}))
                return false;
            const int sourceId = src->empty() ? 0 : IntOf((*src)[0][0]);
            if (sourceId > 0) {
                // Asked after the drawing's own drfiles row is gone, so the drawing does not count
                // as a user of its source. With source 7 shared by drawings 4 and 5, deleting 4
                // still finds 5 and keeps the source; deleting 5 later finds none and removes it.
                const int used = stmt::AnyRow(conn, "SELECT fid FROM drfiles WHERE srcfid = ?", {sourceId});
                if (used < 0) return false;
                if (used == 0) {
                    if (!deleteSourceRows(conn, sourceId)) return false;
                    goneSource = sourceId;
                }
            }
        } else {
            // The stored versions are walked, not the requested ones, so a request for a version
            // that does not exist is ignored. With 1, 2 and 3 stored and {2, 7} requested, removed
            // ends up as {2}, and only that version is deleted on the storage server.
            const auto rows = Rows(conn, "SELECT version FROM drfilehistory WHERE fid = ?", {fid}, 1);
            if (!rows) return false;
            for (const auto& r : *rows) {
                const int v = IntOf(r[0]);
                if (!versions.count(v)) continue;
                if (!Run(conn, "DELETE FROM drfilehistory WHERE fid = ? AND version = ?", {fid, v}) ||
                    !Run(conn, "DELETE FROM drxrefoptimize WHERE fid = ? AND flag = 0 AND version = ?", {fid, v}))
                    return false;
                removed.push_back(v);
            }
            // The value is written as given, even when no version matched. The caller has to work
            // out which version is the last one left.
            if (!Run(conn, "UPDATE drfiles SET lastversion = ? WHERE fid = ?", {newLastVersion, fid})) return false;
        }
        if (!tx.commit()) return false;
    }
    return server.remove(removed, whole, fid, goneSource);
}

// An empty list succeeds. Each drawing has its own transaction, so when a later one fails, those
// before it stay deleted although the result is false.
bool DeleteStoredDrawings(Conn& conn, const std::vector<int>& fids, bool withSource) {
    if (!conn.ok()) return false;
    if (fids.empty()) return true;
    int sourceId = 0;
    bool sourceGoes = false;
    if (withSource) {
        // The source is taken from the first drawing only; the list is expected to share it. A
        // result of 0 means there is no source to consider.
        sourceId = ReadDrFileSrcFid(conn, fids[0], 0);
        if (sourceId < 0) return false;
        if (sourceId > 0) {
            // The source stays while a drawing outside the list was cut from it.
            const auto users = Rows(conn, "SELECT fid FROM drfiles WHERE srcfid = ?", {sourceId}, 1);
            if (!users) return false;
            // With fids {4, 5}, users {4, 5} let the source go, while users {4, 5, 9} keep it
            // because of 9. This is decided once, before the loop, because the loop deletes the
            // drfiles rows it is based on.
            sourceGoes = std::all_of(users->begin(), users->end(), [&](const stmt::Row& r) {
                return std::find(fids.begin(), fids.end(), IntOf(r[0])) != fids.end();
            });
        }
    }
    for (const int fid : fids) {
        StorageServer server;
        // Only withSource opens the storage server; otherwise the remove call at the end of the
        // loop returns true at once.
        if (withSource && !server.open(conn, fid)) return false;
        {
            stmt::Transaction tx(conn);
            if (!tx.begun() || !DrawingOpenToWrites(conn, fid)) return false;
            // Read while the drawing's drfiles row still exists; that row is deleted last in this
            // transaction.
            const int ownSource = ReadDrFileSrcFid(conn, fid, 0);
            if (ownSource < 0 || !deleteDrawingRows(conn, fid)) return false;
            if (sourceGoes) {
                // Runs again for each further drawing in the list, where it finds no row and
                // changes nothing.
                if (!Run(conn, "DELETE FROM drsrcfiles WHERE id = ?", {sourceId})) return false;
                // The source's reference files go unless a message's attachment still links into them.
                const int linked = stmt::AnyRow(conn, "SELECT id FROM drxrefoptimize WHERE fid = ? AND flag = 0", {fid});
                if (linked < 0) return false;
                if (linked == 1) {
                    // Looks for a reference file of this drawing whose drfilexref.fid also occurs
                    // among the references of an attached drawing. One match is enough to keep the
                    // reference rows.
                    const int needed = stmt::AnyRow(
                        conn,
                        "SELECT o.id FROM drxrefoptimize o JOIN drfilexref x ON x.id = o.xrefid "
                        "WHERE o.fid = ? AND o.flag = 0 AND x.fid IN (SELECT x2.fid FROM drfilexref x2 "
                        "JOIN drxrefoptimize o2 ON o2.xrefid = x2.id JOIN intermsg_files m ON m.fileid = o2.fid)",
                        {fid});
                    if (needed < 0) return false;
                    // The first statement finds its links through drfilexref, so it has to run
                    // before the last one deletes rows from that table.
                    if (needed == 0 &&
                        (!Run(conn, "DELETE FROM drxrefoptimize WHERE xrefid IN (SELECT id FROM drfilexref WHERE fid = ?)",
                              {ownSource}) ||
                         !Run(conn, "DELETE FROM drxrefoptimize WHERE fid = ? AND flag = 0", {fid}) ||
                         !Run(conn, "DELETE FROM drxrefoptimize WHERE fid = ? AND flag = 1", {sourceId}) ||
                         !Run(conn, "DELETE FROM drfilexref WHERE fid = ? AND flag = 1", {sourceId})))
                        return false;
                }
            }
            // An attached drawing keeps its own flag 0 links even though its drfiles row goes. A
            // failed query ends the deletion instead of counting as not attached.
            const int attached = isAttachment(conn, fid);
            if (attached < 0) return false;
            if (attached == 0 && !Run(conn, "DELETE FROM drxrefoptimize WHERE fid = ? AND flag = 0", {fid}))
                return false;
            if (!Run(conn, "DELETE FROM drfiles WHERE fid = ?", {fid})) return false;
            if (!tx.commit()) return false;
        }
        if (!server.remove({}, true, fid, sourceGoes ? sourceId : 0)) return false;
    }
    return true;
}

// Refuses ids of 0 and below, which stand for no source elsewhere in this code.
bool DeleteUnusedSourceRow(Conn& conn, int sourceId) {
    if (!conn.ok() || sourceId <= 0) return false;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    // A row that is not there is not taken back: nothing was done.
    if (stmt::AnyRow(conn, "SELECT id FROM drsrcfiles WHERE id = ?", {sourceId}) != 1) return false;
    // Compared with 0, not with 1, so that a failed query also keeps the source instead of passing
    // for unused.
    if (stmt::AnyRow(conn, "SELECT fid FROM drfiles WHERE srcfid = ?", {sourceId}) != 0) return false;
    return deleteSourceRows(conn, sourceId) && tx.commit();
}

}  // namespace dbops
