/*
 * Files documents in the database and keeps the links between drawings and documents. Catalog id 0
 * means the project's archive, held in drfiles and drfilehistory; another id means a catalog whose
 * rows and contents sit in docfiles. Both filing entry points look up documents of the same name,
 * check who owns them, let FileDocument replace them, and then write a log row. FileDocument has
 * its own transaction and the log row comes after its commit, so a failed log leaves the document
 * filed.
 */
#include "dbops/drawings/archive.h"

#include <sys/stat.h>

#include <cstdio>

#include "dbops/logs/operation_log.h"
#include "dbops/projects/doc_catalogs.h"
#include "dbops/projects/moved_out.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/server_clock.h"
#include "dbops/sql/statements.h"
#include "dbops/text/file_names.h"
#include "dbops/text/trims.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"

namespace dbops {

using stmt::Rows;
using stmt::Run;

namespace {

// Cuts after the last separator of either kind, so "C:\a\b.dwg" and "/a/b.dwg" both give "b.dwg".
std::string baseName(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string archiveOperation(const std::string& fileName) {
    std::string title, ext;
    SplitFileName(fileName, title, ext);
    return "文档" + fileName + "归档成" + title + "." + ext;
}

// The project's name without trailing blanks, "" without a row; false on failure.
bool projectName(Conn& c, int projectId, std::string& name) {
    auto rows = Rows(c, "SELECT name FROM projects WHERE id = ?", {projectId}, 1);
    if (!rows) return false;
    // A missing project is no failure: the callers go on and log under an empty project name.
    name = rows->empty() ? std::string() : stmt::Text((*rows)[0][0]);
    return true;
}


}  // namespace

// Returns 0 on failure, so a usable number starts at 1. The number is read, not reserved;
// FileDocument takes its ids from AllocateId.
int getfid(Conn& c, bool forDrawings) {
    if (!c.ok()) return 0;
    adodb::Variant v;
    const int r = stmt::FirstValue(
        c, forDrawings ? "SELECT max(fid) FROM drfiles" : "SELECT max(fid) FROM docfiles", {}, v);
    if (r < 0) return 0;
    // An empty table answers max() with NULL and gives 1; a highest fid of 41 gives 42.
    return r == 0 || v.IsNull() ? 1 : stmt::IntOf(v) + 1;
}

// Returns 1 when the query ran, even with nothing found, and -1 when it failed; callers test fids
// for emptiness. Ids are appended without clearing. With a catalog id the project id plays no
// part.
int FindFiledDocuments(Conn& c, int catalogId, int projectId, const std::string& fileName, std::vector<int>& fids) {
    auto rows = catalogId == 0
                    ? Rows(c, "SELECT fid FROM drfiles WHERE filetype = 1 AND name = ? AND pid = ?",
                           {fileName, projectId}, 1)
                    : Rows(c, "SELECT fid FROM docfiles WHERE name = ? AND cid = ?", {fileName, catalogId}, 1);
    if (!rows) return -1;
    for (const auto& r : *rows) fids.push_back(stmt::IntOf(r[0]));
    return 1;
}

// Replaces a document by deleting the rows of that name and inserting new ones, with the content,
// in one transaction: a return before the commit leaves the old document in place. A fid of 0 or
// less asks for a new id. On failure why, when given, gets the file name and a reason.
bool FileDocument(Conn& c, int catalogId, int projectId, int fid, int userId, const std::string& path,
                  const std::string& timeText, const std::function<void(BlobSizeRule)>& tell, std::string* why) {
    const std::string name = baseName(path);
    auto failed = [&](const char* what) {
        if (why) *why = name + what;
        return false;
    };
    if (!c.ok()) return failed(": 无法连接数据库。");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return failed(": 文件无法读取。");
    const BlobSizeRule rule = CheckBlobSize(static_cast<std::uintmax_t>(st.st_size));
    // The caller hears of a refusal as well as a warning: 60 MB is announced and stored, 210 MB is
    // announced and then refused.
    if (rule != BlobSizeRule::Store && tell) tell(rule);
    if (rule == BlobSizeRule::Refuse) return failed(": 文件大于200兆, 数据库无法保存。");

    std::string title, ext;
    SplitFileName(name, title, ext);
    const bool archive = catalogId == 0;
    // A storage server is reached before the main catalog is locked: one that
    // is slow to answer holds up no other workstation.
    std::string server;
    dataaccess::CAdoDatabase distDb;
    // The order of the tests matters: isdbLinkServer fills in server, which IsListedStorageServer
    // then looks up. Documents of a catalog stay in the main database.
    const bool onServer = archive && isdbLinkServer(c, projectId, server, true) == 1 && IsListedStorageServer(c, server);
    if (onServer && !OpenStorageServer(c, distDb, server)) return failed(": 无法连接存储服务器。");
    // Taken before the transaction begins, so dbFailed can tell whether a statement from here on
    // met a busy catalog.
    const uint64_t mark = adodb::FailureMark();
    // A statement that failed: said as the catalog's state when that was why.
    auto dbFailed = [&] {
        return failed(adodb::BusySince(mark) ? ": 数据库正被其他工作站占用。" : ": 写入数据库失败。");
    };
    stmt::Transaction tx(c);
    if (!tx.begun() || !ProjectOpenToWrites(c, projectId)) return dbFailed();
    // Allocated inside the transaction, together with the rows that use the id.
    if (fid <= 0) fid = AllocateId(c, archive ? "drfiles" : "docfiles", "fid");
    if (fid < 1) return dbFailed();
    const adodb::Variant when = DateParam(timeText);
    // The history rows go first because they are found through the drfiles rows; with the order
    // reversed the subquery would match nothing and the old history would stay behind.
    if (archive) {
        // Only archived files (type 1) of that name: a checked-in drawing
        // that happens to carry the name is no file of the archive.
        if (!Run(c,
                 "DELETE FROM drfilehistory WHERE fid IN "
                 "(SELECT fid FROM drfiles WHERE filetype = 1 AND name = ? AND pid = ?)",
                 {name, projectId}) ||
            !Run(c, "DELETE FROM drfiles WHERE filetype = 1 AND name = ? AND pid = ?", {name, projectId}) ||
            !Run(c,
                 "INSERT INTO drfiles (fid, create_by, lastversion, create_date, filetype, fileext, wstage, cowner, "
                 "pid, shelftype, name, archive_date) VALUES (?, ?, 0, ?, 1, ?, -1, ?, ?, 1, ?, ?)",
                 {fid, userId, when, ext, userId, projectId, name, when}) ||
            !Run(c, "INSERT INTO drfilehistory (fid, version, actdate, currentuid, wid) VALUES (?, 0, ?, ?, 0)",
                 {fid, when, userId}))
            return dbFailed();
    } else {
        // The content lies in the docfiles row itself, so deleting the row removes the old content
        // too.
        if (!Run(c, "DELETE FROM docfiles WHERE name = ? AND cid = ?", {name, catalogId}) ||
            !Run(c, "INSERT INTO docfiles (fid, cid, created_by, created_date, name) VALUES (?, ?, ?, ?, ?)",
                 {fid, catalogId, userId, when, name}))
            return dbFailed();
    }
    bool stored = false;
    if (onServer) {
        // The content goes out over the server's own connection, outside tx; the main catalog
        // records just the size.
        stored = WriteFileOnServer(distDb, "drfilehistory", {{"fid", fid}, {"version", 0}}, "fblob", path) &&
                 Run(c, "UPDATE drfilehistory SET filesize = ? WHERE fid = ?", {static_cast<double>(st.st_size), fid});
    } else {
        // Sets the size itself. No notice function is passed, since tell has already been called
        // above.
        stored = StoreFileInBlob(c.db(), archive ? "drfilehistory" : "docfiles", "fid", "fblob", fid, path, nullptr);
    }
    return stored && tx.commit() ? true : dbFailed();
}

// One failure is enough to turn the text into a failure report; the stored count shows up only
// when nothing failed.
std::string ArchiveSummaryText(int notStored, int stored, const std::string& why) {
    if (notStored > 0) return "有" + std::to_string(notStored) + "个文件未能成功归档。\n\n" + why;
    return "所选" + std::to_string(stored) + "个文件全部归档成功。";
}

// Works in two passes: the first checks all names and may stop with nothing written, the second
// files them one by one. A file that cannot be stored does not stop the second pass, so true means
// the run reached its end and the summary tells how many files failed.
bool mywriteFileToDB(Conn& c, const std::vector<std::string>& paths, int catalogId, int projectId,
                     const ArchiveDialogue& dialogue) {
    if (!c.ok()) return false;
    const int user = ReadUID(c);
    std::string firstName, loginName;
    GetNameOfUser(c, user, firstName, loginName);
    // Every replacement is allowed and agreed to before anything is written.
    for (const std::string& path : paths) {
        const std::string name = baseName(path);
        std::vector<int> found;
        if (FindFiledDocuments(c, catalogId, projectId, name, found) < 0) return false;
        for (int existing : found) {
            if (OwnerDocFile(c, user, catalogId, existing, projectId) == 0) {
                if (dialogue.notOwner) dialogue.notOwner(name);
                return false;
            }
        }
        // Without an overwrite handler an existing name counts as a refusal, and the whole batch
        // is dropped.
        if (!found.empty() && !(dialogue.overwrite && dialogue.overwrite(name))) return false;
    }
    int stored = 0;
    std::string why;
    for (const std::string& path : paths) {
        const std::string name = baseName(path);
        // One text per file serves both the document's dates and its log row, so the two agree.
        const std::string time = GetTimeStampText();
        if (dialogue.writing) dialogue.writing(true);
        // Passing 0 gives each file a new fid. Each failure overwrites why, so the summary carries
        // the reason of the last one.
        const bool ok = FileDocument(c, catalogId, projectId, 0, user, path, time, dialogue.sizeNotice, &why);
        if (dialogue.writing) dialogue.writing(false);
        if (ok) ++stored;
        std::string project;
        // Failed files are logged as well. When the log cannot be written the run stops without a
        // summary, and files filed so far stay filed.
        if (!projectName(c, projectId, project) ||
            !WriteArchiveLogRow(c, project, time, firstName, archiveOperation(name), ok ? "成功" : "失败")) {
            if (dialogue.logFailed) dialogue.logFailed();
            return false;
        }
    }
    // Five paths with three stored are reported as 2 failed and 3 stored, with the reason.
    if (dialogue.summary)
        dialogue.summary(static_cast<int>(paths.size()) - stored, stored, stored < static_cast<int>(paths.size()) ? why : "");
    return true;
}

// Files a single document without asking before a replacement. storedCount rises once the document
// is committed, so it can have grown even though a later log failure returns false.
bool writeArchiveToDB(Conn& c, int catalogId, int projectId, int fid, int& storedCount, const std::string& path,
                      const std::function<void(BlobSizeRule)>& tell) {
    if (!c.ok()) return false;
    win::DateTime now;
    if (GetServerTime(c, now) != 1) return false;
    char date[32];
    // The day alone, by the server's clock and without padding, such as "2026-3-7"; it dates both
    // the rows and the log.
    std::snprintf(date, sizeof date, "%d-%d-%d", now.year, now.month, now.day);
    const int user = ReadUID(c);
    const std::string name = baseName(path);
    // Only the user's own file of that name may be replaced.
    std::vector<int> found;
    if (FindFiledDocuments(c, catalogId, projectId, name, found) < 0) return false;
    for (int existing : found)
        if (OwnerDocFile(c, user, catalogId, existing, projectId) == 0) return false;
    if (!FileDocument(c, catalogId, projectId, fid, user, path, date, tell)) return false;
    ++storedCount;
    std::string project, firstName, loginName;
    if (!projectName(c, projectId, project)) return false;
    GetNameOfUser(c, user, firstName, loginName);
    // The log names the login name here, while mywriteFileToDB logs the first name.
    return WriteArchiveLogRow(c, project, date, loginName, archiveOperation(name), "成功");
}

// The caller supplies the link's id. The SQL lists the document before the drawing, the reverse of
// the parameter order, so keep the values in step.
bool InsertDoc4Dwg(Conn& c, int id, int drawingFid, int documentFid, int documentType) {
    if (!c.ok()) return false;
    stmt::Transaction tx(c);
    return tx.begun() &&
           Run(c, "INSERT INTO doc4dwg (id, doc_fid, dwg_fid, created_date, doc_type) VALUES (?, ?, ?, ?, ?)",
               {id, documentFid, drawingFid, DateParam(GetTimeStampText()), documentType}) &&
           tx.commit();
}

// Moves all links of one document to another. Filing under a new fid deletes the old row but does
// not touch doc4dwg, so links have to be moved separately.
bool Updatedoc4dwg(Conn& c, int oldDocumentFid, int newDocumentFid) {
    if (!c.ok()) return false;
    stmt::Transaction tx(c);
    return tx.begun() &&
           Run(c, "UPDATE doc4dwg SET doc_fid = ? WHERE doc_fid = ?", {newDocumentFid, oldDocumentFid}) && tx.commit();
}

}  // namespace dbops
