/*
 * Copies drawings, documents and their reference files out of database blob columns into the temp
 * folder, and derives the names those files get. A drawing fetch runs in a fixed order: build the
 * name, pass it through tempPath, read the blob through readRouted, then read the reference files
 * on the main connection. ComposeVersionFile ties these steps together and can skip the read when
 * the check-in time is known and the file is already there. The lower-level fetches return only
 * success, so a caller finds the file by building the same name from the same arguments; names and
 * fetches must change together.
 */
#include "dbops/drawings/stored_files.h"

#include <ctime>
#include <filesystem>
#include <string_view>
#include <functional>
#include <vector>

#include "dbops/drawings/rows.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace dbops {

// The extension is cut only when something is left in front of it: a name that is nothing but the
// dot and the extension comes back whole.
std::string StoredDrawingName(const std::string& fileName) {
    const std::string dotted = std::string(".") + kDrawingExt;
    if (fileName.size() > dotted.size() &&
        win::textEqualsNoCase(std::string_view(fileName).substr(fileName.size() - dotted.size()), dotted))
        return fileName.substr(0, fileName.size() - dotted.size());
    return fileName;
}

namespace {

// SystematicCopyName writes these prefixes and baseOfEarlierCopy looks for them, so changing one
// means copies already named with it are no longer recognised.
constexpr const char* kChildImage = "子图外部引用图";
constexpr const char* kMotherImage = "母图外部引用图";
constexpr const char* kChildXref = "子图外部参照";
constexpr const char* kMotherXref = "母图外部参照";

// "子图外部参照_plan_12_0_3" gives "plan": three numbers off the end, then
// what follows the prefix.
std::string baseOfEarlierCopy(const std::string& base, const char* childPrefix, const char* motherPrefix) {
    if (base.rfind(childPrefix, 0) != 0 && base.rfind(motherPrefix, 0) != 0) return base;
    std::string cut = base;
    // The three pieces are cut without checking that they are numbers. With too few of them, as in
    // "子图外部参照_plan_1", the third search finds no underscore and the whole name is returned
    // unchanged.
    for (int i = 0; i < 3; ++i) {
        auto at = cut.rfind('_');
        if (at == std::string::npos) return base;
        cut.erase(at);
    }
    // Only the first underscore is a boundary here, so underscores inside the original name
    // survive: "子图外部参照_a_b_12_0_3" gives "a_b".
    auto first = cut.find('_');
    return first == std::string::npos ? base : cut.substr(first + 1);
}

}  // namespace

// Names a copy after its role, its owner and a counter. For "refs/site.png" as a child image with
// owner 12, version 0 and counter 3 the result is "子图外部引用图_site_12_0_3.png". A reference without a
// usable file part gives an empty string, which the caller has to test for.
std::string SystematicCopyName(const std::string& referencedFile, bool isImage, bool isMother, long ownerId,
                               int version, int counter) {
    // Both separators: a name written on either platform gives its file part.
    std::string file = referencedFile;
    if (auto at = file.find_last_of("/\\"); at != std::string::npos) file = file.substr(at + 1);
    if (file.empty() || file == "." || file == "..") return {};
    std::string base = file, ext;
    // The last dot splits the name, so "a.b.png" has the base "a.b". Without a dot ext stays
    // empty, and an image copy then ends in a bare dot.
    if (auto dot = file.rfind('.'); dot != std::string::npos) {
        base = file.substr(0, dot);
        ext = file.substr(dot + 1);
    }
    // Taking off an earlier prefix and its numbers keeps a copy of a copy from growing longer each
    // time. Child and mother prefixes are both tried, so the role may change between copies.
    if (isImage) base = baseOfEarlierCopy(base, kChildImage, kMotherImage);
    else base = baseOfEarlierCopy(base, kChildXref, kMotherXref);
    const char* prefix = isImage ? (isMother ? kMotherImage : kChildImage) : (isMother ? kMotherXref : kChildXref);
    std::string name = std::string(prefix) + "_" + base + "_" + std::to_string(ownerId) + "_" +
                       std::to_string(version) + "_" + std::to_string(counter);
    // An image keeps its own extension, while a referenced drawing gets kDrawingExt whatever it
    // was called before.
    return name + "." + (isImage ? ext : std::string(kDrawingExt));
}

