#pragma once
// A box in the units of the space that holds the object, in the order the
// module has always kept it: minimum x, maximum x, minimum y, maximum y.

namespace sigil {

struct ExtentsBox {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

}  // namespace sigil
