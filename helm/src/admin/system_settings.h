#pragma once
// The logged-in user and the system-wide settings of the administration
// program: the Setupdesk table, the workstation's registry values and the
// operation log. All database work goes through g_dbConnection.
#include <string>
#include <vector>

#include <functional>

#include "adodb/variant.h"
#include "dbops/sql/row_guard.h"
#include "win/datetime.h"

namespace ui {
class ProgressCtrl;
}  // namespace ui

namespace helm {

// What a backup did: whether the user gave it up at the log's question,
// whether its log (the folder's marker) was written, which is only when the
// catalog was copied, the files that could not be copied (by their place in
// the system), the files copied.
struct BackupResult {
    bool abandoned = false;
    bool logWritten = false;
    bool databaseCopied = false;
    std::vector<std::string> failed;
    // Why the catalog was not copied, when it was not.
    std::string databaseError;
    int copied = 0;
    bool ok() const { return logWritten && databaseCopied && failed.empty(); }
};

// What a restore did: the files copied back, the lines of the log refused
// (a place outside the backup's roots, an unknown storage path), the files
// that could not be copied, and why the catalog was not restored ("" when it
// was or was not asked for), as the user is told it.
// altered: what differs from the list the backup wrote beside its files
// (the drawings, or the files by name); the restore then copied nothing.
// unchecked: a backup without such a list, restored unchecked once the
// restore was confirmed; declined: not confirmed, nothing was touched.
struct RestoreResult {
    int copied = 0;
    std::vector<std::string> refused;
    std::vector<std::string> failed;
    std::string catalogRefusal;
    std::vector<std::string> altered;
    bool unchecked = false;
    bool declined = false;
    // Everything the log names came back.
    bool whole() const {
        return copied > 0 && refused.empty() && failed.empty() && catalogRefusal.empty() && altered.empty();
    }
};

// The text of part 2 of a status window.
using StatusText = std::function<void(const std::string&)>;

struct NamedIdItem {
    NamedIdItem() = default;
    NamedIdItem(int id_, std::string name_, int kind_) : id(id_), name(std::move(name_)), kind(kind_) {}
    virtual ~NamedIdItem() = default;
    int id = 0;
    std::string name;
    int kind = 0;
};

// Setting names.
namespace settings {
inline constexpr const char* kLogMaxSize = "LogFile MaxSize";
inline constexpr const char* kLogResponse = "Response After Reach MaxSize";
inline constexpr const char* kIsAutoBackup = "Is Auto Backup";
inline constexpr const char* kAutoBackupDir = "Auto Backup Dir";
inline constexpr const char* kAutoBackupPeriod = "Auto Backup Period";
inline constexpr const char* kAutoBackupDate = "Auto Backup Date";
inline constexpr const char* kAutoBackupTime = "Auto Backup Time";
inline constexpr const char* kIsAutoHotBackup = "Is Auto Hot Backup";
inline constexpr const char* kAutoHotBackupDir = "Auto Hot Backup Dir";
inline constexpr const char* kServerDir = "Server Dir";
inline constexpr const char* kTaskNotifyFreq = "Task Notify Freq";
inline constexpr const char* kCleanUpPeriod = "Clean Up Period";
}  // namespace settings

// The four settings of the options page, as LoadConfig takes them (a
// setting without a row: 30, 0, -1 and 30).
struct OptionValues {
    int logMaxSize = 30;
    int logResponse = 0;
    int taskNotifyFreq = -1;
    int cleanUpPeriod = 30;
    bool operator==(const OptionValues&) const = default;
};

// Row types of the log.
inline constexpr int kSysLog = 0;
inline constexpr int kProjLog = 1;
inline constexpr int kBorrowLog = 2;

class CSystemSettings {
public:
    CSystemSettings();
    virtual ~CSystemSettings();

    // Registry: the default value of HKLM SOFTWARE\Tolvar\Zunro\<name>; Win32 error codes.
    long WriteRegString(const std::string& name, const std::string& value);
    long ReadRegString(const std::string& name, std::string& value);
    int ReadRegInt(const std::string& name);
    long WriteRegInt(const std::string& name, int value);

    // Setupdesk.
    bool ReadSetupdeskValue(const std::string& name, std::string& value);
    int ReadSetupdeskIntValue(const std::string& name);
    bool WriteSetupdesk(const std::string& name, const std::string& value);
    bool WriteSetupdeskLong(const std::string& name, int value);
    void LoadConfig();
    void SaveConfig();
    // The options page's settings as stored now, into values and into
    // loaded (one snapshot per setting, in OptionValues' order); false when
    // they cannot be read (values and loaded untouched).
    bool ReadOptions(OptionValues& values, dbops::LoadedRecord& loaded);
    // Writes the settings whose typed value differs from the one read, in
    // one transaction that first checks those settings are still as read:
    // Unchanged when stored (shown is then what was typed, loaded advanced,
    // and the values are in force here), Changed when another workstation
    // stored one of them meanwhile, Failed otherwise; nothing is written
    // unless Unchanged.
    dbops::RowCheck SaveOptions(const OptionValues& typed, OptionValues& shown, dbops::LoadedRecord& loaded);