using adodb::ComError;
using dataaccess::CAdoDatabase;
using dataaccess::CAdoRecordset;

namespace {

// A stored name joined to the temp folder only as a plain file name.
std::string tempPath(const std::string& name) {
    // An empty result stands for an unusable name or a missing temp folder. Callers must check it
    // before they write.
    const std::string safe = win::SafeFileName(name);
    if (safe.empty()) return {};
    const std::string folder = win::GetTolvarTempDir();
    if (folder.empty()) return {};
    // Joined without a separator, so the folder has to end with one already; FetchXrefFiles relies
    // on the same thing when it drops the last character.
    return folder + safe;
}

// Reads one stored file of a drawing: from the storage server of the drawing's
// project when it has one, else on the main connection. The connection to the
// server lives for this one read.
bool readRouted(Conn& conn, long fid, const std::function<bool(CAdoDatabase&)>& read) {
    std::string server;
    // Only a result of 1 leads to the storage server; every other result falls through to the main
    // connection.
    if (isdbLinkServer(conn, static_cast<int>(fid), server, false) == 1) {
        CAdoDatabase dist;
        // Once a server is named there is no falling back: if it can't be opened, the read fails
        // instead of looking on the main connection.
        if (!OpenStorageServer(conn, dist, server)) return false;
        const bool ok = read(dist);
        dist.Close();
        return ok;
    }
    return read(conn.db());
}

// The id is the key the blob is read by, and filepath becomes the name of the file in the temp
// folder.
struct XrefRow {
    int id = 0;
    std::string filepath;
};

// The reference-file rows of a version, read whole before any file is written.
bool xrefRows(Conn& conn, long fid, long version, int flag, std::vector<XrefRow>& rows) {
    CAdoRecordset rs;
    // flag separates two sets of rows: fetches of a drawing version ask for 0 and fetches of a
    // source drawing for 1. Rows whose type is not kDrawingExt are left out.
    if (!rs.Open(conn.connection(),
                 "select id, filepath from DrFilexref where fid = ? and version = ? and "
                 "type = ? and flag = ? order by id",
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                 {static_cast<int>(fid), static_cast<int>(version), kDrawingExt, flag}))
        return false;
    try {
        // If a read fails halfway, rows keeps what was added so far, so the list counts only when
        // the function returns true.
        while (!rs.m_pRecordset->adoEOF()) {
            XrefRow r;
            rs.GetFieldValue("id", r.id);
            rs.GetFieldValue("filepath", r.filepath);
            rows.push_back(std::move(r));
            rs.m_pRecordset->MoveNext();
        }
    } catch (const ComError&) {
        rs.Close();
        return false;
    }
    rs.Close();
    return true;
}

// No rows at all is a success. Otherwise the first bad name or failed read ends the loop, and
// files written before it stay in the temp folder. The blobs come from the main connection, even
// when the drawing itself was read from a storage server.
bool fetchXrefs(Conn& conn, long fid, long version, int flag) {
    std::vector<XrefRow> rows;
    if (!xrefRows(conn, fid, version, flag, rows)) return false;
    for (const auto& r : rows) {
        const std::string path = tempPath(r.filepath);
        if (path.empty()) return false;
        if (!ReadBlobToFile2(conn.db(), "DrFilexref", "id", "version", "fblob", r.id,
                             static_cast<int>(version), path))
            return false;
    }
    return true;
}

// FileExt and Name of the drawing, trailing blanks removed: 1, 0 without
// the row, -1.
int drawingNaming(Conn& conn, long fid, std::string& ext, std::string& name) {
    const auto rows = stmt::Rows(conn, "select FileExt, Name from DrFiles where FID = ?", {static_cast<int>(fid)}, 2);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    ext = stmt::Text((*rows)[0][0]);
    name = stmt::Text((*rows)[0][1]);
    return 1;
}

// Gives the content size in bytes, 0 for a null cell and -1 for a failed query, a missing row or a
// value of another type. The whole value is fetched to be measured, so the cost grows with the
// content.
long blobSize(CAdoDatabase& db, const std::string& table, const dataaccess::BlobKeys& keys,
              const std::string& blobColumn) {
    const std::string sql = dataaccess::BlobSelect(table, keys, blobColumn);
    if (sql.empty()) return -1;
    adodb::Params values;
    // Values are bound by position, so they follow the same order of keys that BlobSelect was
    // given.
    for (const auto& key : keys) values.emplace_back(key.second);
    CAdoRecordset rs;
    if (!rs.Open(db.GetConnection(), sql, values)) return -1;
    long size = -1;
    try {
        // There is no test for an empty result first; reading the field without a current row
        // raises the ComError caught below.
        const adodb::Variant value = rs.GetFields().GetItem(blobColumn).TakeValue();
        // An empty cell is empty content; a value that is no byte array is no content.
        if (value.IsNull())
            size = 0;
        else if (value.vt() == adodb::VT_ARRAY_UI1)
            size = static_cast<long>(value.AsBytes().size());
    } catch (const ComError&) {
        size = -1;  // no such row among them
    }
    rs.Close();
    return size;
}

}  // namespace

