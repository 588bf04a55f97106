// The project form view's project list: the selection by query kind, the
// ancestors that keep the hierarchy whole, the labels and who may see what.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "admin/catalog_reach.h"
#include "admin/db_connection.h"
#include "admin/lookups.h"
#include "admin/system_settings.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "projects/project_tree.h"
#include "shell/form_view.h"
#include "shell/project_list.h"
#include "win/datetime.h"

namespace helmapp {
namespace {

using helm::g_dbConnection;

// The two settings the list follows, read in one statement; nullopt when the
// read failed. A setting without a row is empty.
struct ListSettings {
    std::optional<std::string> showPrjNumber;
    std::string onlyShowOwnerProject;
};

std::optional<ListSettings> readListSettings() {
    std::vector<std::string> values;
    if (!g_dbConnection.GetFieldsValues(
            2, "SELECT zusys_name, zusys_value FROM setupdesk WHERE zusys_name IN (?, ?)", values,
            {"ShowPrjNumber", "OnlyShowOwnerProject"}))
        return std::nullopt;
    ListSettings s;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        // The names compare without case, as the catalog compares them.
        if (strcasecmp(dbops::TrimWhiteSpace(values[i]).c_str(), "ShowPrjNumber") == 0)
            s.showPrjNumber = values[i + 1];
        else
            s.onlyShowOwnerProject = values[i + 1];
    }
    return s;
}

struct Selection {
    std::string sql;
    adodb::Params params;
    bool all = false;
    // The projects of this pstatus: taken from the list's own rows, which
    // carry it, instead of a statement of their own.
    int status = -1;
};

// A date of the kind-6 text; a bare day is taken from its start.
std::optional<win::DateTime> dateOf(const std::string& text) {
    return win::DateTime::Parse(dbops::TrimWhiteSpace(text));
}

std::optional<Selection> selectionFor(int kind, const std::string& text,
                                      const adodb::Params& params) {
    const Selection ongoing{{}, {}, false, 0};
    switch (kind) {
    case 0:
        if (!text.empty())
            return Selection{"SELECT DISTINCT p.id FROM projects p JOIN assign m ON m.pid = p.id "
                             "JOIN users u ON u.userid = m.userid "
                             "JOIN department d ON d.id = u.department WHERE d.name = ?",
                             {text}};
        [[fallthrough]];
    case 1:
        if (!text.empty())
            return Selection{"SELECT DISTINCT p.id FROM projects p "
                             "JOIN projecttype t ON t.id = p.type WHERE t.name = ?",
                             {text}};
        [[fallthrough]];
    case 2:
        if (!text.empty())
            return Selection{"SELECT DISTINCT p.id FROM projects p JOIN assign m ON m.pid = p.id "
                             "JOIN users u ON u.userid = m.userid WHERE u.firstname = ?",
                             {text}};
        [[fallthrough]];
    case 3:
        return ongoing;
    case 4:
        return Selection{{}, {}, false, 1};
    case 5:
        return Selection{{}, {}, true};
    case 6:
        if (!text.empty()) {
            size_t slash = text.find('/');
            auto from = dateOf(text.substr(0, slash));
            auto to = slash == std::string::npos ? std::nullopt : dateOf(text.substr(slash + 1));
            if (!from || !to) return std::nullopt;
            // "Not after the second date" takes in the whole of that day.
            return Selection{"SELECT id FROM projects WHERE begintime >= ? AND begintime < ?",
                             {adodb::Variant::Date(*from),
                              adodb::Variant::Date(win::DateTime::FromOle(
                                  std::floor(to->ToOle()) + 1.0))}};
        }
        [[fallthrough]];
    case 7:
        return Selection{"SELECT DISTINCT a.id, a.name, a.pstatus " + text, params};
    default:
        return ongoing;
    }
}

bool hasRows(const std::string& sql, const adodb::Params& params, bool& rows) {
    std::vector<std::string> values;
    if (!g_dbConnection.GetAFieldValue(sql, values, params)) return false;
    rows = !values.empty();
    return true;
}

// The ids one query gives, or nullopt when it fails.
std::optional<std::unordered_set<int>> idSet(const std::string& sql, const adodb::Params& params) {
    std::vector<std::string> values;
    if (!g_dbConnection.GetAFieldValue(sql, values, params)) return std::nullopt;
    std::unordered_set<int> ids;
    for (const std::string& v : values) ids.insert(dbops::AtoiLike(v));
    return ids;
}

// Which projects the logged-in user sees under OnlyShowOwnerProject, worked
// out once for the whole list: the user's standing first, then the projects
// of the department and those the user takes part in or organises. Any read
// that fails shows every project.
class Visibility {
public:
    explicit Visibility(const std::string& onlyShowOwnerProject) { all_ = !limited(onlyShowOwnerProject); }
    bool sees(int projectId) const { return all_ || ids_.count(projectId) != 0; }

private:
    // false when the user sees everything.
    bool limited(const std::string& onlyShowOwnerProject) {
        if (dbops::AtoiLike(onlyShowOwnerProject) == 0) return false;
        std::vector<std::string> values;

        const int user = helm::g_sysSettings.m_nUserId;
        if (!g_dbConnection.GetAFieldValue("SELECT priority FROM users WHERE userid = ?", values, {user}))
            return false;
        if (!values.empty() && dbops::AtoiLike(values.front()) == 1) return false;

        const std::string roleSql =
            "SELECT r.id FROM roles r JOIN role_user ru ON ru.roleid = r.id WHERE ru.userid = ? AND ";
        bool rows = false;
        if (!hasRows(roleSql + "(r.name LIKE ? OR r.name LIKE ? OR r.name LIKE ? OR r.name LIKE ? "
                               "OR r.name LIKE ?)",
                     {user, std::string("%院长%"), std::string("%总工程师%"), std::string("%总经理%"),
                      std::string("%系统管理员%"), std::string("%党委书记%")},
                     rows))
            return false;
        if (rows) return false;

        if (!hasRows(roleSql + "r.name LIKE ?", {user, std::string("%所长%")}, rows)) return false;
        if (rows) {
            int levels = helm::g_sysSettings.ReadSetupdeskIntValue("BranchDeptLvl");
            if (!g_dbConnection.GetAFieldValue("SELECT department FROM users WHERE userid = ?", values, {user}))
                return false;
            int department = values.empty() ? 0 : dbops::AtoiLike(values.front());
            std::string organisedBy =
                "SELECT p.id FROM projects p JOIN users u ON u.userid = p.organizer WHERE ";
            if (levels > 0) {
                std::unordered_set<int> seen{department};
                for (int i = 0; i < levels; ++i) {
                    department = helm::getParentDepartment(department);
                    if (department < 0) return false;
                    if (!seen.insert(department).second) break;  // a loop in the departments
                }
                organisedBy += "u.department IN (SELECT id FROM department WHERE pid = ?)";
            } else {
                organisedBy += "u.department = ?";
            }
            const auto ofDepartment = idSet(organisedBy, {department});
            if (!ofDepartment) return false;
            ids_ = *ofDepartment;
        }

        const auto own = idSet("SELECT pid FROM assign WHERE userid = ? UNION SELECT id FROM projects WHERE organizer = ?",
                               {user, user});
        if (!own) return false;
        ids_.insert(own->begin(), own->end());
        return true;
    }

