#pragma once
// The institute's standard layers as the CAD modules read them: the layer
// categories (XR_LayerType), the layers of one category with the category's
// name, and every layer (XR_LayerManager). Readers append one element per row
// and leave what they appended when a statement fails.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

struct LayerTypeRow {
    int id = 0;
    std::string name;
    std::string remark;
};

struct LayerListRow {
    int id = 0;
    std::string layerName;
    std::string typeName;
    int layerType = 0;
    int layerColor = 0;
    std::string remark;
};

struct LayerRow {
    int id = 0;
    std::string layerName;
    int layerColor = 0;
};

// The categories, by name (ascending or not) unless unsorted. 1 / 0.
int getlayname(Conn& c, std::vector<LayerTypeRow>& types, bool ascending, bool unsorted);
// The layers of a category that has its row, by layer name unless unsorted. 1 / 0.
int getlayerlist(Conn& c, std::vector<LayerListRow>& layers, int layerType, bool ascending, bool unsorted);
// Every layer in the server's order. 1 / 0.
int getlayinfo(Conn& c, std::vector<LayerRow>& layers);

}  // namespace dbops
