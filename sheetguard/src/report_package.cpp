#include "report_package.h"

#include <cstdio>
#include <cstdlib>

#include "dataaccess/ado_wrapper.h"
#include "dbops/settings/setupdesk.h"
#include "dbops/text/trims.h"
#include "library.h"
#include "win/gbk.h"

namespace sheetguard {

int ReadReporterInfo(int userId, std::string& name, std::string& department, std::string& email,
                     std::string& phone1, std::string& phone2) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    dataaccess::CAdoRecordset rs;
    if (!rs.Open(conn.connection(),
                 "select u.FirstName, u.Email, u.Phone1, u.Phone2, d.Name as DeptName from users u "
                 "left outer join department d on u.department = d.ID where u.UserID = ?",
                 adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adUseClient, {userId}))
        return 0;
    if (rs.GetRecordset()->adoEOF()) return 1;
    auto take = [&](const char* column, std::string& out, size_t bytes) {
        std::string v = out;  // NULL leaves it as it is
        if (rs.GetFieldValue(column, v)) out = win::gbkTruncate(v, bytes);
    };
    take("FirstName", name, 499);
    take("DeptName", department, 499);
    take("Email", email, 99);
    take("Phone1", phone1, 19);
    take("Phone2", phone2, 19);
    return 1;
}

int ReadCompanyName(std::string& name) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    std::string v;
    // The seed's empty value counts as none, as a missing row does.
    if (dbops::ReadSetupdeskValue(conn, "CompanyName", v) && !dbops::TrimWhiteSpace(v).empty())
        name = win::gbkTruncate(v, 999);
    return 1;
}

void ParseReportServer(const std::string& value, std::string& host, int& port) {
    host = value;
    port = 21;
    const auto colon = value.find(':');
    if (colon == std::string::npos || colon == 0) return;
    host = value.substr(0, colon);
    char* end = nullptr;
    const long n = std::strtol(value.c_str() + colon + 1, &end, 10);
    port = n >= 1 && n <= 65535 ? static_cast<int>(n) : 0;
}

int ReadReportServer(std::string& host, int& port) {
    dbops::Conn conn = LibraryConn();
    if (!conn.ok()) return 0;
    std::string v;
    // An empty value names no server: the seed carries the row without one.
    if (!dbops::ReadSetupdeskValue(conn, kReportServerSetting, v) || dbops::TrimWhiteSpace(v).empty()) return 0;
    ParseReportServer(win::gbkTruncate(v, 999), host, port);
    return 1;
}

std::string ReportZipName(const std::string& company, const std::tm& utc, int random) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%d-%d %d-%d-%d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string safe = company;
    for (char& c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return safe + stamp + "-" + std::to_string(random) + ".zip";
}

namespace {

// A line break typed into the description is a lone LF here; the file's
// lines all end in CR LF.
std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

std::string UserLogBytes(const std::string& description, const std::string& name, const std::string& department,
                         const std::string& phone, const std::string& email) {
    // The report server reads the file in the institute's code page, lines
    // ending in CR LF, and takes the end of the file for the end of the email.
    const std::string text = description + "\r\n\r\n" + "\r\n\r\n*****************User Infor************************" +
                             "\r\n 姓名: " + name + "\r\n 部门: " + department + "\r\n 电话: " + phone +
                             "\r\n Email: " + email;
    return win::utf8ToGbk(withCrLf(text));
}

}  // namespace sheetguard
