#include "dxf_fuzz_entry.h"

#include <string_view>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/operations.h"

namespace cad {

int fuzzDxf(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Database> db;
    try {
        db = readDxf(text);
    } catch (const DxfError&) {
        return 0;
    }
    // What reads must write, and what is written must read again.
    std::string out = writeDxf(*db);
    std::unique_ptr<Database> again = readDxf(out);
    for (Handle h : again->modelSpace()->entities) {
        geometricExtents(*again, again->idOf(h));
    }
    return 0;
}

}  // namespace cad
