#pragma once
// Every statement text a connection is handed, as the caller wrote it, for
// tests and benchmarks that look at what a road asks of the catalog.
#include <functional>
#include <string_view>

#include "adodb/variant.h"

namespace adodb {

using StatementObserver = std::function<void(std::string_view sql)>;
// One observer for the process; none (the default) costs nothing.
void SetStatementObserver(StatementObserver observer);
// The same with the statement's bound values, for a count that tells one
// setting's read from another's; it takes the observer's place.
using StatementParamsObserver = std::function<void(std::string_view sql, const Params& params)>;
void SetStatementParamsObserver(StatementParamsObserver observer);

}  // namespace adodb
