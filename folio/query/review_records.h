#pragma once
// The review records of the module: drawings waiting for a reviewer, earlier
// reviews, who belongs to a drawing, storing a review copy with its remarks,
// a drawing's review history, and the links of users to the references they
// show with their refresh flags. Each call opens a connection of its own; the
// current user is the logged-in one unless an argument names it.
#include <functional>
#include <string>
#include <vector>

#include "dbops/review/assignments.h"
#include "dbops/review/links.h"
#include "dbops/review/markups.h"

namespace folio {

using AuditDwgList = dbops::ReviewDrawingLists;
using AuditInfoItem = dbops::MarkupListRow;
using RefreshItem = dbops::RefreshPair;

struct AuditFileRecord {
    std::string fileName;   // the record's display name
    std::string localPath;  // the review copy to store
    int level = 0;
    int fid = 0;
    int recordId = 0;
    int isNew = 0;
};
struct RecordPair {
    std::string text;
    std::string time;
    int unused = 0;
};

bool GetMyAuditDwgList(int userId, int projectId, int level, AuditDwgList& out);
bool CheckAuditedBefor(int userId, int fid, int level);
// 1 when the current user is assigned to the drawing's project and
// speciality (idIsFid 0: id is a review record and its drawing is meant).
int JudgeForDesProfCheck(long id, int idIsFid);
int GetFidByAuditXrefId(long recordId, long& fid);
// The current user's review record of the drawing at that level.
int GetAuditFidByDrfid(long& recordId, long fid, int level);
int GetFilenameAndTime(long fid, std::vector<std::string>& out);
// Stores the review copy; all of it or nothing. 1 stored, 0 failed. A new
// record with no id of its own (<= 0) gets one from the allocator, one with
// the id its copy was prepared for is stored under it while no record has
// it (see dbops::InsertMarkup); storedId, when given, gets the record's id.
int InsertFlieToDataBase(AuditFileRecord rec, std::vector<RecordPair>& notes, long* storedId = nullptr);
int GetTongBuInfo(long id, int mode, std::vector<AuditInfoItem>& out);

int UpdateRelationXrefUser(long fileId, int fileFlag, int mode);
int DeleteRelationXref(long fid, int userId);
int SendRelationXrefMsg(long fileId, int fileFlag);
int GetStrakvelRefshData(long id, int mode, std::vector<RefreshItem>& out);

}  // namespace folio
