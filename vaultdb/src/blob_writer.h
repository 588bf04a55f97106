#pragma once
// The library's BLOB writer with its size limits, told to the user: the store
// of archived documents writes through it.
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "dbops/drawings/checkin.h"

namespace vaultdb {

// A file over 200 MB is refused with a message, one over 50 MB stored after
// one; filesize of the table's row whose fid is key gets the length in bytes.
bool StoreFileInBlob(dataaccess::CAdoDatabase& db, const char* table, const char* keyColumn,
                     const char* blobColumn, int key, const char* filePath);

// The message of a file past a size limit.
void TellBlobSize(dbops::BlobSizeRule rule);

}  // namespace vaultdb
