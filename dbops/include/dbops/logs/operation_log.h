#pragma once
// The system's operation log (zunro_log): the writer with its size policy, the
// paged readers, the deleters and the archive's row with an explicit time.
#include <string>

#include "dbops/sql/conn.h"

namespace dbops {

// Row types of the log.
constexpr int kLogSystem = 0;
constexpr int kLogProject = 1;
constexpr int kLogLending = 2;

// The size policy's settings.
constexpr const char* kLogMaxSizeSetting = "LogFile MaxSize";
constexpr const char* kLogResponseSetting = "Response After Reach MaxSize";

// Writes a system (kind 0) or project (kind 1) row under the size policy:
// response 0 writes, 1 first purges rows older than the age limit, 2 writes
// nothing and reports success, any other writes nothing and reports failure.
// A text wider than its column writes nothing and fails (also in the writers
// below).
bool WriteLogRow(Conn& c, const std::string& operatorName, const std::string& operation,
                 const std::string& state, int kind, const std::string& projectName);

// The same policy with its settings given, for a deliverable that keeps them
// loaded instead of reading them per row: ageLimitDays is the purge's age
// limit. kind 0 is a system row, 1 a project row of projectName; other kinds
// fail. newId, when given, receives the written row's id (0 when none was
// written).
bool WriteLogRowUnder(Conn& c, int response, int ageLimitDays, const std::string& operatorName,
                      const std::string& operation, const std::string& state, int kind,
                      const std::string& projectName, int* newId = nullptr);

bool WriteSysLog(Conn& c, const std::string& operatorName, const std::string& operation,
                 const std::string& state);
// The operator is the logged-in user; nobody logged in writes nothing.
bool WriteProjLog(Conn& c, const std::string& projectName, const std::string& operation,
                  const std::string& state);

// The first row of the kind (0 system, 1 project rows of projectName, 2
// lending) whose ID is greater than *position; on success the texts are set and
// *position becomes its ID. Nothing changes when there is no such row. A null
// position reads from the start.
bool ReadLogRow(Conn& c, int kind, const std::string& projectName, std::string& operatorName,
                std::string& operation, std::string& time, std::string& state, int* position);

// Paging: the first-row readers start before the first row, the next-row
// readers go on from *position.
bool ReadLog(Conn& c, std::string& operatorName, std::string& operation, std::string& time,
             std::string& state, int* position);
bool ReadNextLog(Conn& c, std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position);
bool ReadLendLog(Conn& c, std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position);
bool ReadNextLendLog(Conn& c, std::string& operatorName, std::string& operation,
                     std::string& time, std::string& state, int* position);
bool ReadProjLog(Conn& c, const std::string& projectName, std::string& operatorName,
                 std::string& operation, std::string& time, std::string& state, int* position);
bool ReadNextProjLog(Conn& c, const std::string& projectName, std::string& operatorName,
                     std::string& operation, std::string& time, std::string& state,
                     int* position);

// Deletes the rows of the ids, all or none; true also for a count below 1.
bool DeleteSelectedLog(Conn& c, const int* ids, int count);
// 0 system rows, 1 rows of the project name (none for an empty name), 2
// lending rows, 3 all rows; other modes nothing.
void DeleteZunroLog(Conn& c, int mode, const std::string& projectName);

// The document archive's row: a system row carrying the project name and the
// given time (a date text), without the size policy.
bool WriteArchiveLogRow(Conn& c, const std::string& projectName, const std::string& time,
                        const std::string& operatorName, const std::string& operation,
                        const std::string& state);

}  // namespace dbops
