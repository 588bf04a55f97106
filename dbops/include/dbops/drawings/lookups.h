#pragma once
// The small questions asked about stored drawings around a check-in and before
// their files are fetched: attributes by role, a template's project, the newest
// version and its stage and remark, the versions with their users, the
// drawings cut from one source drawing, and names by id.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"
#include "win/datetime.h"

namespace dbops {

// The number of attributes with the Required code; id is -1, then the first
// one's (by id). -1 when the query fails.
int CountAttributesByRequired(Conn& conn, int required, int& id);
// STemplates.PID of the template (rows with a PID only); -1 none or failure.
int ReadTemplateProject(Conn& conn, int sid);
// DrFiles.LastVersion; 0 without the drawing; -1.
int ReadLastVersion(Conn& conn, int fid);
// Inside the transaction open on conn: locks the drawing's DrFiles row until
// the transaction ends (SELECT ... FOR UPDATE on PostgreSQL; on SQLite the
// transaction's write lock already holds every row) and answers its newest
// version in DrFileHistory, so writers of one drawing's versions take turns
// and each sees the version the one before it stored. 0 without a version
// row; -1 without the drawing row, when the lock cannot be had or a query fails.
int LockLastVersion(Conn& conn, int fid);
// DrFileHistory.WID of the version; -1 without the row or on failure.
int ReadVersionStage(Conn& conn, int fid, int version);
// 1 with remark set (at most 511 bytes, NULL empty) when the version row
// exists; 0 otherwise (also for fid < 0, without a query).
int ReadVersionRemark(Conn& conn, int fid, int version, std::string& remark);

struct StoredVersion {
    int version = 0;
    win::DateTime actDate;  // seconds dropped
    std::string firstName;  // empty when CurrentUID names no user
};
// Every version row of the drawing by version, with its user where there is
// one; false when the query fails.
bool ReadStoredVersions(Conn& conn, int fid, std::vector<StoredVersion>& versions);

// Appends each fid not yet in fids of the drawings of the drawing's project
// and source drawing (and shelf type, when given). 1 (also without the
// drawing), 0 on failure.
int AppendDrawingsOfSource(Conn& conn, int fid, std::vector<unsigned>& fids, const int* shelfType);

// "母图_<project name>_<drawing name>_<source id>" from the attribute row of
// the lowest-numbered drawing cut from the drawing's source. 1 built; 0 no
// source, no attribute of the roles, no row; -1 failure.
int SourceDrawingTitle(Conn& conn, int fid, std::string& name);

// DrFiles.Name, Specialities.name of the id (work stages: ReadStageName): 1
// found, 0 no row, -1 failure; name untouched unless found.
int ReadDrawingName(Conn& conn, int fid, std::string& name);
int ReadSpecialityName(Conn& conn, int id, std::string& name);

}  // namespace dbops
