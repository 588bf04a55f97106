#include "dataaccess/blob_transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "adodb/sql.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/freeze.h"
#include "adodb/sync_batch.h"

#include "module_state.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace dataaccess {

using adodb::ComError;

bool IsSqlIdentifier(const std::string& name) { return adodb::sql::IsPlainName(name); }

std::string BlobSelect(const std::string& table, const BlobKeys& keys,
                       const std::string& blobColumn) {
    if (keys.empty() || !IsSqlIdentifier(table) || !IsSqlIdentifier(blobColumn)) return {};
    std::string sql = "select " + blobColumn + " from " + table + " where ";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!IsSqlIdentifier(keys[i].first)) return {};
        sql += (i ? " and " : "") + keys[i].first + "=?";
    }
    return sql;
}

namespace {

// The hidden file a fetch writes before renaming it over the target:
// ".<name>." and six letters or digits.
bool isFetchTemp(const std::string& entry, const std::string& base) {
    const std::string prefix = "." + base + ".";
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// A name some fetch's hidden file could have: ".", a name, "." and six
// letters or digits.
bool mayBeFetchTemp(const char* entry) {
    const size_t n = std::strlen(entry);
    if (n < 9 || entry[0] != '.' || entry[n - 7] != '.') return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}

// Whether the folder open at fd was had alone; it is held shared after.
bool lockFolder(int fd) {
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::flock(fd, LOCK_SH);
    return alone;
}

// The folders the thread's sync batch holds, each opened by the batch once
// (and closed, its lock going with it, when the batch ends) and locked once:
// whether it was had alone then, and the names in it that may be left by
// killed fetches, read once. A batch that fetches hundreds of files into one
// folder would read the whole folder for each of them. Its own fetches leave
// nothing behind; a fetch elsewhere killed meanwhile leaves its file to a
// later run.
class BatchFolders {
public:
    struct Folder {
        bool alone = false;
        std::vector<std::string> leftovers;
    };
    // The folder fd of the thread's batch, or null without one.
    Folder* of(int fd) {
        const adodb::SyncBatch* batch = adodb::SyncBatch::Current();
        struct stat st {};
        if (!batch || ::fstat(fd, &st) != 0) return nullptr;
        if (batch->Serial() != batch_) {
            folders_.clear();
            batch_ = batch->Serial();
        }
        auto [at, fresh] = folders_.try_emplace({st.st_dev, st.st_ino});
        if (fresh) {
            at->second.alone = lockFolder(fd);
            if (at->second.alone && !list(fd, at->second.leftovers)) {
                folders_.erase(at);
                return nullptr;
            }
        }
        return &at->second;
    }
    static bool list(int fd, std::vector<std::string>& names) {
        int dup = ::dup(fd);
        DIR* d = dup >= 0 ? ::fdopendir(dup) : nullptr;
        if (!d) {
            if (dup >= 0) ::close(dup);
            return false;
        }
        while (dirent* e = ::readdir(d))
            if (mayBeFetchTemp(e->d_name)) names.emplace_back(e->d_name);
        ::closedir(d);
        return true;
    }

private:
    unsigned long long batch_ = 0;
    std::map<std::pair<dev_t, ino_t>, Folder> folders_;
};

thread_local BatchFolders t_folders;

// Fetches into a folder hold it shared for their whole write; a fetch that
// gets it alone knows that the hidden files of its target's name are left by
// fetches that were killed, and removes those that are this user's.
//
// While a sync batch is open on the thread, the folder is the batch's, held
// until the batch ends (a batch that names at Sync writes the files that
// long): a fetch that had it alone at first still knows which hidden files
// were left then, so its later fetches remove the stale ones of their names too.
class FetchFolder {
public:
    explicit FetchFolder(const std::string& path) {
        const auto slash = path.find_last_of('/');
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (adodb::SyncBatch* batch = adodb::SyncBatch::Current()) {
            const int fd = batch->FolderFd(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
            BatchFolders::Folder* folder = fd >= 0 ? t_folders.of(fd) : nullptr;
            if (folder && folder->alone && !base.empty()) removeStale(fd, base, folder->leftovers);
            return;
        }
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 || base.empty() || !lockFolder(fd_)) return;
        std::vector<std::string> listed;
        if (BatchFolders::list(fd_, listed)) removeStale(fd_, base, listed);
    }
    ~FetchFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    FetchFolder(const FetchFolder&) = delete;
    FetchFolder& operator=(const FetchFolder&) = delete;

private:
    static void removeStale(int fd, const std::string& base, std::vector<std::string>& names) {
        std::erase_if(names, [&](const std::string& name) {
            if (!isFetchTemp(name, base)) return false;
            struct stat st {};
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                st.st_uid == ::geteuid())
                ::unlinkat(fd, name.c_str(), 0);
            return true;
        });
    }
    int fd_ = -1;
};

adodb::BlobKeys keyValues(const BlobKeys& keys) {
    adodb::BlobKeys values;
    for (const auto& key : keys) values.emplace_back(key.first, adodb::Variant::I4(key.second));
    return values;
}

bool readKeyed(CAdoDatabase& db, const std::string& table, const BlobKeys& keys,
               const std::string& blobColumn, const std::string& path) {
    NoteContentRefusal(false);
    if (BlobSelect(table, keys, blobColumn).empty()) return false;
    try {
        auto conn = db.GetConnection();
        if (!conn || conn->State() != adodb::adStateOpen) return false;
        // A moved-out project's contents are in another catalog: what is
        // left here is no file, and none is written. A storage server's
        // catalog has no projects; a move-out leaves its contents there.
        const std::string movedOut = conn->Catalog() == DistributedCatalog() ? std::string() : MovedOutContent(table);
        FetchFolder folder(path);
        bool fetched = false;
        try {
            fetched = conn->FetchBlobToFile(table, blobColumn, keyValues(keys), path, adodb::adSaveCreateOverWrite,
                                            movedOut);
        } catch (const ComError&) {
            // A catalog without the projects cannot be asked: none of its
            // contents belongs to a moved-out project here.
            if (movedOut.empty()) throw;
            conn->FetchBlobToFile(table, blobColumn, keyValues(keys), path, adodb::adSaveCreateOverWrite);
            fetched = true;
        }
        if (!fetched) NoteContentRefusal(true);
        return fetched;
    } catch (const ComError& e) {
        PrintComError(e);
        return false;
    } catch (const std::bad_alloc&) {
        detail::ReportTooLarge("fetch");
        return false;
    }
}

bool writeFileToBlob(CAdoDatabase& db, const std::string& table, const BlobKeys& keys,
                     const std::string& blobColumn, const std::string& path) {
    if (BlobSelect(table, keys, blobColumn).empty()) return false;
    auto conn = db.GetConnection();
    if (!conn || conn->State() != adodb::adStateOpen) return false;
    long long bytes = -1;
    bool updated = false;
    NoteContentRefusal(false);
    try {
        updated = conn->StoreFileInBlob(table, blobColumn, keyValues(keys), path, &bytes) > 0;
    } catch (const ComError& e) {
        NoteContentRefusal(IsMovedOutRefusal(e.Description()));
        PrintComError(e);
    }
    // The size counts once the file is open, whatever the update gives.
    if (bytes >= 0) detail::RecordReadSize(bytes);
    return updated;
}

}  // namespace

