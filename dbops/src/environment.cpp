/*
 * Reads and writes what the program knows about its surroundings: settings in Setupdesk and
 * config.ini, the current user, folders, the host address and the server's clock. Database lookups
 * turn a failed query or a missing row into a default of their own, often -1 for ids and 0 for
 * flags, and several leave the output string untouched in that case. readFirst keeps failure and
 * "no row" apart for callers that need the difference. No results are kept here between calls.
 */
#include "dbops/environment.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "adodb/sql.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/profile.h"
#include "dataaccess/variant_text.h"
#include "dbops/base.h"
#include "dbops/generic.h"
#include "win/gbk.h"
#include "win/paths.h"
#include "win/profile.h"

namespace dbops {

using dataaccess::CAdoRecordset;

namespace {

constexpr size_t kConfigValueSize = 260;
// Only its address matters: GetBinPath uses it to find the module this code was loaded from.
const char g_anchor = 0;

std::string configPath() {
    std::string dir;
    if (dataaccess::GetConfigDir(dir) == 0) return {};
    // Joined without a separator, so the configuration folder has to end with one.
    return dir + "config.ini";
}

// The first row's first column as text through a read-only client cursor.
// -1 the query failed, 0 no row, 1 text set.
int readFirst(Conn& conn, const std::string& sql, const adodb::Params& params, std::string& text) {
    CAdoRecordset rs;
    if (!rs.Open(conn.connection(), sql, adodb::adOpenForwardOnly, adodb::adLockReadOnly,
                 adodb::adUseClient, params))
        return -1;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        // text changes only when 1 is returned, so a caller's default survives both other results.
        if (r->adoEOF()) return 0;
        text = dataaccess::VariantToText(r->Fields(0L).Value());
        return 1;
    } catch (const adodb::ComError&) {
        return -1;
    }
}

std::string serverTimeSql(Conn& conn) {
    // Style 120 is SQL Server's "yyyy-mm-dd hh:mi:ss" form, so the time arrives as text without
    // milliseconds and can be parsed in one layout.
    return "select " + adodb::sql::DateText(conn.engine(), "GETDATE()", 120) + " as MYTIMES";
}

}  // namespace

bool ReadSetupdeskValue(Conn& conn, const std::string& name, std::string& value) {
    std::vector<std::string> values;
    if (!GetAFieldValue(conn, "select zusys_value from Setupdesk where zusys_name = ?", values,
                        {name}) ||
        values.empty())
        return false;
    // With several rows of the same name the first one counts; getCompanyName takes the last.
    value = values.front();
    return true;
}

int ReadSetupdeskIntValue(Conn& conn, const std::string& name) {
    std::string value;
    // A missing setting gives -1, which can't be told from a stored -1.
    if (!ReadSetupdeskValue(conn, name, value)) return -1;
    return AtoiLike(value);
}

bool GetSerIP(Conn& conn, std::string& ip) {
    if (!conn.ok()) return false;
    CAdoRecordset rs;
    if (!rs.Open(conn.connection(), "select zusys_value from Setupdesk where zusys_name = 'ServerIP'"))
        return false;
    std::string value;
    try {
        const adodb::RecordsetPtr r = rs.GetRecordset();
        if (!r->adoEOF())
            value = Trim(win::gbkTruncate(dataaccess::VariantToText(r->Fields(0L).Value()), 511));
    } catch (const adodb::ComError&) {
        return false;
    }
    // A missing row still succeeds and empties ip. Only a failure returns false, and ip then keeps
    // its old value.
    ip = value;
    return true;
}

void getCompanyName(Conn& conn, std::string& name) {
    std::vector<std::string> values;
    if (!GetAFieldValue(conn, "select zusys_value from Setupdesk where zusys_name = 'CompanyName'",
                        values))
        return;
    // Without rows the loop does nothing and name keeps what the caller put in.
    for (const std::string& v : values) name = v;
}

int IsDisPlayPaperSty(Conn& conn) {
    if (!conn.ok()) return 0;
    std::string text;
    if (readFirst(conn, "select zusys_value from Setupdesk where zusys_name = 'ShowPaperSype'", {},
                  text) != 1)
        return 0;
    return AtoiLike(win::gbkTruncate(text, 259)) == 1 ? 1 : 0;
}

int GetConfigInfo(const std::string& section, const std::string& key,
                  const std::string& defaultValue, std::string& value) {
    const std::string path = configPath();
    if (path.empty()) return 0;
    value = win::GetPrivateProfileString(section, key, defaultValue, path, kConfigValueSize);
    // The length is counted in GBK bytes, not in the bytes of the string. 0 means an empty value
    // or no configuration folder, and in the second case value is untouched.
    return static_cast<int>(win::gbkLength(value));
}

int SetConfigInfo(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = configPath();
    if (path.empty()) return 0;
    return win::WritePrivateProfileString(section, key, value, path) ? 1 : 0;
}

namespace {

int readIdFromRegistry(const char* key) {
    std::string text;
    if (ReadRegString(key, text) != kRegOk || text.empty()) return -1;
    return AtoiLike(text);
}

}  // namespace

int ReadUID(Conn& conn) {
    const int id = readIdFromRegistry(kUidKey);
    if (id < 0) return -1;
    // A stale or forged id is nobody: the id must name a user.
    if (!conn.ok()) return -1;
    std::string text;
    // The text read back is not used; the query only proves that the user exists.
    if (readFirst(conn, "select userid from users where userid = ?", {id}, text) != 1) return -1;
    return id;
}

