#pragma once
// The module's login and settings object: who works, the server folders, and
// the project log zunroproj.log in the default server folder. Its queries run
// on the module connection.
#include <string>
#include <vector>

#include "adodb/variant.h"

namespace folio {

class CSystemSettings {
public:
    // The user id is read here (0 when nobody is logged in).
    CSystemSettings();
    virtual ~CSystemSettings() = default;

    // The registry's user id, -1 (nobody) read as 0.
    static int ReadUID();
    // The settings with their defaults, "Default Server Dir" written back
    // when empty, and the user's name.
    void LoadConfig();

    bool ReadSetupdeskValue(const std::string& name, std::string& value);
    int ReadSetupdeskIntValue(const std::string& name);
    bool WriteSetupdesk(const std::string& name, const std::string& value);
    // Values from drawings, the finder or users travel as params, never in sql.
    bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values, const adodb::Params& params = {});
    bool ExecuteSQL(const std::string& sql, const adodb::Params& params = {});

    // One line "project TAB user TAB time TAB operation TAB state" appended.
    bool WriteProjLog(const std::string& project, const std::string& operation, const std::string& state);
    // The line appended under an exclusive lock of the log (several
    // workstations write one file): at the size limit the oldest line goes
    // first (response 0) or nothing is written (any other response, false).
    // false and a message when the log cannot be opened.
    bool AppendProjLogLine(const std::string& first, const std::string& second, const std::string& fourth,
                           const std::string& fifth);
    // The log's size in bytes; 0 when it cannot be read.
    void GetLogFileSize(long long& size) const;
    // Removes the lines that start at the given byte offsets, in place under
    // the log's lock; true also for no offsets.
    bool TrimLogFile(const std::vector<long long>& lineStarts);

    int userId = 0;
    std::string userName;
    int logMaxSize = 64;   // KB
    int logResponse = 0;   // 0: drop the oldest line at the limit
    std::string serverDir;         // ends in one '/'
    std::string defaultServerDir;  // ends in one '/'
    std::string projLogName = "zunroproj.log";
};

// The instance that lives while the module is loaded.
CSystemSettings& ModuleSettings();

}  // namespace folio
