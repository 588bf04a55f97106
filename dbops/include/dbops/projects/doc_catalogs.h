#pragma once
// Document catalogues (DocCatalogs, the folders a project files its documents
// in, with the documents in DocFiles) and the checks that decide whether a
// user may act on a filed document or an archived drawing.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The project's catalogues by parent (the catalogue tree's order) or by id
// (the documents dialog's folder list): 1 with both lists emptied and filled,
// 0 when the query cannot be run (lists untouched).
enum class CatalogOrder { ByParent, ById };
int getProjCatalogs(Conn& c, long projectId, std::vector<unsigned>& ids, std::vector<std::string>& names,
                    CatalogOrder order = CatalogOrder::ByParent);
inline int GetDocCatalogList(Conn& c, long projectId, std::vector<unsigned>& ids, std::vector<std::string>& names) {
    return getProjCatalogs(c, projectId, ids, names, CatalogOrder::ById);
}
// Every project by id after the entry 0 "所有项目"; as getProjCatalogs.
int getProjAtt(Conn& c, std::vector<unsigned>& ids, std::vector<std::string>& names);
// The catalogue's name, "" without a row; untouched on failure.
void getCatalogName(Conn& c, int catalogueId, std::string& name);
// pcid; 0 without a row; -1.
int getParentCatalogID(Conn& c, int catalogueId);
// The number of the project's catalogues; -1.
int getTotalDocCls(Conn& c, int projectId);
// 1 a catalogue of all projects (pid 0), 0 a project's, -1 none or failure.
int isAllCatalog(Conn& c, long catalogueId);
// A new catalogue (pid 0 unless flag is 1): its cid, -1 (nothing stored).
int addDocCls(Conn& c, int projectId, int parentId, const std::string& name, int flag);
// 1 renamed, -2 a sibling has the name (nothing changed), -1.
int updateItemName(Conn& c, int catalogueId, const std::string& name);
// The catalogue row and its documents, all or nothing; sub-catalogues stay.
// false when the id names no catalogue.
bool delDocCls(Conn& c, long catalogueId);

// The checks' answers as their callers read them (see the functions below);
// kCheckFailed only comes back from the ...Checked forms.
constexpr int kCheckFailed = -100;

// 1 a system manager, or the right held and no document asked about; 2 the
// right held and the document created by the user; 3 held but not created; 0
// not held; -1 no database or a failed query. folderId 0 asks about an
// archived drawing (DrFiles, file type 1) by its creator.
int checkPermission(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument);
// 1 a system manager, the project's organizer or the function right held; 2
// assigned and the creator; 3 assigned but not the creator, or folderId -1;
// -1 no database, a failed query, function 85, no function right without a
// document, or not assigned.
int checkProjPermission(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                        bool isDocument);
// The same answers, but kCheckFailed where no database or a failed query
// gave -1. refuseFunction85 false asks the catalogue module's question, in
// which function 85 is held like any other.
int checkPermissionChecked(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument);
int checkProjPermissionChecked(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                               bool isDocument, bool refuseFunction85 = true);
// 0 when the user may not act on the document as its owner (answer 3 of the
// checks) or a check could not be made; else 1.
int OwnerDocFile(Conn& c, int userId, int folderId, int fileId, int projectId);

}  // namespace dbops
