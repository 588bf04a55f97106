// Project tree walks, creation, records, deletion and assignments on the
// shared connection.
#include "dbops/drawings/blob_loaders.h"
#include "dbops/drawings/rows.h"
#include "dbops/logs/operation_log.h"
#include "dbops/org/assignments.h"
#include "dbops/org/fees.h"
#include "dbops/org/lists.h"
#include "dbops/projects/creation.h"
#include "dbops/projects/deletion.h"
#include "dbops/projects/moved_out.h"
#include "dbops/projects/records.h"
#include "dbops/projects/status.h"
#include "dbops/projects/tree.h"
#include "dbops/rights/project_rights.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "library.h"
#include "records.h"
#include "ui/message_box.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;
using vaultdb::Shared;

namespace {

// Null texts from the caller become empty ones, because a std::string can't be built from a null
// pointer.
std::string textOf(const char* s) { return s ? s : ""; }

// The storage server's contents that a deletion could not remove stay there
// unreferenced; the system log keeps a warning so they can be cleaned later.
void logOrphans(dbops::Conn& c, const std::string& server, const std::vector<unsigned>& fids) {
    // Stays empty when no user id can be read; the warning below is written all the same, just
    // without an operator.
    std::string operatorName, login;
    const int uid = dbops::ReadUID(c);
    if (uid >= 0) dbops::GetNameOfUser(c, uid, operatorName, login);
    dbops::WriteSysLog(c, operatorName, dbops::OrphanedContentsNote(server, fids), "警告");
}

}  // namespace

// --- tree walks -------------------------------------------------------------

VAULTDB_EXPORT int getParentProject(int projectId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getParentProject(c, projectId);
    });
}

VAULTDB_EXPORT int getProjNames(int projectId, std::string& path) {
    // A failed run gives 0, unlike the -1 of getParentProject above.
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getProjNames(c, projectId, path);
    });
}

VAULTDB_EXPORT int getChildCcode(int projectId, std::vector<int>& codes) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getChildCcode(c, projectId, codes);
    });
}

VAULTDB_EXPORT int getChildPrj(int projectId, std::string& pidCondition, std::string& idCondition,
                               std::string& ccodeCondition, std::string& drfilesCondition,
                               std::string& otherPidCondition) {
    // A failed run returns 1 here, not the 0 or -1 of the neighbouring walks.
    return Guard(1, [&] {
        auto c = Shared();
        // The conditions are gathered in a fresh record, so if the walk is broken off by an
        // exception, none of the caller's five texts has been changed halfway.
        dbops::ProjectConditions set;
        const int r = dbops::getChildPrj(c, projectId, set);
        // Each text is appended to, not replaced, so callers can put the start of a query in front
        // but must pass empty strings to get the bare condition. This happens whatever the result
        // is.
        pidCondition += set.pid;
        idCondition += set.id;
        ccodeCondition += set.ccode;
        drfilesCondition += set.drfiles;
        otherPidCondition += set.notPid;
        return r;
    });
}

VAULTDB_EXPORT int getMultiLevelPrjIDs(const std::vector<unsigned>& projectIds,
                                       std::vector<unsigned>& withAncestors) {
    return Guard(0, [&] {
        auto c = Shared();
        // The source list is read-only; the ids found go into the second vector, which this entry
        // doesn't empty.
        return dbops::getMultiLevelPrjIDs(c, projectIds, withAncestors);
    });
}

VAULTDB_EXPORT int getNeedFids(int sourceId, std::vector<unsigned>& fids) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getNeedFids(c, sourceId, fids);
    });
}

VAULTDB_EXPORT int getDocDiectory(std::vector<std::string>& names, long catalogueId) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getDocDiectory(c, names, catalogueId);
    });
}

VAULTDB_EXPORT int getccodeTree(const std::string& query, std::string& clause) {
    return Guard(0, [&] {
        auto c = Shared();
        // The last argument is fixed, so callers of this entry can't choose the other form.
        return dbops::getccodeTree(c, query, clause, true);
    });
}

// --- creation, state, rollback ------------------------------------------------

