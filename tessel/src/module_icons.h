#pragma once
// The module's small pictures by their resource number: 134 a pick in the
// drawing (the frame placement's pick buttons), 205 to 208 the bookshelf
// trees (closed and open folder, shelf, book), 212 a receiver.
#include <QIcon>

namespace tessel {

QIcon ModuleIcon(int id, int size = 16);

}  // namespace tessel
