#pragma once
// What an error report is made of: the reporter's row, the company name and
// the report server from the settings, the zip name and the text of
// UserLog.txt.
#include <ctime>
#include <string>

namespace sheetguard {

inline constexpr const char* kCommandLogFile = "arxErrorLog.txt";
inline constexpr const char* kUserLogFile = "UserLog.txt";
inline constexpr const char* kReportServerSetting = "Zunro Bug Report Server";

// The reporter's name, department, e-mail and phones (unchanged without a
// row): 1, or 0 when the database cannot be read.
int ReadReporterInfo(int userId, std::string& name, std::string& department, std::string& email,
                     std::string& phone1, std::string& phone2);
// CompanyName: 1, or 0 when it cannot be read (name unchanged).
int ReadCompanyName(std::string& name);  // an empty value counts as none
// The report server: 1 with host and port, 0 without the setting (or with an
// empty one) or without a database.
int ReadReportServer(std::string& host, int& port);
// The setting's value split into host and port: "host" is port 21, "host:2121"
// port 2121; a colon at the start keeps the whole value as the host; a port
// that is no number from 1 to 65535 gives 0, the FTP default.
void ParseReportServer(const std::string& value, std::string& host, int& port);

// "<company><y-m-d h-m-s>-<random>.zip" from the UTC time; characters that
// cannot stand in a file name or a protocol line become '_'.
std::string ReportZipName(const std::string& company, const std::tm& utc, int random);

// The bytes of UserLog.txt: the trimmed description and the reporter's
// fields, in GBK, with CR LF between the lines and nothing after the last.
std::string UserLogBytes(const std::string& description, const std::string& name, const std::string& department,
                         const std::string& phone, const std::string& email);

}  // namespace sheetguard