// --- Names -------------------------------------------------------------------

std::string DrawingVersionFileName(long fid, long version, long stamp) {
    std::string name = "F" + std::to_string(fid);
    if (version != 0) name += "_" + std::to_string(version);
    // A stamp of 0 or -1 is left out, so the result of GetVersionCheckInTime can be passed in
    // unchecked. Drawing 12 at version 3 with stamp 1700000000 starts "F12_3_1700000000"; at
    // version 0 without a stamp it is just "F12" and the extension.
    if (stamp > 0) name += "_" + std::to_string(stamp);
    return name + "." + kDrawingExt;
}

// The version goes between name and extension: "report", "pdf" and 2 give "report_2.pdf". Name and
// extension are free text here, so the result passes through SafeFileName.
std::string StoredDocumentFileName(const std::string& name, const std::string& ext, long version) {
    std::string file = name;
    if (version != 0) file += "_" + std::to_string(version);
    return win::SafeFileName(file + "." + ext);
}

// The letters D, F and S keep a viewed document, a drawing version and a source drawing with the
// same number apart in the one temp folder.
std::string ViewedDocumentFileName(long fid, long version, const std::string& ext) {
    std::string file = "D" + std::to_string(fid);
    if (version != 0) file += "_" + std::to_string(version);
    return win::SafeFileName(file + "." + ext);
}

std::string SourceDrawingFileName(long sourceId) {
    return "S" + std::to_string(sourceId) + "." + kDrawingExt;
}

// The comparison is exact, so ext should come as drawingNaming delivers it. Anything else, an
// empty ext included, is named as a document, and the stamp plays no part in that name.
std::string VersionFileName(const std::string& ext, const std::string& name, long fid, long version, long stamp) {
    return ext == kDrawingExt ? DrawingVersionFileName(fid, version, stamp) : StoredDocumentFileName(name, ext, version);
}

// Each forbidden character becomes one underscore, so "a/b?.pdf" turns into "a_b_.pdf" with
// replaced set. The flag is reset first and needs no preparation by the caller.
std::string CleanDocumentName(const std::string& name, bool& replaced) {
    replaced = false;
    std::string out = name;
    for (char& c : out)
        if (std::string_view("\\/:*?<>|\"").find(c) != std::string_view::npos) {
            c = '_';
            replaced = true;
        }
    return out;
}

// --- Binary columns ----------------------------------------------------------

long GetBlobSize(CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                 const std::string& blobColumn, int key) {
    // The size reads work on the connection they are given; choosing the storage server is up to
    // the caller.
    return blobSize(db, table, {{keyColumn, key}}, blobColumn);
}

long GetBlobSize2(CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                  const std::string& keyColumn2, const std::string& blobColumn, int key1,
                  int key2) {
    return blobSize(db, table, {{keyColumn1, key1}, {keyColumn2, key2}}, blobColumn);
}

bool WriteBookFile(CAdoDatabase& db, long bookId, const std::string& path) {
    return WriteFileToBlob(db, "books", "id", "fblob", static_cast<int>(bookId), path);
}

// --- Fetching ----------------------------------------------------------------

