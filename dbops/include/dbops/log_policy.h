#pragma once
// The log writer with its size policy given by the caller, for a deliverable
// that keeps the policy's settings loaded instead of reading them per row.
#include <string>

#include "dbops/conn.h"

namespace dbops {

// response 0 writes, 1 first purges rows more than ageLimitDays old, 2 writes
// nothing and reports success, any other writes nothing and reports failure.
// kind 0 is a system row, 1 a project row of projectName; other kinds fail.
bool WriteLogRowUnder(Conn& c, int response, int ageLimitDays, const std::string& operatorName,
                      const std::string& operation, const std::string& state, int kind,
                      const std::string& projectName);

}  // namespace dbops
