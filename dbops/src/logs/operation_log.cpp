/*
 * Writes, reads and deletes rows of zunro_log, where Type separates system (0), project (1) and
 * lending (2) entries. Writers check the text widths, then take an id and insert inside one
 * transaction. WriteLogRow adds the policy from the settings, which may purge old rows or switch
 * logging off. Readers return one row per call and use the last ID as a cursor: a first-row call
 * resets it and the matching next-row call carries on from there.
 */
#include "dbops/logs/operation_log.h"

#include <string>
#include <vector>

#include "adodb/sql.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "win/datetime.h"

namespace dbops {

namespace {

// A log row whose texts its columns cannot hold is not written: neither
// engine refuses it by itself, and the log is read back whole.
bool fitsLogRow(const std::string& operatorName, const std::string& operation, const std::string& state,
                const std::string& projectName) {
    return FitsColumns("zunro_log", {{"operator_name", operatorName},
                                     {"operate", operation},
                                     {"state", state},
                                     {"projname", projectName}});
}

}  // namespace

// response 2 skips the row and returns true with *newId at 0, so a caller that needs the id has to
// look at newId and not only at the result.
bool WriteLogRowUnder(Conn& c, int response, int ageLimitDays, const std::string& operatorName,
                      const std::string& operation, const std::string& state, int kind,
                      const std::string& projectName, int* newId) {
    if (newId) *newId = 0;
    if (response == 2) return true;
    if (response != 0 && response != 1) return false;
    if (kind != kLogSystem && kind != kLogProject) return false;
    // Checked before the purge, so a refused row deletes nothing. The project name counts only for
    // project rows, as a system row does not store it.
    if (!fitsLogRow(operatorName, operation, state, kind == kLogProject ? projectName : std::string())) return false;
    if (!c.ok()) return false;
    if (response == 1) {
        // A failed purge does not stop the write.
        ExecuteSQL(c,
                   "DELETE FROM [zunro_log] WHERE " +
                       adodb::sql::DaysBetween(c.engine(), "[Op_time]", "GETDATE()") + " > ?",
                   nullptr, {ageLimitDays});
    }
    // The purge above lies outside this transaction, so a failed insert does not by itself bring
    // the purged rows back.
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    // Taken inside the insert's transaction, so that the id and the row that uses it belong
    // together.
    const int id = AllocateId(c, "zunro_log", "id");
    if (id < 1) return false;
    const bool ok =
        kind == kLogSystem
            ? stmt::Run(c,
                        "INSERT INTO zunro_log (ID, Operator_name, Operate, State, Type) "
                        "VALUES (?, ?, ?, ?, 0)",
                        {id, operatorName, operation, state})
            : stmt::Run(c,
                        "INSERT INTO zunro_log (ID, Operator_name, Operate, State, Type, ProjName) "
                        "VALUES (?, ?, ?, ?, 1, ?)",
                        {id, operatorName, operation, state, projectName});
    if (!ok || !t.commit()) return false;
    // Set only after the commit, so a non-zero id stands for a stored row.
    if (newId) *newId = id;
    return true;
}

bool WriteLogRow(Conn& c, const std::string& operatorName, const std::string& operation,
                 const std::string& state, int kind, const std::string& projectName) {
    // The settings are read at every write; the policy itself is one rule
    // shared with the deliverables that keep the settings loaded.
    int ageLimit = ReadSetupdeskIntValue(c, kLogMaxSizeSetting);
    // -1 from the reader selects the defaults: an age limit of 30 days and response 0, which
    // writes without purging.
    if (ageLimit == -1) ageLimit = 30;
    int response = ReadSetupdeskIntValue(c, kLogResponseSetting);
    if (response == -1) response = 0;
    return WriteLogRowUnder(c, response, ageLimit, operatorName, operation, state, kind,
                            projectName);
}

bool WriteSysLog(Conn& c, const std::string& operatorName, const std::string& operation,
                 const std::string& state) {
    // A system entry must name who did what; an empty state is accepted.
    if (operatorName.empty() || operation.empty()) return false;
    return WriteLogRow(c, operatorName, operation, state, kLogSystem, "");
}

bool WriteProjLog(Conn& c, const std::string& projectName, const std::string& operation,
                  const std::string& state) {
    // The operator is the logged-in user and not a parameter. Without a user id or a matching name
    // no row is written.
    const int uid = ReadUID(c);
    if (uid < 0) return false;
    std::string firstName, loginName;
    if (GetNameOfUser(c, uid, firstName, loginName) != 1) return false;
    return WriteLogRow(c, firstName, operation, state, kLogProject, projectName);
}

// Fetches the row with the smallest ID above *position and moves *position to it. With IDs 3, 7
// and 9 and a position of 3 it returns row 7 and sets 7. False covers the end of the log, an
// unknown kind and a failed query, and leaves the outputs and the position unchanged.
bool ReadLogRow(Conn& c, int kind, const std::string& projectName, std::string& operatorName,
                std::string& operation, std::string& time, std::string& state, int* position) {
    int start = 0;
    // Without a cursor the search starts at 0 and the new position is lost, so such a call gives
    // the first row each time.
    if (!position) position = &start;
    static const char* const kSelect =
        "SELECT TOP 1 ID, Operator_name, Op_time, Operate, State FROM zunro_log WHERE ";
    std::string sql;
    adodb::Params params;
    switch (kind) {
    case kLogSystem:
        sql = std::string(kSelect) + "Type = 0 AND ID > ? ORDER BY ID";
        params = {*position};
        break;
    case kLogProject:
        sql = std::string(kSelect) + "Type = 1 AND ProjName = ? AND ID > ? ORDER BY ID";
        params = {projectName, *position};
        break;
    case kLogLending:
        sql = std::string(kSelect) + "Type = 2 AND ID > ? ORDER BY ID";
        params = {*position};
        break;
    default: return false;
    }
    std::vector<std::string> values;
    // A query without rows succeeds with an empty list, so the size is what shows the end of the
    // log.
    if (!GetRecordsetValue(c, 5, sql, values, params) || values.size() != 5) return false;
    operatorName = values[1];
    time = values[2];
    // The values follow the column order of kSelect, where the time comes before the operation,
    // unlike the parameters.
    operation = values[3];
    state = values[4];
    *position = AtoiLike(values[0]);
    return true;
}

bool ReadLog(Conn& c, std::string& operatorName, std::string& operation, std::string& time,
             std::string& state, int* position) {
    // Resetting the cursor is what makes this the first-row call; ReadNextLog leaves it where the
    // last read put it.
    if (position) *position = 0;
    return ReadLogRow(c, kLogSystem, "", operatorName, operation, time, state, position);
}

bool ReadNextLog(Conn& c, std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position) {
    return ReadLogRow(c, kLogSystem, "", operatorName, operation, time, state, position);
}

bool ReadLendLog(Conn& c, std::string& operatorName, std::string& operation, std::string& time,
                 std::string& state, int* position) {
    if (position) *position = 0;
    return ReadLogRow(c, kLogLending, "", operatorName, operation, time, state, position);
}

// position has to come from ReadLendLog or an earlier call here. With null this returns the first
// lending row again.
bool ReadNextLendLog(Conn& c, std::string& operatorName, std::string& operation,
                     std::string& time, std::string& state, int* position) {
    return ReadLogRow(c, kLogLending, "", operatorName, operation, time, state, position);
}

bool ReadProjLog(Conn& c, const std::string& projectName, std::string& operatorName,
                 std::string& operation, std::string& time, std::string& state, int* position) {
    if (position) *position = 0;
    return ReadLogRow(c, kLogProject, projectName, operatorName, operation, time, state,
                      position);
}

bool ReadNextProjLog(Conn& c, const std::string& projectName, std::string& operatorName,
                     std::string& operation, std::string& time, std::string& state,
                     int* position) {
    return ReadLogRow(c, kLogProject, projectName, operatorName, operation, time, state,
                      position);
}

// Deletes the listed rows or none: one failed statement returns before the commit. An id without a
// row does not count as a failure, and an empty list succeeds without touching the database.
bool DeleteSelectedLog(Conn& c, const int* ids, int count) {
    if (count < 1) return true;
    if (!ids || !c.ok()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    for (int i = 0; i < count; ++i) {
        if (!stmt::Run(c, "DELETE FROM zunro_log WHERE ID = ?", {ids[i]})) return false;
    }
    return t.commit();
}

// Modes 0 and 2 delete by Type, 1 by project name and 3 without a condition. Other modes do
// nothing, and failures are not reported.
void DeleteZunroLog(Conn& c, int mode, const std::string& projectName) {
    switch (mode) {
    case 0: ExecuteSQL(c, "DELETE FROM zunro_log WHERE Type = 0", nullptr); break;
    case 1:
        // An empty name deletes nothing. The condition leaves Type out, so rows from
        // WriteArchiveLogRow that carry this name go as well.
        if (!projectName.empty())
            ExecuteSQL(c, "DELETE FROM zunro_log WHERE ProjName = ?", nullptr, {projectName});
        break;
    case 2: ExecuteSQL(c, "DELETE FROM zunro_log WHERE Type = 2", nullptr); break;
    case 3: ExecuteSQL(c, "DELETE FROM zunro_log", nullptr); break;
    default: break;
    }
}

// Stores a row with a given time, while the other writers leave Op_time out of their insert. The
// row has Type 0 and a project name, so ReadLog finds it and ReadProjLog does not.
bool WriteArchiveLogRow(Conn& c, const std::string& projectName, const std::string& time,
                        const std::string& operatorName, const std::string& operation,
                        const std::string& state) {
    // The time comes as text ("2004-3-5") and is stored as a date.
    const auto when = win::DateTime::Parse(time);
    if (!when) return false;
    if (!fitsLogRow(operatorName, operation, state, projectName)) return false;
    if (!c.ok()) return false;
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    const int id = AllocateId(c, "zunro_log", "id");
    if (id < 1) return false;
    // The && keeps the order: a failed insert never reaches the commit.
    return stmt::Run(c,
                     "INSERT INTO zunro_log (ID, Operator_name, Op_time, Operate, State, Type, "
                     "ProjName) VALUES (?, ?, ?, ?, ?, 0, ?)",
                     {id, operatorName, *when, operation, state, projectName}) &&
           t.commit();
}

}  // namespace dbops
