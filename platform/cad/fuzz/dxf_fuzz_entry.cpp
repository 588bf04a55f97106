/*
 * Puts arbitrary bytes through a read, a write and a second read, then compares the two databases
 * by object count, entity count and handles. Only the first read may refuse its input; a DxfError
 * from the second one leaves the function. At the end the extents of the reread model-space
 * entities are computed just to exercise the walk, and the results are dropped.
 */
#include "dxf_fuzz_entry.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/operations.h"

namespace cad {
namespace {

// Sorted because allObjects promises no order, while the two lists are compared element by
// element.
std::vector<Handle> handles(const Database& db) {
    std::vector<Handle> out;
    for (const DbObject* o : db.allObjects()) out.push_back(o->handle);
    std::sort(out.begin(), out.end());
    return out;
}

size_t entityCount(const Database& db) {
    size_t n = 0;
    for (const DbObject* o : db.allObjects()) n += o->isEntity() ? 1 : 0;
    return n;
}

void require(bool ok, const char* what) {
    if (!ok) throw std::logic_error(std::string("a write and a second read changed ") + what);
}

}  // namespace

int fuzzDxf(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Database> db;
    try {
        db = readDxf(text);
    } catch (const DxfError&) {
        return 0;
    }
    // What reads must write, and what is written must read again as it was.
    std::string out = writeDxf(*db);
    std::unique_ptr<Database> again = readDxf(out);
    require(again->objectCount() == db->objectCount(), "the object count");
    require(entityCount(*again) == entityCount(*db), "the entity count");
    require(handles(*again) == handles(*db), "the handles");
    WalkBudget budget;
    for (Handle h : again->modelSpace()->entities) {
        geometricExtents(*again, again->idOf(h), &budget);
    }
    return 0;
}

}  // namespace cad