bool FetchDrawingVersion(Conn& conn, long fid, long version, long stamp) {
    if (!conn.ok()) return false;
    std::string ext, name;
    // No row leaves both empty: the version is then looked for as a document.
    if (drawingNaming(conn, fid, ext, name) < 0) return false;
    // The stamp only shapes the file name. The row is found by fid and version alone, so the
    // caller must pass the stamp it will later build the path with.
    const std::string path = tempPath(VersionFileName(ext, name, fid, version, stamp));
    if (path.empty()) return false;
    const bool read = readRouted(conn, fid, [&](CAdoDatabase& db) {
        return ReadBlobToFile2(db, "DrFileHistory", "fid", "version", "fblob",
                               static_cast<int>(fid), static_cast<int>(version), path);
    });
    if (!read) return false;
    // The drawing is already on disk at this point, so a false from here can leave it there
    // without all of its references.
    return fetchXrefs(conn, fid, version, 0);
}

bool FetchSourceDrawing(Conn& conn, long sourceId, long fid) {
    if (!conn.ok()) return false;
    const std::string path = tempPath(SourceDrawingFileName(sourceId));
    if (path.empty()) return false;
    // fid decides which server is asked, while sourceId picks the row there.
    const bool read = readRouted(conn, fid, [&](CAdoDatabase& db) {
        return ReadBlobToFile(db, "DrSrcFiles", "id", "srcfblob", static_cast<int>(sourceId), path);
    });
    if (!read) return false;
    // References of a source drawing are filed under the source's own id with version 0 and flag
    // 1.
    return fetchXrefs(conn, sourceId, 0, 1);
}

bool FetchDocumentVersion(Conn& conn, long fid, long version, const std::string& extension) {
    if (!conn.ok()) return false;
    const std::string path = tempPath(ViewedDocumentFileName(fid, version, extension));
    if (path.empty()) return false;
    // Reads the same history blob as FetchDrawingVersion, but under the viewing name and without
    // reference files.
    return readRouted(conn, fid, [&](CAdoDatabase& db) {
        return ReadBlobToFile2(db, "DrFileHistory", "fid", "version", "fblob",
                               static_cast<int>(fid), static_cast<int>(version), path);
    });
}

// Returns 1 with path set, 0 when the drawing has no row and -1 on failure; path is untouched
// unless the result is 1.
int ComposeVersionFile(Conn& conn, long fid, long version, bool fromSource, std::string& path) {
    if (!conn.ok()) return -1;
    if (fromSource) {
        // Without a source id above 0 the request falls through to the stored version. When there
        // is one, version plays no part and the file is fetched anew each time.
        const int source = ReadDrFileSrcFid(conn, static_cast<int>(fid), 0);
        if (source > 0) {
            const std::string file = tempPath(SourceDrawingFileName(source));
            if (file.empty() || !FetchSourceDrawing(conn, source, fid)) return -1;
            path = file;
            return 1;
        }
    }
    std::string ext, name;
    const int found = drawingNaming(conn, fid, ext, name);
    if (found <= 0) return found;
    const long stamp = GetVersionCheckInTime(conn, fid, version);
    const std::string file = tempPath(VersionFileName(ext, name, fid, version, stamp));
    if (file.empty()) return -1;
    // A file named with the stamp belongs to one stored state of the version.
    std::error_code ec;
    // The error_code form makes a file system error count as "not there" instead of throwing. A
    // reused file also skips the reading of its references.
    const bool reuse = stamp > 0 && std::filesystem::is_regular_file(file, ec);
    // The stamp must be the one used for file above, or the fetch would write under a different
    // name than the path returned.
    if (!reuse && !FetchDrawingVersion(conn, fid, version, stamp)) return -1;
    path = file;
    return 1;
}

void FetchXrefFiles(Conn& conn, long fid, long version, std::vector<std::string>& paths,
                    std::vector<std::string>& names, bool fromSource) {
    if (!conn.ok()) return;
    // One path and no names selects the folder of that path as the target, and the two lists are
    // not passed on. Any other input uses the temp folder and hands both lists to WriteXrefLinks.
    if (names.empty() && paths.size() == 1) {
        const auto cut = paths[0].find_last_of("/\\");
        if (cut == std::string::npos) return;
        dataaccess::WriteXrefLinks(conn.db(), static_cast<int>(fid), static_cast<int>(version), fromSource,
                                   paths[0].substr(0, cut), fromSource, nullptr, nullptr);
        return;
    }
    std::string folder = win::GetTolvarTempDir();
    if (folder.empty()) return;
    // Drops the trailing separator, so the folder has the same form as the one cut from a path
    // above.
    folder.pop_back();
    dataaccess::WriteXrefLinks(conn.db(), static_cast<int>(fid), static_cast<int>(version), fromSource, folder,
                               true, &paths, &names);
}

