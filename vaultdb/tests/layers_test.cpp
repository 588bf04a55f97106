// The standard layers through the loaded library, on both engines.
#include <gtest/gtest.h>

#include "frame_support.h"

namespace {

class StandardLayers : public vt::EngineTest {
protected:
    void SetUp() override {
        vt::EngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it is
        // checked here before any statement runs without a database.
        if (IsSkipped() || HasFatalFailure()) return;
        sql("DELETE FROM xr_layermanager");
        sql("DELETE FROM xr_layertype");
        // Ids and names are ordered differently, A-类 being 2 and B-类 1, so sorting by id would not
        // pass for sorting by name.
        sql("INSERT INTO xr_layertype (id, name, remark) VALUES (1, 'B-类', 'second'), (2, 'A-类', NULL), "
            "(3, 'C-空', 'none')");
        // Layer 14's category has no row.
        sql("INSERT INTO xr_layermanager (id, layername, layertype, layercolor, remark) VALUES "
            "(11, 'WALL', 1, 7, NULL), (12, 'AXIS', 1, 1, '轴线'), (13, 'DOOR', 2, 3, NULL), (14, 'LOST', 9, 5, 'x')");
    }
};

TEST_P(StandardLayers, CategoriesInTheAskedOrder) {
    auto get = VT_BIND(lib(), getlayname);
    // The list starts with one element to show that the three categories are added after it,
    // giving four.
    std::vector<vaultdb::LayerTypeItem> types{{99, "caller's", ""}};
    ASSERT_EQ(get(types, true, false), 1);
    ASSERT_EQ(types.size(), 4u) << "appended";
    EXPECT_EQ(types[1].name, "A-类");
    EXPECT_EQ(types[1].remark, "") << "a null remark";
    EXPECT_EQ(types[2].id, 1);
    EXPECT_EQ(types[2].remark, "second");
    types.clear();
    ASSERT_EQ(get(types, false, false), 1);
    EXPECT_EQ(types[0].name, "C-空");
    types.clear();
    // Unsorted: ascending is not looked at; all three come.
    ASSERT_EQ(get(types, false, true), 1);
    EXPECT_EQ(types.size(), 3u);
}

TEST_P(StandardLayers, LayersOfACategoryAndAllLayers) {
    auto list = VT_BIND(lib(), getlayerlist);
    std::vector<vaultdb::LayerListItem> layers;
    // WALL has the lower id, yet AXIS comes first: layers are sorted by name.
    ASSERT_EQ(list(layers, 1, true, false), 1);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].layerName, "AXIS");
    EXPECT_EQ(layers[0].remark, "轴线");
    EXPECT_EQ(layers[1].layerName, "WALL");
    EXPECT_EQ(layers[1].remark, "") << "each element its own remark";
    EXPECT_EQ(layers[1].typeName, "B-类");
    EXPECT_EQ(layers[1].layerType, 1);
    EXPECT_EQ(layers[1].layerColor, 7);
    layers.clear();
    ASSERT_EQ(list(layers, 1, false, false), 1);
    EXPECT_EQ(layers[0].layerName, "WALL");
    layers.clear();
    EXPECT_EQ(list(layers, 3, true, false), 1) << "a category without layers";
    EXPECT_TRUE(layers.empty());
    // Layer 14 does belong to type 9, but without a category row it is not listed, and the call
    // still succeeds.
    EXPECT_EQ(list(layers, 9, true, false), 1) << "a layer whose category row is missing";
    EXPECT_TRUE(layers.empty());

    std::vector<vaultdb::LayerItem> all;
    ASSERT_EQ(VT_BIND(lib(), getlayinfo)(all), 1);
    ASSERT_EQ(all.size(), 4u);
    bool lost = false;
    for (const auto& l : all) {
        // This list leaves category and text unset, so layer 14 appears in it like the others.
        EXPECT_EQ(l.layerType, 0);
        EXPECT_EQ(l.text, "");
        if (l.id == 14) lost = l.layerName == "LOST" && l.layerColor == 5;
    }
    EXPECT_TRUE(lost);
}

ZT_INSTANTIATE_ENGINES(StandardLayers);

}  // namespace
