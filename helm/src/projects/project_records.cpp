/*
 * Answers questions about single projects for the dialogs and passes the work to shared dbops
 * functions. What this layer adds is the choice of rules: untruncated texts, six decimals, an
 * empty name for a missing recorder. The status change is guarded by a re-read of the value the
 * user saw, and the record comparison runs its own query.
 */
#include "projects/project_records.h"

#include "dbops/org/fees.h"
#include "dbops/projects/status.h"
#include "dbops/rights/project_rights.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"

namespace helm {

using dbops::Conn;

int isPrjManagerOrOrganizer(int userId, int projectId) {
    Conn c = Conn::PerCall();
    return dbops::hasStatPrj(c, userId, projectId);
}

int getPrjAtt(int projectId, std::string& client, std::string& name, std::string& number,
              double& charge, double& nocharge) {
    Conn c = Conn::PerCall();
    dbops::PrjAttRules rules;
    rules.clearWhenMissing = false;
    // The project dialog saves these texts back: a cut one would rename the project.
    rules.textLimit = 0;
    return dbops::getPrjAtt(c, projectId, client, name, number, charge, nocharge, rules);
}

int getAccounts(int projectId, std::vector<std::string>& rows) {
    Conn c = Conn::PerCall();
    dbops::AccountsRules rules;
    rules.amountDecimals = 6;
    rules.missingRecorderIsEmpty = true;
    return dbops::getAccounts(c, projectId, rows, rules);
}

dbops::RowCheck changePrjStates(int projectId, int from, const std::vector<int>& projectIds, int status) {
    Conn c = Conn::PerCall();
    const std::vector<unsigned> ids(projectIds.begin(), projectIds.end());
    // A status read as NULL was shown as 0.
    const auto shown = dbops::RowAsShown("SELECT ISNULL(pstatus, 0) FROM projects WHERE id = ?", {projectId},
                                         {std::to_string(from)});
    // The lambda turns the dbops result into a yes or no: 1 counts as stored, and another value
    // makes the write fail. With from = 0 the guard accepts both a stored 0 and a NULL.
    return dbops::WriteIfUnchanged(c, {shown},
                                   [&](Conn& in) { return dbops::changePrjStates(in, ids, status) == 1; });
}

int isSamePrjRecord(int projectId, std::string number, std::string name, std::string client,
                    std::string organizerName) {
    Conn c = Conn::PerCall();
    auto rows = dbops::stmt::Rows(
        c,
        "SELECT id FROM projects WHERE prjnumber = ? AND name = ? AND organizer IN "
        "(SELECT userid FROM users WHERE firstname = ?) AND builderunit = ? AND id = ?",
        {number, name, organizerName, client, projectId}, 1);
    if (!rows) return 0;
    // No row means at least one value differs or the project is gone. A NULL column also counts as
    // different, since SQL equality does not match NULL.
    return rows->empty() ? 1 : 0;
}

}  // namespace helm
