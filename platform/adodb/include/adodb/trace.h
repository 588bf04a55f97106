#pragma once
// Every statement text a connection is handed, as the caller wrote it, for
// tests and benchmarks that look at what a road asks of the catalog.
#include <functional>
#include <string_view>

namespace adodb {

using StatementObserver = std::function<void(std::string_view sql)>;
// One observer for the process; none (the default) costs nothing.
void SetStatementObserver(StatementObserver observer);

}  // namespace adodb
