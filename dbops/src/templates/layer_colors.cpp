/*
 * Turns layer colours 1 to 7 into their names and back, with other numbers as plain digits, and
 * lays colours out as swatch positions.
 */
#include "dbops/templates/layer_colors.h"

#include <cstdlib>

namespace dbops {

namespace {
constexpr const char* kColorNames[] = {"红色", "黄色", "绿色", "青色", "蓝色", "紫色", "白色"};
}  // namespace

std::string LayerColorText(int color) {
    if (color >= 1 && color <= 7) return kColorNames[color - 1];
    return std::to_string(color);
}

int LayerColorFromText(const std::string& text) {
    for (int i = 0; i < 7; ++i)
        if (text == kColorNames[i]) return i + 1;
    return std::atoi(text.c_str());
}

int LayerSwatchIndex(int c) {
    if (c == 0) return -1;
    if (c <= 9 || c >= 249) return c - 1;
    // The last digit picks a strip of 24, the rest the place in it: 10 gives 8 + 96 + 1 = 105, 18
    // gives 9.
    static constexpr int kStrip[10] = {4, 5, 3, 6, 2, 7, 1, 8, 0, 9};
    return 8 + 24 * kStrip[c % 10] + c / 10;
}

std::vector<int> LayerSwatchColors() {
    std::vector<int> colorAt(kLayerSwatchCount, 0);
    for (int c = 1; c <= 255; ++c)
        if (const int i = LayerSwatchIndex(c); i >= 0 && i < kLayerSwatchCount) colorAt[static_cast<size_t>(i)] = c;
    return colorAt;
}

}  // namespace dbops