    bool all_ = true;
    std::unordered_set<int> ids_;
};

}  // namespace

bool CHelmView::QueryProjects() {
    m_projectParents.reset();
    const uint64_t mark = helm::FailureMark();
    auto selection = selectionFor(m_nQueryKind, m_strQueryText, m_queryParams);
    if (!selection) return !helm::ReadRefusedSince(mark);

    // Each project with its parent in the level table (the first level row of
    // a project counts, as everywhere): the tree needs no statement of its own.
    std::string listSql =
        "SELECT p.id, p.name, p.pstatus, p.prjnumber, p.md_status, l.pcode FROM projects p "
        "LEFT JOIN project_levels l ON l.ccode = p.id";
    // The rows are read whole and the selection taken from them: an IN list
    // of thousands of ids costs the engine more to parse than the rows it
    // spares, and a long chain of "or" terms runs into the engines' limits.
    std::unordered_set<int> wanted;
    if (!selection->all && selection->status < 0) {
        std::vector<unsigned> ids;
        if (!helm::getccodeTreeIds(selection->sql, selection->params, ids, &m_projectParents))
            return !helm::ReadRefusedSince(mark);
        for (unsigned id : ids)
            if (id != 0) wanted.insert(static_cast<int>(id));
        if (wanted.empty()) {
            m_arrProjects.clear();
            m_arrProjectStatus.clear();
            return true;
        }
    }

    // In key order, as the tree expects parents before their children; an
    // unordered select gives updated rows last on some servers. The number
    // and the moving-out state come with the rows, and the settings and the
    // user's standing are read once: a list of thousands of projects is a
    // handful of statements.
    listSql += " ORDER BY p.id";
    constexpr size_t kColumns = 6;
    // Read as values: the ids and states are numbers, not made into text and
    // parsed back again for each of thousands of projects.
    std::vector<adodb::Variant> values;
    const bool listed = g_dbConnection.GetFieldsVariants(int(kColumns), listSql, values);
    struct Listed {
        int id;
        adodb::Variant name, number;
        int status;
        bool statusKnown;
        bool movedOut;
    };
    std::vector<Listed> rows;
    if (listed) {
        using dbops::stmt::IntOf;
        // Null, or a text that reads as nothing.
        auto blank = [](const adodb::Variant& v) {
            switch (v.vt()) {
            case adodb::VT_EMPTY:
            case adodb::VT_NULL: return true;
            case adodb::VT_I2:
            case adodb::VT_I4:
            case adodb::VT_UI1: return false;
            default: return dbops::stmt::Text(v).empty();
            }
        };
        const bool readParents = !m_projectParents;
        dbops::ParentCodes parents;
        if (readParents) parents.reserve(values.size() / kColumns);
        rows.reserve(values.size() / kColumns);
        for (size_t i = 0; i + kColumns <= values.size(); i += kColumns) {
            const int id = IntOf(values[i]);
            // A project with several level rows comes once, with its first.
            if (!rows.empty() && rows.back().id == id) continue;
            rows.push_back({id, std::move(values[i + 1]), std::move(values[i + 3]), IntOf(values[i + 2]),
                            !blank(values[i + 2]), IntOf(values[i + 4]) == 1});
            if (readParents && !blank(values[i + 5])) parents.emplace(id, std::max(IntOf(values[i + 5]), 0));
        }
        if (readParents) m_projectParents = std::move(parents);
    }
    if (listed && selection->status >= 0) {
        // Each project of the status with all its ancestors.
        std::vector<int> ofStatus;
        for (const Listed& r : rows)
            if (r.statusKnown && r.status == selection->status) ofStatus.push_back(r.id);
        std::vector<unsigned> ids;
        helm::AppendWithAncestors(m_projectParents, ofStatus, ids);
        for (unsigned id : ids)
            if (id != 0) wanted.insert(static_cast<int>(id));
    }
    const std::optional<ListSettings> settings = listed ? readListSettings() : std::nullopt;
    const bool read = listed && settings;
    const Visibility visibility(settings ? settings->onlyShowOwnerProject : std::string());
    // A catalog that could not answer leaves the lists as they were.
    if (helm::ReadRefusedSince(mark)) {
        m_projectParents.reset();
        return false;
    }
    m_arrProjects.clear();
    m_arrProjectStatus.clear();
    if (!read) return true;
    for (const Listed& r : rows) {
        if (!selection->all && !wanted.count(r.id)) continue;
        if (!visibility.sees(r.id)) continue;
        std::string text = dbops::stmt::Text(r.name);
        if (settings->showPrjNumber)
            text = ProjectLabel(text, dbops::stmt::Text(r.number), dbops::TrimWhiteSpace(*settings->showPrjNumber));
        const int status = r.movedOut ? 2 : r.status;
        m_arrProjects.push_back({r.id, text});
        m_arrProjectStatus.push_back({status, std::move(text)});
    }
    return true;
}

}  // namespace helmapp
