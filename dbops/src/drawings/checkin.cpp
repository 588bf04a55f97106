/*
 * Checks drawings in: it creates their rows, numbers their versions and stores their files. A
 * drawing has a row in drfiles, its attributes in drattributes and one row per version in
 * drfilehistory, which also holds the content unless a storage server does. TakeNextVersion and
 * TakeOverwriteVersion settle the version number under a lock and so need the caller's
 * transaction. The check-in functions make their checks, open a transaction, write rows and
 * content, and commit last, so a failure on the way leaves the transaction uncommitted.
 */
#include "dbops/drawings/checkin.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <strings.h>
#include <sys/stat.h>

#include "dataaccess/blob_transfer.h"
#include "dbops/drawings/lookups.h"
#include "dbops/drawings/store.h"
#include "dbops/projects/moved_out.h"
#include "dbops/rights/drawing_rights.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/id_allocation.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/files.h"

namespace dbops {

using dataaccess::CAdoDatabase;
using stmt::IntOf;
using stmt::Rows;
using stmt::Run;
using stmt::Text;

namespace {

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A number read as atoi reads it: leading digits after blanks and a sign; none
// gives 0; out of range is clamped.
int atoiValue(const std::string& text) {
    errno = 0;
    // "12.5" gives 12 and "abc" gives 0. strtol itself stops at the limits of long, and the two
    // tests below narrow that to int.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}


// The file's creation date as text; a file whose status cannot be read is
// dated today.
std::string fileDateText(const std::string& path) {
    std::time_t t = std::time(nullptr);
    struct stat st {};
    // The date used is that of the last modification, in local time.
    if (::stat(path.c_str(), &st) == 0) t = st.st_mtime;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

}  // namespace

// Opens the named server for this one write and closes it again, then leaves the work to the
// overload below. False covers an unreachable server as well as a failed write.
bool WriteFileOnServer(Conn& main, const std::string& server, const std::string& table,
                   const dataaccess::BlobKeys& keys, const std::string& blobColumn,
                   const std::string& path) {
    CAdoDatabase distDb;
    if (!OpenStorageServer(main, distDb, server)) return false;
    const bool ok = WriteFileOnServer(distDb, table, keys, blobColumn, path);
    distDb.Close();
    return ok;
}

// keys must hold at least one pair, since the first column is read directly. Table and column
// names go into the SQL as they stand, so they have to be names fixed in code; the values travel
// as parameters.
bool WriteFileOnServer(CAdoDatabase& distDb, const std::string& table, const dataaccess::BlobKeys& keys,
                       const std::string& blobColumn, const std::string& path) {
    Conn dist = Conn::Use(distDb);
    std::string where, columns, marks;
    adodb::Params params;
    // The texts and the parameters grow in the same pass, so their order agrees. Keys fid and
    // version give "fid = ? AND version = ?", "fid, version" and "?, ?".
    for (const auto& [column, value] : keys) {
        where += (where.empty() ? "" : " AND ") + column + " = ?";
        columns += (columns.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
        params.emplace_back(value);
    }
    // The version row was made in the main catalog, so the server may not know it yet. A row
    // holding just the keys is then added to give the content a place; an existing row is reused
    // and its content replaced.
    const int exists = stmt::AnyRow(dist, "SELECT " + keys[0].first + " FROM " + table + " WHERE " + where, params);
    if (exists < 0) return false;
    if (exists == 0 && !Run(dist, "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", params))
        return false;
    return dataaccess::WriteFileToBlob(distDb, table, keys, blobColumn, path);
}

// Both names become part of SQL text, so anything but a plain identifier is refused. drfiles and
// drsrcfiles, in any letter case, are allocated with a flag of 0 and 1, other tables without one.
// Returns -1 on failure.
int NewDrawingTableId(Conn& conn, const std::string& column, const std::string& table) {
    if (!conn.ok() || !IsPlainIdentifier(column) || !IsPlainIdentifier(table)) return -1;
    int flag = -1;
    if (sameName(table, "drfiles")) flag = 0;
    if (sameName(table, "drsrcfiles")) flag = 1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int id = AllocateId(conn, table, column, flag >= 0, 1, flag);
    return id >= 0 && tx.commit() ? id : -1;
}

// Builds the name from the attributes whose required code is 1, 6 and 8, in that order, and
// returns the new length or -1. Values "A", "B" and "C" append "A_B_C"; an empty second one gives
// "A_C", and an empty third leaves "A_B_".
int AppendFrameDrawingName(Conn& conn, const FrameAttributes& attrs, std::string& name) {
    if (!conn.ok()) return -1;
    static constexpr int kCodes[] = {1, 6, 8};
    std::string names[3], parts[3];
    bool all = true;
    for (int k = 0; k < 3; ++k) {
        const auto rows = Rows(conn, "SELECT name FROM attributes WHERE required = ? ORDER BY id", {kCodes[k]}, 1);
        if (!rows) return -1;
        if (rows->empty())
            all = false;
        else
            names[k] = Text((*rows)[0][0]);
    }
    // With one of the three attributes undefined nothing is appended, and the call still counts as
    // a success.
    if (!all) return static_cast<int>(name.size());
    for (const auto& item : attrs)
        for (int k = 0; k < 3; ++k)
            if (strcasecmp(item.name.c_str(), names[k].c_str()) == 0) {
                // A later item of the same name replaces the earlier value.
                parts[k] = item.value;
                break;
            }
    if (!parts[0].empty()) name += parts[0] + "_";
    if (!parts[1].empty()) name += parts[1] + "_";
    name += parts[2];
    return static_cast<int>(name.size());
}

// Attribute ids end up as column names in SQL, so they are compared with the real columns first.
// The callers here do this before opening their transaction. No values at all is fine.
bool AttributeColumnsExist(Conn& conn, const AttributeValues& values) {
    if (!conn.ok()) return false;
    if (values.empty()) return true;
    dataaccess::CAdoRecordset rs;
    if (!rs.Open(conn.connection(), "SELECT * FROM drattributes WHERE 1 = 0", adodb::adOpenForwardOnly,
                 adodb::adLockReadOnly, adodb::adUseClient))
        return false;
    std::set<std::string> columns;
    try {
        const long n = rs.m_pRecordset->FieldCount();
        for (long i = 0; i < n; ++i) {
            std::string c = rs.m_pRecordset->Fields(i).Name();
            // The names are lowered so that the letter case the table was created with makes no
            // difference.
            for (char& ch : c)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            columns.insert(c);
        }
    } catch (const adodb::ComError&) {
        return false;
    }
    for (const auto& [id, value] : values)
        if (!columns.count(AttributeColumn(id))) return false;
    return true;
}

// Returns the new fid or -1. The rows for the drawing, its attributes and its first version go in
// together or not at all; the attributes and the version are optional. The drawing's content is
// not written here.
int CreateFrameDrawing(Conn& conn, const FrameDrawing& d, bool withAttributes, const DrawingNumberQuestion& ask) {
    if (!conn.ok() || d.userId <= 0) return -1;
    std::string frameName;
    // Works out the name before the transaction, since it needs only the attribute definitions.
    if (AppendFrameDrawingName(conn, d.attrs, frameName) < 0) return -1;
    AttributeValues values;
    for (const auto& item : d.attrs) values.emplace_back(item.attributeId, item.value);
    if (withAttributes) {
        if (!AttributeColumnsExist(conn, values)) return -1;
        // Asked before the transaction: nothing is locked while the user answers.
        if (CheckDrawingNumber(conn, d.projectId, values, ask) != 1) return -1;
    }
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    const int fid = AllocateId(conn, "drfiles", "fid", true, 1, 0);
    if (fid < 0) return -1;
    NewDrawingRow row;
    row.fid = fid;
    // The fid at the end tells drawings with equal attributes apart: "A_B_C" with fid 57 becomes
    // "A_B_C_57".
    row.name = frameName + "_" + std::to_string(fid);
    row.createDate = d.timeText;
    row.userId = d.userId;
    row.stage = d.stage;
    row.projectId = d.projectId;
    row.speciality = d.speciality;
    row.sourceId = d.sourceId;
    row.cadVersion = d.cadVersion;
    if (InsertDrFileRow(conn, row) != 0) return -1;
    if (withAttributes && InsertDrAttributesRow(conn, fid, d.templateId, d.projectId, values) != 0) return -1;
    // Nobody chosen for the next stage: the automatic choice, as the stamp module stores it.
    if (d.firstVersionSize) {
        // Stored with the rights and the secrecy a new drawing has from every
        // host; the rows go first, so no version row is written twice.
        DrawingRights rights;
        if (!NewDrawingRights(conn, d.projectId, fid, d.userId, rights) ||
            !ReplaceDrawingRights(conn, {fid}, {rights}, false))
            return -1;
        // The first version is number 0. Its size arrives as text and is read by atoiValue, so a
        // text without a number is stored as 0.
        if (InsertFileHistory(conn, fid, 0, kAutomaticNextUser, d.userId, d.stage, atoiValue(*d.firstVersionSize), "",
                              d.timeText, BlobSizes{}, true) != 0)
            return -1;
    }
    return tx.commit() ? fid : -1;
}

int AddVersionRow(Conn& conn, int fid, int version, int nextUser, int currentUser, int stage,
                  const std::string& sizeNumber, const std::string& remark, const std::string& timeText) {
    return InsertFileHistory(conn, fid, version, nextUser, currentUser, stage, atoiValue(sizeNumber), remark, timeText,
                             BlobSizes{});
}

// Refuses to work outside a transaction: the lock has to last until the caller has inserted the
// row, or another workstation could take the same number. A newest version of 3 gives 4.
int TakeNextVersion(Conn& conn, int fid) {
    if (!conn.inTransaction()) return -1;
    const int newest = LockLastVersion(conn, fid);
    return newest < 0 ? -1 : newest + 1;
}

namespace {

// "第 2 版（张三 于 2026-12-26 10:05 入库）" of the newest stored version; empty when none can be read.
std::string newestVersionText(Conn& conn, int fid, int& newest) {
    std::vector<StoredVersion> versions;
    if (!ReadStoredVersions(conn, fid, versions) || versions.empty()) return {};
    // The list has to come in rising order, because its last entry is taken as the newest. newest
    // is set only when a text is returned.
    const StoredVersion& v = versions.back();
    newest = v.version;
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", v.actDate.year, v.actDate.month, v.actDate.day,
                  v.actDate.hour, v.actDate.minute);
    const std::string who = v.firstName.empty() ? std::string("（用户不明）") : v.firstName;
    return "第 " + std::to_string(v.version) + " 版（" + who + " 于 " + when + " 入库）";
}

std::string newerVersionRefusal(const std::string& newest) {
    return "该图档已有更新的版本：" + newest + "。覆盖只改写当前图取自的版本，而它已不是最新版本，图框未入库。";
}

}  // namespace

// Returns cameFrom when it may be overwritten, kNewerVersionStored when a later one exists, and -1
// otherwise. With cameFrom 2 and a newest version of 3 the overwrite is refused and refusal
// explains why. The check runs under the lock, so the answer holds until the caller's transaction
// ends.
int TakeOverwriteVersion(Conn& conn, int fid, int cameFrom, std::string* refusal) {
    if (!conn.inTransaction() || cameFrom < 0) return -1;
    const int newest = LockLastVersion(conn, fid);
    if (newest < 0) return -1;
    if (newest > cameFrom) {
        int version = -1;
        const std::string text = newestVersionText(conn, fid, version);
        // If the details of the newest version cannot be read, its number alone still makes a
        // usable message.
        if (refusal) *refusal = newerVersionRefusal(text.empty() ? "第 " + std::to_string(newest) + " 版" : text);
        return kNewerVersionStored;
    }
    // The version must be there: an overwrite of nothing is no success.
    return newest == cameFrom && HistoryRowExists(conn, fid, cameFrom) == 1 ? cameFrom : -1;
}

// Returns 0 when the overwrite can go ahead, 1 when it is refused, 2 when text holds a question
// for the user, and -1 when no version could be read. It takes no lock and can be outdated by the
// time the user answers, which is why TakeOverwriteVersion checks again.
int CheckOverwriteVersion(Conn& conn, int fid, int cameFrom, int& newest, std::string& text) {
    newest = -1;
    text.clear();
    if (!conn.ok()) return -1;
    const std::string stored = newestVersionText(conn, fid, newest);
    if (stored.empty()) return -1;
    // A drawing that names no version, or one no longer stored, says nothing of what is newer.
    if (cameFrom < 0 || cameFrom > newest) {
        // newest tells the caller which version a yes would overwrite.
        text = (cameFrom < 0 ? std::string("当前图没有记下它取自该图档的哪个版本（早先保存的图）。")
                             : "当前图取自的第 " + std::to_string(cameFrom) + " 版已不在数据库中。") +
               "数据库中的最新版本为" + stored + "，是否覆盖该版本？";
        return 2;
    }
    // cameFrom is at most newest by now, so this is the case where the two are equal.
    if (newest <= cameFrom) return 0;
    text = newerVersionRefusal(stored);
    return 1;
}

// Updates the version, stage and source in drfiles and the attributes in drattributes, both or
// neither. Returns 0 or -1, not the fid.
int UpdateFrameDrawingRows(Conn& conn, int fid, int lastVersion, int stage, int sourceId, int templateId,
                           int projectId, const AttributeValues& values) {
    if (!conn.ok() || !AttributeColumnsExist(conn, values)) return -1;
    stmt::Transaction tx(conn);
    if (!tx.begun()) return -1;
    if (UpdateDrFileVersionRow(conn, fid, lastVersion, stage, sourceId, nullptr) != 0) return -1;
    if (UpdateDrAttributesRow(conn, fid, templateId, projectId, values) != 0) return -1;
    return tx.commit() ? 0 : -1;
}

// Stores the file of a row that already exists: a source drawing when table is "drsrcfiles",
// otherwise the current version of drawing id. No version row is created here, so the check-in
// must have added it before. The content goes to a storage server when the drawing is routed to
// one.
bool WriteCheckinFile(Conn& conn, int id, const std::string& filePath, const std::string& table, double fileSize) {
    if (!conn.ok()) return false;
    std::string server;
    // The table text names the source drawing only as it stands: letter case counts.
    // The size goes in before the file, and both go together: an update of
    // the row once it holds the file rewrites all of the file's pages.
    stmt::Transaction tx(conn);
    if (!tx.begun()) return false;
    if (table == "drsrcfiles") {
        // A negative answer is a failure and stops the write; 0 means the content stays in the
        // main database.
        const int routed = GetSrcFileServerIp(conn, id, server);
        if (routed < 0 || !Run(conn, "UPDATE drsrcfiles SET filesize = ?, updatedate = GETDATE() WHERE id = ?",
                               {fileSize, id}))
            return false;
        // Routed as the readers route it: only while distributed storage is on.
        const bool stored = routed == 1 && hasLinkDataBase(conn) == 1 && IsListedStorageServer(conn, server)
                                ? WriteFileOnServer(conn, server, "drsrcfiles", {{"id", id}}, "srcfblob", filePath)
                                : dataaccess::WriteFileToBlob(conn.db(), "drsrcfiles", "id", "srcfblob", id, filePath);
        return stored && tx.commit();
    }
    // A moved-out drawing's version keeps its content in the other catalog.
    if (!DrawingOpenToWrites(conn, id)) return false;
    // The caller does not name the version; the history decides it, and the row must be there to
    // take the file.
    const int version = getVersionFromFileHistory(conn, id);
    if (version < 0 || HistoryRowExists(conn, id, version) != 1 ||
        !Run(conn, "UPDATE drfilehistory SET filesize = ? WHERE fid = ? AND version = ?", {fileSize, id, version}))
        return false;
    const bool stored =
        isdbLinkServer(conn, id, server, false) == 1
            ? WriteFileOnServer(conn, server, "drfilehistory", {{"fid", id}, {"version", version}}, "fblob", filePath)
            : dataaccess::WriteFileToBlob2(conn.db(), "drfilehistory", "fid", "version", "fblob", id, version,
                                           filePath);
    return stored && tx.commit();
}

// Both limits still belong to the milder rule: 52428800 bytes are stored without a word, one more
// brings a warning, 209715200 still pass with the warning, and one more is refused.
BlobSizeRule CheckBlobSize(std::uintmax_t bytes) {
    if (bytes > 209715200u) return BlobSizeRule::Refuse;
    if (bytes > 52428800u) return BlobSizeRule::WarnAndStore;
    return BlobSizeRule::Store;
}

// Tells the caller about a large file before storing or refusing it. The size is written by fid
// and the content by keyColumn, so the table needs the columns fid and filesize, and the row must
// exist.
bool StoreFileInBlob(CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                     const std::string& blobColumn, int key, const std::string& filePath,
                     const std::function<void(BlobSizeRule)>& tell) {
    struct stat st {};
    if (::stat(filePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const BlobSizeRule rule = CheckBlobSize(static_cast<std::uintmax_t>(st.st_size));
    if (rule != BlobSizeRule::Store && tell) tell(rule);
    if (rule == BlobSizeRule::Refuse) return false;
    if (!db.IsOpen() && !db.Open()) return false;
    // conn is made over db, so the content written through db belongs to the transaction begun on
    // conn.
    Conn conn = Conn::Use(db);
    // The table name is joined into the UPDATE below and must be a plain identifier.
    if (!IsPlainIdentifier(table)) return false;
    // The size first, as the check-in's file: one step, and the file's pages written once.
    stmt::Transaction tx(conn);
    return tx.begun() &&
           Run(conn, "UPDATE " + table + " SET filesize = ? WHERE fid = ?", {static_cast<double>(st.st_size), key}) &&
           dataaccess::WriteFileToBlob(db, table, keyColumn, blobColumn, key, filePath) && tx.commit();
}

// Stores a file as a new drawing or as a version of an existing one. The caller supplies the fid
// in both cases. attrIds and values are paired by index, so there must be at least as many ids as
// values; surplus ids are ignored.
bool WriteUnframedDrawing(Conn& conn, const UnframedDrawing& d) {
    if (!conn.ok() || d.attrIds.size() < d.values.size()) return false;
    // The name and the extension part at the first point of the file name.
    const auto cut = d.filePath.find_last_of("\\/");
    const std::string file = cut == std::string::npos ? d.filePath : d.filePath.substr(cut + 1);
    const auto point = file.find('.');
    // "plan.v2.dwg" is stored as name "plan" with extension "v2.dwg"; without a point the whole
    // name is kept and the extension is empty.
    const std::string stored = file.substr(0, point);
    const std::string ext = point == std::string::npos ? std::string() : file.substr(point + 1);
    AttributeValues values;
    for (size_t i = 0; i < d.values.size(); ++i) {
        const int id = static_cast<int>(d.attrIds[i]);
        // RemoveAttribute ignores such blanks when it decides whether a column is in use. An
        // existing drawing gets its empty values stored as they are.
        values.emplace_back(id, d.newDrawing && d.values[i].empty() ? " " : d.values[i]);
    }
    // Without values the SET list of the attribute update would be empty and the statement
    // invalid.
    if (!d.newDrawing && values.empty()) return false;
    if (!AttributeColumnsExist(conn, values)) return false;
    // Refused before the transaction: no row waits on a file that is none.
    if (!win::IsInputFile(d.filePath)) return false;

    stmt::Transaction tx(conn);
    if (!tx.begun() || !ProjectOpenToWrites(conn, d.projectId)) return false;
    const int fid = d.fid;
    // With takeVersion the number is taken under a lock inside tx; a new drawing, which has no
    // versions to count from, keeps the caller's number.
    const int version = d.takeVersion && !d.newDrawing ? TakeNextVersion(conn, fid) : d.version;
    if (version < 0) return false;
    if (!DrawingOpenToWrites(conn, fid)) return false;
    // Every version of a drawing is as secret as its drawing, as every other
    // writer stores it; a new drawing of the archive has no rights rows and
    // is public.
    const std::optional<adodb::Variant> security =
        d.newDrawing ? std::optional<adodb::Variant>(adodb::Variant::I4(0)) : NewVersionSecurity(conn, fid);
    if (!security) return false;
    // The version row goes in before the content, because the content is written into the row with
    // this fid and version.
    if (!Run(conn,
             "INSERT INTO drfilehistory (fid, version, actdate, currentuid, wid, oid, security) "
             "VALUES (?, ?, GETDATE(), ?, 0, ?, ?)",
             {fid, version, d.userId, d.oid, *security}))
        return false;
    if (!dataaccess::WriteFileToBlob2(conn.db(), "drfilehistory", "fid", "version", "fblob", fid, version,
                                      d.filePath))
        return false;
    if (d.newDrawing) {
        if (!Run(conn,
                 "INSERT INTO drfiles (fid, create_by, lastversion, filetype, fileext, cowner, wstage, pid, shelftype, "
                 "name, spec, archive_date, create_date) VALUES (?, ?, ?, 0, ?, ?, 1, ?, 1, ?, ?, GETDATE(), GETDATE())",
                 {fid, d.userId, version, ext, d.userId, d.projectId, stored, d.speciality}))
            return false;
        if (InsertDrAttributesRow(conn, fid, 0, d.projectId, values) != 0) return false;
    } else {
        // The drawing's date becomes that of the file just stored. On request the link to its
        // source drawing is cleared as well.
        if (!Run(conn,
                 std::string("UPDATE drfiles SET lastversion = ?, create_date = ?") +
                     (d.clearSourceOnUpdate ? ", srcfid = 0" : "") + " WHERE fid = ?",
                 {version, DateParam(fileDateText(d.filePath)), fid}))
            return false;
        // Ids 3 and 7 give two assignments joined by a comma; the fid is added last because its
        // mark stands in the WHERE part.
        std::string sets;
        adodb::Params params;
        for (const auto& [id, value] : values) {
            sets += (sets.empty() ? "" : ", ") + AttributeColumn(id) + " = ?";
            params.emplace_back(value);
        }
        params.emplace_back(fid);
        if (!Run(conn, "UPDATE drattributes SET " + sets + " WHERE fid = ?", params)) return false;
    }
    return tx.commit();
}

// Stores a title block's file as a new drawing, as the next version of one, or over the newest
// version. Returns the fid or -1; refusal is filled when an overwrite fails because a newer
// version exists. All three ways meet again where the content is written.
int CheckInTitleBlock(Conn& conn, const TitleBlockCheckin& b, std::string* refusal) {
    if (!conn.ok() || b.filePath.empty()) return -1;
    struct stat st {};
    if (::stat(b.filePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    stmt::Transaction tx(conn);
    // The project must accept writes in any case, the drawing itself only when it already exists.
    if (!tx.begun() || !ProjectOpenToWrites(conn, b.projectId) ||
        (b.target != TitleBlockTarget::NewDrawing && !DrawingOpenToWrites(conn, b.fid)))
        return -1;
    int fid = b.fid;
    // A new drawing starts at version 0, an overwrite keeps the version the user chose, and for a
    // new version the 0 is replaced below.
    int version = b.target == TitleBlockTarget::Overwrite ? b.version : 0;
    if (b.target == TitleBlockTarget::NewDrawing) {
        fid = AllocateId(conn, "drfiles", "fid", true, 1, 0);
        if (fid < 0) return -1;
        NewDrawingRow row;
        row.fid = fid;
        row.name = b.fileName;
        row.createDate = b.timeText;
        row.userId = b.currentUser;
        row.stage = b.stage;
        row.projectId = b.projectId;
        row.speciality = 1;
        if (InsertDrFileRow(conn, row) != 0) return -1;
    } else if (b.target == TitleBlockTarget::NewVersion) {
        // The number after the newest stored one, whoever stored it since
        // the user chose: never a refusal on a number someone took first.
        version = TakeNextVersion(conn, fid);
        // lastversion moves in the same transaction as the version row, so it does not point to a
        // version that was not stored.
        if (version < 0 ||
            !Run(conn, "UPDATE drfiles SET lastversion = ?, wstage = ? WHERE fid = ?", {version, b.stage, fid}))
            return -1;
    } else if (TakeOverwriteVersion(conn, fid, version, refusal) != version ||
               !Run(conn, "UPDATE drfiles SET wstage = ? WHERE fid = ?", {b.stage, fid})) {
        // Only the version the user chose while it is still the newest: one
        // stored meanwhile is never written over.
        return -1;
    }
    if (b.target == TitleBlockTarget::Overwrite) {
        // An overwrite changes the existing history row; the other two targets insert one.
        if (UpdateHistoryRow(conn, fid, version, b.nextUser, b.currentUser, b.stage, b.timeText) != 0) return -1;
    } else {
        // As secret as the drawing; the key refuses a version stored meanwhile.
        const std::optional<adodb::Variant> security = NewVersionSecurity(conn, fid);
        if (!security ||
            !Run(conn,
                 "INSERT INTO drfilehistory (fid, version, comment, actdate, nextuid, currentuid, wid, security) "
                 "VALUES (?, ?, ' ', ?, ?, ?, ?, ?)",
                 {fid, version, DateParam(b.timeText), b.nextUser, b.currentUser, b.stage, *security}))
            return -1;
    }
    // Whatever the target, the row with this fid and version exists by now and can take the
    // content.
    if (!dataaccess::WriteFileToBlob2(conn.db(), "drfilehistory", "fid", "version", "fblob", fid, version,
                                      b.filePath))
        return -1;
    if (!Run(conn, "UPDATE drfilehistory SET filesize = ? WHERE fid = ? AND version = ?",
             {static_cast<int>(st.st_size), fid, version}))
        return -1;
    // The attribute values are written for a new drawing only; for the other targets b.values is
    // not used.
    if (b.target == TitleBlockTarget::NewDrawing && InsertDrAttributesRow(conn, fid, 0, b.projectId, b.values) != 0)
        return -1;
    return tx.commit() ? fid : -1;
}

}  // namespace dbops
