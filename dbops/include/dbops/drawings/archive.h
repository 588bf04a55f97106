#pragma once
// Ordinary files filed with a project: into its archive (a DrFiles row of file
// type 1 with its version 0 in DrFileHistory) or into one of its document
// catalogues (a DocFiles row), a file of the same name replaced; and the links
// between documents and drawings (DOC4DWG).
//
// A file's rows and its contents go in one transaction: a file that cannot be
// stored leaves nothing behind. The size rule of the BLOB writer is told
// before the transaction begins, so no lock is held while the user reads it.
#include <functional>
#include <string>
#include <vector>

#include "dbops/drawings/checkin.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The next file id of DrFiles (forDrawings) or DocFiles: the largest plus 1, 1
// for an empty table; 0 when the query cannot be run.
int getfid(Conn& c, bool forDrawings);

// The ids of the files of that name in the target (catalogId 0: the
// project's archive, else the catalogue). 1 / -1 on failure.
int FindFiledDocuments(Conn& c, int catalogId, int projectId, const std::string& fileName, std::vector<int>& fids);

// Files one local file under fid (0: a new id is taken) in the target,
// replacing the files of its name there: rows and contents in one
// transaction. timeText is the creation time written into the rows. true when
// stored; false with nothing changed, and why (when given) says what failed.
bool FileDocument(Conn& c, int catalogId, int projectId, int fid, int userId, const std::string& path,
                  const std::string& timeText, const std::function<void(BlobSizeRule)>& tell,
                  std::string* why = nullptr);

// What the interactive archive asks and tells.
struct ArchiveDialogue {
    std::function<void(const std::string& fileName)> notOwner;   // another's file of that name
    std::function<bool(const std::string& fileName)> overwrite;  // true: replace it
    std::function<void(BlobSizeRule)> sizeNotice;
    std::function<void()> logFailed;
    // writing: true while a file goes into the database, false after it.
    std::function<void(bool writing)> writing;
    // why: what failed for the last file not stored ("" when all were).
    std::function<void(int notStored, int stored, const std::string& why)> summary;
};

// The summary of an archive run: how many files were not stored and why the
// last of them failed, or that all were.
std::string ArchiveSummaryText(int notStored, int stored, const std::string& why);

// The files of the list in order, after every replacement was allowed (the
// user's own file) and agreed to; a log row per file, "成功" or "失败". false
// when a replacement was refused or declined (nothing written) or a log row
// could not be written (the files before it stay).
bool mywriteFileToDB(Conn& c, const std::vector<std::string>& paths, int catalogId, int projectId,
                     const ArchiveDialogue& dialogue);

// One file under the caller's fid, without asking; only the user's own file
// of that name is replaced. true when the file was stored (storedCount grows)
// and the log row written; false with nothing changed when the replacement is
// refused or the file cannot be stored, or when a statement fails.
bool writeArchiveToDB(Conn& c, int catalogId, int projectId, int fid, int& storedCount, const std::string& path,
                      const std::function<void(BlobSizeRule)>& tell);

// A document-drawing link with the caller's id, the local time as its date.
bool InsertDoc4Dwg(Conn& c, int id, int drawingFid, int documentFid, int documentType);
// Every link of the old document moved to the new one (true also for none).
bool Updatedoc4dwg(Conn& c, int oldDocumentFid, int newDocumentFid);

}  // namespace dbops
