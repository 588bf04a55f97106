// Document catalogues and the permission checks on filed documents.
#include "dbops/projects/doc_catalogs.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;
using vaultdb::Shared;

// Forwards catalogue reads, catalogue edits and permission questions to dbops on the shared
// connection. No ok() test is made here, so dbops receives the connection in whatever state it is.
// Results are returned unchanged, and the value given to Guard, which differs between functions,
// has to be known by callers who test them.
VAULTDB_EXPORT int getProjCatalogs(long projectId, std::vector<unsigned>& ids, std::vector<std::string>& names) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getProjCatalogs(c, projectId, ids, names);
    });
}

VAULTDB_EXPORT int getProjAtt(std::vector<unsigned>& ids, std::vector<std::string>& names) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getProjAtt(c, ids, names);
    });
}

// Returns nothing, so a caller who must tell whether a name was found should set the string to a
// known value first.
VAULTDB_EXPORT void getCatalogName(int catalogueId, std::string& name) {
    GuardVoid([&] {
        auto c = Shared();
        dbops::getCatalogName(c, catalogueId, name);
    });
}

VAULTDB_EXPORT int getParentCatalogID(int catalogueId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getParentCatalogID(c, catalogueId);
    });
}

VAULTDB_EXPORT int getTotalDocCls(int projectId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::getTotalDocCls(c, projectId);
    });
}

VAULTDB_EXPORT int isAllCatalog(long catalogueId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::isAllCatalog(c, catalogueId);
    });
}

VAULTDB_EXPORT int addDocCls(int projectId, int parentId, const char* name, int flag) {
    return Guard(-1, [&] {
        auto c = Shared();
        // A null name becomes an empty string, because a std::string cannot be built from a null
        // pointer; whether an empty name is acceptable is left to dbops.
        return dbops::addDocCls(c, projectId, parentId, name ? name : "", flag);
    });
}

VAULTDB_EXPORT int updateItemName(int catalogueId, const char* name) {
    return Guard(-1, [&] {
        auto c = Shared();
        // Null is treated as in addDocCls, so it reaches dbops as an empty new name.
        return dbops::updateItemName(c, catalogueId, name ? name : "");
    });
}

VAULTDB_EXPORT bool delDocCls(long catalogueId) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::delDocCls(c, catalogueId);
    });
}

VAULTDB_EXPORT int checkPermission(int userId, int rightId, int fileId, int folderId, bool isDocument) {
    // The fallback is -1, which is nonzero: callers should compare the answer with the value they
    // expect and not use it as a bare condition.
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::checkPermission(c, userId, rightId, fileId, folderId, isDocument);
    });
}

VAULTDB_EXPORT int checkProjPermission(int projectId, int userId, int functionId, int fileId, int folderId,
                                       bool isDocument) {
    // Same fallback of -1 as checkPermission, with the project as an added argument placed before
    // the user.
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::checkProjPermission(c, projectId, userId, functionId, fileId, folderId, isDocument);
    });
}

VAULTDB_EXPORT int OwnerDocFile(int userId, int folderId, int fileId, int projectId) {
    // Falls back to 0, not to -1 as the two permission checks above do.
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::OwnerDocFile(c, userId, folderId, fileId, projectId);
    });
}
