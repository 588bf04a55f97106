// Backup and restore of the catalog and the stored drawing files into a
// backup folder whose log, Backup.dat, is also its marker.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <system_error>

#include "admin/catalogs.h"
#include "admin/content_list.h"
#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dataaccess/variant_text.h"
#include "people/rights.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "win/files.h"
#include "win/paths.h"

namespace fs = std::filesystem;

namespace helm {

namespace {

constexpr const char* kLogHeader = "原系统文件名(包括系统路径)\t现文件名(包括相对路径)\t备份时间\n";
constexpr const char* kDatabaseFolder = "Database/";
// Field lengths a log line may have, as the log was always read.
constexpr size_t kMaxField = 259;

void show(int percent, ui::ProgressCtrl* progress, const StatusText& status) {
    char text[32];
    std::snprintf(text, sizeof text, "已完成%d%%", percent);
    if (progress) progress->SetPos(percent);
    if (status) status(text);
}

bool makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path);
}

// Copies one file: only a regular file is read, the target is replaced whole
// (written beside it and renamed; a link there is replaced, not followed).
// The copies of a run reach the disk together, at flushCopies.
bool copyFile(const std::string& from, const std::string& to) {
    const auto content = win::ReadRegularFile(from);
    if (!content) return false;
    const std::string part = to + ".part";
    ::unlink(part.c_str());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t at = 0; ok && at < content->size();) {
        const ssize_t n = ::write(fd, content->data() + at, content->size() - at);
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(part.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(part.c_str());
    return ok;
}

// One flush for every copy of a run, on the file system that holds folder.
void flushCopies(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The stored drawing names: F<fid>_<version>.<ext> without any "_0".
std::string storedName(const std::string& fid, const std::string& version, const std::string& ext) {
    std::string name = "F" + fid + "_" + version + "." + ext;
    for (size_t at; (at = name.find("_0")) != std::string::npos;) name.erase(at, 2);
    return name;
}

// The drawing contents of an embedded catalog file, read through a
// connection of its own; false when it cannot be read.
bool addCatalogFile(ContentList& list, const MainServer& like, const std::string& folder,
                    const std::string& catalog) {
    MainServer local = like;
    local.source = "sqlite:" + folder;
    bool ok = true;
    try {
        auto c = OpenCatalog(local, catalog);
        list.AddCatalog(*c);
        c->Close();
    } catch (const adodb::ComError&) {
        ok = false;
    }
    adodb::DrainPool();
    return ok;
}

// The drawing contents of the catalog's copy and the copy as a file. Each
// reads the whole file: the file's digest is taken beside the listing, so
// that the two cost little more than one (a thread that cannot be had
// leaves it to this one, after).
bool listCatalogCopy(ContentList& list, const MainServer& server, const std::string& folder,
                     const std::string& fileName) {
    const std::string path = folder + fileName, relative = kDatabaseFolder + fileName;
    ContentList file;
    const auto digest = [&] { return file.AddFile(path, relative, relative); };
    std::future<bool> filed;
    try {
        filed = std::async(std::launch::async, digest);
    } catch (const std::system_error&) {
    }
    const bool listed = addCatalogFile(list, server, folder, server.catalog);
    const bool added = filed.valid() ? filed.get() : digest();
    list.Merge(std::move(file));
    return listed && added;
}

// What of the backup differs from its list: the files by their names, and
// for a catalog file that differs, the drawings whose contents differ.
std::vector<std::string> checkBackup(const ContentList& list, const std::string& source, const MainServer& server,
                                     const std::string& dbLine) {
    ContentList now;
    for (const auto& [relative, name] : list.Files()) now.AddFile(source + relative, relative, name);
    std::vector<std::string> altered = list.AlteredFiles(now);
    if (std::find(altered.begin(), altered.end(), dbLine) != altered.end()) {
        ContentList contents;
        if (addCatalogFile(contents, server, source + kDatabaseFolder, server.catalog)) {
            std::vector<std::string> drawings = list.AlteredContents(contents);
            altered.insert(altered.begin(), drawings.begin(), drawings.end());
        }
    }
    return altered;
}

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

void CSystemSettings::LoadStoragePaths() {
    m_arrStoragePaths.clear();
    std::vector<std::string> rows;
    if (!g_dbConnection.GetFieldsValues(3, "SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid", rows))
        return;
    for (size_t i = 0; i + 2 < rows.size(); i += 3)
        m_arrStoragePaths.emplace_back(std::atoi(rows[i].c_str()), WithOneTrailingSlash(rows[i + 1]),
                                       std::atoi(rows[i + 2].c_str()));
}

BackupResult CSystemSettings::Backup(const char* folder, bool databaseOnly, ui::ProgressCtrl* progress,
                                     const StatusText& status) {
    BackupResult result;
    show(0, progress, status);
    const std::string given = folder ? folder : m_strAutoBackupDir;
    if (given.empty()) return result;  // no folder: never the root
    const std::string target = WithOneTrailingSlash(given);
    const std::string time = dataaccess::PlatformDateText(win::DateTime::Now());
    MainServer server;
    if (!ReadMainServer(server)) return result;

    // The log is written whole at the end; a marker of a backup that did not
    // finish would let a restore take a half backup. Whether the folder takes
    // a file is tried with one that goes again at once: a run killed later
    // leaves nothing of it (and a part an earlier one left goes with it).
    const std::string logPath = target + m_strBackupMarker;
    for (;;) {
        const int fd = ::open((logPath + ".part").c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink((logPath + ".part").c_str());
            break;
        }
        if (ui::MessageBox(nullptr, "写备份日志失败!请检查备份目录是否存在或者磁盘空间是否已满!是否重试?",
                           "系统提示", ui::MB_YESNO | ui::MB_ICONSTOP) != ui::IDYES) {
            result.abandoned = true;
            return result;
        }
    }
    result.logWritten = true;
    std::string log = kLogHeader;
    auto line = [&](const std::string& system, const std::string& relative) {
        log += system + "\t" + relative + "\t" + time + "\n";
    };

    const std::string dbName = server.catalog + ".sqlite";
    const std::string place = server.sqlite() ? server.folder() + "/" + dbName : server.source + "/" + server.catalog;
    // Every file of the backup and every drawing content of its catalog, as
    // written, for the restore to check them against.
    ContentList list;
    if (!makeFolder(target + kDatabaseFolder))
        result.databaseError = "cannot make the folder " + target + kDatabaseFolder;
    else
        result.databaseError = SaveCatalogToFile(server, target + kDatabaseFolder);
    if (result.databaseError.empty() && !listCatalogCopy(list, server, target + kDatabaseFolder, dbName))
        result.databaseError = "cannot list the contents of the copy";
    if (result.databaseError.empty()) {
        result.databaseCopied = true;
        ++result.copied;
        line(place, kDatabaseFolder + dbName);
    } else {
        result.failed.push_back(place);
    }

    if (databaseOnly) {
        show(result.databaseCopied ? 100 : 0, progress, status);
    } else {
        LoadStoragePaths();
        const auto backedUp = [](const NamedIdItem& e) { return e.kind == 0 || e.kind == 1; };
        const long units = 1 + std::count_if(m_arrStoragePaths.begin(), m_arrStoragePaths.end(), backedUp);
        const double step = 100.0 / static_cast<double>(units);
        double done = result.databaseCopied ? step : 0;
        for (const NamedIdItem& entry : m_arrStoragePaths) {
            if (!backedUp(entry)) continue;
            std::vector<std::string> rows;
            // The schema keeps no storage path per drawing: every path may hold
            // any drawing, and one that lacks the file is skipped.
            if (!g_dbConnection.GetFieldsValues(4, "SELECT fid, lastversion, fileext, name FROM drfiles ORDER BY fid",
                                                rows))
                continue;
            const std::string id = std::to_string(entry.id);
            const std::string into = target + id + "/Files/";
            if (!makeFolder(into)) continue;
            const size_t count = rows.size() / 4;
            const double fileStep = count ? step / static_cast<double>(count) : 0;
            for (size_t i = 0; i + 3 < rows.size(); i += 4) {
                const std::string name = win::SafeFileName(storedName(rows[i], rows[i + 1], rows[i + 2]));
                if (name.empty()) continue;
                const std::string from = entry.name + "Files/" + name;
                if (!isRegularFile(from)) continue;
                if (!copyFile(from, into + name) ||
                    !list.AddFile(into + name, id + "/Files/" + name,
                                  rows[i + 3].empty() ? id + "/Files/" + name
                                                      : rows[i + 3] + " (" + id + "/Files/" + name + ")")) {
                    result.failed.push_back(from);
                    continue;
                }
                ++result.copied;
                done += fileStep;
                show(static_cast<int>(done + 1e-9), progress, status);  // 100 when all are done
                line(from, id + "/Files/" + name);
            }
        }
    }
    flushCopies(target);
    // Without the catalog the folder is no backup: no marker says it is one;
    // nor without the list that lets a restore check it.
    // Private as the catalog's copy beside them: they name every file of the system.
    if (!result.databaseCopied || !win::ReplaceFile(target + m_strBackupList, list.Text(), 0600) ||
        !win::ReplaceFile(logPath, log, 0600))
        result.logWritten = false;
    return result;
}

RestoreResult CSystemSettings::Restore(const char* folder, bool keepExisting, ui::ProgressCtrl* progress,
                                       const StatusText& status, const std::function<bool()>& confirmUnchecked) {
    RestoreResult result;
    if (!folder || !*folder) return result;
    const std::string source = WithOneTrailingSlash(folder);
    if (!isRegularFile(source + m_strBackupMarker)) return result;
    const auto marker = win::ReadRegularFile(source + m_strBackupMarker);
    if (!marker) return result;
    std::istringstream in(*marker);
    MainServer server;
    if (!ReadMainServer(server)) return result;
    LoadStoragePaths();

    // Damage that the engine does not see (bytes changed inside a drawing's
    // pages) is found against the backup's list before anything is copied.
    const std::string dbLine = kDatabaseFolder + server.catalog + ".sqlite";
    std::optional<ContentList> list;
    if (!fs::exists(fs::symlink_status(source + m_strBackupList))) {
        // Nothing tells whether the files are whole: the user decides, before
        // anything live is replaced.
        if (!confirmUnchecked || !confirmUnchecked()) {
            result.declined = true;
            return result;
        }
        result.unchecked = true;
    } else {
        const auto text = win::ReadRegularFile(source + m_strBackupList);
        list = text ? ContentList::Parse(*text) : std::nullopt;
        if (!list) {
            result.altered = {"备份的文件清单(" + m_strBackupList + ",已损坏)"};
            return result;
        }
        result.altered = checkBackup(*list, source, server, dbLine);
        if (!result.altered.empty()) return result;
    }

    std::error_code ec;
    const auto length = fs::file_size(source + m_strBackupMarker, ec);
    std::string first;
    std::getline(in, first);
    const size_t firstLength = first.size() + 1;
    const long estimate = std::max<long>(1, static_cast<long>((ec ? 0 : length) / firstLength));
    show(0, progress, status);

    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) break;
        const size_t tab1 = text.find('\t');
        if (tab1 == std::string::npos) break;
        const size_t tab2 = text.find('\t', tab1 + 1);
        std::string relative = text.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // A line of the log that the list does not hold names no file of this backup.
        if (tab1 > kMaxField || relative.size() > kMaxField || (list && !list->HasFile(relative))) {
            result.refused.push_back(relative);
            continue;
        }

        // The target is found again from the relative path under the roots
        // this system knows; the logged system path is never trusted.
        std::string target;
        bool isCatalog = false;
        if (relative == dbLine) {
            isCatalog = true;
        } else {
            const size_t slash = relative.find('/');
            const std::string id = relative.substr(0, slash);
            const std::string rest = slash == std::string::npos ? "" : relative.substr(slash + 1);
            const std::string name = rest.rfind("Files/", 0) == 0 ? rest.substr(6) : "";
            const auto entry = std::find_if(m_arrStoragePaths.begin(), m_arrStoragePaths.end(),
                                            [&](const NamedIdItem& e) { return allDigits(id) && std::to_string(e.id) == id; });
            if (entry != m_arrStoragePaths.end() && !name.empty() && win::SafeFileName(name) == name &&
                name[0] != '.')
                target = entry->name + "Files/" + name;
        }
        if (!isCatalog && target.empty()) {
            result.refused.push_back(relative);
            continue;
        }
        const std::string from = source + relative;
        if (!isRegularFile(from)) {
            result.failed.push_back(relative);
            continue;
        }

        bool copied = false;
        if (isCatalog) {
            // Nothing of this program may hold the catalog open while it is replaced.
            g_dbConnection.Destroy();
            if (RightsDatabase().IsOpen()) RightsDatabase().Close();
            const CatalogRestore r = RestoreCatalogFromFile(server, from);
            copied = r.outcome == CatalogRestore::kRestored;
            if (r.outcome == CatalogRestore::kBusy) {
                // On a server the sessions are named, so that the administrator finds them.
                std::string who;
                for (const std::string& s : r.sessions) who += (who.empty() ? "(" : ", ") + s;
                if (!who.empty()) who += ")";
                result.catalogRefusal = "其他工作站正在使用数据库" + who + ",无法还原数据库文件!";
            } else if (r.outcome == CatalogRestore::kRefused) {
                result.catalogRefusal = r.why;
            } else if (!copied) {
                result.catalogRefusal = "数据库文件还原失败: " + r.why;
                result.failed.push_back(relative);
            }
            g_dbConnection.Create();
        } else if (keepExisting && fs::exists(fs::symlink_status(target))) {
            continue;
        } else {
            makeFolder(fs::path(target).parent_path().string());
            copied = copyFile(from, target);
            if (!copied) result.failed.push_back(relative);
        }
        if (!copied) continue;
        ++result.copied;
        show(static_cast<int>(std::min<long>(100, result.copied * 100L / estimate)), progress, status);
    }
    for (const NamedIdItem& e : m_arrStoragePaths) flushCopies(e.name);
    show(100, progress, status);
    return result;
}

}  // namespace helm
