#pragma once
// The module-wide values of this deliverable's data-access layer. Worker
// threads open connections of their own at the same moment, so the values are
// read and changed only under their lock, and never held by reference while a
// connection opens.
#include <mutex>
#include <string>

#include "adodb/error.h"

namespace dataaccess::detail {

struct ModuleState {
    std::string connectString;  // the string of the last default or distributed open
    std::string server;         // of the last BuildConnectString
    std::string catalog;
    std::string cachedMain;     // the deliverables that reuse their main string
};

ModuleState& StateUnlocked();
std::mutex& StateMutex();

// Runs use on the module's values under their lock and gives back its result.
template <class F>
auto WithState(F&& use) {
    std::lock_guard lock(StateMutex());
    return use(StateUnlocked());
}

// Keeps the size of a file just read for a BLOB as LastReadSizeKB gives it,
// for the deliverables whose profile records it. Each thread keeps its own:
// the size a caller asks for is that of its own last read.
void RecordReadSize(long long bytes);
void ForgetReadSize();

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
