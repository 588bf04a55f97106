/*
 * Reads the standard layers and their types from xr_layermanager and xr_layertype. The list
 * readers append one entry per row to the caller's vectors, while the two per-name lookups share
 * perName and append one value per key. None of them clears its output first, so a caller that
 * wants only the new rows passes empty vectors. Each checks the connection before its first
 * statement.
 */
#include "dbops/templates/standard_layers.h"


#include "adodb/sql.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"

namespace dbops {

namespace {

// unsorted wins over ascending: the clause is then empty and the database picks the row order.
std::string orderBy(Conn& c, const char* column, bool ascending, bool unsorted) {
    if (unsorted) return {};
    return std::string(" ORDER BY ") + adodb::sql::GbkOrder(c.engine(), column) + (ascending ? " ASC" : " DESC");
}

std::string trimmedLayer(const adodb::Variant& v) { return TrimWhiteSpace(stmt::StoredText(v, 259)); }

// One value per key, in order, each the first row's or the fallback: the
// shape of both per-name lookups.
template <class T, class Read>
bool perName(Conn& c, const std::string& sql, const std::vector<std::string>& keys, std::vector<T>& out,
             const T& fallback, Read read) {
    if (!c.ok()) return false;
    for (const std::string& key : keys) {
        auto rows = stmt::Rows(c, sql, {key}, 1);
        // Values are appended as they are read, so a failure at the third key leaves the first two
        // in out.
        if (!rows) return false;
        out.push_back(rows->empty() ? fallback : read((*rows)[0][0]));
    }
    return true;
}

}  // namespace

// The three vectors run in parallel: one index names the same type in each of them.
bool GetLayerTypeList(Conn& c, std::vector<std::string>& names, std::vector<unsigned>& ids,
                      std::vector<std::string>& remarks) {
    if (!c.ok()) return false;
    auto rows = stmt::Rows(c, "SELECT id, name, remark FROM xr_layertype ORDER BY " + adodb::sql::GbkOrder(c.engine(), "name"),
                           {}, 3);
    if (!rows) return false;
    for (const auto& r : *rows) {
        names.push_back(trimmedLayer(r[1]));
        remarks.push_back(trimmedLayer(r[2]));
        ids.push_back(static_cast<unsigned>(stmt::IntOf(r[0])));
    }
    // The unknown type goes last with id 0, the same id GetLayerTypeId gives for a name it does
    // not find.
    names.emplace_back(kUnknownLayerType);
    remarks.emplace_back(kUnknownLayerTypeRemark);
    ids.push_back(0);
    return true;
}

// A layer listed under several types gets the one with the lowest type id, as perName takes the
// first row. A layer without a type gets kUnknownLayerType.
bool GetLayerTypeOfLayer(Conn& c, const std::vector<std::string>& layerNames, std::vector<std::string>& typeNames) {
    return perName<std::string>(c,
                                "SELECT t.name FROM xr_layermanager m, xr_layertype t "
                                "WHERE m.layername = ? AND m.layertype = t.id ORDER BY t.id ASC",
                                layerNames, typeNames, kUnknownLayerType, trimmedLayer);
}

bool GetLayerTypeId(Conn& c, const std::vector<std::string>& typeNames, std::vector<unsigned>& ids) {
    return perName<unsigned>(c, "SELECT id FROM xr_layertype WHERE name = ?", typeNames, ids, 0u,
                             [](const adodb::Variant& v) { return static_cast<unsigned>(stmt::IntOf(v)); });
}

int getlayname(Conn& c, std::vector<LayerTypeRow>& types, bool ascending, bool unsorted) {
    if (!c.ok()) return 0;
    // Taken by position: id, name, remark as the table declares them.
    auto rows = stmt::Rows(c, "SELECT * FROM xr_layertype" + orderBy(c, "name", ascending, unsorted), {}, 3);
    if (!rows) return 0;
    for (const auto& r : *rows) types.push_back({stmt::IntOf(r[0]), stmt::StoredText(r[1], 127), stmt::StoredText(r[2], 127)});
    return 1;
}

int getlayerlist(Conn& c, std::vector<LayerListRow>& layers, int layerType, bool ascending, bool unsorted) {
    if (!c.ok()) return 0;
    auto rows = stmt::Rows(c,
                           "SELECT m.id, m.layername, t.name, m.layercolor, m.remark, m.layertype "
                           "FROM xr_layermanager m, xr_layertype t WHERE m.layertype = ? AND t.id = m.layertype" +
                               orderBy(c, "m.layername", ascending, unsorted),
                           {layerType}, 6);
    if (!rows) return 0;
    // The row type takes the layer type before the colour, so r[5] precedes r[3]. A layer whose
    // type has no row in xr_layertype is not listed, because of the join.
    for (const auto& r : *rows)
        layers.push_back({stmt::IntOf(r[0]), stmt::StoredText(r[1], 127), stmt::StoredText(r[2], 127), stmt::IntOf(r[5]),
                          stmt::IntOf(r[3]), stmt::StoredText(r[4], 127)});
    return 1;
}

int getlayinfo(Conn& c, std::vector<LayerRow>& layers) {
    if (!c.ok()) return 0;
    auto rows = stmt::Rows(c, "SELECT id, layername, layertype, layercolor FROM xr_layermanager", {}, 4);
    if (!rows) return 0;
    // The colour is the fourth column; r[2], the layer type, is passed over.
    for (const auto& r : *rows) layers.push_back({stmt::IntOf(r[0]), stmt::StoredText(r[1], 511), stmt::IntOf(r[3])});
    return 1;
}

}  // namespace dbops
