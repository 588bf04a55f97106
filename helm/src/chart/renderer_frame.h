#pragma once
// What the renderers share: where a category stands and how a value becomes
// a length. A renderer whose step or scale would divide by zero (no category,
// no group, an empty value range, no ticks) draws nothing.
#include "chart/stat_graph.h"

namespace helmapp::chart {

// trunc((v - min) × scale), at least trunc(scale) for a value of at least one
// unit above the minimum.
inline int valueLength(int v, int minValue, double scale) {
    int len = int((v - minValue) * scale);
    if (v - minValue >= 1 && len < 1) len = int(scale);
    return len;
}

inline int cutTo(int len, int extent) { return len > extent ? extent : len; }

// Category k (from 1) centred along the axis; the first lies next to the
// origin. sign is -1 where the axis runs against the device's y.
inline int categoryCentre(int origin, int k, int step, int sign) { return origin + sign * (k * step - step / 2); }

inline int valueRange(const CStatGraph& g) { return g.m_maxValue - g.m_minValue; }

// The segments of stacked bars: for category k (from 1) and group j, draw(k,
// j, base, L) where the segment starts at base along the value axis and is L
// long, cut to the plot extent on its own; the next starts where it ends
// (ySign: the direction of a value up the device). Negative values add none.
template <class Draw>
void forEachStackedSegment(const CStatGraph& g, double scale, int ySign, Draw draw) {
    const int n = int(g.m_seriesList.size()), G = g.m_maxPointCount;
    const int extent = g.m_vertical ? g.m_plotHeight : g.m_plotWidth;
    for (int k = 1; k <= n; ++k) {
        const CStatGraphSeries& s = *g.m_seriesList[size_t(k - 1)];
        int base = g.m_vertical ? g.m_originY : g.m_originX;
        for (int j = 0; j < G; ++j) {
            int v = s.GetValue(j);
            if (v < 0) continue;
            int L = cutTo(valueLength(v, g.m_minValue, scale), extent);
            draw(k, j, base, L);
            base += g.m_vertical ? ySign * L : L;
        }
    }
}

}  // namespace helmapp::chart
