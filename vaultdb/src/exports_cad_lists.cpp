// The project questions of the CAD modules.
#include "dbops/drawings/store.h"
#include "dbops/projects/cad_lists.h"
#include "dbops/users/login.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// Answers project, stage and user questions by running a dbops query and reshaping its rows for
// the caller. This helper flattens id and name items into one list of strings, so items 7 "A" and
// 9 "B" become "7", "A", "9", "B"; readers must step through it by two. GetProjIDList and
// GetChildIdName use it on the shared connection, while several other lookups take a connection
// per call. Where a list is filled, its old content is replaced.
void toPairs(const std::vector<dbops::IdNameItem>& items, std::vector<std::string>& list) {
    list.clear();
    for (const auto& i : items) {
        list.push_back(std::to_string(i.id));
        list.push_back(i.name);
    }
}

}  // namespace

VAULTDB_EXPORT bool GetProjIDList(int userId, std::vector<std::string>& list) {
    return Guard(false, [&] {
        auto c = Shared();
        if (!c.ok()) return false;
        std::vector<dbops::IdNameItem> items;
        const bool ok = dbops::ReadUserTemplateProjects(c, userId, items);
        // Runs before ok is returned, so even a failed read replaces the caller's list with
        // whatever items were collected.
        toPairs(items, list);
        return ok;
    });
}

VAULTDB_EXPORT bool GetChildIdName(int parentCode, std::vector<std::string>& list) {
    return Guard(false, [&] {
        auto c = Shared();
        if (!c.ok()) return false;
        const int user = dbops::ReadUID(c);
        std::vector<dbops::IdNameItem> items;
        // Here a failed read returns before toPairs, so the caller's list survives, unlike in
        // GetProjIDList.
        if (!dbops::ReadUserChildProjects(c, parentCode, user, items)) return false;
        toPairs(items, list);
        return true;
    });
}

VAULTDB_EXPORT int isExistProject(int projectId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return c.ok() ? dbops::ProjectExists(c, projectId) : -1;
    });
}

VAULTDB_EXPORT int GetPrjStatus(int projectId) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return c.ok() ? dbops::ReadProjectPStatus(c, projectId) : -1;
    });
}

VAULTDB_EXPORT int getProjectSvr(int projectId, std::string& server) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        if (!c.ok()) return -1;
        std::string found;
        const int r = dbops::GetProjectDbSn(c, projectId, found);
        if (r < 0) return -1;
        // The caller's string is replaced only when the lookup returns 1. The result then tells
        // whether server holds text, so with a lookup result of 0 a name passed in as "S1" is kept
        // and the call returns 1.
        if (r == 1) server = found;
        return server.empty() ? 0 : 1;
    });
}

VAULTDB_EXPORT int checkUIDinPrj(int projectId, int userId) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return c.ok() ? dbops::CountUserAssignments(c, projectId, userId) : -1;
    });
}

// Asks the same dbops question as GetPprjName, but on a connection of its own instead of the
// shared one.
VAULTDB_EXPORT int getParentPrjName1(int code, std::string& name) {
    return Guard(0, [&] {
        auto c = dbops::Conn::PerCall();
        return c.ok() ? dbops::ReadTopProjectName(c, code, name) : 0;
    });
}

VAULTDB_EXPORT int GetPprjName(int code, std::string& name) {
    return Guard(0, [&] {
        auto c = Shared();
        return c.ok() ? dbops::ReadTopProjectName(c, code, name) : 0;
    });
}

VAULTDB_EXPORT int GetWStageValueAry(std::vector<vaultdb::WStageValueItem>& list) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        std::vector<dbops::StageEntry> rows;
        if (!c.ok() || !dbops::ReadStageEntries(c, rows)) return -1;
        // Cleared only after the read has succeeded, so on -1 the old list is still there.
        list.clear();
        // The stage rows supply only id and name; the two fields between them are set to 0.
        for (const auto& r : rows) list.push_back({r.id, 0, 0, r.name});
        return 0;
    });
}

VAULTDB_EXPORT int GetUserValueAry(std::vector<vaultdb::UserValueItem>& list) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        std::vector<dbops::UserEntry> rows;
        if (!c.ok() || !dbops::ReadUserEntries(c, rows)) return -1;
        list.clear();
        for (const auto& r : rows) list.push_back({r.userId, r.firstName, r.specialty, r.loginName});
        return 0;
    });
}
