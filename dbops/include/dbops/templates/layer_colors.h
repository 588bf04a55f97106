#pragma once
// The colours of the standard layers as the layer lists show them: the
// named colours and the swatch pictures of the colour indexes.
#include <string>
#include <vector>

namespace dbops {

// The text a layer colour shows: the names of colours 1 to 7, else the number.
std::string LayerColorText(int color);
// The colour a text stands for (the reverse of LayerColorText).
int LayerColorFromText(const std::string& text);
// The swatch picture of a colour in the strip of 9 + 10 x 24 + 7 pictures:
// n - 1 below 10 and above 248, else 8 + 24 r + n / 10 with r by the last
// digit; -1 for colour 0 (none).
int LayerSwatchIndex(int color);
inline constexpr int kLayerSwatchCount = 9 + 10 * 24 + 7;
// The colour each swatch picture shows, in picture order (0 for none).
std::vector<int> LayerSwatchColors();

}  // namespace dbops
