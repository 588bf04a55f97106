/*
 * Stores a CAD reference drawing with its layers, gists and file, and reads back the gists and the
 * drawings of a project. InsertCADXref does its writing in one transaction, with the drawing's id
 * and version tying the rows together. The reading functions append to the caller's vectors
 * without clearing them, and a call that fails halfway may already have added entries.
 */
#include "dbops/xrefs/reference_drawings.h"

#include <cmath>

#include "dataaccess/blob_transfer.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {

std::string nameOf(const adodb::Variant& v) { return TrimWhiteSpace(stmt::StoredText(v, 259)); }

// The point is stored as it was shown: three decimals.
double threeDecimals(double v) { return std::round(v * 1000.0) / 1000.0; }

// No rows is a success that adds nothing. The queries given here have no ORDER BY, so with
// firstOnly the database decides which row is first.
bool appendNames(Conn& c, const std::string& sql, const adodb::Params& params, std::vector<std::string>& out,
                 bool firstOnly) {
    auto rows = stmt::Rows(c, sql, params, 1);
    if (!rows) return false;
    for (const auto& r : *rows) {
        out.push_back(nameOf(r[0]));
        if (firstOnly) break;
    }
    return true;
}

}  // namespace

bool GetXrefGistList(Conn& c, int xrefId, std::vector<std::string>& bases, std::vector<std::string>& defaults) {
    if (!c.ok()) return false;
    if (xrefId == 0) {
        // NULL <> ? is not true in SQL, so without the IS NULL test a gist that has no number
        // would be missing from bases.
        return appendNames(c, "SELECT name FROM xr_gist WHERE number IS NULL OR number <> ?", {kDefaultGistNumber},
                           bases, false) &&
               appendNames(c, "SELECT name FROM xr_gist WHERE number = ?", {kDefaultGistNumber}, defaults, true);
    }
    // NOT IN is never true against a list that holds a NULL. With gists 1, 2, 3 and the list (2,
    // NULL), bases would come out empty; with the NULL filtered out it gets 1 and 3.
    const std::string applied = "(SELECT gistid FROM xr_xrefdelgistid WHERE xrefid = ? AND gistid IS NOT NULL)";
    return appendNames(c, "SELECT name FROM xr_gist WHERE id NOT IN " + applied, {xrefId}, bases, false) &&
           appendNames(c, "SELECT name FROM xr_gist WHERE id IN " + applied, {xrefId}, defaults, true);
}

// A name without a gist is skipped, so ids and numbers match each other by index but not names:
// three names with the second unknown give two entries.
bool GetXrefGist(Conn& c, const std::vector<std::string>& names, std::vector<std::string>& numbers,
                 std::vector<unsigned>& ids) {
    if (!c.ok()) return false;
    for (const std::string& name : names) {
        auto rows = stmt::Rows(c, "SELECT id, number FROM xr_gist WHERE name = ?", {name}, 2);
        if (!rows) return false;
        if (rows->empty()) continue;
        ids.push_back(static_cast<unsigned>(stmt::IntOf((*rows)[0][0])));
        numbers.push_back(nameOf((*rows)[0][1]));
    }
    return true;
}

bool InsertCADXref(Conn& c, const XrefRecord& r, int* storedId) {
    if (!c.ok()) return false;
    try {
        stmt::Transaction tx(c);
        if (!tx.begun()) return false;
        // A nonzero id is kept, which lets a further version be stored under an existing drawing's
        // id; 0 asks for a new one.
        const int id = r.xrefId != 0 ? r.xrefId : AllocateId(c, "xr_cadxref", "id");
        if (id < 0) return false;
        if (!stmt::Run(c,
                       "INSERT INTO xr_cadxref (id, version, name, insertpntx, insertpnty, pid, regionid, specid) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       {id, r.version, r.name, threeDecimals(r.insertX), threeDecimals(r.insertY), r.projectId,
                        r.regionId, r.specialtyId}))
            return false;
        if (!r.layerNames.empty()) {
            // One call reserves a run of ids for all the layers: three layers with first = 20 are
            // stored as 20, 21 and 22.
            const int first = AllocateId(c, "xr_xreflayermanager", "id", false, static_cast<int>(r.layerNames.size()));
            if (first < 0) return false;
            for (size_t i = 0; i < r.layerNames.size(); ++i) {
                // layerTypes may be shorter than layerNames; a layer without a type gets 0.
                const int type = i < r.layerTypes.size() ? static_cast<int>(r.layerTypes[i]) : 0;
                if (!stmt::Run(c,
                               "INSERT INTO xr_xreflayermanager (id, xrefid, xrefversion, layername, layertype) "
                               "VALUES (?, ?, ?, ?, ?)",
                               {first + static_cast<int>(i), id, r.version, r.layerNames[i], type}))
                    return false;
            }
        }
        if (!r.gistIds.empty()) {
            const int first = AllocateId(c, "xr_xrefdelgistid", "id", false, static_cast<int>(r.gistIds.size()));
            if (first < 0) return false;
            for (size_t j = 0; j < r.gistIds.size(); ++j)
                if (!stmt::Run(c,
                               "INSERT INTO xr_xrefdelgistid (id, xrefid, xrefversion, gistid) VALUES (?, ?, ?, ?)",
                               {first + static_cast<int>(j), id, r.version, static_cast<int>(r.gistIds[j])}))
                    return false;
        }
        // Comes after the insert because the blob goes into the row found by this id and version.
        if (!dataaccess::WriteFileToBlob2(c.db(), "xr_cadxref", "id", "version", "fblob", id, r.version, r.path))
            return false;
        if (!tx.commit()) return false;
        // Set only after the commit, so the caller never gets the id of a drawing that was not
        // stored.
        if (storedId) *storedId = id;
        return true;
    } catch (...) {
        return false;
    }
}

// Lists a drawing only by its highest version, and that maximum is taken over all its rows,
// whatever their region. If version 1 is in region 2 and version 2 in region 3, asking for region
// 2 does not list it. The four vectors grow together, one entry per drawing.
bool GetCADXrefList(Conn& c, int projectId, int regionId, int specialtyId, std::vector<unsigned>& ids,
                    std::vector<std::string>& names, std::vector<double>& xs, std::vector<double>& ys) {
    if (!c.ok()) return false;
    auto rows = stmt::Rows(c,
                           "SELECT x.id, x.name, x.insertpntx, x.insertpnty FROM xr_cadxref x "
                           "WHERE x.pid = ? AND x.regionid = ? AND x.specid = ? "
                           "AND x.version = (SELECT MAX(v.version) FROM xr_cadxref v WHERE v.id = x.id)",
                           {projectId, regionId, specialtyId}, 4);
    if (!rows) return false;
    for (const auto& row : *rows) {
        ids.push_back(static_cast<unsigned>(stmt::IntOf(row[0])));
        names.push_back(nameOf(row[1]));
        xs.push_back(stmt::RealOf(row[2]));
        ys.push_back(stmt::RealOf(row[3]));
    }
    return true;
}

}  // namespace dbops
