#pragma once
// One-statement lookups of the administration program's data layer. Each
// opens a connection of its own for the call unless said otherwise.
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "win/datetime.h"

namespace helm {

// One more than the largest value of the column (1 for an empty table); -1 on
// failure. Not reserved: the caller inserts at once.
int GetTableNewId(const std::string& column, const std::string& table);
// 1, with the first name copied when the user has one (name left as it was
// otherwise); 0 on failure.
int getUserName(int userId, std::string& name);
// 1 when userrights holds the action for the user, else 0.
int hasUserRight(int userId, int actionId);
// 0 when the folder was made or exists; -1 otherwise.
int MakeDir(const std::string& path);
// The private temp folder "tolvar" with its trailing '/': its length; 0 on
// failure or when it does not fit size.
int GetZTempPath(unsigned int size, std::string& path);
// On the caller's open connection: bytes of the BLOB (0 for NULL), -1 on failure.
long GetBlobSize(dataaccess::CAdoDatabase& db, const std::string& table,
                 const std::string& keyColumn, const std::string& blobColumn, int key);
long GetBlobSize2(dataaccess::CAdoDatabase& db, const std::string& table,
                  const std::string& keyColumn1, const std::string& keyColumn2,
                  const std::string& blobColumn, int key1, int key2);

// Settings.
bool ReadSetupdeskValue(const std::string& name, std::string& value);
int ReadSetupdeskIntValue(const std::string& name);
int hasPrjChildNumber();
int IsDisPlayPaperSty();

// The server's date at 00:00:00: 1, 0 on failure.
int GetServerTime(win::DateTime& time);
// Largest project sizes: max up + max down; 0 without projects, -1 on failure.
int GetMax1();
double GetMax2();
double GetMax3();

// 1 when the table has a row whose text column equals textValue and, unless
// intValue is 1, whose integer column equals intValue; else 0.
int isExistRecord(const std::string& textColumn, const std::string& textValue,
                  const std::string& table, int intValue, const std::string& intColumn);
// The department's pid (NULL or no row: 0); -1 on failure.
int getParentDepartment(int departmentId);
// The largest amount of the regional currency type (+-922337203685477.5807):
// what a money text can show and a typed price may be.
inline constexpr double kCurrencyLimit = 922337203685477.5807;
// The amount rounded to four decimals as the regional currency text.
std::string FormatMoneyText(double amount);
// Undoes a half-added project, all or nothing.
void rollAddPrjData(int projectId);

}  // namespace helm
