#pragma once
// The module-wide values of this deliverable's data-access layer. Shared by
// every object of the module without a lock: each deliverable opens its
// connections on its one working thread.
#include <string>

#include "adodb/error.h"

namespace dataaccess::detail {

struct ModuleState {
    std::string connectString;  // the string of the last default or distributed open
    std::string server;         // of the last BuildConnectString
    std::string catalog;
    std::string cachedMain;     // the deliverables that reuse their main string
    long lastReadSizeKB = 0;
};

ModuleState& State();

// Keeps the size of a file just read for a BLOB as LastReadSizeKB gives it,
// for the deliverables whose profile records it.
void RecordReadSize(long long bytes);

// The dump text of one wrapper class; kept local, shown nowhere.
std::string ComErrorDumpText(const char* className, const adodb::ComError& e);
// Formats the dump and drops it, or writes it to stderr when ZUNRO_TRACE_SQL is set.
void DumpComErrorOf(const char* className, const adodb::ComError& e);

}  // namespace dataaccess::detail

namespace dataaccess::detail {
// The string that tests whether a server carries the distributed catalog; false
// when the server name is refused.
bool BuildDistributedCatalogString(std::string& out, const std::string& server);
}  // namespace dataaccess::detail

namespace dataaccess::detail {
// Says, as the layer prints its errors, that a drawing is too large to
// ("fetch", "store", "load") in the memory left; the call then fails.
void ReportTooLarge(const char* doing);
}  // namespace dataaccess::detail