// True means that the row was found and path is set; the outcome of the blob read is not part of
// the result. Kind 0 looks in DrFiles, every other kind in DocFiles.
bool FetchDocumentForViewing(Conn& conn, long fid, int kind, std::string& path, bool& replaced) {
    replaced = false;
    if (fid <= 0 || !conn.ok()) return false;
    const auto rows = kind == 0 ? stmt::Rows(conn, "select Name, FileExt from DrFiles where FID = ? and FileType = 1",
                                             {static_cast<int>(fid)}, 2)
                                : stmt::Rows(conn, "select name from DocFiles where fid = ?", {static_cast<int>(fid)}, 1);
    if (!rows || rows->empty()) return false;
    // Cleaning comes last, on the shortened name. For kind 0 the name can only supply an
    // extension, yet replaced still reports what was changed in it.
    const std::string name = CleanDocumentName(win::gbkTruncate(TrimWhiteSpace(stmt::Text((*rows)[0][0])), 511), replaced);
    if (kind == 0) {
        std::string ext = TrimWhiteSpace(stmt::Text((*rows)[0][1]));
        if (ext.empty()) {
            const auto point = name.find_last_of('.');
            // A name without a dot serves as the extension as a whole: "readme" for document 7
            // gives "D7.readme".
            ext = point == std::string::npos ? name : name.substr(point + 1);
        }
        const std::string file = tempPath(ViewedDocumentFileName(fid, 0, ext));
        if (file.empty()) return false;
        path = file;
        FetchDocumentVersion(conn, fid, 0, ext);
        return true;
    }
    const std::string file = tempPath(name);
    if (file.empty()) return false;
    path = file;
    ReadBlobToFile(conn.db(), "DocFiles", "fid", "fblob", static_cast<int>(fid), file);
    return true;
}

int FetchDocumentByName(Conn& conn, long fid, std::string& path) {
    if (!conn.ok()) return 0;
    const auto rows = stmt::Rows(conn, "select name from DrFiles where FID = ?", {static_cast<int>(fid)}, 1);
    if (!rows || rows->empty()) return 0;
    const std::string file = tempPath(win::gbkTruncate(stmt::Text((*rows)[0][0]), 63));
    if (file.empty()) return 0;
    // Set before the read, so path can be filled even when 0 is returned.
    path = file;
    return ReadBlobToFile(conn.db(), "drfilehistory", "fid", "fblob", static_cast<int>(fid), file) ? 1 : 0;
}

// Gives seconds since 1970, or -1 for a failure, a missing row, an empty date or an earlier time.
// ComposeVersionFile reuses a file only for a result above 0.
long GetVersionCheckInTime(Conn& conn, long fid, long version) {
    if (!conn.ok()) return -1;
    CAdoRecordset rs;
    if (!rs.Open(conn.connection(), "select ActDate from DrFileHistory where FID = ? and Version = ?",
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient,
                 {static_cast<int>(fid), static_cast<int>(version)}))
        return -1;
    long seconds = -1;
    try {
        if (!rs.m_pRecordset->adoEOF() && !rs.IsFieldNull("ActDate")) {
            win::DateTime d;
            if (rs.GetFieldValue("ActDate", d)) {
                const std::time_t t = d.ToTimeT();
                // A time before 1970 is no usable stamp.
                if (t >= 0) seconds = static_cast<long>(t);
            }
        }
    } catch (const ComError&) {
        seconds = -1;
    }
    rs.Close();
    return seconds;
}

int InsertDistributedHistoryRow(Conn& main, CAdoDatabase& dist, const std::string& server,
                                int fid) {
    // A connection opened here stays open for the caller to use and close. The new row holds only
    // fid and version 0; its content has to be written separately.
    if (!dist.IsOpen() && !OpenStorageServer(main, dist, server)) return 0;
    return dist.Execute("insert into DrFileHistory (fid, version) values (?, 0)", {fid}) ? 1 : 0;
}

}  // namespace dbops
