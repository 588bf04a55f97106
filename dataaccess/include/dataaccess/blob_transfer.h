#pragma once
// BLOB columns to files and back. Table and column names are the caller's
// identifiers (checked, never user input); keys are bound. The database may be
// the main catalog or a distributed server's.
#include <string>

#include "dataaccess/ado_wrapper.h"

namespace dataaccess {

bool ReadBlobToFile(CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                    const std::string& blobColumn, int key, const std::string& path);
bool ReadBlobToFile2(CAdoDatabase& db, const std::string& table, const std::string& keyColumn1,
                     const std::string& keyColumn2, const std::string& blobColumn, int key1,
                     int key2, const std::string& path);
bool WriteFileToBlob(CAdoDatabase& db, const std::string& table, const std::string& keyColumn,
                     const std::string& blobColumn, int key, const std::string& path);

// Writes the reference drawings of a drawing version (or of its source drawing)
// into the drawing's folder; reports nothing.
void getXrefFiles(int fileId, int version, const std::string& drawingPath, bool fromSource);

// True for an identifier that may be formatted into a statement.
bool IsSqlIdentifier(const std::string& name);

}  // namespace dataaccess
