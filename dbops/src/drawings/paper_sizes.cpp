/*
 * Turns a sheet's two sides into a paper size number, class times ten plus step, through one table
 * of standard sheets. PaperSizeNumber wants an exact match, NearestPaperSizeNumber settles for the
 * closest. A row's index in the table is its class number, so the order of the rows is part of the
 * result.
 */
#include "dbops/drawings/paper_sizes.h"

#include <cstdlib>

namespace dbops {

namespace {

struct SheetClass {
    int shortSide;
    int lengths[5];
    int count;
};

// A0 .. A4: the short side and the long sides of the extensions, in step order.
constexpr SheetClass kClasses[] = {
    {841, {1189, 1486, 1635, 1783}, 4},
    {594, {841, 1051, 1261, 1471, 1682}, 5},
    {420, {594, 743, 891, 1041, 1189}, 5},
    {297, {420, 630, 841}, 3},
    {210, {297}, 1},
};

}  // namespace

int PaperSizeNumber(int longSide, int shortSide) {
    for (int k = 0; k < 5; ++k) {
        if (kClasses[k].shortSide != shortSide) continue;
        for (int i = 0; i < kClasses[k].count; ++i)
            if (kClasses[k].lengths[i] == longSide) return k * 10 + i;
    }
    return kCustomPaperSize;
}

// 300 by 600 picks k = 3 (297 is nearer than 420), then step 1, as 630 is 30 away and 420 is 180:
// 31.
int NearestPaperSizeNumber(int shortSide, int longSide) {
    int k = 4;
    for (int c = 0; c < 4; ++c)
        if (std::abs(shortSide - kClasses[c].shortSide) < std::abs(shortSide - kClasses[c + 1].shortSide)) {
            k = c;
            break;
        }
    const SheetClass& cls = kClasses[k];
    for (int i = 0; i < cls.count; ++i) {
        const int next = cls.lengths[(i + 1) % cls.count];
        if (std::abs(longSide - cls.lengths[i]) <= std::abs(longSide - next)) return k * 10 + i;
    }
    return k * 10;
}

}  // namespace dbops
