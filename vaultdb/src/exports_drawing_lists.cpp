// Drawing-list templates and contents for the catalogue modules.
#include "dbops/templates/drawing_lists.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// Serves drawing-list templates, their objects and the project data printed in the lists. Calls go
// to dbops on the shared connection without an ok() test here, and results come back unchanged.
// Since dbops has its own row types, lists are built in local vectors and converted field by
// field, here from the caller's object to the dbops one and in getOneStampList the other way.
// Converted rows are appended to the caller's vectors, which are not cleared first.
dbops::DwgListObject toOperation(const vaultdb::DwgListObjItem& o) {
    return {o.objType, o.objData, o.objValueId, o.perRow};
}

// Used by getUserPrj and GetSpecialName. It adds to the end of out, so a caller reusing a vector
// keeps the earlier entries in front.
void appendNameIds(std::vector<vaultdb::NameIdItem>& out, const std::vector<dbops::NameId>& in) {
    for (const auto& r : in) out.push_back({r.name, r.id});
}

}  // namespace

VAULTDB_EXPORT int getDefaultStampId() {
    return Guard(0, [] {
        auto c = Shared();
        return dbops::getDefaultStampId(c);
    });
}

VAULTDB_EXPORT int GetDwgListAtt() {
    return Guard(-1, [] {
        auto c = Shared();
        return dbops::GetDwgListAtt(c);
    });
}

// Spreads the template rows over five parallel vectors: index i describes the same template in
// each only if the vectors start out with equal length, best empty.
VAULTDB_EXPORT int getAllStampList(std::vector<std::string>& names, std::vector<std::string>& remarks,
                                   std::vector<unsigned>& ids, std::vector<unsigned>& recordNums,
                                   std::vector<double>& recordHeights) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::DwgListTemplateRow> rows;
        const int r = dbops::getAllStampList(c, rows);
        for (const auto& t : rows) {
            ids.push_back(static_cast<unsigned>(t.id));
            recordNums.push_back(static_cast<unsigned>(t.recordNum));
            recordHeights.push_back(t.recordHeight);
            names.push_back(t.name);
            remarks.push_back(t.remark);
        }
        // This is the code from dbops, not a count made here, and the rows have been appended
        // whatever its value.
        return r;
    });
}

VAULTDB_EXPORT int getOneStampList(std::vector<unsigned>& objectIds, int stampId, int& recordNum,
                                   double& recordHeight, int& pageNum, std::vector<vaultdb::DwgListObjItem>& objects,
                                   int fileNumber) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::DwgListObject> found;
        // Object ids, sizes and page number are written straight into the caller's variables; only
        // the objects need the local list, as their type differs.
        const int r = dbops::getOneStampList(c, objectIds, stampId, recordNum, recordHeight, pageNum, found, fileNumber);
        for (const auto& o : found) objects.push_back({o.objType, o.objData, o.objValueId, o.perRow});
        return r;
    });
}

VAULTDB_EXPORT int writeDrawParamToDB(int* stampId, std::vector<vaultdb::DwgListObjItem>& objects, std::string name,
                                      int pageNum, int recordNum, double recordHeight, std::string remark) {
    return Guard(0, [&] {
        // Converted before the connection is taken; the caller's own objects are only read.
        std::vector<dbops::DwgListObject> list;
        for (const auto& o : objects) list.push_back(toOperation(o));
        auto c = Shared();
        // The stamp id goes in and out. A null pointer starts the call with id 0, the same as a
        // pointer to 0.
        int id = stampId ? *stampId : 0;
        const int r = dbops::writeDrawParamToDB(c, id, list, name, pageNum, recordNum, recordHeight, remark);
        // Written back whatever r is, so the caller's variable holds the id as dbops left it. With
        // a null pointer that id is not reported.
        if (stampId) *stampId = id;
        return r;
    });
}

VAULTDB_EXPORT int writeDWGToDB(int stampId, std::string path) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::writeDWGToDB(c, stampId, path);
    });
}

VAULTDB_EXPORT int ReadDwgListFileFromDB(const char* path, int stampId) {
    return Guard(0, [&] {
        // A null path ends the call with 0 before the connection is asked for.
        if (!path) return 0;
        auto c = Shared();
        return dbops::ReadDwgListFileFromDB(c, path, stampId);
    });
}

