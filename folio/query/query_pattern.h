#pragma once
// What the module's query operations share: the list records they fill, new
// ids, BLOB columns to files and back on the caller's connection (inside its
// transaction), the module's temporary folder.
#include <string>

#include "dataaccess/ado_wrapper.h"

namespace folio {

struct NameIdItem {
    std::string name;
    unsigned id = 0;
};
struct IdNameEntry {
    unsigned id = 0;
    std::string name;
};
struct CategoryItem {
    int cid = 0;
    std::string category;
    int pid = 0;
};

// One more than the largest value of the column (1 for an empty table); -1
// when the connection or the query fails. The id is not reserved.
int GetTableNewId(const std::string& column, const std::string& table);
int GetTableNewId2(const std::string& column, const std::string& table);

// The file into the BLOB column of the first row the key picks, on the
// caller's open connection: false for a missing file, no such row, or a
// failed write (the row stays as it was).
bool WriteFileToBlob(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                     const std::string& blobColumn, int key, const std::string& path);
// The same with two keys; also sets LastBlobSizeKB on success.
bool WriteFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                      const std::string& keyColumn2, const std::string& blobColumn, int key1, int key2,
                      const std::string& path);
// The BLOB of the first row the key picks into path, replacing a file there:
// false without a row, for a NULL value, or when the file cannot be written
// (the file at path is then left as it was).
bool ReadBlobToFile(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path);
bool ReadBlobToFile2(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1, int key2,
                     const std::string& path);
// The size in whole kilobytes of the file WriteFileToBlob2 last stored (0 at first).
int LastBlobSizeKB();

// The module's temporary folder ("tolvar/" of the user's temp folder, with
// its trailing '/'), created when missing: its length; 0 when it cannot be
// made or does not fit size.
int GetZTempPath(unsigned size, std::string& path);
// 0 when the folder was made or is there already, -1 otherwise.
int MakeDir(const std::string& path);

}  // namespace folio
