/*
 * Moves BLOB columns between the caller's database connection and files, and supplies new ids and
 * folders. Both read functions go through readBlob, which asks isNullBlob for a value before it
 * picks the one-key or two-key transfer. Both write functions check the file before they touch the
 * database.
 */
#include "query/query_pattern.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "dataaccess/blob_transfer.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "dbops/sql/statements.h"

namespace folio {

namespace {

// Changed only by a successful WriteFileToBlob2; a failed one, or WriteFileToBlob, leaves the
// earlier size standing.
int g_lastBlobSizeKB = 0;

// Asked without moving the value itself.
bool isNullBlob(dataaccess::CAdoDatabase& db, const std::string& table, const dataaccess::BlobKeys& keys,
                const std::string& blobColumn) {
    std::string sql = dataaccess::BlobSelect(table, keys, blobColumn);
    if (sql.empty()) return true;
    // Keeps the select from " from " on and swaps its column for a constant: "select b from t
    // where k = ?" becomes "select 1 from t where k = ? and b is not null". The added " and "
    // relies on the select ending in its where clause.
    sql = "select 1 " + sql.substr(sql.find(" from ")) + " and " + blobColumn + " is not null";
    adodb::Params params;
    // Pushed in the order of keys, which has to match the order of the key conditions in the
    // select.
    for (const auto& k : keys) params.push_back(k.second);
    auto conn = dbops::Conn::Use(db);
    adodb::Variant one;
    // Any result but 1 counts as null, so readBlob then stops before the transfer.
    return dbops::stmt::FirstValue(conn, sql, params, one) != 1;
}

bool readBlob(dataaccess::CAdoDatabase& db, const std::string& table, const dataaccess::BlobKeys& keys,
              const std::string& blobColumn, const std::string& path) {
    // A missing row or a NULL value leaves the file at path alone.
    if (isNullBlob(db, table, keys, blobColumn)) return false;
    if (keys.size() == 1)
        return dataaccess::ReadBlobToFile(db, table, keys[0].first, blobColumn, keys[0].second, path);
    // Reached with exactly two keys: the callers below pass one or two, and keys[1] must exist
    // here.
    return dataaccess::ReadBlobToFile2(db, table, keys[0].first, keys[1].first, blobColumn, keys[0].second,
                                       keys[1].second, path);
}

}  // namespace

int GetTableNewId(const std::string& column, const std::string& table) {
    auto conn = dbops::Conn::PerCall();
    return dbops::GetTableNewId(conn, column, table);
}

int GetTableNewId2(const std::string& column, const std::string& table) { return GetTableNewId(column, table); }

bool WriteFileToBlob(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                     const std::string& blobColumn, int key, const std::string& path) {
    std::error_code ec;
    // With ec the check reports a failure as false instead of throwing; a folder at path is
    // refused too.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    return dataaccess::WriteFileToBlob(db, table, keyColumn, blobColumn, key, path);
}

bool WriteFileToBlob2(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                      const std::string& keyColumn2, const std::string& blobColumn, int key1, int key2,
                      const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    // Measured before the transfer, so a size that cannot be read ends the call with nothing
    // written.
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return false;
    if (!dataaccess::WriteFileToBlob2(db, table, keyColumn1, keyColumn2, blobColumn, key1, key2, path))
        return false;
    // Division rounds down: 2047 bytes give 1, 1023 bytes give 0.
    g_lastBlobSizeKB = static_cast<int>(bytes / 1024);
    return true;
}

bool ReadBlobToFile(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path) {
    return readBlob(db, table, {{keyColumn, key}}, blobColumn, path);
}

bool ReadBlobToFile2(dataaccess::CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1, int key2,
                     const std::string& path) {
    return readBlob(db, table, {{keyColumn1, key1}, {keyColumn2, key2}}, blobColumn, path);
}

int LastBlobSizeKB() { return g_lastBlobSizeKB; }

int GetZTempPath(unsigned size, std::string& path) { return dbops::GetZTempPath(size, path); }

int MakeDir(const std::string& path) {
    // Makes one level only, so the parent folder must exist; 0700 keeps the folder to its owner.
    if (::mkdir(path.c_str(), 0700) == 0) return 0;
    std::error_code ec;
    // errno is tested first, before is_directory makes system calls that could change it. A plain
    // file of that name also gives EEXIST, and the folder test turns that into -1.
    return errno == EEXIST && std::filesystem::is_directory(path, ec) ? 0 : -1;
}

}  // namespace folio