VAULTDB_EXPORT int ModifyDwgListStamp(std::string name, double recordHeight, int recordNum, std::string remark,
                                      int stampId) {
    return Guard(0, [&] {
        auto c = Shared();
        // The height comes before the record count here, while writeDrawParamToDB takes the count
        // first. Numbers convert silently between int and double, so a swap would compile and cut
        // off the fraction of the height.
        return dbops::ModifyDwgListStamp(c, name, recordHeight, recordNum, remark, stampId);
    });
}

VAULTDB_EXPORT int deleteDrawParamFromDB(int stampId) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::deleteDrawParamFromDB(c, stampId);
    });
}

VAULTDB_EXPORT int getListAtts(std::vector<unsigned>& ids, std::vector<std::string>& names,
                               std::vector<unsigned>& dwgRcds) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getListAtts(c, ids, names, dwgRcds);
    });
}

VAULTDB_EXPORT int getListAttsFromAttributeTab(std::vector<unsigned>& ids, std::vector<std::string>& labels) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getListAttsFromAttributeTab(c, ids, labels);
    });
}

VAULTDB_EXPORT int getDwgList(int projectId, int specialityId, std::vector<std::string>& lines,
                              std::string& projectNumber, int withEdition, std::vector<unsigned>& fids) {
    return Guard(0, [&] {
        auto c = Shared();
        // Any nonzero withEdition counts as true, so 1 and 2 ask for the same list.
        return dbops::getDwgList(c, projectId, specialityId, lines, projectNumber, withEdition != 0, fids);
    });
}

VAULTDB_EXPORT int GetNeedName(int projectId, int specialityId, std::string& stage1, std::string& stage5,
                               std::string& stage3, std::string& stage4, std::string& organizer, std::string& stage2) {
    return Guard(0, [&] {
        auto c = Shared();
        // The stage strings are passed in the order 1, 5, 3, 4, organizer, 2, not by number. They
        // share one type, so the compiler cannot catch a reordering; signature, call and callers
        // must change together.
        return dbops::GetNeedName(c, projectId, specialityId, stage1, stage5, stage3, stage4, organizer, stage2);
    });
}

VAULTDB_EXPORT int getUserPrj(int userId, std::vector<vaultdb::NameIdItem>& openProjects,
                              std::vector<vaultdb::NameIdItem>& otherProjects) {
    return Guard(0, [&] {
        auto c = Shared();
        // Two separate lists keep the open projects apart from the others until both are appended
        // to the caller's vectors.
        std::vector<dbops::NameId> open, other;
        const int r = dbops::getUserPrj(c, userId, open, other);
        appendNameIds(openProjects, open);
        appendNameIds(otherProjects, other);
        return r;
    });
}

VAULTDB_EXPORT int GetPrjName(int projectId, std::string& name) {
    // The fallback is -1, unlike the 0 used by most lookups around it.
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::GetPrjName(c, projectId, name);
    });
}

VAULTDB_EXPORT int GetSpecialName(int projectId, std::vector<vaultdb::NameIdItem>& specialities) {
    return Guard(0, [&] {
        auto c = Shared();
        std::vector<dbops::NameId> found;
        const int r = dbops::GetSpecialName(c, projectId, found);
        // Specialities found are appended even when r reports a failure, so r should be checked
        // before the list is used.
        appendNameIds(specialities, found);
        return r;
    });
}

VAULTDB_EXPORT int hasShowPrj(long userId, long projectId) {
    return Guard(0, [&] {
        auto c = Shared();
        // Both ids are narrowed from long to int and must therefore fit an int.
        return dbops::hasShowPrj(c, static_cast<int>(userId), static_cast<int>(projectId));
    });
}

VAULTDB_EXPORT int getPrjAreaAndValues(int projectId, std::string& area, std::string& fee) {
    return Guard(0, [&] {
        auto c = Shared();
        // Area and fee are handed over as text; a caller who wants to calculate with them has to
        // parse them.
        return dbops::getPrjAreaAndValues(c, projectId, area, fee);
    });
}

VAULTDB_EXPORT int getCustomerName(int projectId, std::string& client) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getCustomerName(c, projectId, client);
    });
}