    // Queries forwarded to g_dbConnection.
    bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                        const adodb::Params& params = {});
    bool ExecuteSQL(const std::string& sql, const adodb::Params& params = {});
    bool GetAllFieldsValue(const std::string& sql, std::vector<std::string>& values,
                           const adodb::Params& params = {});
    int GetAFieldValueFirst(const std::string& sql, std::string& value,
                            const adodb::Params& params = {});
    void GetPaperCosts(double costs[5]);
    // "month day year" as that day at 00:00:00; false for an empty text.
    static bool StringToTime(win::DateTime& time, const std::string& text);

    // Login: the user id of the login name whose password matches, -1 otherwise;
    // the id as UID (1 written, 0 failed); the current user's first name.
    int checkUserLoginPwd(const std::string& loginName, const std::string& password);
    int WriteUID(int userId);
    bool VerifyUser();

    // Log.
    bool WriteLog(const std::string& operatorName, const std::string& operation,
                  const std::string& state, int kind, const std::string& projName);
    bool WriteSysLog(const std::string& operatorName, const std::string& operation,
                     const std::string& state);
    bool WriteProjLog(const std::string& projName, const std::string& operatorName,
                      const std::string& operation, const std::string& state);
    bool WriteProjLogAsUser(const std::string& projName, const std::string& operation,
                            const std::string& state);
    bool ReadLogRow(int kind, const std::string& projName, std::string& operatorName,
                    std::string& operation, std::string& time, std::string& state, int& id);
    bool ReadFirstSysLogRow(std::string& operatorName, std::string& operation, std::string& time,
                            std::string& state, int* id = nullptr);
    bool ReadNextSysLogRow(std::string& operatorName, std::string& operation, std::string& time,
                           std::string& state, int* id = nullptr);
    bool ReadFirstProjLogRow(const std::string& projName, std::string& operatorName,
                             std::string& operation, std::string& time, std::string& state,
                             int* id = nullptr);
    bool ReadNextProjLogRow(std::string& operatorName, std::string& operation, std::string& time,
                            std::string& state, int* id = nullptr);
    bool ReadFirstBorrowLogRow(const std::string& name, std::string& operatorName,
                               std::string& operation, std::string& time, std::string& state,
                               int* id = nullptr);
    bool ReadNextBorrowLogRow(std::string& operatorName, std::string& operation,
                              std::string& time, std::string& state, int* id = nullptr);
    bool DeleteLogRows(const int* ids, int count);
    void DeleteZunroLog(int kind, const std::string& projName = {});
    void ClearLog();

    // Backup and restore of the catalog and the stored drawing files. folder
    // NULL: "Auto Backup Dir". The storage paths are the rows of pathtab.
    BackupResult Backup(const char* folder, bool databaseOnly, ui::ProgressCtrl* progress,
                        const StatusText& status);
    // A backup without its list cannot be checked: it is restored only when
    // confirmUnchecked, asked before anything is copied, says so (none: never).
    RestoreResult Restore(const char* folder, bool keepExisting, ui::ProgressCtrl* progress,
                          const StatusText& status, const std::function<bool()>& confirmUnchecked = {});
    void LoadStoragePaths();

    int m_nUserId;
    std::string m_strUserName;
    std::vector<unsigned> m_arrActionRights;
    int m_nLogMaxSize = 30;
    int m_nLogResponse = 0;
    std::string m_strServerDir;
    std::string m_strAppDir;
    int m_nTaskNotifyFreq = -1;
    bool m_bAutoBackup = false;
    std::string m_strAutoBackupDir, m_strAutoBackupPeriod, m_strAutoBackupDate, m_strAutoBackupTime;
    bool m_bAutoHotBackup = false;
    std::string m_strAutoHotBackupDir;
    int m_nCleanUpPeriod = 30;
    std::string m_strBackupMarker = "Backup.dat";
    // The list of the backup's files and drawing contents, beside the marker.
    std::string m_strBackupList = "Backup.list";
    std::vector<NamedIdItem> m_arrStoragePaths;
    std::string m_strLogFilter;
    // While set (by LogRowCapture), the ids of the log rows written go here.
    std::vector<int>* m_pWrittenLogIds = nullptr;
};

extern CSystemSettings g_sysSettings;

// Collects the ids of the log rows the program writes while it lives, so an
// operation that is undone removes exactly its own rows and never another
// workstation's.
class LogRowCapture {
public:
    LogRowCapture() : m_pPrevious(g_sysSettings.m_pWrittenLogIds) { g_sysSettings.m_pWrittenLogIds = &m_ids; }
    ~LogRowCapture() { g_sysSettings.m_pWrittenLogIds = m_pPrevious; }
    LogRowCapture(const LogRowCapture&) = delete;
    LogRowCapture& operator=(const LogRowCapture&) = delete;
    const std::vector<int>& Ids() const { return m_ids; }

private:
    std::vector<int> m_ids;
    std::vector<int>* m_pPrevious;
};

// The stored user id of the workstation; -1 when missing or empty.
int ReadUID();

// A folder with its trailing separators replaced by exactly one '/'.
std::string WithOneTrailingSlash(const std::string& folder);

// True when a file or folder matches the path ('*' and '?' in its last part).
bool IsExistedFile(const std::string& path);

}  // namespace helm