// Unlike ReadUID, this id is not checked against the database, so it needs no connection.
int ReadSpecialtyId() { return readIdFromRegistry(kSpecialtyKey); }

int ReadUIDByFirstName(Conn& conn, const std::string& firstName) {
    std::vector<std::string> values;
    if (!GetAFieldValue(conn, "select userid from Users where firstName = ?", values, {firstName}) ||
        values.empty())
        return -1;
    // First names need not be unique; the last row returned decides.
    return AtoiLike(values.back());
}

int GetNameOfUser(Conn& conn, int userId, std::string& firstName, std::string& loginName) {
    std::vector<std::string> values;
    if (!GetRecordsetValue(conn, 2, "select LoginName, firstName from Users where UserID = ?",
                           values, {userId}) ||
        values.size() < 2)
        return 0;
    // The order follows the select list, login name first, which is the reverse of the output
    // parameters.
    loginName = values[0];
    firstName = values[1];
    return 1;
}

int isAdminUser(Conn& conn, int userId) {
    if (!conn.ok()) return -1;
    std::string login;
    const int r = readFirst(conn, "select loginname from users where userid = ?", {userId}, login);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // The comparison is exact, so "Admin" is not accepted. A failed query was already reported as
    // -1 above, apart from "not an administrator".
    return win::gbkTruncate(login, 511) == "admin" ? 1 : 0;
}

int IsSysManager(Conn& conn, int userId) {
    std::vector<std::string> values;
    // A failed query counts as "no manager" here, whereas isAdminUser reports it as -1.
    if (!GetAFieldValue(conn, "select priority from users where userid = ?", values, {userId}))
        return 0;
    for (const std::string& v : values)
        if (AtoiLike(v) == 1) return 1;
    return 0;
}

int GetBinPath(std::string& path, unsigned int size) {
    const dataaccess::Profile& profile = dataaccess::CurrentProfile();
    std::string module;
    if (profile.configLookup == dataaccess::ConfigLookup::NamedModule && profile.moduleFileName) {
        std::string name = profile.moduleFileName;
        const size_t dot = name.rfind('.');
        // The configured module name gets the Linux suffix: "tool.dll" becomes "tool.so", and a
        // name without a dot stays as it is.
        if (dot != std::string::npos) name = name.substr(0, dot) + ".so";
        module = win::FindLoadedModule(name);
        if (module.empty()) module = win::ExecutablePath();
    } else {
        module = win::ModulePathOf(&g_anchor);
    }
    const std::string folder = win::FolderOf(module);
    // size includes room for a terminator: a folder of 10 bytes needs at least 11, otherwise 0 is
    // returned and path stays unchanged.
    if (folder.empty() || folder.size() + 1 > size) return 0;
    path = folder;
    return static_cast<int>(folder.size());
}

int GetZTempPath(unsigned int size, std::string& path) {
    const std::string folder = win::GetTolvarTempDir();
    if (folder.empty() || folder.size() + 1 > size) return 0;
    path = folder;
    return static_cast<int>(folder.size());
}

void GetHostIP(std::string& ip) {
    // One byte more than gethostname may fill, so a cut-off name still ends in a zero.
    char host[129] = {};
    if (gethostname(host, 128) != 0) return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    // The address is in network byte order, so its bytes print from left to right without
    // swapping. The AF_INET hint makes the cast to sockaddr_in valid.
    const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    freeaddrinfo(res);
    // Appended, not assigned: the caller should pass an empty string. On failure nothing is added.
    ip += text;
}

std::string FormatDateTime(const win::DateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

namespace {

bool queryServerTime(Conn& conn, win::DateTime& time) {
    if (!conn.ok()) return false;
    std::string text;
    int r = -1;
    try {
        // readFirst catches errors only while reading the row; this block also covers building the
        // statement and opening it.
        r = readFirst(conn, serverTimeSql(conn), {}, text);
    } catch (const adodb::ComError&) {
        return false;
    }
    if (r < 0) return false;
    // No row counts as success and leaves time as the caller set it.
    if (r == 0) return true;
    auto t = win::DateTime::Parse(Trim(text));
    if (!t) return false;
    t->millisecond = 0;
    time = *t;
    return true;
}

}  // namespace

int GetServerTime(Conn& conn, win::DateTime& time) { return queryServerTime(conn, time) ? 1 : 0; }

int GetServerTimeStr(Conn& conn, std::string& timeText) {
    // The local time goes in first, so timeText is filled even when the server can't be asked.
    timeText = FormatDateTime(win::DateTime::Now());
    win::DateTime t;
    bool got = false;
    if (!conn.ok()) return 0;
    std::string text;
    int r = -1;
    try {
        r = readFirst(conn, serverTimeSql(conn), {}, text);
    } catch (const adodb::ComError&) {
        return 0;
    }
    if (r < 0) return 0;
    if (r == 1) {
        if (auto p = win::DateTime::Parse(Trim(text))) {
            t = *p;
            got = true;
        }
    }
    if (got) timeText = FormatDateTime(t);
    // Also reached when there was no row or the text could not be parsed; timeText then still
    // holds the local time.
    return 1;
}

}  // namespace dbops
