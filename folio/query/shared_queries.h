#pragma once
// Small operations many dialogs share: any statement's columns as texts, the
// notification host, the server's date and time, numbers without trailing
// zeros, the module's folder, and the document-folder lookups.
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "win/datetime.h"

namespace folio {

// n texts per row, row after row, while a row has exactly n columns (an
// empty text read again as a whole number, NULL as "0"; trailing blanks
// removed). values emptied first; false when the connection or the
// statement fails.
bool GetColumnValues(int n, const std::string& sql, std::vector<std::string>& values,
                     const adodb::Params& params = {});
// The setting ServerIP trimmed; "" when missing or on failure.
std::string GetSerIP();
// The server's day at midnight: 1, or 0 with date untouched.
int GetServerDate(win::DateTime& date);
// "yyyy-mm-dd hh:mm:ss" of the server's clock; text untouched on failure.
void GetServerTimeStr(std::string& text);
// "%.3f" without trailing zeros and point; true.
bool trimZeroToStr(double value, std::string& text);
// The module's folder with its trailing '/': its length, 0 when unknown or
// longer than size allows.
int GetBinPath(std::string& path, int size);
// The folder's name trimmed; "" for no such folder; untouched on failure.
void getCatalogName(int folderId, std::string& name);
// The folder's parent; 0 for no such folder, -1 on failure.
int getParentCatalogID(int folderId);
// Whether the user may overwrite the document in the folder (project 0: no
// project).
bool CanArchiveDocument(int userId, int folderId, int fileId, int projectId);

}  // namespace folio
