// Standard layers for the CAD modules.
#include "dbops/templates/standard_layers.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

// The export and the dbops operation share a name, so the call inside has to be qualified with
// dbops.
VAULTDB_EXPORT int getlayname(std::vector<vaultdb::LayerTypeItem>& types, bool ascending, bool unsorted) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::LayerTypeRow> rows;
        const int r = dbops::getlayname(c, rows, ascending, unsorted);
        // Rows are added behind what the caller's list already holds, and before the result is
        // looked at by anyone.
        for (const auto& t : rows) types.push_back({t.id, t.name, t.remark});
        return r;
    });
}

VAULTDB_EXPORT int getlayerlist(std::vector<vaultdb::LayerListItem>& layers, int layerType, bool ascending,
                                bool unsorted) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::LayerListRow> rows;
        const int r = dbops::getlayerlist(c, rows, layerType, ascending, unsorted);
        // Positional initialisation: the values must stay in the field order of LayerListItem.
        for (const auto& l : rows) layers.push_back({l.id, l.layerName, l.typeName, l.layerType, l.layerColor, l.remark});
        return r;
    });
}

VAULTDB_EXPORT int getlayinfo(std::vector<vaultdb::LayerItem>& layers) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::LayerRow> rows;
        const int r = dbops::getlayinfo(c, rows);
        // This listing supplies id, name and colour; the other fields are filled with empty text
        // and zeros so that the record is complete.
        for (const auto& l : rows) layers.push_back({l.id, l.layerName, std::string(), 0, l.layerColor, 0});
        return r;
    });
}
