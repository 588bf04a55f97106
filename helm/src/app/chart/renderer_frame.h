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

}  // namespace helmapp::chart
