#pragma once
// Layer colours: the colour numbers 1 to 255 of the CAD palette, their texts
// (a name for 1 to 7, else the number) and the swatch images that show them.
#include <string>

namespace helm {

// Swatch images: 0 to 254 one per colour, 255 the invalid mark.
inline constexpr int kSwatchCount = 256, kInvalidSwatch = 255;

// The swatch of a colour text; -1 when no image fits (0 and below).
int ColorTextToImage(const std::string& text);
// The name for 1 to 7, otherwise the number in decimal.
std::string ColorNumberToText(int number);
// 1 to 7 for the seven names, otherwise the decimal number at the start of
// the text (0 when there is none).
int ColorTextToNumber(const std::string& text);
// Whether the text names a colour: a name or a number from 1 to 255.
bool IsValidColorText(const std::string& text);
// The colour a swatch shows, 0xRRGGBB; the invalid mark gives white.
unsigned SwatchRgb(int swatch);
// The colour number's RGB, 0xRRGGBB, as the CAD host shows it; 0 outside 1 to 255.
unsigned ColorRgb(int number);

}  // namespace helm