VAULTDB_EXPORT int addNewPrj(bool isChild, int parentId, const char* name, const char* prjNumber,
                             int manager, int year, int month, int day, const char* builderUnit,
                             int organizer, int type, float charge, float noCharge, int upLevels,
                             int downLevels, float upFloor, float downFloor, float upArea,
                             float downArea, const char* marks, int baseType, int structType,
                             int storageServer, const char* childNumber, bool writeChildNumber) {
    return Guard(-1, [&] {
        // The long parameter list is copied by name into one record. Many neighbours share a type,
        // such as year, month and day, so a mix-up would compile; a new parameter needs its line
        // here as well.
        dbops::NewProject p;
        p.isChild = isChild;
        p.parentId = parentId;
        p.name = textOf(name);
        p.prjNumber = textOf(prjNumber);
        p.manager = manager;
        p.year = year;
        p.month = month;
        p.day = day;
        p.builderUnit = textOf(builderUnit);
        p.organizer = organizer;
        p.type = type;
        // The two money amounts are converted on the way in, while the other numbers are copied as
        // they are. Code reading the record must therefore not compare chargeFen with the caller's
        // charge directly.
        p.chargeFen = dbops::FenOfTenThousandYuan(charge);
        p.noChargeFen = dbops::FenOfTenThousandYuan(noCharge);
        p.upLevels = upLevels;
        p.downLevels = downLevels;
        p.upFloor = upFloor;
        p.downFloor = downFloor;
        p.upArea = upArea;
        p.downArea = downArea;
        p.marks = textOf(marks);
        p.baseType = baseType;
        p.structType = structType;
        p.storageServer = storageServer;
        p.childNumber = textOf(childNumber);
        p.writeChildNumber = writeChildNumber;
        auto c = Shared();
        return dbops::addNewPrj(c, p);
    });
}

VAULTDB_EXPORT void rollAddPrjData(int projectId) {
    // Nothing is returned, so a caller that rolls back a half-made project can't see from here
    // whether it worked.
    GuardVoid([&] {
        auto c = Shared();
        dbops::rollAddPrjData(c, projectId);
    });
}

VAULTDB_EXPORT int changePrjStates(const std::vector<unsigned>& projectIds, int state) {
    return Guard(0, [&] {
        auto c = Shared();
        // One state is applied to the whole set of projects, with a single result for all of them.
        return dbops::changePrjStates(c, projectIds, state);
    });
}

VAULTDB_EXPORT void setDefaultPrjRight(int projectId) {
    GuardVoid([&] {
        auto c = Shared();
        dbops::setDefaultPrjRight(c, projectId);
    });
}

VAULTDB_EXPORT int hasPrjExist(int parentId, const char* name) {
    return Guard(-1, [&] {
        auto c = Shared();
        // A null name is looked up as an empty one.
        return dbops::hasPrjExist(c, parentId, textOf(name));
    });
}

VAULTDB_EXPORT int hasPrjChildNumber() {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::hasPrjChildNumber(c);
    });
}

VAULTDB_EXPORT int isHaveSchedualeItem() {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::isHaveSchedualeItem(c);
    });
}

VAULTDB_EXPORT int CheckProjectBackup(int projectId, std::string& serial) {
    return Guard(-1, [&] {
        auto c = Shared();
        // Here a failed run is -1, so it stays apart from a 0 answered by dbops.
        return dbops::CheckProjectBackup(c, projectId, serial);
    });
}

VAULTDB_EXPORT int hasStatPrj(int userId, int projectId) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::hasStatPrj(c, userId, projectId);
    });
}

// --- records and deletion -----------------------------------------------------

VAULTDB_EXPORT int deleteProject(int projectId, int fileMode) {
    return Guard(-1, [&] {
        auto c = Shared();
        // The file mode chooses the basic cascade; the two callbacks set below add the library's
        // own reactions to it and must be in place before the cascade runs.
        dbops::ProjectCascade k = dbops::LibraryProjectCascade(fileMode);
        // Tells the user with a message box, so the calling thread waits here until it is closed.
        // The server's name isn't shown.
        k.serverUnreachable = [](const std::string&) {
            ui::MessageBox(nullptr, dbops::kServerUnreachableText,
                           dbops::kServerUnreachableCaption, ui::MB_OK);
        };
        // Holds the connection by reference, which works because the cascade record and the
        // connection both live until this lambda ends. The warning is written on the same
        // connection as the deletion.
        k.orphaned = [&c](const std::string& server, const std::vector<unsigned>& fids) {
            logOrphans(c, server, fids);
        };
        const int result = dbops::DeleteProjectCascade(c, projectId, k);
        // A result of -1 has other causes as well, so the second check picks out the refusal for
        // moved-out projects and just that case gets a message. The caller still receives -1.
        if (result == -1 && dbops::RefusedAsMovedOut())
            ui::MessageBox(nullptr, dbops::kMovedOutRefusal, "删除项目", ui::MB_OK);
        return result;
    });
}

