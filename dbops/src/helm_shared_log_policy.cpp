/*
 * Writes one row to zunro_log under a policy that the caller hands in. Response 2 writes nothing
 * and still reports success, 1 first deletes rows older than the age limit, and 0 just writes. The
 * purge comes before the insert's transaction is begun, so a failed insert does not by itself undo
 * it.
 */
#include "dbops/log_policy.h"

#include "adodb/sql.h"
#include "dbops/base.h"
#include "dbops/generic.h"
#include "dbops/logs.h"

namespace dbops {

bool WriteLogRowUnder(Conn& c, int response, int ageLimitDays, const std::string& operatorName,
                      const std::string& operation, const std::string& state, int kind,
                      const std::string& projectName) {
    if (response == 2) return true;
    if (response != 0 && response != 1) return false;
    if (kind != kLogSystem && kind != kLogProject) return false;
    if (!c.ok()) return false;
    if (response == 1) {
        // A failed purge does not stop the write.
        ExecuteSQL(c,
                   "DELETE FROM [zunro_log] WHERE " +
                       adodb::sql::DaysBetween(c.engine(), "[Op_time]", "GETDATE()") + " > ?",
                   nullptr, {ageLimitDays});
    }
    // The id is read inside the insert's transaction.
    stmt::Transaction t(c);
    if (!t.begun()) return false;
    auto max = stmt::Rows(c, "select max(id) from zunro_log", {}, 1);
    // An aggregate without grouping gives one row even on an empty table, so another count means
    // failure.
    if (!max || max->size() != 1) return false;
    const int id = stmt::IntOf((*max)[0][0]) + 1;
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
    // The commit is reached only after a successful insert.
    return ok && t.commit();
}

}  // namespace dbops
