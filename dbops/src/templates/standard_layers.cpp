#include "dbops/templates/standard_layers.h"

#include "adodb/sql.h"
#include "dbops/sql/statements.h"

namespace dbops {

namespace {

std::string orderBy(Conn& c, const char* column, bool ascending, bool unsorted) {
    if (unsorted) return {};
    return std::string(" ORDER BY ") + adodb::sql::GbkOrder(c.engine(), column) + (ascending ? " ASC" : " DESC");
}

}  // namespace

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
    for (const auto& r : *rows)
        layers.push_back({stmt::IntOf(r[0]), stmt::StoredText(r[1], 127), stmt::StoredText(r[2], 127), stmt::IntOf(r[5]),
                          stmt::IntOf(r[3]), stmt::StoredText(r[4], 127)});
    return 1;
}

int getlayinfo(Conn& c, std::vector<LayerRow>& layers) {
    if (!c.ok()) return 0;
    auto rows = stmt::Rows(c, "SELECT id, layername, layertype, layercolor FROM xr_layermanager", {}, 4);
    if (!rows) return 0;
    for (const auto& r : *rows) layers.push_back({stmt::IntOf(r[0]), stmt::StoredText(r[1], 511), stmt::IntOf(r[3])});
    return 1;
}

}  // namespace dbops
