/*
 * Settings read over the module connection decide where the project log lies, how large it may
 * grow and whose name its lines carry. LoadConfig fills the fields the log methods use, so it has
 * to run before them. Changes to the log go through a LockedLog that lives for one call, which
 * keeps the size check, the dropping of lines and the append under one lock. Setting reads and
 * writes open the connection on demand and report failure through their return value.
 */
#include "shell/system_settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dataaccess/connection_settings.h"
#include "dataaccess/server_values.h"
#include "dataaccess/variant_text.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "dbops/users/users.h"
#include "shell/db_connection.h"
#include "shell/login_values.h"
#include "ui/message_box.h"
#include "win/datetime.h"

namespace folio {

namespace {

// The folder with every trailing separator replaced by one '/'.
std::string withOneSlash(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // An empty folder would come out as "/", the filesystem root, so LoadConfig tests for empty
    // before calling this.
    return folder + "/";
}

// With no server folder chosen the project log stays with the catalog: in a
// folder beside an embedded catalog's file, or in the user's data folder for
// a catalog on a server; never at the filesystem root, which an empty setting
// would name. "" when that folder cannot be had (the log then fails loudly).
std::string catalogLogFolder() {
    std::string config;
    if (dataaccess::GetConfigDir(config) <= 0) return {};
    std::string server, catalog;
    dataaccess::ReadConfigServer(config + "config.ini", server);
    dataaccess::ReadConfigDbName(config + "config.ini", catalog);
    // The catalog name becomes one path component below, so separators, "." and ".." would lead
    // out of the intended folder. Taking the bytes as unsigned char lets those of non-ASCII names
    // pass; as negative chars they would count as below 0x20.
    const bool plainName = !catalog.empty() && catalog != "." && catalog != ".." &&
                           std::none_of(catalog.begin(), catalog.end(), [](unsigned char c) {
                               return c < 0x20 || c == '/' || c == '\\';
                           });
    if (!plainName || !dataaccess::ServerValueProblem(server).empty()) return {};
    std::string folder;
    const std::string source = dataaccess::MainDataSource(server, config);
    if (source.rfind("sqlite:", 0) == 0) {
        // Position 7 is just past "sqlite:"; "sqlite:/data" with catalog "main" gives
        // "/data/main.files".
        folder = source.substr(7) + "/" + catalog + ".files";
    } else {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_DATA_HOME is passed over in favour of HOME, since it would depend on the
        // working directory.
        if (data && *data == '/') folder = std::string(data) + "/zunro/" + catalog;
        else if (home && *home == '/') folder = std::string(home) + "/.local/share/zunro/" + catalog;
        else return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories also returns false for a folder that already exists, so the error code
    // and the folder itself are tested instead.
    if (ec || !std::filesystem::is_directory(folder, ec)) return {};
    return withOneSlash(folder);
}

// The log open for appending and locked against the other writers; closed
// and unlocked when it goes.
class LockedLog {
public:
    explicit LockedLog(const std::string& path) {
        // Read access is for removeLines. O_APPEND puts every write at the current end, so after a
        // truncation to 0 writing restarts at 0 without a seek. O_CLOEXEC stops a started program
        // from inheriting the descriptor and with it the lock.
        fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        // Waits until the other writers let go. A failed lock is turned into a failed open, so
        // callers need only test fd().
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockedLog() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    // A copy would close the same descriptor a second time and end the lock early.
    LockedLog(const LockedLog&) = delete;
    LockedLog& operator=(const LockedLog&) = delete;
    int fd() const { return fd_; }
    long long size() const {
        struct stat st {};
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    }
    bool readAll(std::string& text) const {
        text.assign(static_cast<size_t>(size()), '\0');
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            // Reaching the end before the measured size counts as failure, so removeLines never
            // rewrites the log from a partial read.
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool append(const std::string& text) const {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Keeps the lines that do not start at one of the offsets.
    bool removeLines(const std::vector<long long>& starts) const {
        // Offsets refer to the log as it stands under this lock. With "ab\ncd\nef" lines start at
        // 0, 3 and 6, so {3} keeps "ab\nef"; an offset inside a line matches nothing.
        std::string text;
        if (!readAll(text)) return false;
        std::string kept;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            end = end == std::string::npos ? text.size() : end + 1;
            if (std::find(starts.begin(), starts.end(), static_cast<long long>(pos)) == starts.end())
                kept.append(text, pos, end - pos);
            pos = end;
        }
        // The same file is emptied and refilled rather than replaced, because writers waiting for
        // the lock already hold this file open.
        if (::ftruncate(fd_, 0) != 0) return false;
        const bool written = append(kept);
        ::fsync(fd_);
        return written;
    }

private:
    int fd_ = -1;
};

}  // namespace

CSystemSettings::CSystemSettings() : userId(ReadUID()) {}

int CSystemSettings::ReadUID() {
    // The qualifier is needed: a bare ReadUID() would name this member and recurse without end.
    const int id = folio::ReadUID();
    return id < 0 ? 0 : id;
}

bool CSystemSettings::ReadSetupdeskValue(const std::string& name, std::string& value) {
    // Cleared first so that a closed connection leaves "", which LoadConfig relies on when it
    // reuses one string for several settings.
    value.clear();
    auto& module = ModuleConnection();
    if (!module.EnsureOpen()) return false;
    auto conn = dbops::Conn::Use(*module.Database());
    return dbops::ReadSetupdeskValue(conn, name, value);
}

int CSystemSettings::ReadSetupdeskIntValue(const std::string& name) {
    std::string value;
    // -1 stands for "not read", so a stored value that parses to -1 also gets LoadConfig's
    // default.
    if (!ReadSetupdeskValue(name, value)) return -1;
    return dbops::AtoiLike(value);
}

bool CSystemSettings::WriteSetupdesk(const std::string& name, const std::string& value) {
    auto& module = ModuleConnection();
    if (!module.EnsureOpen()) return false;
    auto conn = dbops::Conn::Use(*module.Database());
    return dbops::WriteSetupdesk(conn, name, value);
}

bool CSystemSettings::GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                                     const adodb::Params& params) {
    return ModuleConnection().GetAFieldValue(sql, values, params);
}

bool CSystemSettings::ExecuteSQL(const std::string& sql, const adodb::Params& params) {
    return ModuleConnection().ExecuteSQL(sql, params);
}

void CSystemSettings::LoadConfig() {
    projLogName = "zunroproj.log";
    logMaxSize = ReadSetupdeskIntValue("LogFile MaxSize");
    if (logMaxSize == -1) logMaxSize = 64;
    logResponse = ReadSetupdeskIntValue("Response After Reach MaxSize");
    if (logResponse == -1) logResponse = 0;
    std::string value;
    ReadSetupdeskValue("Server Dir", value);
    const bool chosen = !value.empty();
    serverDir = chosen ? withOneSlash(value) : catalogLogFolder();
    ReadSetupdeskValue("Default Server Dir", value);
    if (value.empty()) {
        value = serverDir;
        // A folder derived on this workstation is no setting for the others.
        if (chosen) WriteSetupdesk("Default Server Dir", serverDir);
    }
    defaultServerDir = value.empty() ? std::string() : withOneSlash(value);
    // Without a folder the path is made empty, so opening the log fails with a message instead of
    // creating a file in the working directory.
    projLogName = defaultServerDir.empty() ? std::string() : defaultServerDir + projLogName;
    userName.clear();
    auto& module = ModuleConnection();
    // Uses the userId already held and does not read it again; with nobody logged in the name
    // stays empty.
    if (userId > 0 && module.EnsureOpen()) {
        auto conn = dbops::Conn::Use(*module.Database());
        std::string first, login;
        if (dbops::GetNameOfUser(conn, userId, first, login) == 1) userName = first;
    }
}

bool CSystemSettings::WriteProjLog(const std::string& project, const std::string& operation,
                                   const std::string& state) {
    return AppendProjLogLine(project, userName, operation, state);
}

bool CSystemSettings::AppendProjLogLine(const std::string& first, const std::string& second,
                                        const std::string& fourth, const std::string& fifth) {
    LockedLog log(projLogName);
    if (log.fd() < 0) {
        ui::MessageBox(nullptr, "写项目日志失败!请将这个问题与系统管理员联系解决!", "系统提示",
                       ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    // Tested before the new line is added, so the log may pass the limit by that line. A limit of
    // 64 means 65536 bytes; at that size an 80-byte first line is dropped, leaving 65456. The cast
    // comes before the multiplication to keep a large limit from overflowing int.
    if (log.size() >= static_cast<long long>(logMaxSize) * 1024) {
        if (logResponse != 0) return false;
        log.removeLines({0});
    }
    // Taken after the lock is held, so time spent waiting for other writers does not make the
    // stamp stale.
    const std::string time = dataaccess::PlatformDateText(win::DateTime::Now());
    return log.append(first + "\t" + second + "\t" + time + "\t" + fourth + "\t" + fifth + "\n");
}

void CSystemSettings::GetLogFileSize(long long& size) const {
    struct stat st {};
    size = ::stat(projLogName.c_str(), &st) == 0 ? st.st_size : 0;
}

bool CSystemSettings::TrimLogFile(const std::vector<long long>& lineStarts) {
    // Returning before the log is opened matters, since opening would create a missing file.
    if (lineStarts.empty()) return true;
    LockedLog log(projLogName);
    return log.fd() >= 0 && log.removeLines(lineStarts);
}

CSystemSettings& ModuleSettings() {
    // Built on the first call, which is also when the user id is read; LoadConfig is left to the
    // caller.
    static CSystemSettings settings;
    return settings;
}

}  // namespace folio
