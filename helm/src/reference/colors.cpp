/*
 * Converts colour texts to palette numbers, swatch indices and RGB values. The swatches do not run
 * in colour order: 1 to 9 and 250 to 255 sit at their number less one, while 10 to 249 fill rows
 * of 24, one row for each last digit. The two digit tables work in opposite directions and must
 * stay inverses, or a swatch shows another colour than its text.
 */
#include "reference/colors.h"

#include <cstdlib>

namespace helm {

namespace {

const char* const kNames[7] = {"红色", "黄色", "绿色", "青色", "蓝色", "紫色", "白色"};

// The palette rows by the last digit of a colour from 10 to 249.
constexpr int kRowOfDigit[10] = {4, 5, 3, 6, 2, 7, 1, 8, 0, 9};
constexpr int kDigitOfRow[10] = {8, 6, 4, 2, 0, 1, 3, 5, 7, 9};

// Clamped so that the result fits an int and a caller can subtract one without overflow; 300 stays
// 300 and is left to the caller's range test.
int leadingNumber(const std::string& text) {
    // atol reads blanks, a sign and digits; anything past 32 bits is no colour anyway.
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return n > 100000 ? 100000 : n < -100000 ? -100000 : int(n);
}

unsigned rgb(int r, int g, int b) { return unsigned(r) << 16 | unsigned(g) << 8 | unsigned(b); }

}  // namespace

int ColorTextToImage(const std::string& text) {
    for (int i = 0; i < 7; ++i)
        if (text == kNames[i]) return i;
    const int n = leadingNumber(text);
    // Colour 30 has digit 0 and so row 4: 8 + 96 + 3 = 107. SwatchRgb(107) gets back r = 4, k = 3
    // and from them 30.
    if (n >= 10 && n <= 248) return 8 + 24 * kRowOfDigit[n % 10] + n / 10;
    const int index = n - 1;
    // 256 gives the invalid mark; 257 and above give -1, as 0 does.
    return index >= 0 && index <= kInvalidSwatch ? index : -1;
}

std::string ColorNumberToText(int number) {
    return number >= 1 && number <= 7 ? kNames[number - 1] : std::to_string(number);
}

int ColorTextToNumber(const std::string& text) {
    for (int i = 0; i < 7; ++i)
        if (text == kNames[i]) return i + 1;
    return leadingNumber(text);
}

bool IsValidColorText(const std::string& text) {
    const int index = ColorTextToImage(text);
    return index >= 0 && index < kInvalidSwatch;
}

unsigned ColorRgb(int n) {
    static const unsigned fixed[10] = {0,        0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    static const int greys[6] = {51, 91, 132, 173, 214, 255};
    if (n >= 1 && n <= 9) return fixed[n];
    if (n >= 250 && n <= 255) return rgb(greys[n - 250], greys[n - 250], greys[n - 250]);
    if (n < 10 || n > 249) return 0;
    // Hues in steps of 15 degrees; the last digit gives the brightness, odd ones half-saturated.
    static const int levels[5] = {255, 204, 153, 127, 76};
    const int digit = n % 10, hue = (n / 10 - 1) * 15;
    // Colour 31: hue 30, max 255, min 127, f 0.5, up 191, so the result is 0xFFBF7F.
    const double max = levels[digit / 2], min = digit % 2 ? int(max) / 2 : 0;
    const double f = (hue % 60) / 60.0, up = min + (max - min) * f, down = max - (max - min) * f;
    double r = 0, g = 0, b = 0;
    switch (hue / 60) {
    case 0: r = max, g = up, b = min; break;
    case 1: r = down, g = max, b = min; break;
    case 2: r = min, g = max, b = up; break;
    case 3: r = min, g = down, b = max; break;
    case 4: r = up, g = min, b = max; break;
    default: r = max, g = min, b = down; break;
    }
    return rgb(int(r), int(g), int(b));
}

unsigned SwatchRgb(int swatch) {
    if (swatch >= 0 && swatch <= 8) return ColorRgb(swatch + 1);
    if (swatch >= 9 && swatch <= 248) {
        const int r = (swatch - 9) / 24, k = (swatch - 9) % 24 + 1;
        return ColorRgb(10 * k + kDigitOfRow[r]);
    }
    if (swatch >= 249 && swatch <= 254) return ColorRgb(swatch + 1);
    return 0xFFFFFF;
}

}  // namespace helm
