/*
 * Holds the current user, keeps the stored settings in memory, and writes, reads and deletes
 * operation log rows, all through the one g_sysSettings object. Database work goes through
 * g_dbConnection, which is opened on demand, except for the options pair ReadOptions and
 * SaveOptions, which takes per-call connections. LoadConfig fills the members that SaveConfig
 * writes back and that WriteLog consults for its limit and its response. A log is read by a First
 * call and then Next calls, linked by the id the caller passes back and, for a project log, also
 * by m_strLogFilter.
 */
#include "admin/system_settings.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "admin/db_connection.h"
#include "dbops/logs/operation_log.h"
#include "dbops/settings/registry.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/conn.h"
#include "dbops/text/numbers.h"
#include "dbops/text/trims.h"
#include "dbops/users/login.h"
#include "ui/message_box.h"

namespace helm {

namespace {

const char* const kRegBase = "SOFTWARE\\Tolvar\\Zunro\\";

// A settings read that fails shows the server's error, as the program's other
// reads do.
void ShowQueryError(const adodb::ComError& e) {
    // ReadSetupdeskValue and LoadConfig hand this function to dbops as the error callback, so the
    // message box is raised from here.
    ui::AfxMessageBox(dataaccess::ComErrorMeaning(e), ui::MB_OK);
}

}  // namespace

int ReadUID() { return dbops::ReadRegId(dbops::kUidKey); }

std::string WithOneTrailingSlash(const std::string& folder) {
    // Separators inside the path stay as they are: "D:\store\\" becomes "D:\store/". An empty
    // folder becomes "/".
    std::string f = folder;
    while (!f.empty() && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    return f + "/";
}

bool IsExistedFile(const std::string& path) { return dbops::IsExistedFile(path); }

// The constructor calls ReadUID, so the user id is read during static initialization, before any
// login code can run.
CSystemSettings g_sysSettings;

CSystemSettings::CSystemSettings() : m_nUserId(ReadUID()) {}
CSystemSettings::~CSystemSettings() = default;

// --- registry ----------------------------------------------------------------

long CSystemSettings::WriteRegString(const std::string& name, const std::string& value) {
    return dbops::WriteRegString(name, value);
}

long CSystemSettings::ReadRegString(const std::string& name, std::string& value) {
    return dbops::ReadRegString(kRegBase + name, value);
}

int CSystemSettings::ReadRegInt(const std::string& name) {
    std::string text;
    // -1 reports a failed read, so a caller cannot tell it from a stored -1.
    if (ReadRegString(name, text) != dbops::kRegOk) return -1;
    return dbops::AtoiLike(text);
}

long CSystemSettings::WriteRegInt(const std::string& name, int value) {
    return WriteRegString(name, std::to_string(value));
}

// --- login -------------------------------------------------------------------

int CSystemSettings::checkUserLoginPwd(const std::string& loginName, const std::string& password) {
    // A database that cannot be opened gives the same -1 as a login that does not match.
    if (!g_dbConnection.EnsureOpen()) return -1;
    dbops::Conn c = g_dbConnection.Use();
    return dbops::checkUserLoginPwd(c, loginName, password);
}

// Stores the id for later starts; m_nUserId of the running program is not changed here.
int CSystemSettings::WriteUID(int userId) { return WriteRegInt("UID", userId) == dbops::kRegOk ? 1 : 0; }

bool CSystemSettings::VerifyUser() {
    std::string name;
    // On failure m_strUserName keeps its former value. On success it holds the trimmed name, which
    // WriteProjLogAsUser then writes as the operator.
    if (!g_dbConnection.GetUserFirstName(m_nUserId, name)) return false;
    m_strUserName = dbops::TrimWhiteSpace(name);
    return true;
}

// --- Setupdesk ---------------------------------------------------------------

bool CSystemSettings::ReadSetupdeskValue(const std::string& name, std::string& value) {
    // Cleared before anything can fail, so a caller never goes on with the text of an earlier read
    // when the database does not open.
    value.clear();
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();
    return dbops::ReadSetupdeskValue(c, name, value, ShowQueryError);
}

int CSystemSettings::ReadSetupdeskIntValue(const std::string& name) {
    std::string value;
    if (!ReadSetupdeskValue(name, value)) return -1;
    return dbops::AtoiLike(value);
}

bool CSystemSettings::WriteSetupdesk(const std::string& name, const std::string& value) {
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();
    return dbops::WriteSetupdesk(c, name, value);
}

bool CSystemSettings::WriteSetupdeskLong(const std::string& name, int value) {
    return WriteSetupdesk(name, std::to_string(value));
}

void CSystemSettings::LoadConfig() {
    using namespace settings;
    // One statement for all of them: a start asks the catalog once.
    const std::vector<std::string> names = {kLogMaxSize,     kLogResponse,      kIsAutoBackup,  kAutoBackupDir,
                                            kAutoBackupPeriod, kAutoBackupDate, kAutoBackupTime, kIsAutoHotBackup,
                                            kAutoHotBackupDir, kServerDir,      kTaskNotifyFreq, kCleanUpPeriod};
    // Stays empty when the database cannot be opened; the settings below then take the same
    // fallbacks as settings without a row.
    std::map<std::string, std::string> values;
    if (g_dbConnection.EnsureOpen()) {
        dbops::Conn c = g_dbConnection.Use();
        dbops::ReadSetupdeskValues(c, names, values, ShowQueryError);
    }
    // As a single read gives them: "" and -1 for a setting without a row.
    auto text = [&](const char* name) {
        const auto at = values.find(name);
        return at == values.end() ? std::string() : at->second;
    };
    auto number = [&](const char* name) {
        const auto at = values.find(name);
        return at == values.end() ? -1 : dbops::AtoiLike(at->second);
    };
    m_nLogMaxSize = number(kLogMaxSize);
    // -1 is what number gives for a missing row, so it is replaced by the default; a stored -1 is
    // replaced as well.
    if (m_nLogMaxSize == -1) m_nLogMaxSize = 30;
    m_nLogResponse = number(kLogResponse);
    if (m_nLogResponse == -1) m_nLogResponse = 0;

    // Just a stored 1 switches this on: a missing row gives -1 and therefore false.
    m_bAutoBackup = number(kIsAutoBackup) == 1;
    m_strAutoBackupDir = text(kAutoBackupDir);
    m_strAutoBackupPeriod = text(kAutoBackupPeriod);
    m_strAutoBackupDate = text(kAutoBackupDate);
    m_strAutoBackupTime = text(kAutoBackupTime);
    m_bAutoHotBackup = number(kIsAutoHotBackup) == 1;
    m_strAutoHotBackupDir = text(kAutoHotBackupDir);
    m_strServerDir = WithOneTrailingSlash(text(kServerDir));

    m_strAppDir.clear();
    GetAppDir(m_strAppDir, 260);

    // Unlike its neighbours this one keeps -1 for a missing row, the same value OptionValues
    // starts with.
    m_nTaskNotifyFreq = number(kTaskNotifyFreq);
    m_nCleanUpPeriod = number(kCleanUpPeriod);
    if (m_nCleanUpPeriod == -1) m_nCleanUpPeriod = 30;

    std::vector<std::string> rights;
    // The rights belong to m_nUserId, so the id must be set before LoadConfig runs; after a change
    // of user the list is out of date until the next call.
    GetAFieldValue("SELECT ActionId FROM userrights WHERE UserId = ?", rights, {m_nUserId});
    m_arrActionRights.clear();
    for (const std::string& r : rights)
        m_arrActionRights.push_back(static_cast<unsigned>(dbops::AtoiLike(r)));
}

void CSystemSettings::SaveConfig() {
    using namespace settings;
    // The folders are normalised in the members themselves, so what is in memory and what is
    // written below are the same text.
    m_strAutoBackupDir = WithOneTrailingSlash(m_strAutoBackupDir);
    m_strAutoHotBackupDir = WithOneTrailingSlash(m_strAutoHotBackupDir);
    m_strServerDir = WithOneTrailingSlash(m_strServerDir);
    WriteSetupdeskLong(kLogMaxSize, m_nLogMaxSize);
    WriteSetupdeskLong(kLogResponse, m_nLogResponse);
    WriteSetupdeskLong(kIsAutoBackup, m_bAutoBackup ? 1 : 0);
    WriteSetupdeskLong(kIsAutoHotBackup, m_bAutoHotBackup ? 1 : 0);
    WriteSetupdesk(kAutoBackupDir, m_strAutoBackupDir);
    WriteSetupdesk(kAutoBackupPeriod, m_strAutoBackupPeriod);
    WriteSetupdesk(kAutoBackupDate, m_strAutoBackupDate);
    WriteSetupdesk(kAutoBackupTime, m_strAutoBackupTime);
    WriteSetupdesk(kAutoHotBackupDir, m_strAutoHotBackupDir);
    WriteSetupdesk(kServerDir, m_strServerDir);
    WriteSetupdeskLong(kTaskNotifyFreq, m_nTaskNotifyFreq);
    WriteSetupdeskLong(kCleanUpPeriod, m_nCleanUpPeriod);
}

namespace {

// The order is shared with optionField, and through ReadOptions with the snapshots in loaded. A
// new or moved setting has to change in both places, or a value would be stored under another
// setting's name.
const char* const kOptionNames[] = {settings::kLogMaxSize, settings::kLogResponse, settings::kTaskNotifyFreq,
                                    settings::kCleanUpPeriod};

// Gives the field that belongs to kOptionNames[i], so index 2 is taskNotifyFreq. There is no range
// check: i must be below 4. The pointer leads into v and lasts no longer than v does.
int* optionField(OptionValues& v, size_t i) {
    int* fields[] = {&v.logMaxSize, &v.logResponse, &v.taskNotifyFreq, &v.cleanUpPeriod};
    return fields[i];
}

}  // namespace

bool CSystemSettings::ReadOptions(OptionValues& values, dbops::LoadedRecord& loaded) {
    dbops::LoadedRecord reads;
    // One read per name keeps reads[i] paired with kOptionNames[i], even for a setting without a
    // row.
    for (const char* name : kOptionNames)
        reads.push_back(dbops::RowsRead("SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", {name}, 1));
    dbops::Conn c = dbops::Conn::PerCall();
    if (dbops::LoadRecord(c, reads) != 1) return false;
    // Filled apart from the caller's values, which are replaced together at the end. A setting
    // without a row keeps the default this struct starts with.
    OptionValues read;
    for (size_t i = 0; i < reads.size(); ++i)
        if (!reads[i].rows.empty()) *optionField(read, i) = dbops::AtoiLike(reads[i].rows.front().front());
    // As LoadConfig reads them.
    if (read.logMaxSize == -1) read.logMaxSize = 30;
    if (read.logResponse == -1) read.logResponse = 0;
    if (read.cleanUpPeriod == -1) read.cleanUpPeriod = 30;
    values = read;
    loaded = std::move(reads);
    return true;
}

dbops::RowCheck CSystemSettings::SaveOptions(const OptionValues& typed, OptionValues& shown,
                                             dbops::LoadedRecord& loaded) {
    // optionField needs a struct it may write to, so the const argument is copied first.
    OptionValues t = typed;
    std::vector<size_t> changed;
    dbops::LoadedRecord guarded;
    // changed and guarded grow together: guarded[k] is the snapshot of setting changed[k]. If just
    // taskNotifyFreq goes from -1 to 5, changed is {2} and guarded holds loaded[2] alone, so
    // another workstation's change to logMaxSize does not stop this save. A setting beyond the end
    // of loaded is passed over, as it has no snapshot to check against.
    for (size_t i = 0; i < std::size(kOptionNames) && i < loaded.size(); ++i)
        if (*optionField(t, i) != *optionField(shown, i)) {
            changed.push_back(i);
            guarded.push_back(loaded[i]);
        }
    dbops::Conn c = dbops::Conn::PerCall();
    // The writes go through the connection handed to the callback, which ties them to the check of
    // the guarded rows; the first write that fails ends the callback with false.
    const dbops::RowCheck held = dbops::WriteAndAdvance(c, guarded, [&](dbops::Conn& in) {
        for (size_t i : changed)
            if (!dbops::WriteSetupdeskLong(in, kOptionNames[i], *optionField(t, i))) return false;
        return true;
    });
    // On Changed or Failed the caller's shown and loaded and the members here all stay as they
    // were, so the page still holds the basis of its comparison.
    if (held != dbops::RowCheck::Unchanged) return held;
    // Puts the advanced snapshots back in their places, so a second save from the same page is
    // checked against what this one stored. In the example above guarded[0] returns to loaded[2].
    for (size_t k = 0; k < changed.size(); ++k) loaded[changed[k]] = guarded[k];
    shown = typed;
    m_nLogMaxSize = typed.logMaxSize;
    m_nLogResponse = typed.logResponse;
    m_nTaskNotifyFreq = typed.taskNotifyFreq;
    m_nCleanUpPeriod = typed.cleanUpPeriod;
    return held;
}

// --- queries -----------------------------------------------------------------

bool CSystemSettings::GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                                     const adodb::Params& params) {
    return g_dbConnection.GetAFieldValue(sql, values, params);
}

bool CSystemSettings::ExecuteSQL(const std::string& sql, const adodb::Params& params) {
    return g_dbConnection.ExecuteSQL(sql, params);
}

bool CSystemSettings::GetAllFieldsValue(const std::string& sql, std::vector<std::string>& values,
                                        const adodb::Params& params) {
    return g_dbConnection.GetAllFieldsValue(sql, values, params);
}

int CSystemSettings::GetAFieldValueFirst(const std::string& sql, std::string& value,
                                         const adodb::Params& params) {
    value.clear();
    std::vector<std::string> values;
    // 0 covers both a failed query and one without rows; value is empty in either case.
    if (!g_dbConnection.GetAFieldValue(sql, values, params) || values.empty()) return 0;
    value = values.front();
    return 1;
}

void CSystemSettings::GetPaperCosts(double costs[5]) {
    std::vector<std::string> values;
    // Costs are matched by position in ID order, not by the ID itself, so a deleted row moves the
    // later costs up one place. Rows after the fifth are ignored.
    g_dbConnection.GetAFieldValue("SELECT Costing FROM PaperCost ORDER BY ID", values);
    // A table short of the five paper types leaves the missing costs at 0.
    for (size_t i = 0; i < 5; ++i)
        costs[i] = i < values.size() ? std::strtod(values[i].c_str(), nullptr) : 0.0;
}

bool CSystemSettings::StringToTime(win::DateTime& time, const std::string& text) {
    if (text.empty()) return false;
    int month = 0, day = 0, year = 0;
    // The numbers must come as month, day, year: "3 5 2024" is 5 March 2024. With fewer than three
    // numbers time is left untouched.
    if (std::sscanf(text.c_str(), "%d %d %d", &month, &day, &year) != 3) return false;
    // Out-of-range fields carry over (the 32nd of January is the 1st of
    // February); a date the platform cannot place fails.
    const std::time_t t = win::DateTime{year, month, day}.ToTimeT();
    if (t == static_cast<std::time_t>(-1)) return false;
    // Converting back yields the carried-over date, so "1 32 2024" is stored as month 2, day 1.
    // The time of day is then set to zero.
    const win::DateTime d = win::DateTime::FromTimeT(t);
    time = win::DateTime{d.year, d.month, d.day, 0, 0, 0, 0};
    return true;
}

// --- log ---------------------------------------------------------------------

bool CSystemSettings::WriteLog(const std::string& operatorName, const std::string& operation,
                               const std::string& state, int kind, const std::string& projName) {
    // With response 2 nothing is written and the caller is still told true, so true does not prove
    // that a row exists.
    if (m_nLogResponse == 2) return true;
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();
    int id = 0;
    const bool written = dbops::WriteLogRowUnder(c, m_nLogResponse, m_nLogMaxSize, operatorName,
                                                 operation, state, kind, projName, &id);
    // Feeds the innermost living LogRowCapture. An id still at 0 means no row was reported, and
    // nothing is collected.
    if (m_pWrittenLogIds && id > 0) m_pWrittenLogIds->push_back(id);
    return written;
}

bool CSystemSettings::WriteSysLog(const std::string& operatorName, const std::string& operation,
                                  const std::string& state) {
    // The system log refuses a row without operator or operation; WriteProjLog passes such a row
    // on.
    if (operatorName.empty() || operation.empty()) return false;
    return WriteLog(operatorName, operation, state, kSysLog, "");
}

bool CSystemSettings::WriteProjLog(const std::string& projName, const std::string& operatorName,
                                   const std::string& operation, const std::string& state) {
    return WriteLog(operatorName, operation, state, kProjLog, projName);
}

bool CSystemSettings::WriteProjLogAsUser(const std::string& projName, const std::string& operation,
                                         const std::string& state) {
    // Relies on m_strUserName, which VerifyUser fills; before that the operator is empty.
    return WriteProjLog(projName, m_strUserName, operation, state);
}

bool CSystemSettings::ReadLogRow(int kind, const std::string& projName, std::string& operatorName,
                                 std::string& operation, std::string& time, std::string& state,
                                 int& id) {
    // An unknown kind is turned away before the database is opened.
    if (kind != kSysLog && kind != kProjLog && kind != kBorrowLog) return false;
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();
    return dbops::ReadLogRow(c, kind, projName, operatorName, operation, time, state, &id);
}

bool CSystemSettings::ReadFirstSysLogRow(std::string& operatorName, std::string& operation,
                                         std::string& time, std::string& state, int* id) {
    int local = 0;
    int& cursor = id ? *id : local;
    // Setting the cursor to 0 starts the log from its beginning, whatever the caller's variable
    // held. The reference lets the read leave its position with the caller when one was passed.
    cursor = 0;
    return ReadLogRow(kSysLog, "", operatorName, operation, time, state, cursor);
}

bool CSystemSettings::ReadNextSysLogRow(std::string& operatorName, std::string& operation,
                                        std::string& time, std::string& state, int* id) {
    operatorName.clear();
    operation.clear();
    time.clear();
    state.clear();
    int local = 0;
    // The caller must pass the id left by the previous call: without one the cursor is a fresh 0,
    // the same start as in ReadFirstSysLogRow.
    return ReadLogRow(kSysLog, "", operatorName, operation, time, state, id ? *id : local);
}

bool CSystemSettings::ReadFirstProjLogRow(const std::string& projName, std::string& operatorName,
                                          std::string& operation, std::string& time,
                                          std::string& state, int* id) {
    // Kept for ReadNextProjLogRow, which takes no project name. The object holds one filter, so
    // two project logs cannot be read in turns: the second First call would redirect the Next
    // calls of the first.
    m_strLogFilter = projName;
    int local = 0;
    int& cursor = id ? *id : local;
    cursor = 0;
    return ReadLogRow(kProjLog, m_strLogFilter, operatorName, operation, time, state, cursor);
}

bool CSystemSettings::ReadNextProjLogRow(std::string& operatorName, std::string& operation,
                                         std::string& time, std::string& state, int* id) {
    int local = 0;
    return ReadLogRow(kProjLog, m_strLogFilter, operatorName, operation, time, state,
                      id ? *id : local);
}

bool CSystemSettings::ReadFirstBorrowLogRow(const std::string& name, std::string& operatorName,
                                            std::string& operation, std::string& time,
                                            std::string& state, int* id) {
    m_strLogFilter = name;
    int local = 0;
    int& cursor = id ? *id : local;
    cursor = 0;
    return ReadLogRow(kBorrowLog, "", operatorName, operation, time, state, cursor);
}

bool CSystemSettings::ReadNextBorrowLogRow(std::string& operatorName, std::string& operation,
                                           std::string& time, std::string& state, int* id) {
    int local = 0;
    return ReadLogRow(kBorrowLog, "", operatorName, operation, time, state, id ? *id : local);
}

bool CSystemSettings::DeleteLogRows(const int* ids, int count) {
    // Nothing to delete counts as success, and ids is not looked at, so it may be null when count
    // is 0.
    if (count < 1) return true;
    if (!g_dbConnection.EnsureOpen()) return false;
    dbops::Conn c = g_dbConnection.Use();
    return dbops::DeleteSelectedLog(c, ids, count);
}

void CSystemSettings::DeleteZunroLog(int kind, const std::string& projName) {
    if (kind != kSysLog && kind != kProjLog && kind != kBorrowLog) return;
    // Without a project name the filter left by the last First call on a project or borrowing log
    // is used. After ReadFirstProjLogRow("A"), DeleteZunroLog(kProjLog) therefore deletes for A.
    const std::string name = projName.empty() ? m_strLogFilter : projName;
    // When neither the argument nor the filter gives a name, a project log deletion ends here and
    // nothing is deleted.
    if (kind == kProjLog && name.empty()) return;
    if (!g_dbConnection.EnsureOpen()) return;
    dbops::Conn c = g_dbConnection.Use();
    dbops::DeleteZunroLog(c, kind, name);
}

void CSystemSettings::ClearLog() {
    if (!g_dbConnection.EnsureOpen()) return;
    dbops::Conn c = g_dbConnection.Use();
    // Kind 3 is none of the three row types, and the member DeleteZunroLog would turn it away, so
    // dbops is called directly.
    dbops::DeleteZunroLog(c, 3, "");
}

}  // namespace helm
