#pragma once
// Library files written into the module's temporary folder for the review:
// a review record's copy, or a design drawing's latest version with its
// reference files.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace folio {

// kind 999: id is a design drawing; its latest version is written (or reused
// while its stored state has not changed) with its reference files, and path
// becomes that file. Any other kind: id is a review record, written to path.
// The file at path is removed first, so a failed read never leaves an older
// file there. 1 written; 0 without a connection or when nothing was written.
int FetchAuditDwgToLocal(long id, int kind, std::string& path);
// DrFiles.LastVersion; 0 without the drawing; -1 on failure.
int GetFileMaxVersion(long fid);
// The version (or, with source, the source drawing it was cut from) in the
// temporary folder, outPath set to it. A drawing without its row says
// "该图档不存在！". false when there is no row or nothing could be written.
bool ComposeFile(long fid, long version, std::string& outPath, bool source);
// Seconds since 1970 of the version's check-in as local time; -1 without it.
long GetVersionActTime(long fid, long version);
// DrFiles.srcfid; 0 without the row; -1 on failure.
int GetSrcFidByFid(long fid);
bool IsLocalFileExist(const std::string& path);
// The version's file (stamp as GetVersionActTime gives it) and its reference
// files; the source drawing of fid with its reference files: true when all
// were written.
bool ReadVersionFile(dbops::Conn& conn, long fid, long version, long stamp);
bool ReadSourceFile(dbops::Conn& conn, long srcfid, long fid);
// The version's reference files: with one path and no names beside that
// path, otherwise into the temporary folder with their paths and names
// appended. Names from the database stay plain file names in the folder.
void getXrefFiles(long fid, long version, std::vector<std::string>& paths, std::vector<std::string>& names,
                  bool source);

// The review reference's file in the temporary folder under its own name
// ("_Strakvel_<id>_<level>.dxf"), fetched afresh: true when it was written.
bool FetchReviewFile(long id, int level, std::string& path);

}  // namespace folio