VAULTDB_EXPORT int getProject(int projectId, vaultdb::ProjectInfo& info) {
    return Guard(-1, [&] {
        auto c = Shared();
        dbops::ProjectInfo p;
        // The caller's value is carried in beforehand, because success replaces the whole record:
        // without this line, whatever getProject leaves unset here would come back as the default
        // and not as the caller's value.
        p.prjChildNumber = info.prjChildNumber;
        const int r = dbops::getProject(c, projectId, p);
        // Just a result of 1 replaces the caller's record; with any other result it stays exactly
        // as it was.
        if (r == 1) info = vaultdb::ToExport(p);
        return r;
    });
}

VAULTDB_EXPORT int getProjectName(int projectId, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getProjectName(c, projectId, name);
    });
}

VAULTDB_EXPORT int getProjectTypename(int typeId, std::string& name) {
    return Guard(-1, [&] {
        // The name is filled in place by dbops; this entry neither empties it first nor restores
        // it after a failure.
        auto c = Shared();
        return dbops::getProjectTypename(c, typeId, name);
    });
}

VAULTDB_EXPORT int getBasetypeName(int typeId, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getBasetypeName(c, typeId, name);
    });
}

VAULTDB_EXPORT int getStructtypeName(int typeId, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getStructtypeName(c, typeId, name);
    });
}

VAULTDB_EXPORT int getProjectStatus(int projectId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getProjectStatus(c, projectId);
    });
}

VAULTDB_EXPORT int getSiblingProjects(int code, std::vector<vaultdb::IdNameItem>& list) {
    return Guard(-1, [&] {
        auto c = Shared();
        std::vector<dbops::IdNameItem> items;
        const int r = dbops::getSiblingProjects(c, code, items);
        // Emptied after the query, so a run broken off by an exception leaves the old rows in
        // place. Once the query has returned, they are replaced even if the result reports a
        // failure.
        list.clear();
        vaultdb::AppendExported(list, items);
        return r;
    });
}

VAULTDB_EXPORT int getChildProjects(int parentCode, std::vector<vaultdb::IdNameItem>& list) {
    return Guard(-1, [&] {
        auto c = Shared();
        std::vector<dbops::IdNameItem> items;
        // Queried into a local vector first, for the same reason as in getSiblingProjects: the
        // caller's list is touched only once the query has returned.
        const int r = dbops::getChildProjects(c, parentCode, items);
        list.clear();
        vaultdb::AppendExported(list, items);
        return r;
    });
}

VAULTDB_EXPORT int getParentPrjName(int code, std::string& text, bool ownName,
                                    const char* fallback) {
    return Guard(-1, [&] {
        auto c = Shared();
        // A null fallback is passed on as empty text.
        return dbops::getParentPrjName(c, code, text, ownName, textOf(fallback));
    });
}

VAULTDB_EXPORT int getOrganizerPID(std::vector<int>& projectIds, int userId) {
    return Guard(-1, [&] {
        auto c = Shared();
        // The ids go straight into the caller's vector; no conversion is needed and this entry
        // doesn't empty it.
        return dbops::getOrganizerPID(c, projectIds, userId);
    });
}

VAULTDB_EXPORT int GetMax1() {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::GetMax1(c);
    });
}

VAULTDB_EXPORT double GetMax2() {
    // The failure value is written as a double to match the result type of GetMax2; GetMax1 above
    // returns an int and uses -1.
    return Guard(-1.0, [&] {
        auto c = Shared();
        return dbops::GetMax2(c);
    });
}

VAULTDB_EXPORT double GetMax3() {
    return Guard(-1.0, [&] {
        auto c = Shared();
        return dbops::GetMax3(c);
    });
}

// --- assignments --------------------------------------------------------------

VAULTDB_EXPORT int getAssignProject(int projectId, std::vector<vaultdb::AssignInfo>& list) {
    return Guard(-1, [&] {
        auto c = Shared();
        // The rows arrive in the dbops type and are converted by AppendExported, which adds to its
        // target; that is why the list has to be emptied before it.
        std::vector<dbops::AssignInfo> items;
        const int r = dbops::getAssignProject(c, projectId, items);
        list.clear();
        vaultdb::AppendExported(list, items);
        return r;
    });
}

VAULTDB_EXPORT int getAssignByStampPrj(int pseudoProjectId, std::vector<vaultdb::AssignInfo>& list) {
    return Guard(-1, [&] {
        auto c = Shared();
        std::vector<dbops::AssignInfo> items;
        // Differs from getAssignProject just in the lookup, which goes by the pseudo project's id;
        // the list is replaced in the same way.
        const int r = dbops::getAssignByStampPrj(c, pseudoProjectId, items);
        list.clear();
        vaultdb::AppendExported(list, items);
        return r;
    });
}

VAULTDB_EXPORT int getWStageName(int stageId, std::string& name) {
    // A failed run gives -1, and the name is handed to dbops directly, so check the result before
    // using the text.
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getWStageName(c, stageId, name);
    });
}