bool ReadBlobToFile(CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path) {
    return readKeyed(db, table, {{keyColumn, key}}, blobColumn, path);
}

bool ReadBlobToFile2(CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1,
                     int key2, const std::string& path) {
    return readKeyed(db, table, {{keyColumn1, key1}, {keyColumn2, key2}}, blobColumn, path);
}

bool WriteFileToBlob(CAdoDatabase& db, const std::string& table, const BlobKeys& keys,
                     const std::string& blobColumn, const std::string& path) {
    try {
        return writeFileToBlob(db, table, keys, blobColumn, path);
    } catch (const std::bad_alloc&) {
        detail::ReportTooLarge("store");
        return false;
    }
}

void getXrefFiles(int fileId, int version, const std::string& drawingPath, bool fromSource) {
    CAdoDatabase db;
    if (!db.Open()) return;
    const auto cut = drawingPath.find_last_of("/\\");
    if (cut == std::string::npos) return;
    WriteXrefLinks(db, fileId, version, fromSource, drawingPath.substr(0, cut), fromSource, nullptr, nullptr);
    db.Close();
}

bool WriteXrefLinks(CAdoDatabase& db, int fileId, int version, bool fromSource, const std::string& folder,
                    bool byFlag, std::vector<std::string>* paths, std::vector<std::string>* names) {
    // Ordered by the index row, so that "the files before the first failure" is a fixed set.
    std::string sql;
    adodb::Params params;
    if (fromSource) {
        sql = "SELECT [xrefId],[Name] FROM DrXrefOptimize WHERE flag = 1 and xrefId in "
              "(SELECT id FROM DrFilexref WHERE fid = (SELECT srcfid FROM DrFiles WHERE FID = ?) "
              "and Version = 0 and type = 'dxf' and flag = 1) ORDER BY id";
        params = {fileId};
    } else {
        sql = "SELECT [xrefId],[Name] FROM DrXrefOptimize WHERE fid = ? and Version = ? and "
              "flag = 0 ORDER BY id";
        params = {fileId, version};
    }
    struct Link {
        int xrefId = 0;
        std::string name;
    };
    std::vector<Link> links;
    {
        CAdoRecordset rs;
        if (!rs.Open(db.GetConnection(), sql, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                     adodb::adUseClient, params))
            return false;
        try {
            while (!rs.m_pRecordset->adoEOF()) {
                Link l;
                rs.GetFieldValue("xrefId", l.xrefId);
                rs.GetFieldValue("Name", l.name);
                links.push_back(std::move(l));
                rs.m_pRecordset->MoveNext();
            }
        } catch (const ComError&) {
            rs.Close();
            return false;
        }
        rs.Close();
    }
    for (const Link& l : links) {
        // A name from the database is joined to the folder only as a plain file name.
        const std::string file = win::SafeFileName(win::gbkTruncate(l.name, 259));
        if (file.empty()) continue;
        const std::string target = folder + "/" + file;
        const bool ok = byFlag ? ReadBlobToFile2(db, "DrFilexref", "id", "flag", "fblob", l.xrefId, 1, target)
                               : ReadBlobToFile2(db, "DrFilexref", "id", "version", "fblob", l.xrefId, version,
                                                 target);
        if (!ok) return false;
        if (paths) paths->push_back(target);
        if (names) names->push_back(l.name);
    }
    return true;
}

}  // namespace dataaccess
