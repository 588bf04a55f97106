/*
 * Composes the label a project is listed under and reads a project's stored status from the
 * catalog.
 */
#include "shell/project_list.h"

#include <vector>

#include "admin/db_connection.h"
#include "dbops/sql/generic.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"

namespace helmapp {

// CLeftView::OnDeleteProject compares tree text with these exact strings, double spaces included;
// showNumber must arrive trimmed.
std::string ProjectLabel(const std::string& name, const std::string& number,
                         const std::string& showNumber) {
    if (showNumber == "01") return name + "  [" + number + "]";
    if (showNumber == "10") return "[" + number + "]  " + name;
    return name;
}

bool ReadProjectPStatus(int projectId, int& status) {
    std::vector<std::string> values;
    // An id without a row yields no values, hence false with status left untouched.
    if (!helm::g_dbConnection.GetAFieldValue("SELECT pstatus FROM projects WHERE id = ?", values,
                                             {projectId}) ||
        values.size() != 1)
        return false;
    status = dbops::AtoiLike(values.front());
    return true;
}

}  // namespace helmapp
