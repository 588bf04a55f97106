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

// The category a layer that is no standard layer belongs to; it has no row.
inline constexpr const char* kUnknownLayerType = "未知类别图层";
inline constexpr const char* kUnknownLayerTypeRemark = "没有对应类别的图层";

// The categories by name (trimmed), then the unknown category with id 0;
// false (nothing of the unknown one) when the statement fails.
bool GetLayerTypeList(Conn& c, std::vector<std::string>& names, std::vector<unsigned>& ids,
                      std::vector<std::string>& remarks);
// One category name per layer name, in order: the category of lowest id
// among the standard layers of that name, or the unknown category.
bool GetLayerTypeOfLayer(Conn& c, const std::vector<std::string>& layerNames, std::vector<std::string>& typeNames);
// One id per category name, in order: its row's id, or 0 for a name without one.
bool GetLayerTypeId(Conn& c, const std::vector<std::string>& typeNames, std::vector<unsigned>& ids);

}  // namespace dbops
