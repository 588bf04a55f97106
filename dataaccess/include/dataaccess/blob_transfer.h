#pragma once
// BLOB columns to files and back. Table and column names are the caller's
// identifiers (checked, never user input); keys are bound. The database may be
// the main catalog or a distributed server's.
#include <string>
#include <utility>
#include <vector>

#include "dataaccess/ado_wrapper.h"

namespace dataaccess {

// The key columns and their values that pick one row.
using BlobKeys = std::vector<std::pair<std::string, int>>;

// "select <blobColumn> from <table> where <key>=? and ...", the keys' values
// to be bound in order; empty when a name is no identifier or there is no key.
std::string BlobSelect(const std::string& table, const BlobKeys& keys,
                       const std::string& blobColumn);

bool ReadBlobToFile(CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path);
bool ReadBlobToFile2(CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1,
                     int key2, const std::string& path);
// The file into the BLOB column of the existing row the keys pick.
bool WriteFileToBlob(CAdoDatabase& db, const std::string& table, const BlobKeys& keys,
                     const std::string& blobColumn, const std::string& path);
inline bool WriteFileToBlob(CAdoDatabase& db, const std::string& table,
                            const std::string& keyColumn, const std::string& blobColumn, int key,
                            const std::string& path) {
    return WriteFileToBlob(db, table, {{keyColumn, key}}, blobColumn, path);
}
inline bool WriteFileToBlob2(CAdoDatabase& db, const std::string& table,
                             const std::string& keyColumn1, const std::string& keyColumn2,
                             const std::string& blobColumn, int key1, int key2,
                             const std::string& path) {
    return WriteFileToBlob(db, table, {{keyColumn1, key1}, {keyColumn2, key2}}, blobColumn, path);
}

// Writes the reference drawings of a drawing version (or of its source drawing)
// into the drawing's folder; reports nothing.
void getXrefFiles(int fileId, int version, const std::string& drawingPath, bool fromSource);

// The reference files a drawing version (or its source drawing) links to by
// name, each written into folder under its link's name (a name that is no
// plain file name is passed over). A file's content is the stored file of the
// link's id with flag 1 (byFlag) or of the version. The first file that cannot
// be written ends it with false; each file written is appended to paths and
// its name to names when they are given.
bool WriteXrefLinks(CAdoDatabase& db, int fileId, int version, bool fromSource,
                    const std::string& folder, bool byFlag, std::vector<std::string>* paths,
                    std::vector<std::string>* names);

// True for an identifier that may be formatted into a statement.
bool IsSqlIdentifier(const std::string& name);

}  // namespace dataaccess
